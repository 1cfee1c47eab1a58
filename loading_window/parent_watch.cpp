#include "parent_watch.h"

#include "platform/process.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

int parseProcessId(const char* text) {
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

void watchParentProcess(int pid) {
    // The watcher may still run while the main thread is inside exit(): the check touches no library state.
    while (vexo::platform::isProcessAliveSignalSafe(pid)) {
        timespec pause{0, 10 * 1000 * 1000};
        while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
        }
    }
    _exit(0);
}
