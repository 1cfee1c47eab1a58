// The main of the GoogleTest programs: the usage for -h and --help, namespaces of its own for a program whose tests
// need them (the build defines VEXO_TEST_ISOLATED_BY for those), then every test the command line selects.
#include "test_support/test_program.h"

#include <gtest/gtest.h>

namespace {

// -h and --help are answered before the program's other initialisers run, so that the usage is all it prints: the
// plug-in's objects, linked into some of these programs, run the library's load-time code among them, which writes
// to the host log (standard error until a test sets it). glibc hands a program's initialisers its command line.
__attribute__((constructor(101))) void answerHelpFirst(int argc, char** argv, char**) {
    test_program::answerHelp(argc, argv, test_program::Framework::GoogleTest, VEXO_TEST_PURPOSE, VEXO_TEST_LAUNCHER);
}

} // namespace

int main(int argc, char** argv) {
    test_program::start(argc, argv, test_program::Framework::GoogleTest, VEXO_TEST_PURPOSE, VEXO_TEST_LAUNCHER);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
