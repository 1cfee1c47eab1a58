// The whole Tandem road through the host program with the plug-in, the converter core, the connector and the
// stand-in renderer that the connector launches: messages answered, no person needed.
#include "test_support/files.h"
#include "test_support/host_run.h"
#include "test_support/processes.h"
#include "test_support/scratch.h"

#include "platform/process.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace {

using vexo::test::HostRun;
using vexo::test::shellQuoted;

// The commands that the converter core began, in order.
std::vector<std::string> begunCommands(const HostRun& run) {
    std::vector<std::string> commands;
    for (const auto& record : run.events("vxr_core.InternalBeginExport"))
        commands.push_back(record["command"]);
    return commands;
}

class TandemInTheHost : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(configDir);
        // The prompts are answered before: only the beta notice shows.
        vexo::test::writeFile(configDir + "/MaxToSettings.toml",
                              "\"show_SolutionV3.1\" = false\nshow_SolutionV4 = false\n");
    }
    void TearDown() override { vexo::test::stopProcessOfPidFile(scratch / "renderer/renderer.pid"); }

    std::string environment() const {
        return "HOME=" + shellQuoted(scratch / "home") + " XDG_CONFIG_HOME=" + shellQuoted(scratch / "config") +
               " XDG_DATA_HOME=" + shellQuoted(scratch / "data") + " ";
    }

    // The installer registers the installation in the scratch home that the host runs with. Its launcher stays the
    // milliseconds given after starting the renderer.
    void install(const std::string& version, int launcherLingerMs = 0) {
        const std::string command = environment() + shellQuoted(VEXO_INSTALLER) + " --prefix " +
                                    shellQuoted(scratch / "renderer") + " --version " + shellQuoted(version) +
                                    " --launcher-linger " + std::to_string(launcherLingerMs) + " >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    // Read through a pipe, as a user's script would: the output ends with the host, although the renderer that the
    // connector launched runs on.
    HostRun run(const std::vector<std::string>& arguments) {
        std::vector<std::string> all = {"--dir",   "38=" + configDir,
                                        "--dir",   "20=" + scratch.path(),
                                        "--dir",   std::string("39=") + WAIT_PANE_UI_DIR,
                                        "--scene", scratch / "scene.max"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return vexo::test::runHost(MAX_HOST, scratch / "host.log", all, environment());
    }

    vexo::test::ScratchFolder scratch{"tandem-host"};
    std::string configDir = scratch / "plugcfg";
};

class TandemRoadInTheHost : public TandemInTheHost, public ::testing::WithParamInterface<bool> {};

TEST_P(TandemRoadInTheHost, StartSyncSendsViewSwitchAndStop) {
    {
        const bool fromWorker = GetParam();
        install("2.5.10");
        std::vector<std::string> steps = {"--action", "11",       "--print-ui", "--action", "13", "--action",
                                          "16",       "--action", "18",         "--action", "17", "--action",
                                          "14",       "--action", "14",         "--action", "12", "--print-ui"};
        if (fromWorker)
            steps.insert(steps.begin(), "--core-events-from-worker");
        const HostRun run = this->run(steps);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(begunCommands(run),
                  (std::vector<std::string>{"VexoViewOn", "VexoBuildModel", "VexoBuildModel", "VexoSendScenes",
                                            "VexoSendLights", "VexoSendCameraTracker", "VexoViewOff", "VexoViewOn",
                                            "VexoViewOff"}));
        // Every sync command hands the core a zeroed 512-byte path buffer; the model build is export kind 0.
        for (const auto& begun : run.events("vxr_core.InternalBeginExport")) {
            EXPECT_TRUE(begun.value("zeroedPathBuffer", false)) << begun.dump();
            if (begun["command"] == "VexoBuildModel") {
                EXPECT_EQ(begun["exportKind"], 0);
            }
        }
        EXPECT_TRUE(run.events("MessageBoxW").empty());
        // Live after the start, stopped at the end.
        const size_t stopped = run.output.rfind("Toolbar");
        ASSERT_NE(stopped, std::string::npos);
        const std::string live = run.output.substr(0, stopped);
        EXPECT_NE(live.find("Connect to Vexo Render  [enabled, checked"), std::string::npos) << run.output;
        EXPECT_NE(live.find("Tandem / Pause  [enabled, checked"), std::string::npos) << run.output;
        EXPECT_NE(live.find("View Switch  [enabled, checked"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("Tandem / Pause  [disabled, checkable", stopped), std::string::npos);
        EXPECT_NE(run.output.find("Send Scenes  [disabled", stopped), std::string::npos);
        // The core's events arrive in the core's order.
        std::vector<std::string> words;
        for (const auto& record : run.events("vxr_core.event"))
            if (record["key"] == "status" && words.size() < 4)
                words.push_back(record["value"]);
        EXPECT_EQ(words, (std::vector<std::string>{"SYNC_START", "VEXO_READY", "SYNC_END", "LIVE_ON"}));
        // The renderer took the model.
        const auto done = run.events("vxr_core.InternalDoExport done");
        ASSERT_GE(done.size(), 2u);
        EXPECT_EQ(done[1]["command"], "VexoBuildModel");
        EXPECT_EQ(done[1]["result"], 1);
    }
}

INSTANTIATE_TEST_SUITE_P(EventThreads, TandemRoadInTheHost, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "FromWorker" : "OnMainThread"; });

// With --console the connector's console lines go to their file and the host's own lines stay on its output.
TEST_F(TandemInTheHost, TheConsoleGoesApartFromTheHostsLines) {
    install("2.5.10");
    const std::string consoleFile = scratch / "console.txt";
    const HostRun run = this->run({"--console", consoleFile, "--action", "11", "--action", "12"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "Action 11 (Connect to Vexo Render): handled\nAction 12 (no menu entry): handled\n");
    const std::string console = vexo::test::readFile(consoleFile);
    EXPECT_EQ(console.rfind("2.5.10\nStartVexoRender\n", 0), 0u) << console;
}

TEST_F(TandemInTheHost, AnOldRendererIsRefused) {
    install("2.5.9");
    const HostRun run = this->run({"--action", "11", "--action", "13"});
    const auto boxes = run.events("MessageBoxW");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]["caption"], "VXR Core");
    EXPECT_EQ(boxes[0]["text"], "The current version of Vexo Render does not support Tandem plugin, please upgrade "
                                "to version 2.6 and above.             \n");
    EXPECT_TRUE(begunCommands(run).empty());
}

// The host ends with a window of the plug-in left behind, as a user leaves it: each prompt of a Tandem start (its
// OK pressed), the settings and export dialogs and the Quick ProOptimizer panel still open. The host unloads the
// plug-in library and then deletes its application object: the process ends normally, the library is gone from it
// and none of its threads is left.
struct WindowLeftOpen {
    const char* name;
    const char* settings; // MaxToSettings.toml
    std::vector<std::string> steps;
    const char* pressedDialog; // the modal dialog whose OK the host pressed, or null
};

const WindowLeftOpen kWindowsLeftOpen[] = {
    {"CoordinateTips",
     "\"show_SolutionV3.1\" = false\nshow_SolutionV4 = true\n",
     {"--action", "11"},
     "coordinateTipsDialog"},
    {"CompatibilityPrompt",
     "\"show_SolutionV3.1\" = true\nshow_SolutionV4 = false\n",
     {"--action", "11"},
     "CompatibilityDialog"},
    {"BetaNotice", "\"show_SolutionV3.1\" = false\nshow_SolutionV4 = false\n", {"--action", "11"}, nullptr},
    {"Settings", "", {"--action", "21"}, nullptr},
    {"ExportVxp", "", {"--action", "19"}, nullptr},
    {"ExportSkp", "", {"--action", "20"}, nullptr},
    {"QuickProOptimizer", "", {"--action", "22"}, nullptr},
};

void PrintTo(const WindowLeftOpen& window, std::ostream* out) {
    *out << window.name;
}

class HostEndsWithAWindowLeftOpen : public TandemInTheHost,
                                    public ::testing::WithParamInterface<std::tuple<WindowLeftOpen, int>> {};

TEST_P(HostEndsWithAWindowLeftOpen, UnloadsThePluginAndExitsCleanly) {
    const auto& [window, language] = GetParam();
    vexo::test::writeFile(configDir + "/MaxToSettings.toml", window.settings);
    install("2.5.10");
    std::vector<std::string> arguments = {"--press-ok", "--language", std::to_string(language)};
    arguments.insert(arguments.end(), window.steps.begin(), window.steps.end());
    const HostRun run = this->run(arguments);
    EXPECT_EQ(run.status, 0) << run.errors;
    const auto pressed = run.events("PressOk");
    if (window.pressedDialog) {
        ASSERT_EQ(pressed.size(), 1u) << run.errors;
        EXPECT_EQ(pressed[0]["dialog"], window.pressedDialog);
    } else {
        EXPECT_TRUE(pressed.empty());
    }
    const auto unloads = run.events("UnloadPlugin");
    ASSERT_EQ(unloads.size(), 1u) << run.errors;
    EXPECT_EQ(unloads[0]["closed"], true);
    EXPECT_EQ(unloads[0]["unloaded"], true);
    EXPECT_LE(unloads[0]["threadsAfterUnload"], unloads[0]["threadsBeforeLoad"]) << unloads[0].dump();
    EXPECT_EQ(run.events("HostExit").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Windows, HostEndsWithAWindowLeftOpen,
                         ::testing::Combine(::testing::ValuesIn(kWindowsLeftOpen), ::testing::Values(1033, 2052)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == 2052 ? "Chinese" : "English");
                         });

// Each command of the menu run to completion, its dialog answered, and then the host ends: the plug-in's library is
// unloaded with no thread of its own or of a library it loaded left behind (a worker left over runs in unmapped code
// once its library is gone), and the process exits normally. The exports write their file through the export dialog
// and the save picker; a .vxp export runs the archive's pipeline on the worker threads. The large scene is the largest
// model at hand (about 70,000 triangles in one node).
struct CommandRun {
    const char* name;
    const char* model; // the host's scene; null: its default
    std::vector<std::string> steps;
    const char* command; // the converter core's command that the steps ran last
    const char* saved;   // the file name that the save picker is answered with, or null
    // For an export: whether the core writes the file. The core here writes no SketchUp file: it reports that
    // export as not supported, the export fails and nothing appears at the picked path.
    bool written = true;
};

const CommandRun kCommandRuns[] = {
    {"TandemStart", nullptr, {"--action", "11"}, "VexoBuildModel", nullptr},
    {"Sync", nullptr, {"--action", "11", "--action", "13"}, "VexoBuildModel", nullptr},
    {"SendScenes", nullptr, {"--action", "11", "--action", "16"}, "VexoSendScenes", nullptr},
    {"SendLights", nullptr, {"--action", "11", "--action", "18"}, "VexoSendLights", nullptr},
    {"SendCameraTrack", nullptr, {"--action", "11", "--action", "17"}, "VexoSendCameraTracker", nullptr},
    {"ViewSwitch", nullptr, {"--action", "11", "--action", "14", "--action", "14"}, "VexoViewOn", nullptr},
    {"Stop", nullptr, {"--action", "11", "--action", "13", "--action", "12"}, "VexoViewOff", nullptr},
    {"Settings", nullptr, {"--action", "21", "--press", "OK"}, nullptr, nullptr},
    {"QuickProOptimizer",
     nullptr,
     {"--action", "22", "--press", "Add ProOptimizer Modifier", "--press", "Apply optimization"},
     nullptr,
     nullptr},
    {"ExportVxp", nullptr, {"--action", "19", "--press", "Export"}, "ExpVxp", "export.vxp"},
    {"ExportSkp", nullptr, {"--action", "20", "--press", "Export"}, "ExpSkp", "export.skp", false},
    {"SyncOfALargeScene", "bunny.obj", {"--action", "11", "--action", "13", "--action", "12"}, "VexoViewOff", nullptr},
    {"ExportVxpOfALargeScene", "bunny.obj", {"--action", "19", "--press", "Export"}, "ExpVxp", "export.vxp"},
};

void PrintTo(const CommandRun& command, std::ostream* out) {
    *out << command.name;
}

class HostEndsAfterACommand : public TandemInTheHost, public ::testing::WithParamInterface<CommandRun> {};

TEST_P(HostEndsAfterACommand, UnloadsThePluginWithoutAThreadLeftAndExitsCleanly) {
    const CommandRun& command = GetParam();
    install("2.5.10");
    std::vector<std::string> arguments;
    if (command.model)
        arguments.insert(arguments.end(), {"--model", std::string(VEXO_MODELS_DIR) + "/" + command.model});
    const std::string saved = command.saved ? scratch / command.saved : std::string();
    if (command.saved)
        arguments.insert(arguments.end(), {"--save-as", saved});
    arguments.insert(arguments.end(), command.steps.begin(), command.steps.end());
    const HostRun run = this->run(arguments);

    EXPECT_EQ(run.status, 0) << run.errors;
    for (const auto& pressed : run.events("press"))
        EXPECT_TRUE(pressed["found"] && pressed["enabled"]) << pressed.dump();
    if (command.command) {
        const std::vector<std::string> begun = begunCommands(run);
        ASSERT_FALSE(begun.empty()) << run.errors;
        EXPECT_EQ(begun.back(), command.command);
    }
    if (command.saved) {
        EXPECT_EQ(run.events("AnswerSavePicker").size(), 1u) << run.errors;
        const auto done = run.events("vxr_core.InternalDoExport done");
        ASSERT_EQ(done.size(), 1u) << run.errors;
        EXPECT_EQ(done[0]["command"], command.command);
        std::error_code error;
        if (command.written) {
            EXPECT_EQ(done[0]["result"], 1) << run.errors;
            // Measured only when it is there: for a missing file, the size with an error code is the largest.
            const uintmax_t size = fs::is_regular_file(saved, error) ? fs::file_size(saved) : 0;
            EXPECT_GT(size, 0u) << saved << " is missing or empty";
        } else {
            EXPECT_EQ(done[0]["result"], 0) << run.errors;
            bool reported = false;
            for (const auto& event : run.events("vxr_core.event"))
                reported = reported || (event["key"] == command.command && event["value"] == "NOT_SUPPORTED");
            EXPECT_TRUE(reported) << "the core did not report the export as not supported";
            EXPECT_FALSE(fs::exists(saved, error)) << saved;
        }
    }
    const auto unloads = run.events("UnloadPlugin");
    ASSERT_EQ(unloads.size(), 1u) << run.errors;
    EXPECT_EQ(unloads[0]["closed"], true);
    EXPECT_EQ(unloads[0]["unloaded"], true);
    EXPECT_EQ(unloads[0]["threadsAfterUnload"], unloads[0]["threadsBeforeLoad"]) << unloads[0].dump();
    EXPECT_EQ(run.events("HostExit").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Commands, HostEndsAfterACommand, ::testing::ValuesIn(kCommandRuns),
                         [](const auto& info) { return std::string(info.param.name); });

// The renderer's launcher may stay a while after starting the renderer, and is not waited for. Tandem starts (the
// connector launches the renderer through it) and the host ends at once, the launcher ending before, around or after
// the plug-in's unload: the host exits normally with no thread of the plug-in's libraries left, as a launcher's end
// after the unload wakes no code of theirs, and the renderer runs on after the host, whenever its launcher ended.
class HostEndsWhileTheLauncherStays : public TandemInTheHost, public ::testing::WithParamInterface<int> {};

TEST_P(HostEndsWhileTheLauncherStays, ExitsCleanlyAndLeavesTheRendererRunning) {
    install("2.5.10", GetParam());
    const HostRun run = this->run({"--action", "11"});

    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(begunCommands(run), (std::vector<std::string>{"VexoViewOn", "VexoBuildModel"})) << run.errors;
    const auto unloads = run.events("UnloadPlugin");
    ASSERT_EQ(unloads.size(), 1u) << run.errors;
    EXPECT_EQ(unloads[0]["unloaded"], true);
    EXPECT_EQ(unloads[0]["threadsAfterUnload"], unloads[0]["threadsBeforeLoad"]) << unloads[0].dump();
    EXPECT_EQ(run.events("HostExit").size(), 1u);
    const bool launcherOutlivedTheHost = vexo::platform::isProcessRunning("vexo_launcher.exe");
    const pid_t renderer = vexo::test::pidInFile(scratch / "renderer/renderer.pid");
    ASSERT_GT(renderer, 0);
    EXPECT_TRUE(vexo::platform::isProcessAlive(renderer))
        << "the launcher " << (launcherOutlivedTheHost ? "outlived" : "ended before") << " the host";
}

// The host ends within about a second of the start: the shorter times end the launcher before or around the unload,
// the longer ones after the host.
INSTANTIATE_TEST_SUITE_P(Linger, HostEndsWhileTheLauncherStays, ::testing::Values(0, 250, 500, 1000, 1500, 2000, 3000),
                         [](const auto& info) { return std::to_string(info.param) + "ms"; });

} // namespace
