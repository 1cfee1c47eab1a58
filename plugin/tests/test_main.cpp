// The unit tests' host: an application object, a main window and the host's folders, set up before the tests run
// as the host program does before it loads the plug-in.
#include "plugin_test_support.h"

#include "host.h"

#include <QApplication>
#include <QMainWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace plugin_test {
namespace {

std::string g_configFolder;

} // namespace

const std::string& configFolder() {
    return g_configFolder;
}

} // namespace plugin_test

int main(int argc, char** argv) {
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

    const int result = RUN_ALL_TESTS();
    std::filesystem::remove_all(scratch);
    return result;
}
