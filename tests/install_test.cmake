# Installs the build into a fresh prefix and checks what lands where; builds and runs a consumer of the installed
# connector through find_package(VexoPlugin) and through pkg-config; loads the installed plug-in into the stand-in
# host with the installed UI folder, and runs the README's command for it. Run with cmake -P and the -D values that tests/CMakeLists.txt passes.

function(run)
    cmake_parse_arguments(RUN "" "OUTPUT" "COMMAND;ENVIRONMENT" ${ARGN})
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env ${RUN_ENVIRONMENT} -- ${RUN_COMMAND}
                    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
        list(JOIN RUN_COMMAND " " shown)
        message(FATAL_ERROR "failed (${result}): ${shown}\n${out}\n${err}")
    endif()
    if(RUN_OUTPUT)
        set(${RUN_OUTPUT} "${out}" PARENT_SCOPE)
    endif()
endfunction()

function(expect_file path)
    if(NOT EXISTS "${prefix}/${path}")
        message(FATAL_ERROR "not installed: ${path}")
    endif()
endfunction()

function(expect_match text pattern what)
    if(NOT text MATCHES "${pattern}")
        message(FATAL_ERROR "${what}: expected ${pattern} in:\n${text}")
    endif()
endfunction()

set(prefix "${WORK_DIR}/prefix")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/home")

# --- what lands where --------------------------------------------------------------------------------------------
run(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")

string(REGEX MATCH "^[0-9]+" major "${VERSION}")
expect_file("${LIBDIR}/libVexoPlugin.so.${VERSION}")
expect_file("${LIBDIR}/libVexoPlugin.so.${major}")
expect_file("${LIBDIR}/libVexoPlugin.so")
expect_file("${INCLUDEDIR}/vexo_plugin.h")
expect_file("${LIBDIR}/cmake/VexoPlugin/VexoPluginConfig.cmake")
expect_file("${LIBDIR}/cmake/VexoPlugin/VexoPluginConfigVersion.cmake")
expect_file("${LIBDIR}/pkgconfig/VexoPlugin.pc")
expect_file("${PLUGINDIR}/maxLinker.gup")
expect_file("${PLUGINDIR}/libvxr_qt.so")
expect_file("${PLUGINDIR}/qt/translations/vxr_qt_zh_CN.qm")
set(assets "${PLUGINDIR}/ui/Icons/Icons/Light/vexoassets")
expect_file("${assets}/loading/WaitPane")
expect_file("${assets}/loading/translate.ts.qm")
expect_file("${assets}/ic_load.gif")
foreach(theme Light Dark)
    expect_file("${PLUGINDIR}/ui/Icons/Icons/${theme}/vexoassets/ic_sync.png")
    expect_file("${PLUGINDIR}/ui/Icons/Icons/${theme}/vexoassets/ic_setting_update.png")
endforeach()
if(NOT IS_SYMLINK "${prefix}/${LIBDIR}/libVexoPlugin.so.${major}")
    message(FATAL_ERROR "libVexoPlugin.so.${major} is not a link to the versioned file")
endif()

# Nothing but the deliverables: no stand-in, tool or test.
file(GLOB_RECURSE installed RELATIVE "${prefix}" "${prefix}/*")
foreach(file IN LISTS installed)
    if(file MATCHES "(max_host|vexo_renderer|vexo_install|libmax_sdk|libvxr_core|libsidekit|_tests|_probe|painter)")
        message(FATAL_ERROR "installed but not a deliverable: ${file}")
    endif()
endforeach()

run(COMMAND readelf -d "${prefix}/${LIBDIR}/libVexoPlugin.so.${VERSION}" OUTPUT dynamic)
expect_match("${dynamic}" "Library soname: \\[libVexoPlugin\\.so\\.${major}\\]" "SONAME")
run(COMMAND readelf -d "${prefix}/${PLUGINDIR}/maxLinker.gup" OUTPUT dynamic)
expect_match("${dynamic}" "R(UN)?PATH.*\\$ORIGIN" "plug-in's library path")

# --- a consumer through the CMake package --------------------------------------------------------------------------
run(COMMAND "${CMAKE_COMMAND}" -S "${CONSUMER_DIR}" -B "${WORK_DIR}/consumer" -G "${GENERATOR}"
            "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_CXX_COMPILER=${CXX}" "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
            "-DCMAKE_EXE_LINKER_FLAGS=${CXX_FLAGS}")
run(COMMAND "${CMAKE_COMMAND}" --build "${WORK_DIR}/consumer")
run(COMMAND "${WORK_DIR}/consumer/vexo_plugin_consumer" OUTPUT out)
expect_match("${out}" "version ${VERSION}\\.0\n" "consumer (CMake package)")
expect_match("${out}" "instances 1\n" "consumer (CMake package)")
expect_match("${out}" "library ${prefix}/" "consumer (CMake package) loads the installed library")

# --- a consumer through pkg-config ---------------------------------------------------------------------------------
set(pkg_env "PKG_CONFIG_PATH=${prefix}/${LIBDIR}/pkgconfig")
run(COMMAND pkg-config --modversion VexoPlugin ENVIRONMENT ${pkg_env} OUTPUT pc_version)
expect_match("${pc_version}" "^${VERSION}\n" "pkg-config version")
run(COMMAND pkg-config --cflags --libs VexoPlugin ENVIRONMENT ${pkg_env} OUTPUT pc_flags)
run(COMMAND pkg-config --variable=libdir VexoPlugin ENVIRONMENT ${pkg_env} OUTPUT pc_libdir)
string(STRIP "${pc_libdir}" pc_libdir)
expect_match("${pc_libdir}" "^${prefix}/" "pkg-config libdir")
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS}")
run(COMMAND "${CXX}" -std=c++17 ${cxx_flags} "-DVEXO_PACKAGE_VERSION=\"${VERSION}\"" "${CONSUMER_DIR}/consumer.cpp"
            -o "${WORK_DIR}/pc_consumer" ${pc_flags} "-Wl,-rpath,${pc_libdir}")
run(COMMAND "${WORK_DIR}/pc_consumer" OUTPUT out)
expect_match("${out}" "library ${prefix}/" "consumer (pkg-config) loads the installed library")

# --- the installed plug-in folder in the stand-in host ---------------------------------------------------------------
# The host program and the outside libraries it provides stay in the build; the plug-in, its dialog library and
# its UI folder are the installed ones. Neither run sets LD_LIBRARY_PATH: the host finds what it provides through
# its own run path, the plug-in the rest through its own.
set(plugin_dir "${prefix}/${PLUGINDIR}")
set(host_environment --unset=LD_LIBRARY_PATH QT_QPA_PLATFORM=offscreen "HOME=${WORK_DIR}/home" "XDG_CONFIG_HOME=${WORK_DIR}/home/config"
                     "XDG_DATA_HOME=${WORK_DIR}/home/data")
run(COMMAND "${BUILD_DIR}/standins/max_host/max_host" --answer --log "${WORK_DIR}/host.log"
            --plugin "${plugin_dir}/maxLinker.gup" --dir "20=${plugin_dir}" --dir "39=${plugin_dir}/ui/"
            --dir "38=${WORK_DIR}/plugcfg" --print-ui
    ENVIRONMENT ${host_environment}
    OUTPUT out)
expect_match("${out}" "Toolbar \"Vexo_Converter\"[^\n]*: 9 buttons" "host with the installed plug-in")
if(out MATCHES "no icon")
    message(FATAL_ERROR "the installed UI folder lacks icons:\n${out}")
endif()

# The README's own command, as written, and the libraries that the host process has mapped.
run(COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/installed_host_test.sh" "${README}" "${BUILD_DIR}" "${prefix}"
            "${plugin_dir}" "${WORK_DIR}/readme-command"
    ENVIRONMENT ${host_environment}
    OUTPUT out)
message(STATUS "${out}")

file(REMOVE_RECURSE "${WORK_DIR}")
message(STATUS "installed, consumed through CMake and pkg-config, and loaded by the host from ${plugin_dir}")
