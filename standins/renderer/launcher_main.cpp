// The stand-in of the renderer's launcher, installed as "vexo_launcher.exe". It checks that it was started as the
// connector starts it (one argument "-pluginFile=" and the plug-in file, the install folder as working folder),
// starts the renderer of its installation with the installation's scenario, and ends: at once, or after the
// milliseconds that "launcher.linger" in its folder names, as a launcher that waits for the renderer's window.
#include "platform/command_line.h"
#include "platform/process.h"

#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string ownFolder() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    const std::string exe(path, static_cast<size_t>(n));
    return exe.substr(0, exe.rfind('/'));
}

std::string realFolder(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

bool isFile(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

// How long the launcher stays after starting the renderer: the number in "launcher.linger", else none.
std::chrono::milliseconds lingerTime(const std::string& folder) {
    std::ifstream in(folder + "/launcher.linger");
    long long ms = 0;
    return std::chrono::milliseconds(in >> ms && ms > 0 ? ms : 0);
}

} // namespace

int main(int argc, char** argv) {
    vexo::platform::CommandLine commandLine(
        "vexo_launcher",
        "usage: vexo_launcher -pluginFile=<path>\n"
        "Started in its install folder, as the connector starts the renderer's launcher: starts the renderer of the\n"
        "installation, handing it the plug-in file, and ends: at once, or after the milliseconds that the file\n"
        "launcher.linger in its folder names.\n",
        {{"-pluginFile", true}});
    if (const int code = commandLine.parse(argc, argv); code >= 0)
        return code;
    const std::string prefix = "-pluginFile=";
    if (argc != 2 || std::string(argv[1]).compare(0, prefix.size(), prefix) != 0)
        return commandLine.fail("expected exactly one argument -pluginFile=<path>");
    const std::string folder = realFolder(ownFolder());
    char cwd[PATH_MAX];
    if (folder.empty() || !::getcwd(cwd, sizeof cwd) || realFolder(cwd) != folder)
        return commandLine.fail("must be started in its install folder " + folder);
    std::vector<std::string> arguments = {"--log",         folder + "/renderer.log",
                                          "--pid-file",    folder + "/renderer.pid",
                                          "--plugin-file", argv[1] + prefix.size()};
    const std::string script = folder + "/renderer.script";
    if (isFile(script)) {
        arguments.push_back("--script");
        arguments.push_back(script);
    }
    int error = 0;
    const std::string renderer = folder + "/vexo_drift/Binaries/Win64/vexo_drift.exe";
    if (vexo::platform::startProcess(renderer, arguments, folder, true, &error) < 0) {
        std::fprintf(stderr, "vexo_launcher: cannot start %s (error %d)\n", renderer.c_str(), error);
        return 3;
    }
    std::this_thread::sleep_for(lingerTime(folder));
    return 0;
}
