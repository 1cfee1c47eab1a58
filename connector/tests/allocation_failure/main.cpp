#include "test_support/test_program.h"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

// The program runs in namespaces of its own (the tests' launcher, which it runs itself through when run by hand), so
// its sends make their scene data mapping where no other program's renderer or transfer sees it.
int main(int argc, char** argv) {
    test_program::start(argc, argv, test_program::Framework::GoogleTest, VEXO_TEST_PURPOSE, VEXO_TEST_LAUNCHER);
    // Parallel loops run on the calling thread: the armed allocation is then always one of the call under test, never
    // one of a worker thread starting up, and the allocation count is never touched by two threads.
    tbb::global_control oneThread(tbb::global_control::max_allowed_parallelism, 1);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
