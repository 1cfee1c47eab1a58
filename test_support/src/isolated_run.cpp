// Runs one test program in namespaces of its own, so that test runs on one machine never meet: a user namespace
// (the caller keeps its own ids), a mount namespace with a private /dev/shm and /proc, a process list of its own
// and a network with only its own loopback. The renderer's shared-memory names, the processes found by name and
// every loopback port are then private to the test. Where the system refuses the namespaces, the test is reported
// skipped (as GoogleTest reports it) and not run; a test listing runs without them.
//
// The program enters the namespaces, starts the first process of the new process list, which starts the test and
// reaps every process left to it; when the test ends, that first process ends, and with it whatever the test left
// running. The test's wait status is passed back out, so a test killed by a signal is reported as such.
#include "test_support/test_program.h"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kUsage = "usage: vexo_isolate PROGRAM [ARGUMENT...]\n";
// What a refused run ends with: CTest takes it as not run when the output holds GoogleTest's skip mark.
constexpr int kSkipped = 77;

pid_t g_firstProcess = -1;

std::string failure(const char* step) {
    return std::string(step) + ": " + std::strerror(errno);
}

bool writeFile(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && written;
}

// Inside, the caller keeps its own user and group ids, so the test has no more rights than outside. Root outside
// (as on some CI machines) may make the namespaces without a user namespace.
std::string enterNamespaces() {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    constexpr int kOthers = CLONE_NEWNS | CLONE_NEWPID | CLONE_NEWNET;
    if (::unshare(CLONE_NEWUSER | kOthers) == 0) {
        if (!writeFile("/proc/self/setgroups", "deny") ||
            !writeFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1\n") ||
            !writeFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1\n"))
            return failure("writing the user namespace's id maps");
        return "";
    }
    const std::string refused = failure("unshare");
    if (uid == 0 && ::unshare(kOthers) == 0)
        return "";
    return refused;
}

std::string privateMounts() {
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return failure("making the mounts private");
    if (::mount("tmpfs", "/dev/shm", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0)
        return failure("mounting a tmpfs on /dev/shm");
    return "";
}

std::string loopbackUp() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return failure("socket");
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    std::string result;
    if (::ioctl(fd, SIOCGIFFLAGS, &request) != 0)
        result = failure("reading the loopback's flags");
    request.ifr_flags |= IFF_UP | IFF_RUNNING;
    if (result.empty() && ::ioctl(fd, SIOCSIFFLAGS, &request) != 0)
        result = failure("bringing the loopback up");
    ::close(fd);
    return result;
}

// Sends what the first process learnt to the waiting launcher: a refusal's text or the test's wait status.
void report(int fd, char kind, const std::string& text) {
    const std::string message = kind + text;
    if (::write(fd, message.data(), message.size()) < 0)
        ::_exit(1);
}

// The first process of the new process list: mounts the list's own /proc, starts the test and reaps every process
// until the test has ended. Its end ends every process still in the list.
[[noreturn]] void runFirstProcess(int reportFd, char** argv) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
        report(reportFd, 'r', failure("mounting the process list's own /proc"));
        ::_exit(0);
    }
    // Tells the test that it runs inside, so that a test program that enters its namespaces by itself when run by
    // hand does not do so again.
    char processList[128];
    const ssize_t named = ::readlink("/proc/self/ns/pid", processList, sizeof processList - 1);
    if (named > 0)
        ::setenv(test_program::kInsideVariable, std::string(processList, static_cast<size_t>(named)).c_str(), 1);
    const pid_t test = ::fork();
    if (test < 0) {
        report(reportFd, 'e', failure("fork"));
        ::_exit(0);
    }
    if (test == 0) {
        ::close(reportFd);
        ::execvp(argv[0], argv);
        std::fprintf(stderr, "vexo_isolate: cannot run %s: %s\n", argv[0], std::strerror(errno));
        ::_exit(127);
    }
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(-1, &status, 0);
        if (ended == test) {
            report(reportFd, 's', std::to_string(status));
            ::_exit(0);
        }
        if (ended < 0 && errno != EINTR) {
            report(reportFd, 'e', failure("waitpid"));
            ::_exit(0);
        }
    }
}

// Ends the namespaces' first process, and so the test and everything it started, when the launcher is told to end.
void endFirstProcess(int signal) {
    if (g_firstProcess > 0)
        ::kill(g_firstProcess, SIGKILL);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

bool listsTests(char** argv) {
    for (char** argument = argv; *argument; ++argument)
        if (std::strcmp(*argument, "--gtest_list_tests") == 0)
            return true;
    return false;
}

bool isProgram(const std::string& name) {
    if (name.find('/') != std::string::npos)
        return ::access(name.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    for (;;) {
        const size_t end = folders.find(':', start);
        const std::string folder = folders.substr(start, end - start);
        if (::access(((folder.empty() ? "." : folder) + "/" + name).c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            return false;
        start = end + 1;
    }
}

int usageError(const std::string& message) {
    std::fprintf(stderr, "vexo_isolate: %s\n%s", message.c_str(), kUsage);
    return 2;
}

[[noreturn]] void skip(char** argv, const std::string& reason) {
    std::printf("[  SKIPPED ] %s was not run: no namespaces of its own here (%s)\n", argv[0], reason.c_str());
    std::fflush(stdout);
    ::_exit(kSkipped);
}

// Waits for the first process and ends as the test ended.
int passOn(int reportFd, char** argv) {
    std::string message;
    char buffer[256];
    for (;;) {
        const ssize_t n = ::read(reportFd, buffer, sizeof buffer);
        if (n > 0)
            message.append(buffer, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    int firstStatus = 0;
    while (::waitpid(g_firstProcess, &firstStatus, 0) < 0 && errno == EINTR) {
    }
    if (message.empty()) {
        std::fprintf(stderr, "vexo_isolate: the namespaces' first process ended without a word (status %d)\n",
                     firstStatus);
        return 1;
    }
    const std::string text = message.substr(1);
    if (message[0] == 'r')
        skip(argv, text);
    if (message[0] == 'e') {
        std::fprintf(stderr, "vexo_isolate: %s\n", text.c_str());
        return 1;
    }
    const int status = std::atoi(text.c_str());
    if (WIFSIGNALED(status)) {
        ::signal(WTERMSIG(status), SIG_DFL);
        ::raise(WTERMSIG(status));
        return 128 + WTERMSIG(status);
    }
    return WEXITSTATUS(status);
}

} // namespace

int main(int argc, char** argv) {
    int first = 1;
    for (; first < argc && argv[first][0] == '-'; ++first) {
        if (std::strcmp(argv[first], "--") == 0) {
            ++first;
            break;
        }
    }
    for (int i = 1; i < first; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("%s", kUsage);
            std::printf("Runs PROGRAM in user, mount, process and network namespaces of its own, with a private\n"
                        "/dev/shm, /proc and loopback; reports it skipped where the system refuses them.\n");
            return 0;
        }
    }
    for (int i = 1; i < first; ++i)
        if (std::strcmp(argv[i], "--") != 0)
            return usageError(std::string("unknown option ") + argv[i]);
    if (first >= argc)
        return usageError("no program given");
    char** program = argv + first;
    if (!isProgram(program[0]))
        return usageError(std::string("no program ") + program[0]);

    std::string refusal = enterNamespaces();
    if (refusal.empty())
        refusal = privateMounts();
    if (refusal.empty())
        refusal = loopbackUp();
    if (!refusal.empty()) {
        // A listing runs no test: it is made without the namespaces, so that the tests are known and reported
        // skipped one by one.
        if (listsTests(program)) {
            ::execvp(program[0], program);
            std::fprintf(stderr, "vexo_isolate: cannot run %s: %s\n", program[0], std::strerror(errno));
            return 127;
        }
        skip(program, refusal);
    }

    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0) {
        std::perror("vexo_isolate: pipe");
        return 1;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("vexo_isolate: fork");
        return 1;
    }
    if (child == 0) {
        ::close(channel[0]);
        runFirstProcess(channel[1], program);
    }
    g_firstProcess = child;
    ::close(channel[1]);
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
        ::signal(signal, endFirstProcess);
    return passOn(channel[0], program);
}
