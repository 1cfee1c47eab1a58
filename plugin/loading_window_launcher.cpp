#include "loading_window_launcher.h"

#include "host_support.h"

#include <Poco/Process.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>

namespace maxlinker {

namespace {

std::mutex g_launcherMutex;

// The command line taken on the main thread; guarded by the launcher mutex.
std::optional<LoadingWindowCommand>& preparedCommand() {
    static std::optional<LoadingWindowCommand> command;
    return command;
}

// The held loading window. Released at the end of the process without a kill: the program ends by itself once the
// host is gone.
std::unique_ptr<Poco::ProcessHandle>& heldHandle() {
    static std::unique_ptr<Poco::ProcessHandle> handle;
    return handle;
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
    try {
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

long LoadingWindowProcessId() {
    std::lock_guard<std::mutex> lock(g_launcherMutex);
    return heldHandle() ? static_cast<long>(heldHandle()->id()) : 0;
}

} // namespace maxlinker
