#include "loading_window_launcher.h"

#include "host_support.h"
#include "plugin_state.h"

#include <Poco/Process.h>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>

namespace maxlinker {

namespace {

std::mutex g_launcherMutex;

// The thread that launches the loading window, while it does. A forked child is a copy of the one thread that forked,
// so the child of that launch finds its own thread here, and the children that other threads of the host fork
// meanwhile do not.
std::atomic<bool> g_launching{false};
std::atomic<pthread_t> g_launchingThread{};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<pthread_t>::is_always_lock_free,
              "read in a forked child");

// Runs in the child of every fork of the host, before POCO's code in that child goes on to the exec. The loading
// window's child takes /dev/null as its standard streams and closes every other descriptor, so that the window holds
// none of the host's streams, pipes, sockets or files: POCO leaves the standard streams as they are and closes only
// the descriptors below the open-file limit (which is all there is where the C library has no closefrom).
// Async-signal-safe calls only, as the host has other threads.
void isolateLoadingWindowChild() {
    if (!g_launching.load() || !::pthread_equal(g_launchingThread.load(), ::pthread_self()))
        return;
    const int input = ::open("/dev/null", O_RDONLY);
    const int output = ::open("/dev/null", O_WRONLY);
    // 72 is what the child of a failed exec ends with.
    if (input < 0 || output < 0 || ::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 || ::dup2(output, 2) < 0)
        ::_exit(72);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    ::closefrom(3);
#endif
}

// Whether the children of launches are isolated; the hook is put in place at the first launch. The C library drops it
// when the plug-in is unloaded.
bool childHookInstalled() {
    static const bool installed = ::pthread_atfork(nullptr, nullptr, isolateLoadingWindowChild) == 0;
    return installed;
}

// Marks the calling thread as the one that launches the loading window, for its lifetime.
class LaunchingWindow {
public:
    LaunchingWindow() {
        g_launchingThread.store(::pthread_self());
        g_launching.store(true);
    }
    ~LaunchingWindow() { g_launching.store(false); }
    LaunchingWindow(const LaunchingWindow&) = delete;
    LaunchingWindow& operator=(const LaunchingWindow&) = delete;
};

// The command line taken on the main thread; guarded by the launcher mutex.
std::optional<LoadingWindowCommand>& preparedCommand() {
    return PluginState::Get().loadingWindowCommand;
}

// The held loading window; guarded by the launcher mutex. Released with the plug-in's state without a kill: the
// program ends by itself once the host is gone.
std::unique_ptr<Poco::ProcessHandle>& heldHandle() {
    return PluginState::Get().loadingWindow;
}

// Whether the held process still runs. The handle reaps it when it has ended, so an ended window never counts as
// running and its pid cannot be reused while the handle is held.
bool stillRuns(Poco::ProcessHandle& handle) {
    try {
        return handle.tryWait() == -1;
    } catch (...) {
        return false;
    }
}

void startLoadingWindow() {
    if (heldHandle())
        return;
    if (OnHostMainThread())
        preparedCommand() = BuildLoadingWindowCommand();
    if (!preparedCommand()) {
        std::fprintf(stderr, "maxLinker: the loading window was not prepared on the main thread\n");
        return;
    }
    const LoadingWindowCommand& command = *preparedCommand();
    if (::access(command.program.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "maxLinker: loading window program not found: %s\n", command.program.c_str());
        return;
    }
    if (!childHookInstalled()) {
        std::fprintf(stderr, "maxLinker: the loading window was not started: it would inherit the host's files\n");
        return;
    }
    try {
        const LaunchingWindow launching;
        heldHandle() = std::make_unique<Poco::ProcessHandle>(Poco::Process::launch(command.program, command.arguments));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "maxLinker: the loading window did not start: %s\n", error.what());
    }
}

void stopLoadingWindow() {
    std::unique_ptr<Poco::ProcessHandle>& handle = heldHandle();
    if (!handle)
        return;
    if (stillRuns(*handle)) {
        try {
            Poco::Process::kill(*handle);
            handle->wait();
        } catch (...) {
        }
    }
    handle.reset();
}

} // namespace

LoadingWindowCommand BuildLoadingWindowCommand() {
    LoadingWindowCommand command;
    command.program = NativeAssetPath(L"loading\\WaitPane");
    command.arguments = {NativeAssetPath(L"ic_load.gif"), HostIsChinese() ? "CN" : "USA",
                         NativeAssetPath(L"loading\\translate.ts"), std::to_string(::getpid())};
    return command;
}

void PrepareLoadingWindow() {
    LoadingWindowCommand command = BuildLoadingWindowCommand();
    std::lock_guard<std::mutex> lock(g_launcherMutex);
    preparedCommand() = std::move(command);
}

void ControlLoadingWindow(const int& operation) {
    std::lock_guard<std::mutex> lock(g_launcherMutex);
    if (operation == 0)
        startLoadingWindow();
    else if (operation == 1)
        stopLoadingWindow();
}

int WaitPaneWorker() {
    try {
        const int start = 0;
        ControlLoadingWindow(start);
    } catch (...) {
    }
    return 0;
}

std::mutex& LoadingWindowMutex() {
    return g_launcherMutex;
}

long LoadingWindowProcessId() {
    std::lock_guard<std::mutex> lock(g_launcherMutex);
    return heldHandle() ? static_cast<long>(heldHandle()->id()) : 0;
}

} // namespace maxlinker
