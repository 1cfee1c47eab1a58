#include "platform/shared_memory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

namespace vexo::platform {
namespace {

// Where the system keeps the objects, and so where their owner files go.
constexpr const char* kObjectFolder = "/dev/shm/";
constexpr const char* kOwnerSuffix = ".owner";
// A create that finds the owner file locked looks again this many times, a millisecond apart: the lock may be held
// for a moment by someone removing a dead creator's name.
constexpr int kBusyLooks = 50;

// The object name for a mapping name, or "" when the name cannot be one (its owner file's name included).
std::string objectNameOf(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.size() + std::strlen(kOwnerSuffix) > NAME_MAX)
        return {};
    for (char c : name) {
        if (c == '/' || c == '\0')
            return {};
    }
    return "/" + name;
}

std::string ownerPathOf(const std::string& objectName) {
    return kObjectFolder + objectName.substr(1) + kOwnerSuffix;
}

bool lockExclusively(int fd) {
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

// True when the path names the file that fd has open.
bool isFileAt(int fd, const std::string& path) {
    struct stat held;
    struct stat named;
    return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

enum class Owner {
    Missing, // no owner file: no creator keeps one
    Alive,   // its creator holds the lock
    Gone,    // its creator is gone; the caller now holds the lock on the owner file at the path
    Unknown, // the owner file cannot be looked at (errno says why)
};

Owner probeOwner(const std::string& ownerPath, int& lockedFd) {
    lockedFd = -1;
    for (int look = 0; look < 8; ++look) {
        const int fd = ::open(ownerPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            return errno == ENOENT ? Owner::Missing : Owner::Unknown;
        if (!lockExclusively(fd)) {
            const int reason = errno;
            ::close(fd);
            errno = reason;
            return reason == EWOULDBLOCK ? Owner::Alive : Owner::Unknown;
        }
        if (isFileAt(fd, ownerPath)) {
            lockedFd = fd;
            return Owner::Gone;
        }
        ::close(fd); // removed or replaced while we took the lock: look at the new one
    }
    errno = EAGAIN;
    return Owner::Unknown;
}

// Removes the name of a creator that is gone: the object first, then the owner file whose lock we hold, so no one
// can make a new object under the name before the old one is gone.
void removeAbandoned(const std::string& objectName, const std::string& ownerPath, int lockedFd) {
    ::shm_unlink(objectName.c_str());
    ::unlink(ownerPath.c_str());
    ::close(lockedFd);
}

// Gives up an owner file of ours: its name goes only while it is still ours.
void releaseOwner(const std::string& ownerPath, int lockedFd) {
    if (isFileAt(lockedFd, ownerPath))
        ::unlink(ownerPath.c_str());
    ::close(lockedFd);
}

// Locks a file that no one else can see yet and gives it the name: an owner file is never seen unlocked while its
// creator lives. -1 with errno EEXIST when an owner file is there already.
int linkLockedFile(int fd, const std::string& from, const std::string& ownerPath) {
    const bool ok = lockExclusively(fd) && ::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, ownerPath.c_str(),
                                                    from.rfind("/proc/", 0) == 0 ? AT_SYMLINK_FOLLOW : 0) == 0;
    if (ok)
        return fd;
    const int reason = errno;
    ::close(fd);
    errno = reason;
    return -1;
}

int newOwnerFile(const std::string& ownerPath) {
    int fd = ::open(kObjectFolder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        const int linked = linkLockedFile(fd, "/proc/self/fd/" + std::to_string(fd), ownerPath);
        if (linked >= 0 || errno == EEXIST)
            return linked;
    }
    // No unnamed files here (or no /proc): a named temporary file, locked before it takes the owner file's name.
    std::string temporary = ownerPath + ".XXXXXX";
    fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    const int linked = linkLockedFile(fd, temporary, ownerPath);
    const int reason = errno;
    ::unlink(temporary.c_str());
    errno = reason;
    return linked;
}

} // namespace

SharedMemory::~SharedMemory() {
    close();
}

SharedMemory::SharedMemory(SharedMemory&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), ownerFd_(std::exchange(other.ownerFd_, -1)),
      error_(std::exchange(other.error_, 0)), writable_(std::exchange(other.writable_, false)),
      objectName_(std::move(other.objectName_)), ownerPath_(std::move(other.ownerPath_)),
      view_(std::exchange(other.view_, nullptr)), viewSize_(std::exchange(other.viewSize_, 0)) {}

SharedMemory& SharedMemory::operator=(SharedMemory&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        ownerFd_ = std::exchange(other.ownerFd_, -1);
        error_ = std::exchange(other.error_, 0);
        writable_ = std::exchange(other.writable_, false);
        objectName_ = std::move(other.objectName_);
        ownerPath_ = std::move(other.ownerPath_);
        view_ = std::exchange(other.view_, nullptr);
        viewSize_ = std::exchange(other.viewSize_, 0);
    }
    return *this;
}

SharedMemoryStatus SharedMemory::create(const std::string& name, uint64_t size) {
    close();
    error_ = EINVAL;
    std::string objectName = objectNameOf(name);
    if (objectName.empty())
        return SharedMemoryStatus::InvalidName;
    if (size == 0 || size > static_cast<uint64_t>(SIZE_MAX) || size > static_cast<uint64_t>(INT64_MAX))
        return SharedMemoryStatus::Failed;

    // First the name: the owner file, locked, either new or taken over from a creator that is gone.
    std::string ownerPath = ownerPathOf(objectName);
    int owner = -1;
    for (int look = 0; owner < 0; ++look) {
        if (look > kBusyLooks) {
            error_ = EEXIST;
            return SharedMemoryStatus::AlreadyExists;
        }
        switch (probeOwner(ownerPath, owner)) {
        case Owner::Gone:
            ::shm_unlink(objectName.c_str()); // the dead creator's object
            break;
        case Owner::Missing:
            owner = newOwnerFile(ownerPath);
            if (owner < 0 && errno != EEXIST) {
                error_ = errno;
                return SharedMemoryStatus::Failed;
            }
            break; // EEXIST: someone made one just now; look at it
        case Owner::Alive:
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            break;
        case Owner::Unknown:
            error_ = errno;
            return SharedMemoryStatus::Failed;
        }
    }

    const int fd = ::shm_open(objectName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        error_ = errno;
        releaseOwner(ownerPath, owner);
        return error_ == EEXIST ? SharedMemoryStatus::AlreadyExists : SharedMemoryStatus::Failed;
    }
    int result;
    do {
        result = ::ftruncate(fd, static_cast<off_t>(size));
    } while (result != 0 && errno == EINTR);
    if (result != 0)
        result = errno;
    // A truncated object is sparse: where the memory behind it runs out, writing the view would raise SIGBUS.
    // Reserving the pages now turns that into a failed create.
    if (result == 0) {
        do {
            result = ::posix_fallocate(fd, 0, static_cast<off_t>(size));
        } while (result == EINTR);
    }
    if (result != 0) {
        error_ = result;
        ::close(fd);
        ::shm_unlink(objectName.c_str());
        releaseOwner(ownerPath, owner);
        return SharedMemoryStatus::Failed;
    }
    // Moved, not copied: nothing here may fail once the descriptors are held.
    objectName_ = std::move(objectName);
    ownerPath_ = std::move(ownerPath);
    fd_ = fd;
    ownerFd_ = owner;
    writable_ = true;
    error_ = 0;
    return SharedMemoryStatus::Ok;
}

SharedMemoryStatus SharedMemory::open(const std::string& name, SharedMemoryAccess access) {
    close();
    error_ = EINVAL;
    std::string objectName = objectNameOf(name);
    if (objectName.empty())
        return SharedMemoryStatus::InvalidName;
    const std::string ownerPath = ownerPathOf(objectName);
    int abandoned = -1;
    if (probeOwner(ownerPath, abandoned) == Owner::Gone) {
        removeAbandoned(objectName, ownerPath, abandoned);
        error_ = ENOENT;
        return SharedMemoryStatus::NotFound;
    }
    const bool writable = access == SharedMemoryAccess::ReadWrite;
    const int fd = ::shm_open(objectName.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC, 0);
    if (fd < 0) {
        error_ = errno;
        return error_ == ENOENT ? SharedMemoryStatus::NotFound : SharedMemoryStatus::Failed;
    }
    objectName_ = std::move(objectName);
    fd_ = fd;
    writable_ = writable;
    error_ = 0;
    return SharedMemoryStatus::Ok;
}

void* SharedMemory::map(SharedMemoryAccess access, uint64_t minimumSize) {
    if (view_)
        return view_;
    const bool writable = access == SharedMemoryAccess::ReadWrite;
    if (fd_ < 0 || (writable && !writable_)) {
        error_ = fd_ < 0 ? EBADF : EACCES;
        return nullptr;
    }
    struct stat info;
    if (::fstat(fd_, &info) != 0) {
        error_ = errno;
        return nullptr;
    }
    const auto size = static_cast<uint64_t>(info.st_size);
    if (info.st_size <= 0 || size < minimumSize || size > static_cast<uint64_t>(SIZE_MAX)) {
        error_ = EINVAL;
        return nullptr;
    }
    void* view =
        ::mmap(nullptr, static_cast<size_t>(size), writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd_, 0);
    if (view == MAP_FAILED) {
        error_ = errno;
        return nullptr;
    }
    view_ = view;
    viewSize_ = static_cast<size_t>(size);
    error_ = 0;
    return view_;
}

void SharedMemory::unmap() {
    if (view_)
        ::munmap(view_, viewSize_);
    view_ = nullptr;
    viewSize_ = 0;
}

void SharedMemory::prefault() {
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
    if (view_ && writable_)
        ::madvise(view_, viewSize_, MADV_POPULATE_WRITE);
}

void SharedMemory::close() {
    unmap();
    if (fd_ >= 0)
        ::close(fd_);
    if (ownerFd_ >= 0) {
        // Someone may have removed the name and made it anew: that one is not ours to remove.
        if (isFileAt(ownerFd_, ownerPath_)) {
            ::shm_unlink(objectName_.c_str());
            ::unlink(ownerPath_.c_str());
        }
        ::close(ownerFd_);
    }
    fd_ = -1;
    ownerFd_ = -1;
    writable_ = false;
    objectName_.clear();
    ownerPath_.clear();
}

bool SharedMemory::exists(const std::string& name) {
    const std::string objectName = objectNameOf(name);
    if (objectName.empty())
        return false;
    const std::string ownerPath = ownerPathOf(objectName);
    int abandoned = -1;
    if (probeOwner(ownerPath, abandoned) == Owner::Gone) {
        removeAbandoned(objectName, ownerPath, abandoned);
        return false;
    }
    const int fd = ::shm_open(objectName.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0)
        return errno == EACCES; // there, but not ours to read
    ::close(fd);
    return true;
}

bool SharedMemory::unlink(const std::string& name) {
    const std::string objectName = objectNameOf(name);
    if (objectName.empty())
        return false;
    const bool removed = ::shm_unlink(objectName.c_str()) == 0;
    ::unlink(ownerPathOf(objectName).c_str());
    return removed;
}

} // namespace vexo::platform
