# Test programs that use the renderer's fixed mapping names, start a renderer or a host with the plug-in, or listen
# on loopback run in namespaces of their own, so that test runs of several trees on one machine, or a test run beside
# the demo's renderer, never meet. The launcher vexo_isolate (built in test_support/) enters them and reports the
# tests skipped where the system refuses; gtest_discover_tests runs a target's emulator both to list its tests and
# for each test. Call before gtest_discover_tests.
function(vexo_isolate_tests target)
    set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR "$<TARGET_FILE:vexo_isolate>")
    add_dependencies(${target} vexo_isolate)
endfunction()
