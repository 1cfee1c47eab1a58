// The host program with the plug-in, as separate processes: what it builds, how it routes exports and
// notifications, and how it ends.
#include "test_support/host_run.h"
#include "test_support/scratch.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using vexo::test::HostRun;

// Each test starts the host as its own process and checks its exit status, its printed output and
// the events in its log.
class HostProgram : public ::testing::Test {
protected:
    // The configuration folder must exist before the host runs. Some tests place files in it
    // first.
    void SetUp() override { fs::create_directories(configDir); }

    // Runs the host with its messages answered, its configuration folder in the scratch folder, and the steps.
    HostRun run(const std::vector<std::string>& arguments) {
        // Both folders are passed as --dir entries, so each test's files land in its own scratch
        // folder.
        std::vector<std::string> all = {"--dir", "38=" + configDir, "--dir", "20=" + scratch.path()};
        all.insert(all.end(), arguments.begin(), arguments.end());
        // The log goes to the scratch folder, one per test.
        return vexo::test::runHost(MAX_HOST, scratch / "host.log", all);
    }

    // scratch must stay declared before configDir, because members are initialised in declaration
    // order and configDir is built from scratch.
    vexo::test::ScratchFolder scratch{"max-host"};
    std::string configDir = scratch / "plugcfg";
};

// The exact text describeUi is expected to print. The menu has ten entries but the toolbar has
// nine buttons: Quick ProOptimize (22) is only in the menu. Ids 12 and 15 appear in neither.
const char* const kEnglishUi = R"(Menu bar: Vexo
Menu "Vexo": 10 entries (action id and text)
   11  Connect to Vexo Render
   13  Tandem / Pause
   14  View Switch
   16  Send Scenes
   17  Send current camera motion track
   18  Send Lights
   19  Export Vexo Render File
   20  Export SketchUp File
   21  Settings
   22  Quick ProOptimize
Toolbar "Vexo_Converter" (object name "Vexo_Converter", icons 32x32): 9 buttons
  Connect to Vexo Render  [enabled, icon]
  Tandem / Pause  [disabled, checkable, icon]
  View Switch  [disabled, checkable, icon]
  Send Scenes  [disabled, icon]
  Send current camera motion track  [disabled, icon]
  Send Lights  [disabled, icon]
  Export .Vxp  [enabled, icon]
  Export .Skp  [enabled, icon]
  Settings  [enabled, icon]
)";

// Same layout, ids and button states as the English text; only the texts differ.
const char* const kChineseUi = R"(Menu bar: Vexo
Menu "Vexo": 10 entries (action id and text)
   11  连接到Vexo渲染器
   13  实时更新 / 暂停
   14  开启/关闭视角同步
   16  同步场景
   17  发送当前相机运动轨迹
   18  同步灯光
   19  导出 .vxp文件
   20  导出 .skp文件
   21  设置
   22  快速专业优化
Toolbar "Vexo_Converter" (object name "Vexo_Converter", icons 32x32): 9 buttons
  连接到Vexo渲染器  [enabled, icon]
  实时更新 / 暂停  [disabled, checkable, icon]
  视角同步  [disabled, checkable, icon]
  同步场景  [disabled, icon]
  发送当前相机运动轨迹  [disabled, icon]
  同步灯光  [disabled, icon]
  导出 .Vxp  [enabled, icon]
  导出 .Skp  [enabled, icon]
  设置  [enabled, icon]
)";

} // namespace

TEST_F(HostProgram, MenuAndToolbarInEachLanguageWithScreenshots) {
    const struct {
        const char* language;
        const char* theme;
        const char* ui;
        const char* screenshot;
    } cases[] = {
        {"1033", "light", kEnglishUi, "max_host_en.png"},
        {"2052", "dark", kChineseUi, "max_host_zh.png"},
    };
    fs::create_directories(SCREENSHOT_DIR);
    for (const auto& c : cases) {
        const std::string picture = std::string(SCREENSHOT_DIR) + "/" + c.screenshot;
        // Removing the old picture makes a run that writes no file fail the PNG check instead of
        // passing on a leftover.
        fs::remove(picture);
        const HostRun host = run({"--language", c.language, "--theme", c.theme, "--print-ui", "--screenshot", picture});
        EXPECT_EQ(host.status, 0) << c.language;
        EXPECT_EQ(host.output, c.ui) << c.language;
        std::ifstream png(picture, std::ios::binary);
        // The buffer starts zeroed, so a missing file reads as three zero bytes, which do not
        // equal "PNG".
        char magic[4] = {};
        png.read(magic, 4);
        // Bytes 1 to 3 of a PNG signature spell "PNG".
        EXPECT_EQ(std::string(magic + 1, 3), "PNG") << picture;
    }
}

TEST_F(HostProgram, MenuNotificationsRebuildOneMenuAndKeepOneToolbar) {
    // The first report follows a single notification. The final one follows a sequence of repeats,
    // which must still leave exactly one menu and one toolbar.
    const HostRun host = run({"--notify", "240", "--print-ui", "--notify", "241", "--notify", "241", "--notify", "245",
                              "--notify", "240", "--notify", "245", "--print-ui"});
    EXPECT_EQ(host.status, 0);
    // The search starts at 1 so it skips the first report's own "Menu bar:" at position 0.
    const size_t second = host.output.find("Menu bar:", 1);
    ASSERT_NE(second, std::string::npos);
    const std::string removed = host.output.substr(0, second);
    const std::string rebuilt = host.output.substr(second);
    // rfind at position 0 is a starts-with test: the menu bar is empty, but the toolbar remains.
    EXPECT_EQ(removed.rfind("Menu bar: \nToolbar \"Vexo_Converter\"", 0), 0u) << removed;
    EXPECT_EQ(rebuilt, kEnglishUi);
}

TEST_F(HostProgram, ActionsAndExportsReachThePlugin) {
    // The two .vxp names differ in case and path form. The .obj name is for another exporter.
    const HostRun host = run({"--action", "12", "--action", "15", "--action", "23", "--action", "22", "--export",
                              "C:\\mine\\scene.VXP", "--export", "x.vxp", "--export", "y.obj"});
    EXPECT_EQ(host.status, 0);
    // Each action id comes with the text of its menu entry.
    EXPECT_EQ(host.output, "Action 12 (no menu entry): handled\n"
                           "Action 15 (no menu entry): not handled\n"
                           "Action 23 (no menu entry): not handled\n"
                           "Action 22 (Quick ProOptimize): handled\n"
                           "Export C:\\mine\\scene.VXP: 0\n"
                           "Export x.vxp: 0\n"
                           "Export y.obj: 0\n");
    const auto exports = host.events("ExportToFile");
    ASSERT_EQ(exports.size(), 3u);
    EXPECT_EQ(exports[0]["exporter"], "_VEXO_CONVERTER");
    EXPECT_EQ(exports[1]["exporter"], "_VEXO_CONVERTER");
    // The .obj export found no exporter, so the logged value is null.
    EXPECT_TRUE(exports[2]["exporter"].is_null());
    // No command began an export: the plug-in's exporter leaves the core alone.
    EXPECT_TRUE(host.events("vxr_core.InternalDoExport").empty());
}

TEST_F(HostProgram, LoadsStartsStopsAndEndsCleanly) {
    // Output that starts with an empty menu bar shows that --stop removed the menu before the
    // report.
    const HostRun host = run({"--stop", "--print-ui"});
    EXPECT_EQ(host.status, 0);
    EXPECT_EQ(host.output.rfind("Menu bar: \n", 0), 0u) << host.output;
    const auto launches = host.events("sidekit.ReportGA");
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0]["name"], "P_3dmaxtandem_launch");
    const auto mutexes = host.events("CreateMutexW");
    // The second mutex call finds the one the first created, so the first must still exist at that
    // point.
    ASSERT_EQ(mutexes.size(), 2u);
    EXPECT_FALSE(mutexes[0]["existed"].get<bool>());
    EXPECT_TRUE(mutexes[1]["existed"].get<bool>());
    EXPECT_EQ(host.events("StopPlugin").size(), 2u);
    EXPECT_EQ(host.events("HostExit").size(), 1u);
    EXPECT_EQ(host.events("sidekit.DestroyGA").size(), 1u);
    // No message box means start and stop raised nothing.
    EXPECT_TRUE(host.events("MessageBoxW").empty());
}

TEST_F(HostProgram, StartErrorEndsInTheBoxAndTheHostGoesOn) {
    // The settings file's status cannot be read: the link points at itself.
    fs::create_symlink("MaxToSettings.toml", configDir + "/MaxToSettings.toml");
    const HostRun host = run({"--print-ui"});
    // The error is shown and the host still exits with 0 and its full interface.
    EXPECT_EQ(host.status, 0);
    const auto boxes = host.events("MessageBoxW");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]["caption"], "VXR Core");
    EXPECT_EQ(boxes[0]["owner"], "main window");
    // Only the first line of the box text is fixed; the rest depends on the failure.
    EXPECT_EQ(boxes[0]["text"].get<std::string>().rfind("Exception catched in Start\n", 0), 0u);
    EXPECT_EQ(host.output, kEnglishUi);
}

// Qt sees the program's name only: the host's --plugin is not its -plugin, which would ask for an input plug-in.
TEST_F(HostProgram, QtReadsNoneOfTheHostsOptions) {
    const HostRun host = run({"--plugin", MAX_HOST_PLUGIN, "--print-ui"});
    EXPECT_EQ(host.status, 0);
    EXPECT_EQ(host.output, kEnglishUi);
    // Had Qt taken the option, it would print "No such plugin" to the error output.
    EXPECT_EQ(host.errors.find("No such plugin"), std::string::npos) << host.errors;
}
