// The launcher that runs a test program in namespaces of its own: what the program sees inside (its own /dev/shm,
// process list and network), that its end and its status come out as they were, that nothing it started outlives
// it, and that a system refusing the namespaces reports the program skipped.
#include "test_support/sockets.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct Outcome {
    int status = -1; // the wait status
    std::string out;
};

std::string quoted(const std::string& text) {
    std::string result = "'";
    for (char c : text)
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

// Runs the shell command through the launcher (after the prefix, such as a command that takes rights away) and
// reads its output to the end.
Outcome isolated(const std::string& script, const std::string& prefix = "", const std::string& more = "") {
    const std::string command =
        "exec " + prefix + " " + quoted(VEXO_ISOLATE) + " /bin/sh -c " + quoted(script) + " " + more + " 2>&1";
    Outcome run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.out.append(buffer, n);
    run.status = ::pclose(pipe);
    return run;
}

bool exitedWith(const Outcome& run, int code) {
    return WIFEXITED(run.status) && WEXITSTATUS(run.status) == code;
}

class IsolatedRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        const Outcome probe = isolated("exit 0");
        if (probe.out.rfind("[  SKIPPED ]", 0) == 0)
            GTEST_SKIP() << probe.out;
        ASSERT_TRUE(exitedWith(probe, 0)) << probe.out;
    }
};

TEST_F(IsolatedRunTest, TheProgramSeesOnlyItsOwnSharedMemoryProcessesAndNetwork) {
    uint16_t port = 0;
    const int listener = vexo::test::loopbackListener(port);
    ASSERT_GE(listener, 0);
    const std::string name = "vexo-isolation-" + std::to_string(::getpid());
    struct Case {
        const char* what;
        std::string script;
    };
    const Case cases[] = {
        {"an empty /dev/shm of its own", "[ -z \"$(ls -A /dev/shm)\" ] && touch /dev/shm/" + name},
        {"the program is the first process's child", "[ \"$PPID\" = 1 ]"},
        {"only its own processes in /proc", "set -- /proc/[0-9]*; [ $# -eq 2 ]"},
        // /proc/net/tcp lists the sockets of the reader's network: inside, not even this test's listener.
        {"no listener of the outside network", "[ $(wc -l < /proc/net/tcp) -eq 1 ]"},
        // What keeps a test program that enters its namespaces by itself from doing so once more.
        {"told that it runs inside", "[ \"$VEXO_OWN_NAMESPACES\" = \"$(readlink /proc/self/ns/pid)\" ]"},
    };
    for (const Case& c : cases) {
        const Outcome run = isolated(c.script);
        EXPECT_TRUE(exitedWith(run, 0)) << c.what << "\n" << run.out;
    }
    EXPECT_FALSE(std::filesystem::exists("/dev/shm/" + name));
    ::close(listener);
}

TEST_F(IsolatedRunTest, TheProgramsEndComesOutAsItWas) {
    const Outcome exited = isolated("echo said; exit 3");
    EXPECT_TRUE(exitedWith(exited, 3)) << exited.out;
    EXPECT_EQ(exited.out, "said\n");
    const Outcome killed = isolated("kill -SEGV $$");
    EXPECT_TRUE(WIFSIGNALED(killed.status) && WTERMSIG(killed.status) == SIGSEGV) << killed.status;
    const Outcome missing = isolated("exec /no/such/program");
    EXPECT_TRUE(exitedWith(missing, 127)) << missing.out;
}

// A process that the program leaves running ends with it, so that it holds no output pipe open (CTest would wait
// for it) and meets no later test.
TEST_F(IsolatedRunTest, NothingTheProgramStartedOutlivesIt) {
    const auto start = std::chrono::steady_clock::now();
    const Outcome run = isolated("sleep 60 & exit 0");
    EXPECT_TRUE(exitedWith(run, 0)) << run.out;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

// Without the right to make namespaces (a user namespace whose ids are not mapped may make no further one), the
// program is not run and reported skipped as GoogleTest reports it; a test listing runs without them.
TEST(IsolatedRunRefused, TheProgramIsReportedSkipped) {
    if (std::system("unshare --user true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "unshare --user is refused here";
    const Outcome refused = isolated("echo ran", "unshare --user");
    EXPECT_TRUE(exitedWith(refused, 77)) << refused.out;
    EXPECT_EQ(refused.out.rfind("[  SKIPPED ] /bin/sh was not run: no namespaces of its own here (", 0), 0u)
        << refused.out;
    EXPECT_EQ(refused.out.find("ran\n"), std::string::npos) << refused.out;
    const Outcome listed = isolated("echo listed", "unshare --user", "sh --gtest_list_tests");
    EXPECT_TRUE(exitedWith(listed, 0)) << listed.out;
    EXPECT_EQ(listed.out, "listed\n");
}

} // namespace
