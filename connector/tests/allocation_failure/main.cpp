#include "private_shared_memory.h"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

std::string refusal = "not entered";

bool writeProcFile(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && written;
}

std::string failure(const char* step) {
    return std::string(step) + ": " + std::strerror(errno);
}

// Must run before the program starts any thread: a process with more than one cannot enter a user namespace.
std::string enterPrivateSharedMemory() {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return failure("unshare");
    if (!writeProcFile("/proc/self/setgroups", "deny") ||
        !writeProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !writeProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
        return failure("id maps");
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return failure("private mounts");
    if (::mount("tmpfs", "/dev/shm", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0)
        return failure("mount tmpfs on /dev/shm");
    return std::string();
}

} // namespace

const std::string& privateSharedMemoryRefusal() {
    return refusal;
}

int main(int argc, char** argv) {
    refusal = enterPrivateSharedMemory();
    // Parallel loops run on the calling thread: the armed allocation is then always one of the call under test, never
    // one of a worker thread starting up, and the allocation count is never touched by two threads.
    tbb::global_control oneThread(tbb::global_control::max_allowed_parallelism, 1);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
