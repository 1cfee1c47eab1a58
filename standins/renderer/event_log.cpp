/*
 * Appends to a file opened in append mode, or keeps descriptor 1 (standard output). Each line is
 * written with its newline, looping over partial writes. Only a descriptor that open created is
 * closed by the destructor.
 */
#include "event_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace vexo::standin {

bool EventLog::open(const std::string& path) {
    if (path.empty())
        return true;
    // O_APPEND sends every write to the current end of file, even with other writers.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    fd_ = fd;
    owned_ = true;
    return true;
}

EventLog::~EventLog() {
    if (owned_)
        ::close(fd_);
}

void EventLog::write(const std::string& line) {
    const std::string text = line + "\n";
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        // On an error the rest of the line is dropped without a report.
        if (n <= 0)
            return;
        data += n;
        left -= static_cast<size_t>(n);
    }
}

} // namespace vexo::standin
