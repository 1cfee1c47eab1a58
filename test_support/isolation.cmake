# Every test program answers -h and --help with a short usage that says what it tests, before its test framework or
# Qt starts (see include/test_support/test_program.h): the build gives it the text. A GoogleTest program without a
# main of its own links vexo_test_main (test_support/), which replaces GTest::gtest_main. Marks the target, so that
# the command line tests (tests/) check its help.
function(vexo_test_program target purpose)
    target_compile_definitions(${target} PRIVATE "VEXO_TEST_PURPOSE=\"${purpose}\"")
    target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/test_support/include")
    set_property(TARGET ${target} PROPERTY VEXO_TEST_PROGRAM ON)
endfunction()

# Test programs that use the renderer's fixed mapping names, start a renderer or a host with the plug-in, or listen
# on loopback run in namespaces of their own, so that test runs of several trees on one machine, or a test run beside
# the demo's renderer, never meet. The launcher vexo_isolate (built in test_support/) enters them and reports the
# tests skipped where the system refuses; gtest_discover_tests runs a target's emulator both to list its tests and
# for each test. Run by hand, such a program runs itself again through the launcher (the build gives it the
# launcher's path). Call before gtest_discover_tests.
function(vexo_isolate_tests target)
    set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR "$<TARGET_FILE:vexo_isolate>")
    target_compile_definitions(${target} PRIVATE "VEXO_TEST_ISOLATED_BY=\"$<TARGET_FILE:vexo_isolate>\"")
    add_dependencies(${target} vexo_isolate)
endfunction()
