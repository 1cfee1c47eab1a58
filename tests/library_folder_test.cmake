# The install's library folder is chosen when the tree is configured, from the prefix given then (GNUInstallDirs),
# and the plug-in's folder follows it: configured without a prefix, everything goes below lib/; configured again
# with the prefix /usr, the connector and the plug-in's folder both move to the library folder for /usr (on Debian
# lib/<multiarch>). Checks the destinations of the generated install scripts; nothing is built.
# Run with cmake -P and SOURCE_DIR, WORK_DIR and GENERATOR.

function(configure)
    execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${WORK_DIR}" -G "${GENERATOR}" ${ARGN}
                    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "configure ${ARGN} failed:\n${out}\n${err}")
    endif()
    file(STRINGS "${WORK_DIR}/CMakeCache.txt" libdir REGEX "^CMAKE_INSTALL_LIBDIR:")
    string(REGEX REPLACE "^[^=]*=" "" libdir "${libdir}")
    file(READ "${WORK_DIR}/connector/cmake_install.cmake" connector)
    file(READ "${WORK_DIR}/plugin/cmake_install.cmake" plugin)
    set(libdir "${libdir}" PARENT_SCOPE)
    set(connector "${connector}" PARENT_SCOPE)
    set(plugin "${plugin}" PARENT_SCOPE)
endfunction()

function(expect_destinations when)
    string(REPLACE "." "\\." folder "${libdir}")
    if(NOT connector MATCHES "DESTINATION \"\\\${CMAKE_INSTALL_PREFIX}/${folder}\" TYPE SHARED_LIBRARY")
        message(FATAL_ERROR "${when}: the connector library is not installed into ${libdir}:\n${connector}")
    endif()
    if(NOT plugin MATCHES "DESTINATION \"\\\${CMAKE_INSTALL_PREFIX}/${folder}/vexo-max-link\" TYPE MODULE")
        message(FATAL_ERROR "${when}: the plug-in is not installed into ${libdir}/vexo-max-link:\n${plugin}")
    endif()
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")

configure(-DBUILD_TESTING=OFF -DVEXO_BENCHMARKS=OFF)
if(NOT libdir STREQUAL "lib")
    message(FATAL_ERROR "configured without a prefix, the library folder is ${libdir}, not lib")
endif()
expect_destinations("configured without a prefix")

configure(-DCMAKE_INSTALL_PREFIX=/usr)
expect_destinations("configured again with the prefix /usr")
set(usr_libdir "${libdir}")

file(REMOVE_RECURSE "${WORK_DIR}")
configure(-DBUILD_TESTING=OFF -DVEXO_BENCHMARKS=OFF -DCMAKE_INSTALL_PREFIX=/usr)
if(NOT libdir STREQUAL usr_libdir)
    message(FATAL_ERROR "a fresh tree for /usr has the library folder ${libdir}, a reconfigured one ${usr_libdir}")
endif()
expect_destinations("configured with the prefix /usr")

file(REMOVE_RECURSE "${WORK_DIR}")
message(STATUS "library folder lib without a prefix, ${usr_libdir} with /usr; the plug-in's folder follows it")
