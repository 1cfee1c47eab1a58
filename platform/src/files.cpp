#include "platform/files.h"

#include "platform/guid.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>
#include <memory>
#include <utility>
#include <vector>

namespace vexo::platform {
namespace {

bool fail(FileError* error, const std::string& path, int code) {
    if (error)
        *error = FileError{path, code != 0 ? code : EIO};
    return false;
}

// Lets `fill` write the stream, then flushes and closes it; with `cut`, the file ends where the stream ended (for a
// file written over its old content). 0, or the error number of the first failure.
int fillAndClose(std::FILE* file, const std::function<void(StreamWriter&)>& fill, size_t bufferSize, bool cut = false) {
    std::unique_ptr<char[]> buffer;
    if (bufferSize > 0) {
        buffer.reset(new (std::nothrow) char[bufferSize]);
        if (buffer)
            std::setvbuf(file, buffer.get(), _IOFBF, bufferSize);
    }
    StreamWriter writer(file);
    try {
        fill(writer);
    } catch (...) {
        std::fclose(file);
        throw;
    }
    int code = writer.error();
    if (std::fflush(file) != 0 && code == 0)
        code = errno;
    if (cut && code == 0) {
        const off_t end = ::ftello(file);
        if (end < 0 || ::ftruncate(::fileno(file), end) != 0)
            code = errno;
    }
    if (std::fclose(file) != 0 && code == 0)
        code = errno;
    return code;
}

// How long the reader of a target that is not a regular file (a FIFO, a device) may take no byte before the save
// gives up on it.
constexpr int kStallMilliseconds = 500;

// Opens an existing target that is written where it is, for writing and without waiting: a FIFO that no one reads
// and a socket fail at once (ENXIO) instead of blocking until a reader comes. A regular file's descriptor is made
// blocking again for stdio; any other stays non-blocking, for writeBounded. -1 with errno set on failure.
int openInPlace(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info;
    if (::fstat(fd, &info) == 0 && !S_ISREG(info.st_mode))
        return fd;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int code = errno;
        ::close(fd);
        errno = code;
        return -1;
    }
    return fd;
}

// Holds SIGPIPE back from this thread for the object's life, so that a write to a FIFO whose reader left fails with
// EPIPE instead of killing the process. A SIGPIPE that the writes raised is taken before the thread's mask is put
// back; one that was pending before is left for its owner.
class BrokenPipeGuard {
public:
    BrokenPipeGuard() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        pendingBefore_ = ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
        ::pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
    }
    ~BrokenPipeGuard() {
        const int code = errno;
        sigset_t pending;
        if (!pendingBefore_ && ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
            const timespec now{0, 0};
            while (::sigtimedwait(&pipe_, nullptr, &now) < 0 && errno == EINTR) {
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
        errno = code;
    }
    BrokenPipeGuard(const BrokenPipeGuard&) = delete;
    BrokenPipeGuard& operator=(const BrokenPipeGuard&) = delete;

private:
    sigset_t pipe_;
    sigset_t old_;
    bool pendingBefore_ = false;
};

// Writes all `size` bytes to the non-blocking descriptor of a target that is not a regular file. While the reader
// takes bytes it waits for room; when it takes none for kStallMilliseconds the write fails (ETIMEDOUT), and when it
// is gone it fails with EPIPE, never with SIGPIPE. So a FIFO's reader that holds it open without reading never
// holds the save, and one that reads everything gets everything. 0, or the error number.
int writeBounded(int fd, const char* data, size_t size) {
    using Clock = std::chrono::steady_clock;
    BrokenPipeGuard guard;
    auto deadline = Clock::now() + std::chrono::milliseconds(kStallMilliseconds);
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written > 0) {
            data += written;
            size -= static_cast<size_t>(written);
            deadline = Clock::now() + std::chrono::milliseconds(kStallMilliseconds);
            continue;
        }
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return errno;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return ETIMEDOUT;
        // Ready, an error or a hang-up: the next write says which.
        pollfd item{fd, POLLOUT, 0};
        if (::poll(&item, 1, static_cast<int>(left) + 1) < 0 && errno != EINTR)
            return errno;
    }
    return 0;
}

// A stream over writeBounded (fopencookie): stdio on a non-blocking descriptor would fail on the first full pipe.
// The descriptor is closed with the stream; `error` keeps the reason of the first failed write.
struct BoundedSink {
    int fd;
    int error = 0;

    static ssize_t write(void* cookie, const char* data, size_t size) {
        auto* sink = static_cast<BoundedSink*>(cookie);
        // After a failure, what the stream still holds is not offered again (a stalled reader would be waited for
        // twice).
        const int code = sink->error != 0 ? sink->error : writeBounded(sink->fd, data, size);
        if (code == 0)
            return static_cast<ssize_t>(size);
        sink->error = sink->error != 0 ? sink->error : code;
        errno = code;
        return 0;
    }
    static int close(void* cookie) { return ::close(static_cast<BoundedSink*>(cookie)->fd); }
};

// A new file without a name for a writer by name to write, reached as "/proc/self/fd/N": in the folder of `path`
// where that folder takes one, else in memory. Its descriptor, or -1 with errno set.
int openUnnamed(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    return fd >= 0 ? fd : ::memfd_create("vexo-save", MFD_CLOEXEC);
}

// Copies the whole file open at `from` to the target open at `to` through writeBounded. 0, or the error number.
int copyBounded(int from, int to) {
    if (::lseek(from, 0, SEEK_SET) != 0)
        return errno;
    char buffer[1 << 14];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got == 0)
            return 0;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        const int code = writeBounded(to, buffer, static_cast<size_t>(got));
        if (code != 0)
            return code;
    }
}

// Writes a stream over the regular file open at `fd` (taken over), which cannot be replaced: the new content's size
// is counted first, with a pass of `fill` that writes nothing, and reserved in the file before any old byte changes,
// so that a full disk fails the save with the old file as it was. Then the content is written from the start and
// the file cut to its length. `fill` must write the same bytes on both passes. 0, or the error number.
int overwriteRegular(int fd, const std::function<void(StreamWriter&)>& fill, size_t bufferSize) {
    struct stat before;
    if (::fstat(fd, &before) != 0) {
        const int code = errno;
        ::close(fd);
        return code;
    }
    StreamWriter counter(nullptr);
    try {
        fill(counter);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (counter.size() > 0) {
        const int code = ::posix_fallocate(fd, 0, static_cast<off_t>(counter.size()));
        if (code != 0) {
            // A reservation that failed part way may have grown the file: back to its old length.
            struct stat after;
            if (::fstat(fd, &after) == 0 && after.st_size != before.st_size)
                (void)::ftruncate(fd, before.st_size);
            ::close(fd);
            return code;
        }
    }
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        const int code = errno;
        ::close(fd);
        return code;
    }
    return fillAndClose(file, fill, bufferSize, true);
}

// The folder part of a path with its final "/", or "" for a bare name.
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Lets `write` write the file at `path`; the reason of a failure concerns `target` unless it names a path of its own.
bool writeAt(const std::string& path, const std::string& target, const FileWriter& write, FileError* error) {
    FileError failure;
    if (write(path, failure))
        return true;
    return fail(error, failure.path.empty() ? target : failure.path, failure.code);
}

// Removes everything in the open folder `folder` (the descriptor is taken over). 0, or the first error number. Takes
// no memory beyond the folder's stream, so that a folder is removed as well when memory has run out: entries go as
// they are read, and since a removal may make the walk pass over another entry, a walk that removed anything is
// made again.
int removeContents(int folder) {
    DIR* dir = ::fdopendir(folder);
    if (!dir) {
        const int code = errno;
        ::close(folder);
        return code;
    }
    int first = 0;
    const int fd = ::dirfd(dir);
    for (bool removed = true; removed;) {
        removed = false;
        ::rewinddir(dir);
        errno = 0;
        while (const dirent* item = ::readdir(dir)) {
            const char* name = item->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
                continue;
            if (::unlinkat(fd, name, 0) == 0) {
                removed = true;
                continue;
            }
            if (errno != EISDIR) {
                first = first ? first : errno;
                continue;
            }
            const int sub = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            const int code = sub < 0 ? errno : removeContents(sub);
            if (code == 0 && ::unlinkat(fd, name, AT_REMOVEDIR) == 0)
                removed = true;
            else
                first = first ? first : (code ? code : errno);
            errno = 0;
        }
        first = first ? first : errno;
    }
    ::closedir(dir);
    return first;
}

// Closes a descriptor when its scope ends, however it ends.
class ClosedAtEnd {
public:
    explicit ClosedAtEnd(int fd) : fd_(fd) {}
    ~ClosedAtEnd() { ::close(fd_); }
    ClosedAtEnd(const ClosedAtEnd&) = delete;
    ClosedAtEnd& operator=(const ClosedAtEnd&) = delete;

private:
    int fd_;
};

constexpr size_t kSaveTemporaryDigits = 16;
constexpr size_t kWorkFolderUnique = 6;

// Whether `name` is `prefix` followed by exactly `count` characters that `allowed` accepts.
bool hasUniqueTail(const char* name, const char* prefix, size_t count, bool (*allowed)(char)) {
    const size_t length = std::strlen(prefix);
    if (std::strncmp(name, prefix, length) != 0 || std::strlen(name) != length + count)
        return false;
    for (const char* c = name + length; *c; ++c) {
        if (!allowed(*c))
            return false;
    }
    return true;
}

bool isUpperHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// The characters mkdtemp puts in place of its "XXXXXX".
bool isTemplateCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

enum class LeftoverKind { None, File, Folder };

// What a leftover of this name would be: a save's temporary file or an archive's work folder; None for any other
// name.
LeftoverKind leftoverKind(const char* name) {
    if (hasUniqueTail(name, kSaveTemporaryPrefix, kSaveTemporaryDigits, isUpperHex))
        return LeftoverKind::File;
    if (hasUniqueTail(name, kWorkFolderPrefix, kWorkFolderUnique, isTemplateCharacter))
        return LeftoverKind::Folder;
    return LeftoverKind::None;
}

// Whether `info` describes an entry of the kind: a regular file, or a folder.
bool isOfKind(const struct stat& info, LeftoverKind kind) {
    return kind == LeftoverKind::Folder ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode);
}

// Opens the entry `name` in the folder open at `folder` when it is of the kind its name says, never through a
// symbolic link; a device or FIFO of such a name is never opened. -1 otherwise.
int openLeftover(int folder, const char* name, LeftoverKind kind) {
    struct stat info;
    if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !isOfKind(info, kind))
        return -1;
    const int common = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = kind == LeftoverKind::Folder ? ::openat(folder, name, O_RDONLY | O_DIRECTORY | common)
                                          : ::openat(folder, name, O_RDONLY | common);
    // A finished temporary gets the mode of the file it replaces, which may not be readable.
    if (fd < 0 && errno == EACCES && kind == LeftoverKind::File)
        fd = ::openat(folder, name, O_WRONLY | common);
    // The entry may have changed since it was looked at.
    if (fd >= 0 && (::fstat(fd, &info) != 0 || !isOfKind(info, kind))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Removes the leftover `name`, open at `fd`, from the folder open at `folder` when no running save holds its lock
// and the name still leads to the entry that was locked. The descriptor is closed.
void removeIfUnheld(int folder, const char* name, int fd, LeftoverKind kind) {
    struct stat held;
    struct stat named;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &held) != 0 ||
        ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || held.st_dev != named.st_dev ||
        held.st_ino != named.st_ino) {
        ::close(fd);
        return;
    }
    if (kind == LeftoverKind::File) {
        ::unlinkat(folder, name, 0);
        ::close(fd);
        return;
    }
    // The contents go through a descriptor of their own; the lock stays on `fd` until the folder is gone.
    const int contents = ::dup(fd);
    if (contents >= 0 && removeContents(contents) == 0)
        ::unlinkat(folder, name, AT_REMOVEDIR);
    ::close(fd);
}

} // namespace

void sweepLeftovers(const std::string& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    try {
        // Names alone pick the candidates, so a folder full of other files costs one read of its entries.
        std::vector<std::pair<std::string, LeftoverKind>> candidates;
        while (const dirent* item = ::readdir(dir)) {
            if (item->d_name[0] != '_')
                continue;
            const LeftoverKind kind = leftoverKind(item->d_name);
            if (kind != LeftoverKind::None)
                candidates.emplace_back(item->d_name, kind);
        }
        for (const auto& [name, kind] : candidates) {
            const int entry = openLeftover(fd, name.c_str(), kind);
            if (entry >= 0)
                removeIfUnheld(fd, name.c_str(), entry, kind);
        }
    } catch (const std::bad_alloc&) {
        // A sweep that could not be made leaves the leftovers to a later save.
    }
    ::closedir(dir);
}

bool claimTemporary(int fd, const std::string& path) {
    // A file system without locks leaves the entry unlocked, which is safe: a sweep there never gets a lock either.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    struct stat held;
    struct stat named;
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

int createTemporaryBeside(const std::string& path, const char* prefix, std::string& temporary) {
    const std::string folder = folderOf(path);
    sweepLeftovers(folder);
    for (int attempt = 0; attempt < 16; ++attempt) {
        Guid guid;
        if (!newGuid(guid)) {
            errno = EAGAIN;
            return -1;
        }
        char unique[17];
        std::snprintf(unique, sizeof unique, "%08X%04X%04X", guid.data1, guid.data2, guid.data3);
        temporary = folder + prefix + unique;
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0 || claimTemporary(fd, temporary))
            return fd;
        // A sweep in another save took the new file before its lock was in place: another name.
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

std::string FileError::text() const {
    return "\"" + path + "\": " + std::strerror(code);
}

void StreamWriter::write(const void* data, size_t size) {
    if (error_ != 0 || size == 0)
        return;
    if (file_ && std::fwrite(data, 1, size, file_) != size) {
        error_ = errno != 0 ? errno : EIO;
        return;
    }
    size_ += size;
}

namespace {

// Writes an existing target that is not a regular file (a device, a FIFO with a reader) where it is, through the
// descriptor opened without waiting and writeBounded only: a stream directly, and `write`, which would open the
// target by name and block on it, into a file without a name first, which is then copied over.
bool writeNonRegular(const std::string& target, const std::string& path, const FileWriter& write,
                     const StreamFill* fill, size_t bufferSize, FileError* error) {
    const int fd = openInPlace(path);
    if (fd < 0)
        return fail(error, target, errno);
    if (fill) {
        BoundedSink sink{fd};
        std::FILE* file = ::fopencookie(&sink, "wb", {nullptr, &BoundedSink::write, nullptr, &BoundedSink::close});
        if (!file) {
            const int code = errno;
            ::close(fd);
            return fail(error, target, code);
        }
        const int code = fillAndClose(file, *fill, bufferSize);
        return code == 0 || fail(error, target, sink.error != 0 ? sink.error : code);
    }
    const int unnamed = openUnnamed(path);
    if (unnamed < 0) {
        const int code = errno;
        ::close(fd);
        return fail(error, target, code);
    }
    bool written = false;
    try {
        written = writeAt("/proc/self/fd/" + std::to_string(unnamed), target, write, error);
    } catch (...) {
        ::close(unnamed);
        ::close(fd);
        throw;
    }
    const int code = written ? copyBounded(unnamed, fd) : 0;
    ::close(unnamed);
    ::close(fd);
    return written && (code == 0 || fail(error, target, code));
}

// Follows the chain of symbolic links at `path` to the file at its end, each relative link from the folder that
// holds it, so that the file there is the one made or replaced, whether it exists or not. `exists` and `info` tell
// what is at the end. A link to something other than a regular file (a folder, a FIFO, a device, or one of the
// system's own links to an open descriptor) ends the chain where it is, reached as the system follows it. 0, or the
// error number: ELOOP for a chain that does not end.
int followLinks(std::string& path, bool& exists, struct stat& info) {
    for (int hops = 0;; ++hops) {
        exists = ::lstat(path.c_str(), &info) == 0;
        if (!exists || !S_ISLNK(info.st_mode))
            return 0;
        struct stat followed;
        if (::stat(path.c_str(), &followed) == 0 && !S_ISREG(followed.st_mode)) {
            info = followed;
            return 0;
        }
        if (hops == 40)
            return ELOOP;
        std::vector<char> buffer(static_cast<size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1);
        const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0)
            return errno;
        if (static_cast<size_t>(length) >= buffer.size())
            return ENAMETOOLONG;
        const std::string next(buffer.data(), static_cast<size_t>(length));
        path = !next.empty() && next.front() == '/' ? next : folderOf(path) + next;
    }
}

bool replaceTarget(const std::string& target, const FileWriter& write, const StreamFill* fill, size_t bufferSize,
                   FileError* error, const std::string& backup) {
    if (target.empty())
        return fail(error, target, ENOENT);
    // Without a backup to make, a file that cannot be replaced may still be written where it is.
    const bool inPlaceAllowed = backup.empty();
    std::string path = target;
    struct stat info;
    bool exists = false;
    // Through a link, the file at its end is replaced, or made beside the link's last name when it is not there.
    const int followed = followLinks(path, exists, info);
    if (followed != 0)
        return fail(error, target, followed);
    if (exists && S_ISDIR(info.st_mode))
        return fail(error, target, EISDIR);
    if (exists && !S_ISREG(info.st_mode) && inPlaceAllowed)
        return writeNonRegular(target, path, write, fill, bufferSize, error);
    // A file that could not be opened for writing is not replaced either.
    if (exists && ::access(path.c_str(), W_OK) != 0)
        return fail(error, target, errno);

    std::string temporary;
    // A name of fixed length, whatever the target's name, so that a long target name still leaves room for it.
    const int fd = createTemporaryBeside(path, kSaveTemporaryPrefix, temporary);
    // A writable file in a folder that takes no new files can still be written, though not replaced: a stream, whose
    // size is reserved first; a writer by name cannot have its size reserved and does not write it.
    if (fd < 0 && exists && (errno == EACCES || errno == EPERM) && inPlaceAllowed) {
        if (!fill)
            return fail(error, target, errno);
        const int file = openInPlace(path);
        if (file < 0)
            return fail(error, target, errno);
        const int code = overwriteRegular(file, *fill, bufferSize);
        return code == 0 || fail(error, target, code);
    }
    if (fd < 0)
        return fail(error, target, errno);
    // The writer opens the file again by its name, so it stays writable (and private) until it is complete; then it
    // gets the mode of the file it replaces, or the one it was created with.
    struct stat created;
    const bool modeKnown = exists || ::fstat(fd, &created) == 0;
    const mode_t mode = (exists ? info.st_mode : created.st_mode) & 07777;
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    // The descriptor holds the temporary's lock, which keeps sweeps of other saves away from it, until it has been
    // renamed or removed.
    const ClosedAtEnd held(fd);
    bool written = false;
    try {
        written = writeAt(temporary, target, write, error);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    if (!written) {
        ::unlink(temporary.c_str());
        return false;
    }
    if (modeKnown)
        ::chmod(temporary.c_str(), mode);
    const bool movesBackup = exists && !backup.empty();
    if (movesBackup && std::rename(path.c_str(), backup.c_str()) != 0) {
        const int code = errno;
        ::unlink(temporary.c_str());
        return fail(error, backup, code);
    }
    if (std::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    const int code = errno;
    ::unlink(temporary.c_str());
    if (movesBackup)
        std::rename(backup.c_str(), path.c_str());
    return fail(error, target, code);
}

} // namespace

bool replaceFileWith(const std::string& target, const FileWriter& write, FileError* error, const std::string& backup) {
    return replaceTarget(target, write, nullptr, 0, error, backup);
}

bool replaceFile(const std::string& target, const StreamFill& fill, FileError* error, size_t bufferSize,
                 const std::string& backup) {
    const FileWriter write = [&](const std::string& path, FileError& failure) {
        // "e": close-on-exec, so that a program started meanwhile does not hold the file open.
        std::FILE* file = std::fopen(path.c_str(), "wbe");
        const int code = file ? fillAndClose(file, fill, bufferSize) : errno;
        failure.code = code;
        return code == 0;
    };
    return replaceTarget(target, write, &fill, bufferSize, error, backup);
}

bool removeTree(const std::string& path, FileError* error) {
    struct stat info;
    if (path.empty() || ::lstat(path.c_str(), &info) != 0)
        return fail(error, path, path.empty() ? ENOENT : errno);
    if (!S_ISDIR(info.st_mode))
        return ::unlink(path.c_str()) == 0 || fail(error, path, errno);
    const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return fail(error, path, errno);
    const int code = removeContents(folder);
    if (code != 0)
        return fail(error, path, code);
    return ::rmdir(path.c_str()) == 0 || fail(error, path, errno);
}

} // namespace vexo::platform
