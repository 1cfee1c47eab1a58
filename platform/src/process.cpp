#include "platform/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace vexo::platform {
namespace {

// A child started by startProcess that has not been waited for.
struct Child {
    bool detached = false;
    bool finished = false;
    int status = 0; // exit status once finished
};

using ChildTable = std::map<pid_t, Child>;

// Guards the child table and the waiter of detached children.
std::mutex& childrenMutex() {
    static std::mutex mutex;
    return mutex;
}

// Reaps detached children the moment each ends, on one thread that polls their process file descriptors, so that
// none stays behind as a zombie. The thread runs only while there is a child to watch. The library that holds this
// code ends it at its unload: a child still running then is left running, and nothing waits for it any more, so no
// code of an unloaded library is ever woken by a child's end. Everything here is guarded by childrenMutex().
class DetachedWaiter {
public:
    // Watches a detached child that has not been reaped. False when it cannot be watched (no process file descriptor,
    // no thread, or a process forked from the one that made the waiter): the caller then keeps the child in the table.
    bool watch(pid_t pid);

    // Ends the thread and forgets the children it watched; they run on. Called without the lock, at the unload, in
    // the process that made the waiter.
    void release();

private:
    void run();
    void wake() const;

    std::vector<int> watched_; // the children's process file descriptors
    int wake_ = -1;            // an eventfd that interrupts the thread's poll
    std::thread thread_;
    bool running_ = false;   // the thread is in its loop
    bool releasing_ = false; // the thread is to end at once
    pid_t process_ = ::getpid();
};

// The table of children that are waited for by id, and the waiter of the detached ones.
struct Children {
    ChildTable table;
    DetachedWaiter waiter;
};

std::atomic<bool> g_released{false};
Children* g_children = nullptr;
std::atomic<pid_t> g_childrenProcess{0}; // the process that made g_children

// The children, made on first use; nothing once released with the library. Only ever used under childrenMutex(),
// always through g_children, so that nothing reaches them after the release.
Children* children() {
    if (!g_children && !g_released.load()) {
        g_children = new Children();
        g_childrenProcess.store(::getpid());
    }
    return g_children;
}

// A process file descriptor of a child, close-on-exec as every one is; -1 where the kernel has none. Opened through
// syscall, as the C library's header declares pidfd_open without C linkage.
int openProcessDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

bool DetachedWaiter::watch(pid_t pid) {
    if (::getpid() != process_)
        return false;
    const int descriptor = openProcessDescriptor(pid);
    if (descriptor < 0)
        return false;
    if (wake_ < 0)
        wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0) {
        ::close(descriptor);
        return false;
    }
    if (!running_) {
        // A thread that left its loop holds no lock any more: it is at its end.
        if (thread_.joinable())
            thread_.join();
        // The thread takes no signal: a handler of the host never runs on it, and its poll is never interrupted.
        sigset_t all;
        sigset_t previous;
        sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, &previous);
        try {
            thread_ = std::thread(&DetachedWaiter::run, this);
        } catch (const std::system_error&) {
        }
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        if (!thread_.joinable()) {
            ::close(descriptor);
            return false;
        }
        running_ = true;
    }
    watched_.push_back(descriptor);
    wake();
    return true;
}

void DetachedWaiter::wake() const {
    const uint64_t one = 1;
    while (::write(wake_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void DetachedWaiter::run() {
    ::pthread_setname_np(::pthread_self(), "vexo-reaper");
    std::vector<pollfd> descriptors;
    std::unique_lock<std::mutex> lock(childrenMutex());
    while (!releasing_ && !watched_.empty()) {
        descriptors.assign(1, pollfd{wake_, POLLIN, 0});
        for (const int child : watched_)
            descriptors.push_back(pollfd{child, POLLIN, 0});
        lock.unlock();
        // No signal interrupts the poll; should the kernel lack memory for it, it is tried again a little later.
        if (::poll(descriptors.data(), descriptors.size(), -1) < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        lock.lock();
        uint64_t wakes = 0;
        while (::read(wake_, &wakes, sizeof wakes) < 0 && errno == EINTR) {
        }
        // Only this thread removes children, so each polled one is still in the list.
        for (size_t i = 1; i < descriptors.size(); ++i) {
            if (descriptors[i].revents == 0)
                continue;
            siginfo_t info{};
            int result;
            do {
                result = ::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(descriptors[i].fd), &info,
                                  WEXITED | WNOHANG);
            } while (result < 0 && errno == EINTR);
            // Not ended yet (si_pid still 0): polled again. Reaped, or reaped by someone else: forgotten.
            if (result == 0 && info.si_pid == 0)
                continue;
            ::close(descriptors[i].fd);
            watched_.erase(std::find(watched_.begin(), watched_.end(), descriptors[i].fd));
        }
    }
    running_ = false;
}

void DetachedWaiter::release() {
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(childrenMutex());
        releasing_ = true;
        if (running_)
            wake();
        thread = std::move(thread_);
    }
    if (thread.joinable())
        thread.join();
    for (const int child : watched_)
        ::close(child);
    watched_.clear();
    if (wake_ >= 0)
        ::close(wake_);
    wake_ = -1;
}

// The children live until the library that holds them is unloaded, or until the very end of the process's exit,
// after the exit handlers, which may still start or reap children: a library function of the unload, not a static
// object, which the exit handlers would destroy first.
__attribute__((destructor)) void releaseWithTheLibrary() {
    releaseChildren();
}

int exitStatusOf(int waitStatus) {
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus))
        return 128 + WTERMSIG(waitStatus);
    return -1;
}

// Records that a child ended; a detached child is forgotten at once. Called under childrenMutex().
void recordExit(ChildTable& table, ChildTable::iterator child, int waitStatus) {
    if (child->second.detached) {
        table.erase(child);
        return;
    }
    child->second.finished = true;
    child->second.status = exitStatusOf(waitStatus);
}

// Reaps every tracked child that has ended. Called under childrenMutex().
void reapLocked() {
    Children* all = children();
    if (!all)
        return;
    ChildTable& table = all->table;
    for (auto it = table.begin(); it != table.end();) {
        auto current = it++;
        if (current->second.finished)
            continue;
        int waitStatus = 0;
        const pid_t result = ::waitpid(current->first, &waitStatus, WNOHANG);
        if (result == current->first)
            recordExit(table, current, waitStatus);
        else if (result < 0 && errno == ECHILD)
            table.erase(current); // reaped by someone else: its status is gone
    }
}

// The process state letter from /proc/<pid>/stat ('Z' for a zombie), or 0 when there is no such process. Plain
// system calls into buffers on the stack only, so that it is safe during exit() and in a signal handler.
char processState(pid_t pid) {
    // "/proc/", the id's digits from the back, "/stat".
    char path[32] = "/proc/";
    char digits[16];
    size_t count = 0;
    for (pid_t rest = pid; count == 0 || rest != 0; rest /= 10)
        digits[count++] = static_cast<char>('0' + rest % 10);
    size_t length = 6;
    while (count > 0)
        path[length++] = digits[--count];
    for (const char* tail = "/stat"; *tail; ++tail)
        path[length++] = *tail;
    path[length] = '\0';

    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char buffer[1024];
    ssize_t n;
    do {
        n = ::read(fd, buffer, sizeof buffer - 1);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n <= 0)
        return 0;
    buffer[n] = '\0';
    // The command name is in parentheses and may itself hold ") ": the state follows the last one.
    const char* close = std::strrchr(buffer, ')');
    if (!close || close[1] != ' ' || close[2] == '\0')
        return 0;
    return close[2];
}

bool isNumeric(const char* name) {
    if (*name == '\0')
        return false;
    for (; *name; ++name) {
        if (*name < '0' || *name > '9')
            return false;
    }
    return true;
}

// True when the target of a /proc/<pid>/exe link names an executable called exeName. The kernel appends
// " (deleted)" to a file that is gone; that process still runs under its file name.
bool executableNameMatches(std::string_view target, std::string_view exeName) {
    const size_t slash = target.rfind('/');
    const std::string_view base = slash == std::string_view::npos ? target : target.substr(slash + 1);
    if (base == exeName)
        return true;
    constexpr std::string_view kDeleted = " (deleted)";
    return base.size() > kDeleted.size() && base.substr(base.size() - kDeleted.size()) == kDeleted &&
           base.substr(0, base.size() - kDeleted.size()) == exeName;
}

// Gives the child /dev/null as its standard streams and closes every other descriptor in it, whether or not it is
// marked close-on-exec: a program we start holds none of our pipes, sockets, files or mappings.
int isolateDescriptors(posix_spawn_file_actions_t* actions) {
    int result = posix_spawn_file_actions_addopen(actions, 0, "/dev/null", O_RDONLY, 0);
    if (result == 0)
        result = posix_spawn_file_actions_addopen(actions, 1, "/dev/null", O_WRONLY, 0);
    if (result == 0)
        result = posix_spawn_file_actions_adddup2(actions, 1, 2);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    if (result == 0)
        result = posix_spawn_file_actions_addclosefrom_np(actions, 3);
#else
    // Closed one by one in the child; one that is closed here meanwhile is skipped there.
    if (DIR* open = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(open)) {
            if (result == 0 && isNumeric(entry->d_name) && std::atoi(entry->d_name) > 2)
                result = posix_spawn_file_actions_addclose(actions, std::atoi(entry->d_name));
        }
        ::closedir(open);
    }
#endif
    return result;
}

} // namespace

pid_t startProcess(const std::string& file, const std::vector<std::string>& arguments, const std::string& workingFolder,
                   bool detached, int* error) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(file.c_str()));
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    int result = posix_spawn_file_actions_init(&actions);
    if (result != 0) {
        if (error)
            *error = result;
        return -1;
    }
    result = posix_spawnattr_init(&attributes);
    if (result != 0) {
        posix_spawn_file_actions_destroy(&actions);
        if (error)
            *error = result;
        return -1;
    }
    if (!workingFolder.empty())
        result = posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    if (result == 0)
        result = isolateDescriptors(&actions);
    // The child starts clean whatever this process ignores or blocks (a host often ignores SIGPIPE).
    sigset_t defaults;
    sigset_t empty;
    sigfillset(&defaults);
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
    sigemptyset(&empty);
    if (result == 0)
        result = posix_spawnattr_setsigdefault(&attributes, &defaults);
    if (result == 0)
        result = posix_spawnattr_setsigmask(&attributes, &empty);
    if (result == 0)
        result = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    {
        // Held across the spawn so that a concurrent reap cannot take the new child before it is in the table.
        std::lock_guard<std::mutex> lock(childrenMutex());
        reapLocked();
        if (result == 0)
            result = posix_spawn(&pid, file.c_str(), &actions, &attributes, argv.data(), environ);
        // A detached child is reaped by the waiter; only where it cannot be is it reaped here, later. After the
        // release at the unload, nothing is tracked any more.
        Children* all = children();
        if (result == 0 && all && !(detached && all->waiter.watch(pid)))
            all->table[pid] = Child{detached, false, 0};
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        if (error)
            *error = result;
        return -1;
    }
    if (error)
        *error = 0;
    return pid;
}

std::optional<int> waitProcess(pid_t pid, int timeoutMs) {
    if (pid <= 0)
        return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    while (true) {
        {
            std::lock_guard<std::mutex> lock(childrenMutex());
            Children* all = children();
            if (!all)
                return std::nullopt;
            ChildTable& table = all->table;
            const auto it = table.find(pid);
            if (it == table.end())
                return std::nullopt;
            if (it->second.finished) {
                const int status = it->second.status;
                table.erase(it);
                return status;
            }
            int waitStatus = 0;
            pid_t result;
            do {
                result = ::waitpid(pid, &waitStatus, WNOHANG);
            } while (result < 0 && errno == EINTR);
            if (result == pid) {
                table.erase(it);
                return exitStatusOf(waitStatus);
            }
            if (result < 0) {
                table.erase(it);
                return std::nullopt;
            }
        }
        if (timeoutMs >= 0 && std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool killProcess(pid_t pid) {
    if (pid <= 0)
        return false;
    std::lock_guard<std::mutex> lock(childrenMutex());
    Children* all = children();
    ChildTable empty;
    ChildTable& table = all ? all->table : empty;
    const auto it = table.find(pid);
    // A child already reaped is gone, and its id may belong to another process by now.
    if (it != table.end() && it->second.finished)
        return false;
    if (::kill(pid, SIGKILL) != 0)
        return false;
    if (it != table.end()) {
        int waitStatus = 0;
        pid_t result;
        do {
            result = ::waitpid(pid, &waitStatus, 0);
        } while (result < 0 && errno == EINTR);
        if (result == pid)
            recordExit(table, it, waitStatus);
        else
            table.erase(it);
    }
    return true;
}

bool isProcessAlive(pid_t pid) {
    if (pid > 0)
        reapFinishedChildren();
    return isProcessAliveSignalSafe(pid);
}

bool isProcessAliveSignalSafe(pid_t pid) {
    if (pid == 0)
        return true;
    if (pid < 0)
        return false;
    // Dead: 'X', or 'x' as older kernels write it; a zombie has ended too.
    const char state = processState(pid);
    return state != 0 && state != 'Z' && state != 'X' && state != 'x';
}

bool isProcessRunning(std::string_view exeName) {
    if (exeName.empty())
        return false;
    reapFinishedChildren();
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return false;
    bool found = false;
    std::string link;
    char target[4096];
    while (!found) {
        const dirent* entry = ::readdir(proc);
        if (!entry)
            break;
        if (!isNumeric(entry->d_name))
            continue;
        link = "/proc/";
        link += entry->d_name;
        link += "/exe";
        // Zombies and kernel threads have no executable, other users' processes deny it: both fail here.
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
        if (n <= 0 || static_cast<size_t>(n) >= sizeof target)
            continue;
        found = executableNameMatches(std::string_view(target, static_cast<size_t>(n)), exeName);
    }
    ::closedir(proc);
    return found;
}

void reapFinishedChildren() {
    std::lock_guard<std::mutex> lock(childrenMutex());
    reapLocked();
}

// The waiter's thread has ended when this returns. A process forked from the one that made the children has none of
// its threads: there everything is left as it is, reachable, and not even the lock is taken, as a thread of the
// parent may have held it at the fork.
void releaseChildren() {
    const pid_t owner = g_childrenProcess.load();
    if (owner != 0 && owner != ::getpid())
        return;
    Children* released = nullptr;
    {
        std::lock_guard<std::mutex> lock(childrenMutex());
        g_released.store(true);
        released = g_children;
        g_children = nullptr;
    }
    if (!released)
        return;
    released->waiter.release();
    delete released;
}

pid_t currentProcessId() {
    return ::getpid();
}

} // namespace vexo::platform
