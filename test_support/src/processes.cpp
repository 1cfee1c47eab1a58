/*
 * Helpers that tests use around the renderer: installing it by running the installer program,
 * removing its shared-memory names, stopping a process whose id is stored in a file, and counting
 * this process's open descriptors.
 */
#include "test_support/processes.h"

#include "test_support/files.h"

#include "published_state.h"

#include "platform/process.h"
#include "platform/shared_memory.h"

#include <dirent.h>
#include <signal.h>

#include <fstream>
#include <optional>

namespace vexo::test {

bool installRenderer(const std::string& folder, const std::vector<std::string>& options) {
    std::vector<std::string> arguments = {"--prefix", folder};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const pid_t pid = platform::startProcess(VEXO_INSTALLER, arguments, "", false);
    // Succeeds only when the installer started and exited with status 0 within the wait.
    return pid > 0 && platform::waitProcess(pid, 20000) == std::optional<int>(0);
}

void removeRendererMappingNames() {
    for (const char* name : {standin::statusMappingName, standin::portMappingName, standin::sceneMappingName})
        platform::SharedMemory::unlink(name);
}

pid_t pidInFile(const std::string& pidFile) {
    std::ifstream in(pidFile);
    pid_t pid = 0;
    // A missing, unreadable, zero or negative id gives -1.
    return in >> pid && pid > 0 ? pid : -1;
}

void stopProcessOfPidFile(const std::string& pidFile) {
    const pid_t pid = pidInFile(pidFile);
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    // The process gets ten seconds to end on SIGTERM, then is killed.
    if (!eventually([&] { return !platform::isProcessAlive(pid); }, std::chrono::seconds(10)))
        ::kill(pid, SIGKILL);
}

size_t openDescriptors() {
    size_t count = 0;
    DIR* folder = ::opendir("/proc/self/fd");
    // The count includes the descriptor that opendir itself holds.
    while (const dirent* entry = ::readdir(folder))
        count += entry->d_name[0] != '.';
    ::closedir(folder);
    return count;
}

} // namespace vexo::test
