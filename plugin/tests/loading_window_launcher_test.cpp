#include "loading_window_launcher.h"

#include "host.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

using namespace maxlinker;

namespace {

bool processExists(long pid) {
    return pid > 0 && std::filesystem::exists("/proc/" + std::to_string(pid));
}

// The host's folder 39 is the loading window's build folder, which mirrors the installed layout.
class LoadingWindow : public ::testing::Test {
protected:
    void SetUp() override {
        savedUiDir = maxhost::settings().uiDir;
        maxhost::settings().uiDir = maxhost::toWide(WAIT_PANE_UI_DIR);
        PrepareLoadingWindow();
    }
    void TearDown() override {
        ControlLoadingWindow(1);
        maxhost::settings().uiDir = savedUiDir;
        maxhost::settings().languageId = 1033;
        PrepareLoadingWindow();
    }
    std::wstring savedUiDir;
};

TEST_F(LoadingWindow, CommandLineNamesTheInstalledFilesTheLanguageAndTheHost) {
    for (const auto& [language, code] : {std::pair{1033, "USA"}, std::pair{2052, "CN"}, std::pair{1041, "USA"}}) {
        maxhost::settings().languageId = language;
        const LoadingWindowCommand command = BuildLoadingWindowCommand();
        const std::string assets = std::string(WAIT_PANE_UI_DIR) + "Icons/Icons/Light/vexoassets/";
        EXPECT_EQ(command.program, assets + "loading/WaitPane");
        ASSERT_EQ(command.arguments.size(), 4u);
        EXPECT_EQ(command.arguments[0], assets + "ic_load.gif");
        EXPECT_EQ(command.arguments[1], code);
        EXPECT_EQ(command.arguments[2], assets + "loading/translate.ts");
        EXPECT_EQ(command.arguments[3], std::to_string(::getpid()));
    }
}

TEST_F(LoadingWindow, OneWindowAtATimeAndAStopKillsAndReapsIt) {
    ControlLoadingWindow(0);
    const long first = LoadingWindowProcessId();
    ASSERT_TRUE(processExists(first));
    ControlLoadingWindow(0);
    EXPECT_EQ(LoadingWindowProcessId(), first);
    // Codes other than 0 and 1 change nothing.
    ControlLoadingWindow(7);
    EXPECT_EQ(LoadingWindowProcessId(), first);
    ControlLoadingWindow(1);
    EXPECT_EQ(LoadingWindowProcessId(), 0);
    // Killed and reaped: no zombie is left behind.
    EXPECT_FALSE(processExists(first));
    ControlLoadingWindow(1);
    EXPECT_EQ(LoadingWindowProcessId(), 0);
}

TEST_F(LoadingWindow, AWindowThatEndedByItselfIsReleasedAndANewOneStarts) {
    ControlLoadingWindow(0);
    const long first = LoadingWindowProcessId();
    ASSERT_GT(first, 0);
    ::kill(static_cast<pid_t>(first), SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ControlLoadingWindow(1);
    EXPECT_EQ(LoadingWindowProcessId(), 0);
    EXPECT_FALSE(processExists(first));
    ControlLoadingWindow(0);
    const long second = LoadingWindowProcessId();
    EXPECT_GT(second, 0);
    EXPECT_NE(second, first);
}

TEST_F(LoadingWindow, WorkerThreadsStartWithThePreparedCommandLine) {
    std::thread worker(WaitPaneWorker);
    worker.join();
    EXPECT_TRUE(processExists(LoadingWindowProcessId()));
    // Start and stop racing from two threads leave at most one held window, and none after the last stop.
    std::thread starter([] {
        for (int i = 0; i < 5; ++i)
            WaitPaneWorker();
    });
    std::thread stopper([] {
        for (int i = 0; i < 5; ++i)
            ControlLoadingWindow(1);
    });
    starter.join();
    stopper.join();
    ControlLoadingWindow(1);
    EXPECT_EQ(LoadingWindowProcessId(), 0);
}

TEST_F(LoadingWindow, AMissingProgramIsReportedAndHoldsNoHandle) {
    maxhost::settings().uiDir = maxhost::toWide(std::string(WAIT_PANE_UI_DIR) + "missing/");
    PrepareLoadingWindow();
    ControlLoadingWindow(0);
    EXPECT_EQ(LoadingWindowProcessId(), 0);
    std::thread worker(WaitPaneWorker);
    worker.join();
    EXPECT_EQ(LoadingWindowProcessId(), 0);
}

} // namespace
