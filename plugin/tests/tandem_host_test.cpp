// The whole Tandem road through the host program with the plug-in, the converter core, the connector and the
// stand-in renderer that the connector launches: messages answered, no person needed.
#include "platform/process.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct HostRun {
    int status = -1;
    std::string output;
    std::vector<nlohmann::json> log;

    std::vector<nlohmann::json> events(const std::string& name) const {
        std::vector<nlohmann::json> found;
        for (const auto& record : log)
            if (record.value("event", "") == name)
                found.push_back(record);
        return found;
    }
    std::vector<std::string> begunCommands() const {
        std::vector<std::string> commands;
        for (const auto& record : events("vxr_core.InternalBeginExport"))
            commands.push_back(record["command"]);
        return commands;
    }
};

class TandemInTheHost : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(VEXO_TEST_SCRATCH);
        std::string pattern = std::string(VEXO_TEST_SCRATCH) + "/tandem-host-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        scratch = pattern;
        configDir = scratch + "/plugcfg";
        fs::create_directories(configDir);
        // The prompts are answered before: only the beta notice shows.
        std::ofstream(configDir + "/MaxToSettings.toml") << "\"show_SolutionV3.1\" = false\nshow_SolutionV4 = false\n";
    }
    void TearDown() override {
        std::ifstream pidFile(scratch + "/renderer/renderer.pid");
        pid_t pid = 0;
        if (pidFile >> pid && pid > 0) {
            ::kill(pid, SIGTERM);
            for (int i = 0; i < 1000 && vexo::platform::isProcessAlive(pid); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ::kill(pid, SIGKILL);
        }
        fs::remove_all(scratch);
    }

    std::string environment() const {
        return "HOME=" + quoted(scratch + "/home") + " XDG_CONFIG_HOME=" + quoted(scratch + "/config") +
               " XDG_DATA_HOME=" + quoted(scratch + "/data") + " ";
    }

    void install(const std::string& version) {
        const std::string command = environment() + quoted(VEXO_INSTALLER) + " --prefix " +
                                    quoted(scratch + "/renderer") + " --version " + quoted(version) + " >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    HostRun run(const std::vector<std::string>& arguments) {
        const std::string logFile = scratch + "/host.log";
        fs::remove(logFile);
        std::string command = environment() + quoted(MAX_HOST) + " --answer --log " + quoted(logFile) + " --dir " +
                              quoted("38=" + configDir) + " --dir " + quoted("20=" + scratch) + " --dir " +
                              quoted(std::string("39=") + WAIT_PANE_UI_DIR) + " --scene " +
                              quoted(scratch + "/scene.max");
        for (const auto& argument : arguments)
            command += " " + quoted(argument);
        // Read through a pipe, as a user's script would: the output ends with the host, although the renderer that
        // the connector launched runs on.
        HostRun result;
        FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
        if (!pipe) {
            ADD_FAILURE() << "cannot run the host";
            return result;
        }
        char buffer[4096];
        while (true) {
            pollfd entry{::fileno(pipe), POLLIN, 0};
            if (::poll(&entry, 1, 60000) <= 0) {
                ADD_FAILURE() << "the host's output did not end";
                break;
            }
            const ssize_t n = ::read(entry.fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            result.output.append(buffer, static_cast<size_t>(n));
        }
        const int status = ::pclose(pipe);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream in(logFile);
        std::string line;
        while (std::getline(in, line))
            result.log.push_back(nlohmann::json::parse(line));
        return result;
    }

    std::string scratch;
    std::string configDir;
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
        EXPECT_EQ(run.begunCommands(),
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
    const std::string consoleFile = scratch + "/console.txt";
    const HostRun run = this->run({"--console", consoleFile, "--action", "11", "--action", "12"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "Action 11: handled\nAction 12: handled\n");
    std::ifstream in(consoleFile);
    const std::string console((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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
    EXPECT_TRUE(run.begunCommands().empty());
}

} // namespace
