#include "private_mounts.h"

#include "test_support/test_program.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

std::string namespaceRefusal = "not entered";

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

} // namespace

std::string enterPrivateMountNamespace() {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return namespaceRefusal = failure("unshare");
    // Inside, the caller is root of the namespace, mapped to its own user outside.
    if (!writeProcFile("/proc/self/setgroups", "deny") ||
        !writeProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !writeProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
        return namespaceRefusal = failure("id maps");
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return namespaceRefusal = failure("private mounts");
    return namespaceRefusal = std::string();
}

const std::string& privateMountRefusal() {
    return namespaceRefusal;
}

SmallFileSystem::SmallFileSystem(const std::string& folder, size_t bytes) : folder_(folder) {
    if (!namespaceRefusal.empty()) {
        refusal_ = "no mount namespace of our own (" + namespaceRefusal + ")";
        return;
    }
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
        refusal_ = failure("mount tmpfs");
}

SmallFileSystem::~SmallFileSystem() {
    if (refusal_.empty())
        ::umount2(folder_.c_str(), MNT_DETACH);
}

int main(int argc, char** argv) {
    // Before all else: the usage, or the launcher's namespaces when run by hand.
    test_program::start(argc, argv, test_program::Framework::GoogleTest, VEXO_TEST_PURPOSE, VEXO_TEST_LAUNCHER);
    // First of all after that: a process with more than one thread cannot enter a user namespace.
    enterPrivateMountNamespace();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
