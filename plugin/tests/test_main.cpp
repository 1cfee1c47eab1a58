// The unit tests' host: an application object, a main window and the host's folders, set up before the tests run
// as the host program does before it loads the plug-in.
#include "plugin_test_support.h"

#include "plugin_state.h"

#include "host.h"
#include "test_support/test_program.h"

#include <QApplication>
#include <QMainWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace plugin_test {
namespace {

std::string g_configFolder;

// -h and --help are answered before the program's other initialisers run, so that the usage is all it prints: the
// plug-in's objects linked in run the library's load-time code among them, which writes to the host log (standard
// error until main sets it). glibc hands a program's initialisers its command line.
__attribute__((constructor(101))) void answerHelpFirst(int argc, char** argv, char**) {
    test_program::answerHelp(argc, argv, test_program::Framework::GoogleTest, VEXO_TEST_PURPOSE, VEXO_TEST_LAUNCHER);
}

// Every test starts from the plug-in's state as the library's load leaves it.
class FreshPluginState : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { maxlinker::PluginState::Reset(); }
};

} // namespace

const std::string& configFolder() {
    return g_configFolder;
}

} // namespace plugin_test

int main(int argc, char** argv) {
    test_program::start(argc, argv, test_program::Framework::GoogleTest, VEXO_TEST_PURPOSE, VEXO_TEST_LAUNCHER);
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no host (and no display).
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    static int appArgc = argc;
    // Kept for the whole process, as the host keeps its application object.
    new QApplication(appArgc, argv);
    maxhost::useInterfaceFont();

    std::filesystem::create_directories(VEXO_TEST_SCRATCH);
    std::string scratch = std::string(VEXO_TEST_SCRATCH) + "/plugin-unit-XXXXXX";
    if (!mkdtemp(scratch.data()))
        return 1;
    plugin_test::g_configFolder = scratch + "/plugcfg";
    std::filesystem::create_directories(plugin_test::g_configFolder);

    maxhost::HostSettings& s = maxhost::settings();
    s.rootDir = maxhost::toWide(scratch);
    s.plugCfgDir = maxhost::toWide(plugin_test::g_configFolder);
    s.uiDir = maxhost::toWide(std::string(MAX_HOST_ROOT) + "/ui/");
    maxhost::setAnswerMessageBoxes(true);
    maxhost::setLogFile(scratch + "/host.log");
    auto* window = new QMainWindow;
    maxhost::setMainWindow(window);

    ::testing::UnitTest::GetInstance()->listeners().Append(new plugin_test::FreshPluginState);
    const int result = RUN_ALL_TESTS();
    // The plug-in's windows and threads go while the application object lives, as the host's unload takes them.
    maxlinker::PluginState::Destroy();
    std::filesystem::remove_all(scratch);
    return result;
}
