/*
 * Replaces a file by writing the new content to a uniquely named file beside it and renaming that
 * file over the old one, optionally moving the old file to a backup name first.
 */
#include "atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace maxlinker {

namespace {

bool writeAll(int fd, const std::string& content) {
    size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        // An interrupted write is retried.
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as failure, so the loop cannot spin without making
        // progress.
        if (n <= 0)
            return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool ReplaceFile(const std::string& path, const std::string& content, const std::string& backupPath) {
    // mkstemp replaces the six trailing X's; keeping the file in the same folder keeps the final
    // rename on one file system.
    std::string temp = path + ".XXXXXX";
    std::vector<char> pattern(temp.begin(), temp.end());
    pattern.push_back('\0');
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return false;
    // The name mkstemp actually chose is kept for the unlink and rename calls below.
    temp = pattern.data();
    // Readable like a file the user made; mkstemp alone would keep it private.
    const bool written = ::fchmod(fd, 0644) == 0 && writeAll(fd, content);
    // The result of close is checked because some write errors are only reported when the file is
    // closed.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(temp.c_str());
        return false;
    }
    if (!backupPath.empty() && std::rename(path.c_str(), backupPath.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

} // namespace maxlinker
