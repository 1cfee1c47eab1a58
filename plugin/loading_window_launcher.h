// Starts and stops the loading window program while the converter core runs a sync.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace maxlinker {

// The program and its four arguments, as the launcher starts it.
struct LoadingWindowCommand {
    std::string program;
    std::vector<std::string> arguments;
};

// The command line from the host's folder 39 and language and this process's id. Host calls: main thread only.
LoadingWindowCommand BuildLoadingWindowCommand();

// Takes the command line on the main thread for later starts from other threads (the core's worker threads must not
// call the host).
void PrepareLoadingWindow();

// 0 starts the loading window unless one is held, 1 kills the held one (when it still runs) and releases it; any
// other code does nothing. Serialised by one mutex. A start off the main thread uses the prepared command line; a
// program that is missing or cannot be started is reported on the standard error stream and no handle is kept. The
// window gets /dev/null as its standard streams and no other descriptor of the host.
void ControlLoadingWindow(const int& operation);

// The body of the short-lived thread that starts the loading window; never throws.
int WaitPaneWorker();

// Guards the prepared command and the held loading window.
std::mutex& LoadingWindowMutex();

// The process id of the held loading window, or 0 when none is held.
long LoadingWindowProcessId();

} // namespace maxlinker
