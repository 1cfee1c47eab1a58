// A host that saves one scene archive and can be held in the middle of it, for the tests of saves that are killed
// or that run beside others (see the usage below). Exit status 0 when the save succeeded, 1 when it failed, 2 for a
// wrong command line or a hold that cannot be set up.
#include "vexo_plugin.h"

#include "platform/command_line.h"

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

// The renames of this process go to a thread that answers for the system (seccomp's user notification); the one
// that gives the target its new name waits there until the test says so.
class RenameHold {
public:
    explicit RenameHold(std::string target) : target_(std::move(target)) {}

    // Applies to the calling thread and the threads it starts from now on.
    bool install() {
        sock_filter program[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
#ifdef __NR_rename
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_rename, 3, 0),
#else
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat, 3, 0),
#endif
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat, 2, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
        };
        sock_fprog filter = {static_cast<unsigned short>(sizeof program / sizeof program[0]), program};
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
            return false;
        listener_ = static_cast<int>(
            ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &filter));
        if (listener_ < 0)
            return false;
        std::thread([this] { answer(); }).detach();
        return true;
    }

private:
    void answer() const {
        for (;;) {
            seccomp_notif call;
            std::memset(&call, 0, sizeof call);
            if (::ioctl(listener_, SECCOMP_IOCTL_NOTIF_RECV, &call) != 0)
                continue;
                // The caller waits in the call, so its new name can be read in this same address space.
#ifdef __NR_rename
            const bool plain = call.data.nr == __NR_rename;
#else
            const bool plain = false;
#endif
            const auto* name = reinterpret_cast<const char*>(call.data.args[plain ? 1 : 3]);
            const size_t length = std::strlen(name);
            if (length >= target_.size() && target_.compare(0, target_.size(), name + length - target_.size()) == 0)
                holdHere();
            seccomp_notif_resp response;
            std::memset(&response, 0, sizeof response);
            response.id = call.id;
            response.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
            ::ioctl(listener_, SECCOMP_IOCTL_NOTIF_SEND, &response);
        }
    }

    static void holdHere() {
        const char text[] = "held\n";
        if (::write(STDOUT_FILENO, text, sizeof text - 1) < 0)
            return;
        char line;
        while (::read(STDIN_FILENO, &line, 1) == 1 && line != '\n') {
        }
    }

    std::string target_;
    int listener_ = -1;
};

// The tests' scratch paths are ASCII, which widens unit by unit.
std::u16string wide(const char* text) {
    std::u16string result;
    for (; *text; ++text)
        result += char16_t(static_cast<unsigned char>(*text));
    return result;
}

} // namespace

int main(int argc, char** argv) {
    vexo::platform::CommandLine commandLine(
        "vexo_held_save",
        "usage: vexo_held_save [--hold] texture target\n"
        "Saves a scene of one triangle, whose material names the texture, as the archive at target.\n"
        "  --hold  stop just before the finished archive takes the target's name (its work folder and temporary\n"
        "          archive both in place), write \"held\" on standard output, and go on when a line or the end\n"
        "          comes on standard input\n",
        {{"--hold"}}, 2, 2);
    if (const int code = commandLine.parse(argc, argv); code >= 0)
        return code;
    const std::string texture = commandLine.operands()[0];
    const std::string target = commandLine.operands()[1];
    RenameHold renames(target);
    if (commandLine.has("--hold") && !renames.install()) {
        std::perror("vexo_held_save: renames cannot be held");
        return 2;
    }
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float triangle[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    VexoHandle h = CreateSession();
    VexoSetMaterialVersion(h, 1);
    VexoAddMaterial(h, u"M");
    VexoSetMaterialStringProperty(h, u"M", u"Map", wide(texture.c_str()).c_str());
    MaxBeginNode(h, u"A", identity);
    MaxAddTriangle(h, u"M", triangle, nullptr, nullptr);
    MaxEndNode(h);
    const bool saved = VexoSaveRawToVxp(h, wide(target.c_str()).c_str());
    DestroySession(h);
    return saved ? 0 : 1;
}
