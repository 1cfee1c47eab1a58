#include "parent_watch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

int parseProcessId(const char* text) {
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// Reads /proc/<pid>/stat with plain system calls: the watcher may still run while the main thread is inside
// exit(), so it touches no C++ library state.
bool isProcessAlive(int pid) {
    if (pid == 0)
        return true;
    if (pid < 0)
        return false;

    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char line[512];
    ssize_t length;
    do {
        length = read(fd, line, sizeof line - 1);
    } while (length < 0 && errno == EINTR);
    close(fd);
    if (length <= 0)
        return false;
    line[length] = '\0';

    // The command name sits in parentheses and may itself hold blanks and ')': the state follows the last ')'.
    const char* nameEnd = std::strrchr(line, ')');
    if (nameEnd == nullptr || nameEnd[1] != ' ' || nameEnd[2] == '\0')
        return false;
    const char state = nameEnd[2];
    return state != 'Z' && state != 'X' && state != 'x';
}

void watchParentProcess(int pid) {
    while (isProcessAlive(pid)) {
        timespec pause{0, 10 * 1000 * 1000};
        while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
        }
    }
    _exit(0);
}
