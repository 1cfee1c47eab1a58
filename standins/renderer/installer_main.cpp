// Lays out a fake installation of the renderer, so that the connector finds and starts it as it would the real
// one: the launcher, viewer and renderer executables, "config.ini" with the installer version, the updater
// "hatch.exe", an optional scenario for the renderer, an optional time that the launcher stays after starting the
// renderer, and the uninstall entry's "DisplayIcon" value naming the launcher. Prints the install folder.
//
//   vexo_install --prefix DIR [--version V] [--script FILE] [--launcher-linger MS]
//                [--registry current-user|local-machine|none]
#include "platform/command_line.h"
#include "platform/registry.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vexo Render";

// Finds the running executable's folder from /proc/self/exe. readlink does not add a NUL, so n
// gives the length. On failure the path is empty, and the program paths become names relative to
// the working folder.
fs::path ownFolder() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? fs::path(std::string(path, static_cast<size_t>(n))).parent_path() : fs::path();
}

// Programs are real copies: a link or a script would run under another executable name.
bool installFile(const fs::path& from, const fs::path& to, bool program) {
    // copy_file resets error on success, so a failed create_directories shows up only if the copy
    // fails too.
    std::error_code error;
    fs::create_directories(to.parent_path(), error);
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    if (error) {
        std::fprintf(stderr, "vexo_install: cannot copy %s to %s: %s\n", from.c_str(), to.c_str(),
                     error.message().c_str());
        return false;
    }
    if (!program)
        return true;
    // Programs get mode 0755 so that they can be run.
    fs::permissions(to,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                        fs::perms::others_exec,
                    error);
    return !error;
}

bool installProgram(const fs::path& from, const fs::path& to) {
    return installFile(from, to, true);
}

bool writeText(const fs::path& file, const std::string& text) {
    // Binary mode keeps "\r\n" as written. The stream is checked after close, so a failed flush
    // counts as failure.
    std::ofstream out(file, std::ios::binary);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    vexo::platform::CommandLine commandLine(
        "vexo_install",
        "usage: vexo_install --prefix DIR [--version V] [--script FILE] [--launcher-linger MS]\n"
        "                    [--registry current-user|local-machine|none]\n"
        "Lays out a fake installation of the renderer in DIR, so that the connector finds and starts it as it\n"
        "would the real one, and prints the install folder.\n"
        "  --prefix DIR      install folder (created when missing)\n"
        "  --version V       installer version written to config.ini (default 2.5.10)\n"
        "  --script FILE     scenario that the installed renderer runs\n"
        "  --launcher-linger MS  milliseconds that the launcher stays after starting the renderer (default 0)\n"
        "  --registry HIVE   where the uninstall entry goes: current-user (default), local-machine or none\n",
        {{"--prefix", true},
         {"--version", true},
         {"--script", true},
         {"--launcher-linger", true},
         {"--registry", true}});
    if (const int code = commandLine.parse(argc, argv); code >= 0)
        return code;
    const std::string prefix = commandLine.value("--prefix");
    const std::string version = commandLine.value("--version", "2.5.10");
    const std::string script = commandLine.value("--script");
    const std::string registry = commandLine.value("--registry", "current-user");
    const std::string linger = commandLine.value("--launcher-linger");
    if (prefix.empty())
        return commandLine.fail("--prefix is required");
    if (registry != "current-user" && registry != "local-machine" && registry != "none")
        return commandLine.fail("--registry: current-user, local-machine or none");
    // Only digits are accepted, so signs and negative values are refused; an empty value means no
    // linger file is written.
    if (!linger.empty() && linger.find_first_not_of("0123456789") != std::string::npos)
        return commandLine.fail("--launcher-linger: a number of milliseconds");

    std::error_code error;
    // The folder is made absolute and normalized, so the printed path and the registry value have
    // no "." or ".." parts. create_directories resets error, so !error below reflects only the
    // folder creation.
    const fs::path folder = fs::absolute(prefix, error).lexically_normal();
    fs::create_directories(folder, error);
    const fs::path programs = ownFolder();
    // The steps short-circuit, so the first failure skips the rest. The renderer goes to the
    // nested path that the launcher starts, and the viewer is a plain text file, not a program.
    // config.ini uses CRLF line ends.
    bool ok = !error && installProgram(programs / "vexo_launcher", folder / "vexo_launcher.exe") &&
              installProgram(programs / "vexo_renderer", folder / "vexo_drift/Binaries/Win64/vexo_drift.exe") &&
              installProgram(programs / "vexo_hatch", folder / "hatch.exe") &&
              writeText(folder / "vexo_view.exe", "stand-in viewer\n") &&
              writeText(folder / "config.ini", "[Version]\r\nInstallerVersion=" + version + "\r\n");
    // The scenario and the linger file are written only when their options were given.
    if (ok && !script.empty())
        ok = installFile(script, folder / "renderer.script", false);
    if (ok && !linger.empty())
        ok = writeText(folder / "launcher.linger", linger + "\n");
    if (ok && registry != "none") {
        // "none" was handled above, so any value other than local-machine here means the current
        // user.
        const auto hive = registry == "local-machine" ? vexo::platform::RegistryHive::LocalMachine
                                                      : vexo::platform::RegistryHive::CurrentUser;
        ok = vexo::platform::writeRegistryValue(hive, kUninstallKey, "DisplayIcon",
                                                (folder / "vexo_launcher.exe").string());
        if (!ok)
            std::fprintf(stderr, "vexo_install: cannot write the registry value\n");
    }
    if (!ok)
        return 1;
    // On success the install folder is the only line on standard output; every failure returns 1.
    std::printf("%s\n", folder.c_str());
    return 0;
}
