// Test support: a scratch home (HOME and the XDG folders), clean mapping names, a fake installation laid out by the
// installer tool, the stand-in renderer as a process of its own, and the link's pauses shortened. Everything the
// test started is stopped at the end, and the mapping names are removed even after a renderer was killed.
#pragma once

#include "connector_state.h"
#include "published_state.h"
#include "renderer_discovery.h"
#include "renderer_link.h"
#include "renderer_status.h"
#include "socket_client.h"

#include "platform/process.h"
#include "platform/shared_memory.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vexo::testing {

inline std::u16string wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

inline void removeMappingNames() {
    for (const char* name : {standin::statusMappingName, standin::portMappingName, standin::sceneMappingName})
        platform::SharedMemory::unlink(name);
}

// Polls until the condition holds or the time is up.
template <class Condition> bool eventually(Condition condition, int ms = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class RendererFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(VEXO_TEST_SCRATCH);
        std::string pattern = std::string(VEXO_TEST_SCRATCH) + "/renderer.XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
            const char* value = std::getenv(name);
            savedEnvironment.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
        }
        setenv("HOME", (root + "/home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        signal(SIGPIPE, SIG_DFL);
        removeMappingNames();

        connectorState().reset();
        connectorState().linkTiming.pause = std::chrono::milliseconds(50);
        connectorState().linkTiming.retryDelay = std::chrono::milliseconds(50);
    }

    void TearDown() override {
        stopRenderer();
        for (const auto& pidFile : launchedPidFiles)
            stopLaunched(pidFile);
        for (pid_t pid : helpers)
            platform::killProcess(pid);
        connectorState().reset();
        removeMappingNames();
        for (const auto& [name, value] : savedEnvironment) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    // Runs the installer tool; the folder is root/<name>. The scenario is installed for the launched renderer.
    std::string install(const std::string& name, const std::string& version = "2.5.10",
                        const std::vector<std::string>& scenario = {}, const std::string& registry = "current-user") {
        const std::string folder = root + "/" + name;
        std::vector<std::string> arguments = {"--prefix", folder, "--version", version, "--registry", registry};
        if (!scenario.empty()) {
            const std::string script = root + "/" + name + ".script";
            std::ofstream out(script);
            for (const auto& line : scenario)
                out << line << "\n";
            arguments.push_back("--script");
            arguments.push_back(script);
        }
        const pid_t pid = platform::startProcess(VEXO_INSTALLER, arguments, "", false);
        EXPECT_GT(pid, 0);
        EXPECT_EQ(platform::waitProcess(pid, 20000), std::optional<int>(0)) << "installer failed";
        // A launched renderer of this installation logs and leaves its pid beside it.
        logPath = folder + "/renderer.log";
        launchedPidFiles.push_back(folder + "/renderer.pid");
        return folder;
    }

    // Starts the stand-in renderer directly (not through a launcher) and waits until it serves.
    void startRenderer(const std::vector<std::string>& scenario = {}) {
        logPath = root + "/direct-renderer.log";
        std::vector<std::string> arguments = {"--log", logPath};
        for (const auto& line : scenario) {
            arguments.push_back("-e");
            arguments.push_back(line);
        }
        rendererPid = platform::startProcess(VEXO_RENDERER, arguments, "", false);
        ASSERT_GT(rendererPid, 0);
        ASSERT_TRUE(waitForLog("ready")) << "the renderer did not come up";
    }

    void stopRenderer() {
        if (rendererPid <= 0)
            return;
        ::kill(rendererPid, SIGTERM);
        if (!platform::waitProcess(rendererPid, 10000))
            platform::killProcess(rendererPid);
        rendererPid = -1;
    }

    // Starts the installation's "hatch.exe" as the updater would run.
    void startUpdater(const std::string& folder) {
        const pid_t pid = platform::startProcess(folder + "/hatch.exe", {"60"}, folder, false);
        ASSERT_GT(pid, 0);
        helpers.push_back(pid);
        ASSERT_TRUE(eventually([] { return platform::isProcessRunning("hatch.exe"); }));
    }

    std::vector<std::string> logLines() const {
        std::ifstream in(logPath);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(in, line))
            lines.push_back(line);
        return lines;
    }

    // The lines of the log that start with the prefix.
    std::vector<std::string> logged(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const auto& line : logLines()) {
            if (line.compare(0, prefix.size(), prefix) == 0)
                found.push_back(line);
        }
        return found;
    }

    bool waitForLog(const std::string& prefix, int ms = 10000) const {
        return eventually([&] { return !logged(prefix).empty(); }, ms);
    }

    // The id of the renderer that the installation in `folder` launched last, once it has written its pid file;
    // -1 when none did within ten seconds.
    static pid_t launchedPid(const std::string& folder) {
        pid_t pid = -1;
        eventually([&] {
            std::ifstream in(folder + "/renderer.pid");
            return in >> pid && pid > 0;
        });
        return pid;
    }

    std::string root;
    std::string logPath;
    pid_t rendererPid = -1;

private:
    // A renderer started by a launcher is not our child: it is stopped through its pid file.
    static void stopLaunched(const std::string& pidFile) {
        std::ifstream in(pidFile);
        pid_t pid = 0;
        if (!(in >> pid) || pid <= 0)
            return;
        ::kill(pid, SIGTERM);
        if (!eventually([&] { return !platform::isProcessAlive(pid); }, 10000))
            ::kill(pid, SIGKILL);
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> savedEnvironment;
    std::vector<std::string> launchedPidFiles;
    std::vector<pid_t> helpers;
};

} // namespace vexo::testing
