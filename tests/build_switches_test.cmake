# Configures the project twice in scratch folders: BUILD_TESTING=OFF must leave out every test, test helper and
# test data and never look for GoogleTest, while the benchmarks stay; VEXO_BENCHMARKS=OFF leaves out the benchmarks
# alone. Run with cmake -P and SOURCE_DIR, WORK_DIR and GENERATOR.

set(test_targets "_tests|_test:|_probe|screenshots|sample_pictures|gtest|test_support|test_host|tandem_support")
set(bench_targets "(^|\n)(geometry|model_stream|node_building|scene_archive|transfer):")

function(configure name)
    set(dir "${WORK_DIR}/${name}")
    execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${dir}" -G "${GENERATOR}" ${ARGN}
                    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "configure ${name} failed:\n${out}\n${err}")
    endif()
    execute_process(COMMAND "${CMAKE_COMMAND}" --build "${dir}" --target help
                    RESULT_VARIABLE result OUTPUT_VARIABLE targets ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "listing the targets of ${name} failed:\n${err}")
    endif()
    file(READ "${dir}/CMakeCache.txt" cache)
    set(targets "${targets}" PARENT_SCOPE)
    set(cache "${cache}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")

configure(no-tests -DBUILD_TESTING=OFF -DVEXO_BENCHMARKS=ON)
string(REGEX MATCHALL "[^\n]*(${test_targets})[^\n]*" found "${targets}")
if(found)
    message(FATAL_ERROR "BUILD_TESTING=OFF still builds: ${found}")
endif()
if(cache MATCHES "GTest_DIR|GTEST_INCLUDE_DIR")
    message(FATAL_ERROR "BUILD_TESTING=OFF still looks for GoogleTest")
endif()
if(NOT targets MATCHES "${bench_targets}")
    message(FATAL_ERROR "BUILD_TESTING=OFF left out the benchmarks")
endif()
foreach(deliverable VexoPlugin maxLinker vxr_qt WaitPane)
    if(NOT targets MATCHES "(^|\n)${deliverable}:")
        message(FATAL_ERROR "BUILD_TESTING=OFF left out ${deliverable}")
    endif()
endforeach()

configure(no-benchmarks -DVEXO_BENCHMARKS=OFF)
if(targets MATCHES "${bench_targets}")
    message(FATAL_ERROR "VEXO_BENCHMARKS=OFF still builds the benchmarks")
endif()
if(NOT targets MATCHES "connector_tests:")
    message(FATAL_ERROR "VEXO_BENCHMARKS=OFF left out the tests")
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
