#include "platform/process.h"

#include "test_support/files.h"
#include "test_support/scratch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <thread>

extern char** environ;

namespace {

using namespace vexo::platform;
namespace fs = std::filesystem;

// An ELF program that waits: scripts would show their interpreter as the executable.
fs::path sleepProgram() {
    for (const char* candidate : {"/bin/sleep", "/usr/bin/sleep"}) {
        if (fs::exists(candidate))
            return fs::canonical(candidate);
    }
    return {};
}

using vexo::test::eventually;
using vexo::test::readFile;
using vexo::test::ScratchHome;

// The state letter of /proc/<pid>/stat, 0 when there is no such process.
// The /proc stat line of a process, or empty once it is gone. A process that ends while the file is open makes the
// read fail (ESRCH), which counts as gone too.
std::string procStat(pid_t pid) {
    const int fd = open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char line[1024];
    const ssize_t n = read(fd, line, sizeof line);
    close(fd);
    return n > 0 ? std::string(line, size_t(n)) : std::string();
}

char stateOf(pid_t pid) {
    const std::string stat = procStat(pid);
    const size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? 0 : stat[close + 2];
}

// True once our child of that id is gone, reaped: no process has the id, or one that is not our child took it over
// (ids are reused, and quickly on a busy machine).
bool childGone(pid_t pid) {
    const std::string stat = procStat(pid);
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 4 >= stat.size())
        return true;
    return std::strtol(stat.c_str() + close + 4, nullptr, 10) != getpid();
}

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        sleep_ = sleepProgram();
        if (sleep_.empty())
            GTEST_SKIP() << "no sleep program";
    }

    // A copy of the sleep program under a name of our choosing.
    fs::path programNamed(const std::string& name) {
        const fs::path copy = scratch.root() / name;
        fs::copy_file(sleep_, copy);
        fs::permissions(copy, fs::perms::owner_all);
        return copy;
    }

    // A shell script that records its working folder and its arguments, one per line.
    fs::path recorderScript() {
        const fs::path script = scratch.root() / "record args.sh";
        std::ofstream(script) << "#!/bin/sh\n{ pwd; echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > "
                                 "\"$0.out.tmp\" && mv \"$0.out.tmp\" \"$0.out\"\n";
        fs::permissions(script, fs::perms::owner_all);
        return script;
    }

    ScratchHome scratch;
    fs::path sleep_;
};

TEST_F(ProcessTest, ArgumentsAndWorkingFolderReachTheChild) {
    const fs::path script = recorderScript();
    const fs::path folder = scratch.root() / "work folder";
    fs::create_directories(folder);
    int error = -1;
    const pid_t pid = startProcess(script.string(), {"-pluginFile=C:\\a b\\p.gup", ""}, folder.string(), false, &error);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(waitProcess(pid, 5000), 0);
    EXPECT_EQ(readFile(script.string() + ".out"), folder.string() + "\n2\n-pluginFile=C:\\a b\\p.gup\n\n");
}

TEST_F(ProcessTest, NoWorkingFolderKeepsOurs) {
    const fs::path script = recorderScript();
    const pid_t pid = startProcess(script.string(), {}, "", false);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(waitProcess(pid, 5000), 0);
    EXPECT_EQ(readFile(script.string() + ".out"), fs::current_path().string() + "\n0\n");
}

TEST_F(ProcessTest, StartFailuresAreReported) {
    const fs::path noShebang = scratch.root() / "no_shebang";
    std::ofstream(noShebang) << "echo hi\n";
    fs::permissions(noShebang, fs::perms::owner_all);
    const fs::path notExecutable = scratch.root() / "plain.txt";
    std::ofstream(notExecutable) << "text";
    const struct {
        std::string file;
        std::string folder;
        int error;
    } cases[] = {
        {(scratch.root() / "missing").string(), "", ENOENT},
        {notExecutable.string(), "", EACCES},
        {noShebang.string(), "", ENOEXEC},
        {scratch.root().string(), "", EACCES},
        {sleep_.string(), (scratch.root() / "missing folder").string(), ENOENT},
    };
    for (const auto& c : cases) {
        int error = 0;
        EXPECT_EQ(startProcess(c.file, {"1"}, c.folder, true, &error), -1) << c.file << " in " << c.folder;
        EXPECT_EQ(error, c.error) << c.file << " in " << c.folder;
    }
}

TEST_F(ProcessTest, WaitKillAndAlive) {
    const pid_t pid = startProcess(sleep_.string(), {"30"}, "", false);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(isProcessAlive(pid));
    EXPECT_EQ(waitProcess(pid, 20), std::nullopt); // still running
    EXPECT_TRUE(killProcess(pid));
    EXPECT_FALSE(isProcessAlive(pid));
    EXPECT_EQ(waitProcess(pid, 1000), 128 + SIGKILL);
    EXPECT_EQ(waitProcess(pid, 0), std::nullopt); // status taken once
    EXPECT_FALSE(killProcess(-1));
    EXPECT_FALSE(killProcess(0));
}

TEST_F(ProcessTest, ExitCodeOfAChild) {
    const pid_t pid = startProcess("/bin/sh", {"-c", "exit 7"}, "", false);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(waitProcess(pid), 7);
}

TEST_F(ProcessTest, KilledChildIsNotKilledTwice) {
    const pid_t pid = startProcess(sleep_.string(), {"30"}, "", false);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(killProcess(pid));
    // Its id is free for reuse now; a second kill must not reach whoever holds it next.
    EXPECT_FALSE(killProcess(pid));
}

TEST_F(ProcessTest, DetachedChildrenLeaveNoZombie) {
    const pid_t pid = startProcess("/bin/sh", {"-c", "exit 0"}, "", true);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(eventually([&] {
        reapFinishedChildren();
        return childGone(pid);
    }));
    EXPECT_EQ(waitProcess(pid, 0), std::nullopt); // a detached child's status is not kept
}

// Nothing is asked of the module after the start: the child is reaped as soon as it ends all the same.
TEST_F(ProcessTest, DetachedChildIsReapedWithoutBeingAsked) {
    const pid_t pid = startProcess("/bin/sh", {"-c", "exit 0"}, "", true);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(eventually([&] { return childGone(pid); })) << "state " << stateOf(pid);
}

// The threads of this process.
int threadCount() {
    std::error_code error;
    const auto tasks = fs::directory_iterator("/proc/self/task", error);
    return error ? -1 : static_cast<int>(std::distance(fs::begin(tasks), fs::end(tasks)));
}

// A detached child is waited for by a thread only while it runs: once every detached child has ended, no thread of
// the module is left.
TEST_F(ProcessTest, NoThreadStaysOnceTheDetachedChildrenEnded) {
    const int before = threadCount();
    const pid_t first = startProcess(sleep_.string(), {"30"}, "", true);
    const pid_t second = startProcess("/bin/sh", {"-c", "exit 0"}, "", true);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_TRUE(eventually([&] { return childGone(second); })) << "state " << stateOf(second);
    EXPECT_EQ(threadCount(), before + 1);
    kill(first, SIGKILL);
    EXPECT_TRUE(eventually([&] { return childGone(first); })) << "state " << stateOf(first);
    EXPECT_TRUE(eventually([&] { return threadCount() == before; })) << threadCount() << " threads";
}

// The release at the library's unload ends the waiting thread at once, while a detached child still runs, and leaves
// that child running; afterwards every call still works without reaching what was freed, and tracks nothing. Run in a
// process of its own, as the release is for good (under the sanitizers a use of the freed table ends it).
TEST_F(ProcessTest, AfterTheReleaseNothingIsTrackedAndNoThreadIsLeft) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string sleep = sleep_.string();
    EXPECT_EXIT(
        {
            const int before = threadCount();
            const pid_t waited = startProcess(sleep, {"30"}, "", false);
            const pid_t detached = startProcess(sleep, {"30"}, "", true);
            if (waited <= 0 || detached <= 0 || threadCount() != before + 1)
                std::exit(1);
            releaseChildren();
            // The joined thread may be listed for a moment while the kernel ends it.
            if (!eventually([&] { return threadCount() == before; }) || !isProcessAlive(detached))
                std::exit(2);
            reapFinishedChildren();
            if (waitProcess(waited, 0) || !killProcess(waited) || !killProcess(detached))
                std::exit(3);
            const pid_t late = startProcess("/bin/sh", {"-c", "exit 0"}, "", true);
            if (late <= 0 || waitProcess(late, 100) || threadCount() != before)
                std::exit(4);
            releaseChildren();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A started program inherits nothing of ours: its standard streams are /dev/null, and our pipe, socket and file,
// although open without close-on-exec, stay ours. So the pipe ends when we close it, while the child still runs.
TEST_F(ProcessTest, ChildInheritsNoDescriptor) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const int listening = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listening, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listening, 1), 0);
    const fs::path file = scratch.root() / "held";
    const int held = open(file.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(held, 0);

    for (const bool detached : {false, true}) {
        SCOPED_TRACE(detached ? "detached" : "waited for");
        const pid_t pid = startProcess(sleep_.string(), {"30"}, "", detached);
        ASSERT_GT(pid, 0);
        // Looked at until the program's loader has closed the libraries it opens while it starts.
        const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
        const std::map<int, std::string> expected = {{0, "/dev/null"}, {1, "/dev/null"}, {2, "/dev/null"}};
        std::map<int, std::string> seen;
        eventually([&] {
            seen.clear();
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(fds, error))
                seen[std::stoi(entry.path().filename().string())] = fs::read_symlink(entry.path(), error).string();
            return seen == expected;
        });
        EXPECT_EQ(seen, expected);
        kill(pid, SIGKILL);
        if (!detached)
            waitProcess(pid);
    }

    const pid_t pid = startProcess(sleep_.string(), {"30"}, "", false);
    ASSERT_GT(pid, 0);
    close(pipeEnds[1]);
    pollfd entry{pipeEnds[0], POLLIN, 0};
    ASSERT_EQ(poll(&entry, 1, 5000), 1) << "the pipe did not end";
    char byte;
    EXPECT_EQ(read(pipeEnds[0], &byte, 1), 0);
    EXPECT_TRUE(isProcessAlive(pid));
    killProcess(pid);
    close(pipeEnds[0]);
    close(listening);
    close(held);
}

TEST_F(ProcessTest, AliveSpecialIds) {
    EXPECT_TRUE(isProcessAlive(currentProcessId()));
    EXPECT_TRUE(isProcessAlive(0));
    EXPECT_FALSE(isProcessAlive(-5));
    EXPECT_FALSE(isProcessAlive(0x3FFFFFFF));
}

// Both checks read a process alike, also one whose command name holds what looks like a state after a ')'.
TEST_F(ProcessTest, BothAliveChecksAgree) {
    const pid_t tricky = startProcess(programNamed("a) Z (b").string(), {"30"}, "", false);
    ASSERT_GT(tricky, 0);
    ASSERT_TRUE(eventually([&] { return stateOf(tricky) == 'S'; }));
    const struct {
        pid_t pid;
        bool alive;
    } cases[] = {{currentProcessId(), true}, {tricky, true},    {0, true}, {-5, false},
                 {0x3FFFFFFF, false},        {INT32_MIN, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(isProcessAlive(c.pid), c.alive) << c.pid;
        EXPECT_EQ(isProcessAliveSignalSafe(c.pid), c.alive) << c.pid;
    }
    killProcess(tricky);
    EXPECT_FALSE(isProcessAliveSignalSafe(tricky));
}

TEST_F(ProcessTest, FoundByExactExecutableName) {
    const std::string name = "vexo_probe_" + std::to_string(getpid()) + ".exe";
    const pid_t pid = startProcess(programNamed(name).string(), {"30"}, "", false);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(isProcessRunning(name));
    const std::string misses[] = {"VEXO_PROBE_" + std::to_string(getpid()) + ".exe",
                                  name.substr(0, 15),
                                  name + " ",
                                  name.substr(1),
                                  "",
                                  (scratch.root() / name).string()};
    for (const auto& miss : misses)
        EXPECT_FALSE(isProcessRunning(miss)) << miss;
    ASSERT_TRUE(killProcess(pid));
    EXPECT_FALSE(isProcessRunning(name));
}

TEST_F(ProcessTest, DeletedExecutableStillCountsUnderItsName) {
    const std::string name = "vexo_gone_" + std::to_string(getpid());
    const fs::path program = programNamed(name);
    const pid_t pid = startProcess(program.string(), {"30"}, "", false);
    ASSERT_GT(pid, 0);
    fs::remove(program);
    EXPECT_TRUE(isProcessRunning(name));
    EXPECT_FALSE(isProcessRunning(name + " (deleted)" + "x"));
    killProcess(pid);
}

TEST_F(ProcessTest, ZombiesAreGone) {
    // Started outside the module, so that nothing here reaps it before we look.
    const std::string name = "vexo_zombie_" + std::to_string(getpid());
    const std::string program = programNamed(name).string();
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("30"), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
    ASSERT_TRUE(eventually([&] { return isProcessRunning(name); }));
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    ASSERT_TRUE(eventually([&] { return stateOf(pid) == 'Z'; }));
    EXPECT_FALSE(isProcessRunning(name));
    EXPECT_FALSE(isProcessAlive(pid));
    EXPECT_FALSE(isProcessAliveSignalSafe(pid));
    EXPECT_EQ(waitProcess(pid, 0), std::nullopt); // not ours to wait for
    EXPECT_EQ(waitpid(pid, nullptr, 0), pid);     // and still there for its real owner
}

} // namespace
