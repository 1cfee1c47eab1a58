// Runs the loading window as a process, offscreen, and checks how it starts, what it shows and how it ends.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Long enough for a sanitizer build to bring Qt up on a busy machine; only a failing case ever waits this long.
constexpr auto kDeadline = 30s;

// Environment changes for a child: a value sets the variable, no value removes it.
using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;

// A child process with its stdout on a pipe. The destructor kills and reaps it if it still runs, so no test
// leaves a window behind.
class ChildProcess {
public:
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const EnvironmentChanges& changes = {}) {
        std::vector<std::string> argStrings{program};
        argStrings.insert(argStrings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : argStrings)
            argv.push_back(arg.data());
        argv.push_back(nullptr);

        std::vector<std::string> envStrings;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            if (changes.count(text.substr(0, text.find('='))) == 0)
                envStrings.push_back(text);
        }
        for (const auto& [name, value] : changes) {
            if (value)
                envStrings.push_back(name + "=" + *value);
        }
        std::vector<char*> envp;
        for (std::string& entry : envStrings)
            envp.push_back(entry.data());
        envp.push_back(nullptr);

        int pipeEnds[2];
        if (pipe2(pipeEnds, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe2 failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        const int error = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(pipeEnds[1]);
        output_ = pipeEnds[0];
        if (error != 0) {
            close(output_);
            throw std::runtime_error("cannot start " + program + ": " + std::strerror(error));
        }
    }

    ~ChildProcess() {
        if (!status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(output_);
    }

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    // The raw wait status once the child has ended, or nothing if it still runs at the deadline.
    std::optional<int> waitFor(Clock::duration timeout) {
        const auto deadline = Clock::now() + timeout;
        while (!status_) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_)
                status_ = status;
            else if (Clock::now() >= deadline)
                break;
            else
                std::this_thread::sleep_for(5ms);
        }
        return status_;
    }

    bool stillRunningAfter(Clock::duration pause) { return !waitFor(pause).has_value(); }

    // Reads stdout until the marker line has come or the child closed its end.
    bool waitForLine(const std::string& line) {
        const auto deadline = Clock::now() + kDeadline;
        while (text_.find(line + "\n") == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0 || !readSome(static_cast<int>(left.count())))
                return false;
        }
        return true;
    }

    // Everything the child wrote; call once it has ended.
    const std::string& output() {
        while (readSome(0)) {
        }
        return text_;
    }

private:
    bool readSome(int timeoutMs) {
        pollfd ready{output_, POLLIN, 0};
        if (poll(&ready, 1, timeoutMs) <= 0)
            return false;
        char buffer[4096];
        const ssize_t length = read(output_, buffer, sizeof buffer);
        if (length <= 0)
            return false;
        text_.append(buffer, static_cast<size_t>(length));
        return true;
    }

    pid_t pid_ = 0;
    int output_ = -1;
    std::optional<int> status_;
    std::string text_;
};

bool exitedWith(const std::optional<int>& status, int code) {
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

std::string describe(const std::optional<int>& status) {
    if (!status)
        return "still running";
    if (WIFEXITED(*status))
        return "exit " + std::to_string(WEXITSTATUS(*status));
    if (WIFSIGNALED(*status))
        return "signal " + std::to_string(WTERMSIG(*status));
    return "status " + std::to_string(*status);
}

// The value the probe reported for a key, or "<missing>".
std::string reported(const std::string& output, const std::string& key) {
    const std::string text = "\n" + output;
    const std::string prefix = "\n" + key + "=";
    const size_t found = text.rfind(prefix);
    if (found == std::string::npos)
        return "<missing>";
    const size_t start = found + prefix.size();
    return text.substr(start, text.find('\n', start) - start);
}

std::string ownPid() {
    return std::to_string(getpid());
}

// A process id that names no process any more: a child that has ended and been reaped.
std::string endedPid() {
    ChildProcess done("/bin/true", {});
    EXPECT_TRUE(exitedWith(done.waitFor(kDeadline), 0));
    return std::to_string(done.pid());
}

std::vector<std::string> waitPaneArgs(const std::string& language, const std::string& parent) {
    return {WAIT_PANE_PICTURE, language, WAIT_PANE_TRANSLATION, parent};
}

// With no usable display, creating the application object aborts; the argument check must come before it.
TEST(WaitPaneCommandLine, WrongArgumentCountEndsBeforeQtStarts) {
    const EnvironmentChanges noDisplay{
        {"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}};
    const std::vector<std::vector<std::string>> wrongCounts{{}, {"a", "CN", "b"}, {"a", "CN", "b", "0", "extra"}};
    for (const auto& args : wrongCounts) {
        SCOPED_TRACE(args.size());
        ChildProcess pane(WAIT_PANE_PROGRAM, args, noDisplay);
        const auto status = pane.waitFor(kDeadline);
        EXPECT_TRUE(exitedWith(status, 255)) << describe(status);
    }

    // The control: with the right count the same environment does reach Qt, and Qt gives up.
    ChildProcess pane(WAIT_PANE_PROGRAM, waitPaneArgs("USA", "0"), noDisplay);
    const auto status = pane.waitFor(kDeadline);
    ASSERT_TRUE(status.has_value());
    EXPECT_FALSE(exitedWith(status, 0)) << describe(status);
}

TEST(WaitPaneParentWatch, EndsWithZeroWhenTheParentIsAlreadyGone) {
    for (const std::string& parent : {endedPid(), std::string("-1"), std::string("99999999999")}) {
        SCOPED_TRACE(parent);
        ChildProcess pane(WAIT_PANE_PROGRAM, waitPaneArgs("USA", parent));
        const auto status = pane.waitFor(kDeadline);
        EXPECT_TRUE(exitedWith(status, 0)) << describe(status);
    }
}

TEST(WaitPaneParentWatch, EndsWithZeroWhenTheParentDiesWhileItRuns) {
    ChildProcess parent("/bin/sleep", {"60"});
    ChildProcess pane(WAIT_PANE_PROBE,
                      {"stay", WAIT_PANE_PICTURE, "CN", WAIT_PANE_TRANSLATION, std::to_string(parent.pid())});
    ASSERT_TRUE(pane.waitForLine("shown=1")) << pane.output();
    ASSERT_TRUE(pane.stillRunningAfter(300ms));

    // Killed but not yet reaped by us: a zombie already counts as gone.
    ASSERT_EQ(kill(parent.pid(), SIGKILL), 0);
    const auto status = pane.waitFor(kDeadline);
    EXPECT_TRUE(exitedWith(status, 0)) << describe(status);
}

// Id 0 is always present, text that is not a number reads as 0, and a living parent keeps the window up.
class WaitPaneLivingParent : public testing::TestWithParam<std::string> {};

TEST_P(WaitPaneLivingParent, KeepsTheWindowUp) {
    const std::string parent = GetParam() == "self" ? ownPid() : GetParam();
    ChildProcess pane(WAIT_PANE_PROBE, {"stay", WAIT_PANE_PICTURE, "USA", WAIT_PANE_TRANSLATION, parent});
    ASSERT_TRUE(pane.waitForLine("shown=1")) << pane.output();
    EXPECT_TRUE(pane.stillRunningAfter(500ms));
}

INSTANTIATE_TEST_SUITE_P(Parents, WaitPaneLivingParent, testing::Values("0", "abc", "self"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

struct WindowCase {
    std::string name;
    std::string screenshot; // empty: close without one
    std::string picture;
    std::string language;
    std::string translation;
    std::string parent;
    bool chinese;
    bool animated;
};

const std::string kEnglishTitle = "Vexo Tandem Loading";
const std::string kChineseTitle = "Vexo Tandem 加载中";
const std::string kEnglishText = "Syncing...";
const std::string kChineseText = "同步中...";

// Each case runs in its own process: the movie is a process-wide static. The hook closes the window, which must
// end the event loop and the program normally.
class WaitPaneWindow : public testing::TestWithParam<WindowCase> {};

TEST_P(WaitPaneWindow, ShowsItsTextsAndPictureAndEndsWhenClosed) {
    const WindowCase& c = GetParam();
    const std::string action =
        c.screenshot.empty() ? "close" : std::string(WAIT_PANE_SCREENSHOT_DIR) + "/" + c.screenshot;
    ChildProcess probe(WAIT_PANE_PROBE, {action, c.picture, c.language, c.translation, c.parent});
    const auto status = probe.waitFor(kDeadline);
    const std::string& out = probe.output();
    ASSERT_TRUE(exitedWith(status, 0)) << describe(status) << "\n" << out;

    EXPECT_EQ(reported(out, "title"), c.chinese ? kChineseTitle : kEnglishTitle);
    EXPECT_EQ(reported(out, "text"), c.chinese ? kChineseText : kEnglishText);
    EXPECT_EQ(reported(out, "flags"), std::to_string(0x0204100B));
    EXPECT_EQ(reported(out, "quitOnClose"), "1");
    EXPECT_EQ(reported(out, "width") + "x" + reported(out, "height"), "300x145");
    EXPECT_EQ(reported(out, "rightToLeft"), "0");
    EXPECT_EQ(reported(out, "layoutFaults"), "");
    EXPECT_EQ(reported(out, "movieValid"), c.animated ? "1" : "0");
    EXPECT_EQ(reported(out, "picture"), c.animated ? "1" : "0");
    if (c.animated) {
        EXPECT_EQ(reported(out, "movieFrames"), "8");
        EXPECT_EQ(reported(out, "movieRunning"), "1");
    }
    if (!c.screenshot.empty()) {
        EXPECT_EQ(reported(out, "saved"), "1");
    }
}

const std::string kMissing = std::string(WAIT_PANE_SCREENSHOT_DIR) + "/no-such";

INSTANTIATE_TEST_SUITE_P(
    Cases, WaitPaneWindow,
    testing::Values(
        WindowCase{"English", "waitpane_en.png", WAIT_PANE_PICTURE, "USA", WAIT_PANE_TRANSLATION, "0", false, true},
        WindowCase{"Chinese", "waitpane_zh.png", WAIT_PANE_PICTURE, "CN", WAIT_PANE_TRANSLATION, "0", true, true},
        WindowCase{"LowerCaseCode", "", WAIT_PANE_PICTURE, "cn", WAIT_PANE_TRANSLATION, "0", false, true},
        WindowCase{"TrailingBlank", "", WAIT_PANE_PICTURE, "CN ", WAIT_PANE_TRANSLATION, "0", false, true},
        WindowCase{"MissingTranslation", "", WAIT_PANE_PICTURE, "CN", kMissing + ".ts", "0", false, true},
        WindowCase{"MissingPicture", "", kMissing + ".gif", "CN", WAIT_PANE_TRANSLATION, "0", true, false},
        // Arguments that read like Qt options are still just arguments.
        WindowCase{"OptionLikeArguments", "", "-reverse", "CN", WAIT_PANE_TRANSLATION, "-platform", true, false}),
    [](const testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

// Paths travel as UTF-8 from the command line to the files, whatever the characters.
TEST(WaitPaneWindow, FindsItsFilesUnderNonAsciiPaths) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(WAIT_PANE_SCREENSHOT_DIR) / fs::u8path(u8"同步 资源");
    fs::create_directories(folder);
    fs::copy_file(WAIT_PANE_PICTURE, folder / "ic_load.gif", fs::copy_options::overwrite_existing);
    fs::copy_file(std::string(WAIT_PANE_TRANSLATION) + ".qm", folder / "translate.ts.qm",
                  fs::copy_options::overwrite_existing);

    ChildProcess probe(WAIT_PANE_PROBE,
                       {"close", (folder / "ic_load.gif").string(), "CN", (folder / "translate.ts").string(), "0"});
    const auto status = probe.waitFor(kDeadline);
    const std::string& out = probe.output();
    ASSERT_TRUE(exitedWith(status, 0)) << describe(status) << "\n" << out;
    EXPECT_EQ(reported(out, "title"), kChineseTitle);
    EXPECT_EQ(reported(out, "movieValid"), "1");
}

} // namespace
