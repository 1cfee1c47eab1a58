// The main of the GoogleTest programs: the usage for -h and --help, namespaces of its own for a program whose tests
// need them (the build defines VEXO_TEST_ISOLATED_BY for those), then every test the command line selects.
#include "test_support/test_program.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    test_program::start(argc, argv, test_program::Framework::GoogleTest, VEXO_TEST_PURPOSE, VEXO_TEST_LAUNCHER);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
