// Named shared memory: the POSIX shared memory object "/" + name stands for the named file mapping of the
// connector's home system. The creator owns the name and unlinks it when it closes; a reader opens an existing
// object and checks its size before mapping it, so a truncated object is never read past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vexo::platform {

enum class SharedMemoryAccess { ReadOnly, ReadWrite };

enum class SharedMemoryStatus {
    Ok,
    AlreadyExists, // create: an object of that name exists (it is left alone)
    NotFound,      // open: no object of that name
    InvalidName,   // empty, ".", "..", containing "/" or NUL, or too long
    Failed,        // any other failure of the system
};

class SharedMemory {
public:
    SharedMemory() = default;
    ~SharedMemory();
    SharedMemory(SharedMemory&& other) noexcept;
    SharedMemory& operator=(SharedMemory&& other) noexcept;
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    // Creates a new zero-filled object of `size` bytes (size 0 fails), readable and writable by this user only.
    // Fails with AlreadyExists when the name is taken. Closes whatever this object held before.
    SharedMemoryStatus create(const std::string& name, uint64_t size);

    // Opens an existing object. Closes whatever this object held before.
    SharedMemoryStatus open(const std::string& name, SharedMemoryAccess access);

    // Maps the whole object. Fails (nullptr) when nothing is open, when the object is empty or smaller than
    // `minimumSize`, or when read-write access is asked of an object opened read-only. Mapping again returns the
    // existing view.
    void* map(SharedMemoryAccess access, uint64_t minimumSize = 0);
    void unmap();
    // Makes every page of the view present and writable in one call, instead of one fault at a time on first
    // write. A hint only: nothing changes where the system cannot do it.
    void prefault();

    // Unmaps and closes; the creator also unlinks the name.
    void close();

    bool isOpen() const { return fd_ >= 0; }
    void* data() const { return view_; }
    // Size of the mapped view in bytes (0 while unmapped).
    size_t size() const { return viewSize_; }

    // True when an object of that name exists.
    static bool exists(const std::string& name);
    // Removes the name; objects still open elsewhere live on until closed. False when there was no such object.
    static bool unlink(const std::string& name);

private:
    int fd_ = -1;
    bool owner_ = false;
    bool writable_ = false;
    std::string objectName_;
    void* view_ = nullptr;
    size_t viewSize_ = 0;
};

} // namespace vexo::platform
