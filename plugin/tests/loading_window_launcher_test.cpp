#include "loading_window_launcher.h"

#include "host.h"
#include "plugin_test_support.h"

#include <Poco/Process.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

using namespace maxlinker;

namespace {

namespace fs = std::filesystem;

bool processExists(long pid) {
    return pid > 0 && fs::exists("/proc/" + std::to_string(pid));
}

// The descriptors of a process and what each points at.
std::map<int, std::string> descriptorsOf(long pid) {
    std::map<int, std::string> seen;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
        seen[std::stoi(entry.path().filename().string())] = fs::read_symlink(entry.path(), error).string();
    return seen;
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

// The window holds nothing of the host: /dev/null as its standard streams (the host's may be a pipe that a reader
// waits on) and none of the host's pipes, sockets and files, even one that lies above the open-file limit of the
// moment, as a host has that lowered the limit after opening it.
TEST_F(LoadingWindow, TheWindowInheritsNoDescriptorOfTheHost) {
    const std::string ui = plugin_test::newFolder("stand-in-ui") + "/";
    const std::string loading = ui + "Icons/Icons/Light/vexoassets/loading";
    fs::create_directories(loading);
    fs::create_symlink(LOADING_WINDOW_STAND_IN, loading + "/WaitPane");
    maxhost::settings().uiDir = maxhost::toWide(ui);
    PrepareLoadingWindow();

    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const int listening = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listening, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listening, 1), 0);
    const int held = ::open((ui + "held").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(held, 0);

    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    ASSERT_GT(limit.rlim_cur, 128u);
    const int highEnd = static_cast<int>(limit.rlim_cur) - 1;
    ASSERT_EQ(::dup2(pipeEnds[1], highEnd), highEnd);
    rlimit lowered = limit;
    lowered.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    ControlLoadingWindow(0);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    const long pid = LoadingWindowProcessId();
    ASSERT_TRUE(processExists(pid));

    // Looked at until the program's loader has closed the libraries it opens while it starts.
    const std::map<int, std::string> expected = {{0, "/dev/null"}, {1, "/dev/null"}, {2, "/dev/null"}};
    std::map<int, std::string> seen;
    for (int tries = 0; tries < 100 && (seen = descriptorsOf(pid)) != expected; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(seen, expected);

    ::close(pipeEnds[1]);
    ::close(highEnd);
    pollfd entry{pipeEnds[0], POLLIN, 0};
    const bool readable = ::poll(&entry, 1, 5000) == 1;
    EXPECT_TRUE(readable) << "the pipe did not end";
    char byte;
    if (readable) {
        EXPECT_EQ(::read(pipeEnds[0], &byte, 1), 0);
    }
    EXPECT_TRUE(processExists(pid));
    EXPECT_EQ(LoadingWindowProcessId(), pid);
    ::close(pipeEnds[0]);
    ::close(listening);
    ::close(held);

    // Other programs that the host starts keep the streams it gives them. One that stays until it is killed, looked
    // at once it runs its own program: until then it is a copy of this process, with this process's streams.
    Poco::ProcessHandle other = Poco::Process::launch("/bin/sleep", {"60"});
    const std::string program = "/proc/" + std::to_string(other.id()) + "/exe";
    std::error_code error;
    for (int tries = 0; tries < 100 && fs::read_symlink(program, error).filename() != "sleep"; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const bool running = fs::read_symlink(program, error).filename() == "sleep";
    EXPECT_TRUE(running) << "the program did not start: " << error.message();
    if (running) {
        EXPECT_EQ(descriptorsOf(other.id())[1], descriptorsOf(::getpid())[1]);
    }
    Poco::Process::kill(other);
    other.wait();
}

} // namespace
