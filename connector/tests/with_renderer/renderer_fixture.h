// The connector against the stand-in renderer: a scratch home (HOME and the XDG folders), clean mapping names, a
// fake installation laid out by the installer tool, the stand-in renderer as a process of its own, and the link's
// pauses shortened. Everything the test started is stopped at the end, and the mapping names are removed even after
// a renderer was killed.
#pragma once

#include "connector_state.h"
#include "published_state.h"
#include "renderer_discovery.h"
#include "renderer_link.h"
#include "renderer_status.h"
#include "socket_client.h"

#include "test_support/files.h"
#include "test_support/processes.h"
#include "test_support/scratch.h"

#include "platform/process.h"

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
    test::removeRendererMappingNames();
}

// Polls until the condition holds or the time is up.
template <class Condition> bool eventually(Condition condition, int ms = 10000) {
    return test::eventually(condition, std::chrono::milliseconds(ms));
}

class RendererFixture : public ::testing::Test {
protected:
    void SetUp() override {
        signal(SIGPIPE, SIG_DFL);
        removeMappingNames();
        shortenLink();
    }

    void TearDown() override {
        stopAll();
        connectorState().reset();
    }

    // Forgets what the connector knows of the renderer and shortens the link's pauses. The polls that may find no
    // status mapping grow to match, so that a renderer launched on a busy machine still has about 3 s to publish it,
    // as the default timing gives it about 5 s.
    static void shortenLink() {
        connectorState().reset();
        connectorState().linkTiming.pause = std::chrono::milliseconds(50);
        connectorState().linkTiming.retryDelay = std::chrono::milliseconds(50);
        connectorState().linkTiming.absentStatusPolls = 60;
    }

    // Stops every renderer and helper that the test started, and removes the mapping names.
    void stopAll() {
        stopRenderer();
        for (const auto& pidFile : launchedPidFiles)
            test::stopProcessOfPidFile(pidFile);
        launchedPidFiles.clear();
        for (pid_t pid : helpers)
            platform::killProcess(pid);
        helpers.clear();
        removeMappingNames();
    }

    // Runs the installer tool, with the further options given; the folder is root/<name>. The scenario is installed
    // for the launched renderer.
    std::string install(const std::string& name, const std::string& version = "2.5.10",
                        const std::vector<std::string>& scenario = {}, const std::string& registry = "current-user",
                        const std::vector<std::string>& options = {}) {
        const std::string folder = root + "/" + name;
        std::vector<std::string> arguments = {"--version", version, "--registry", registry};
        arguments.insert(arguments.end(), options.begin(), options.end());
        if (!scenario.empty()) {
            const std::string script = root + "/" + name + ".script";
            std::ofstream out(script);
            for (const auto& line : scenario)
                out << line << "\n";
            arguments.push_back("--script");
            arguments.push_back(script);
        }
        EXPECT_TRUE(test::installRenderer(folder, arguments)) << "installer failed";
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

    test::ScratchHome home{"renderer"};
    std::string root = home.root().string();
    std::string logPath;
    pid_t rendererPid = -1;

private:
    std::vector<std::string> launchedPidFiles;
    std::vector<pid_t> helpers;
};

} // namespace vexo::testing
