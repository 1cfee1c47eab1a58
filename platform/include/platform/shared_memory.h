// Named shared memory: the POSIX shared memory object "/" + name stands for the named file mapping of the
// connector's home system. The creator owns the name and unlinks it when it closes; a reader opens an existing
// object and checks its size before mapping it, so a truncated object is never read past its end.
//
// The name lives only as long as its creator, as a named mapping does at home: for as long as it keeps the object,
// the creator holds an exclusive flock on the owner file /dev/shm/NAME.owner. Whoever finds that file unlocked knows
// the creator is gone (killed or ended without closing), removes the object and the owner file, and treats the name
// as absent. An object without an owner file was made by someone who does not keep one; it is taken as it is.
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
    // Fails with AlreadyExists when the name is taken by a live creator or by an object without an owner file; the
    // object of a creator that is gone is replaced. Closes whatever this object held before.
    SharedMemoryStatus create(const std::string& name, uint64_t size);

    // Opens an existing object; NotFound also when its creator is gone (the name is removed then). Closes whatever
    // this object held before.
    SharedMemoryStatus open(const std::string& name, SharedMemoryAccess access);

    // Maps the whole object. Fails (nullptr) when nothing is open, when the object is empty or smaller than
    // `minimumSize`, or when read-write access is asked of an object opened read-only. Mapping again returns the
    // existing view.
    void* map(SharedMemoryAccess access, uint64_t minimumSize = 0);
    void unmap();
    // Makes every page of the view present and writable in one call, instead of one fault at a time on first
    // write. A hint only: nothing changes where the system cannot do it.
    void prefault();

    // Unmaps and closes; the creator also unlinks the name and its owner file, unless another creator has taken the
    // name over since.
    void close();

    bool isOpen() const { return fd_ >= 0; }
    void* data() const { return view_; }
    // Size of the mapped view in bytes (0 while unmapped).
    size_t size() const { return viewSize_; }
    // The system's reason (an errno value) for the last create, open or map that failed; 0 after a success.
    int lastError() const { return error_; }

    // True when an object of that name exists and its creator, when known, is alive.
    static bool exists(const std::string& name);
    // Removes the name and its owner file; objects still open elsewhere live on until closed. False when there was
    // no such object.
    static bool unlink(const std::string& name);

private:
    int fd_ = -1;
    int ownerFd_ = -1; // the creator's locked owner file
    int error_ = 0;
    bool writable_ = false;
    std::string objectName_;
    std::string ownerPath_; // of the owner file, kept so that closing needs no allocation
    void* view_ = nullptr;
    size_t viewSize_ = 0;
};

} // namespace vexo::platform
