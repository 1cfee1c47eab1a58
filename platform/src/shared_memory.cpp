#include "platform/shared_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <utility>

namespace vexo::platform {
namespace {

// The object name for a mapping name, or "" when the name cannot be one.
std::string objectNameOf(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.size() > NAME_MAX)
        return {};
    for (char c : name) {
        if (c == '/' || c == '\0')
            return {};
    }
    return "/" + name;
}

} // namespace

SharedMemory::~SharedMemory() {
    close();
}

SharedMemory::SharedMemory(SharedMemory&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), owner_(std::exchange(other.owner_, false)),
      writable_(std::exchange(other.writable_, false)), objectName_(std::move(other.objectName_)),
      view_(std::exchange(other.view_, nullptr)), viewSize_(std::exchange(other.viewSize_, 0)) {}

SharedMemory& SharedMemory::operator=(SharedMemory&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        owner_ = std::exchange(other.owner_, false);
        writable_ = std::exchange(other.writable_, false);
        objectName_ = std::move(other.objectName_);
        view_ = std::exchange(other.view_, nullptr);
        viewSize_ = std::exchange(other.viewSize_, 0);
    }
    return *this;
}

SharedMemoryStatus SharedMemory::create(const std::string& name, uint64_t size) {
    close();
    const std::string objectName = objectNameOf(name);
    if (objectName.empty())
        return SharedMemoryStatus::InvalidName;
    if (size == 0 || size > static_cast<uint64_t>(SIZE_MAX) || size > static_cast<uint64_t>(INT64_MAX))
        return SharedMemoryStatus::Failed;
    const int fd = ::shm_open(objectName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EEXIST ? SharedMemoryStatus::AlreadyExists : SharedMemoryStatus::Failed;
    int result;
    do {
        result = ::ftruncate(fd, static_cast<off_t>(size));
    } while (result != 0 && errno == EINTR);
    // A truncated object is sparse: where the memory behind it runs out, writing the view would raise SIGBUS.
    // Reserving the pages now turns that into a failed create.
    if (result == 0) {
        do {
            result = ::posix_fallocate(fd, 0, static_cast<off_t>(size));
        } while (result == EINTR);
    }
    if (result != 0) {
        ::close(fd);
        ::shm_unlink(objectName.c_str());
        return SharedMemoryStatus::Failed;
    }
    fd_ = fd;
    owner_ = true;
    writable_ = true;
    objectName_ = objectName;
    return SharedMemoryStatus::Ok;
}

SharedMemoryStatus SharedMemory::open(const std::string& name, SharedMemoryAccess access) {
    close();
    const std::string objectName = objectNameOf(name);
    if (objectName.empty())
        return SharedMemoryStatus::InvalidName;
    const bool writable = access == SharedMemoryAccess::ReadWrite;
    const int fd = ::shm_open(objectName.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC, 0);
    if (fd < 0)
        return errno == ENOENT ? SharedMemoryStatus::NotFound : SharedMemoryStatus::Failed;
    fd_ = fd;
    owner_ = false;
    writable_ = writable;
    objectName_ = objectName;
    return SharedMemoryStatus::Ok;
}

void* SharedMemory::map(SharedMemoryAccess access, uint64_t minimumSize) {
    if (view_)
        return view_;
    const bool writable = access == SharedMemoryAccess::ReadWrite;
    if (fd_ < 0 || (writable && !writable_))
        return nullptr;
    struct stat info;
    if (::fstat(fd_, &info) != 0 || info.st_size <= 0)
        return nullptr;
    const auto size = static_cast<uint64_t>(info.st_size);
    if (size < minimumSize || size > static_cast<uint64_t>(SIZE_MAX))
        return nullptr;
    void* view =
        ::mmap(nullptr, static_cast<size_t>(size), writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd_, 0);
    if (view == MAP_FAILED)
        return nullptr;
    view_ = view;
    viewSize_ = static_cast<size_t>(size);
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
    if (owner_)
        ::shm_unlink(objectName_.c_str());
    fd_ = -1;
    owner_ = false;
    writable_ = false;
    objectName_.clear();
}

bool SharedMemory::exists(const std::string& name) {
    const std::string objectName = objectNameOf(name);
    if (objectName.empty())
        return false;
    const int fd = ::shm_open(objectName.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0)
        return errno == EACCES; // there, but not ours to read
    ::close(fd);
    return true;
}

bool SharedMemory::unlink(const std::string& name) {
    const std::string objectName = objectNameOf(name);
    return !objectName.empty() && ::shm_unlink(objectName.c_str()) == 0;
}

} // namespace vexo::platform
