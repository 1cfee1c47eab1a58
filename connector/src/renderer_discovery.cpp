/*
 * Finds the renderer's install folder, checks its installer version, starts its launcher, and
 * keeps the client id file and the log folder. The install folder in use lives in the process-wide
 * state as `installDir`. setRenderPath or launchRenderer fills it, from the caller's path or the
 * registry, and checkRendererVersion and the launch read it from there. readInstallerVersion looks
 * the registry up afresh instead. The client id is read or made once per process and then kept in
 * a function-local static.
 */
#include "renderer_discovery.h"

#include "connector_state.h"
#include "ini_file.h"
#include "text_conversion.h"
#include "utilities.h"

#include "platform/console.h"
#include "platform/path.h"
#include "platform/version.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace vexo {

namespace {

// The registry value is read into a buffer of this size; longer values do not fit and count as missing.
constexpr size_t kMaxDisplayIconBytes = 260;
// The profile read's buffer, NUL included.
constexpr size_t kVersionBufferUnits = 260;

// False when the path has no native form or stat fails. stat follows links, so a link to a folder
// counts as a folder.
bool isFolder(const std::u16string& path) {
    const std::string native = nativePath(path);
    struct stat info;
    return !native.empty() && ::stat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Either separator counts, and the later one wins. In u"C:\\Vexo\\bin/x.exe" the backslash is at 7
// and the slash at 11, so 11 is returned. npos comes back only when neither is present.
size_t lastSeparator(const std::u16string& text) {
    const size_t backslash = text.rfind(u'\\');
    const size_t slash = text.rfind(u'/');
    if (backslash == std::u16string::npos)
        return slash;
    if (slash == std::u16string::npos)
        return backslash;
    return std::max(backslash, slash);
}

// A relative folder taken against the working folder of this moment: the launch changes into the folder, so
// validation and launch must both see the same absolute one.
std::u16string absoluteFolder(const std::u16string& path) {
    // An empty path stays empty, so setRenderPath(u"") fails validation and falls back to the
    // registry.
    if (path.empty() || platform::isPathSeparator(path.front()))
        return path;
    std::error_code error;
    const std::string workingFolder = std::filesystem::current_path(error).string();
    // When the working folder cannot be read, the path is returned relative, unchanged.
    if (error || workingFolder.empty())
        return path;
    std::u16string folder = utf8ToWide(workingFolder);
    // A separator is added only when missing: "/home/u" and "r" give "/home/u/r".
    if (!platform::isPathSeparator(folder.back()))
        folder += u'/';
    return folder + path;
}

} // namespace

bool isValidInstallDir(const std::u16string& folder) {
    return isFileReadable(folder + u"\\vexo_launcher.exe") && isFileReadable(folder + u"\\vexo_view.exe") &&
           isFileReadable(folder + u"\\vexo_drift\\Binaries\\Win64\\vexo_drift.exe");
}

std::u16string readDisplayIcon(platform::RegistryHive root) {
    std::string bytes;
    // A value that cannot be read, or is over the size limit, gives an empty folder, the same as a
    // missing value.
    if (!platform::readRegistryValue(root, rendererUninstallKey, "DisplayIcon", bytes) ||
        bytes.size() > kMaxDisplayIconBytes)
        return {};
    // The bytes may carry a terminating NUL or more after it; everything from the first NUL on is
    // dropped.
    const size_t nul = bytes.find('\0');
    if (nul != std::string::npos)
        bytes.resize(nul);
    std::u16string text = ansiToWide(bytes);
    // Cutting at the last separator leaves the folder without a trailing separator:
    // "C:\\Vexo\\vexo_launcher.exe" gives "C:\\Vexo". Text with no separator is returned whole.
    const size_t separator = lastSeparator(text);
    if (separator != std::u16string::npos)
        text.resize(separator);
    return text;
}

std::u16string findInstallDir() {
    std::u16string folder = readDisplayIcon(platform::RegistryHive::CurrentUser);
    if (folder.empty())
        folder = readDisplayIcon(platform::RegistryHive::LocalMachine);
    return folder;
}

bool setRenderPath(const std::u16string& path) {
    const std::u16string folder = absoluteFolder(path);
    ConnectorState& state = connectorState();
    // An invalid `path` is dropped for the registry's folder, which is not validated and may be
    // empty.
    state.installDir = isValidInstallDir(folder) ? folder : findInstallDir();
    return !state.installDir.empty();
}

std::u16string installerVersionOf(const std::u16string& folder) {
    if (folder.empty())
        return {};
    // One unit of the buffer is kept for the NUL, so at most 259 units are read.
    return readIniString(folder + u"\\config.ini", u"Version", u"InstallerVersion", kVersionBufferUnits - 1);
}

std::u16string readInstallerVersion() {
    return installerVersionOf(findInstallDir());
}

bool checkRendererVersion() {
    // The folder that will be launched is the one whose version counts, also when the caller set it.
    const std::u16string version = installerVersionOf(connectorState().installDir);
    // The version is printed even when it is empty.
    platform::consoleWriteLine(platform::ConsoleStream::Output, wideToUtf8(version));
    // Strictly above: version 1.7.1 itself fails.
    return platform::compareVersions(version, u"1.7.1") > 0;
}

LaunchResult launchRenderer() {
    ConnectorState& state = connectorState();
    if (state.installDir.empty())
        state.installDir = findInstallDir();
    if (state.installDir.empty())
        return LaunchResult::NoInstallDir;
    if (!checkRendererVersion())
        return LaunchResult::TooOld;
    platform::consoleWrite(platform::ConsoleStream::Output, "StartVexoRender\n\n");
    const std::u16string parameters = u"-pluginFile=" + state.pluginFilePath;
    // The launcher runs with the install folder as its working folder.
    if (!launchProgram(state.installDir + u"\\vexo_launcher.exe", parameters, state.installDir))
        return LaunchResult::StartFailed;
    return LaunchResult::Started;
}

std::u16string rendererLogDir() {
    const std::u16string data = localAppDataDir();
    if (data.empty())
        return {};
    const std::u16string folder = data + u"\\vexo_drift\\Saved\\Logs\\";
    if (isFolder(folder))
        return folder;
    // A file in the way makes the creation "succeed" without a folder: only a real folder is an answer.
    return createDirectories(folder) && isFolder(folder) ? folder : std::u16string();
}

void writeClientId(const std::u16string& file, const std::string& id) {
    const std::u16string folder = parentDirectory(file);
    // A failed creation is ignored; the open below then fails and the function returns.
    if (!isFolder(folder))
        createDirectories(folder);
    const std::string native = nativePath(file);
    if (native.empty())
        return;
    // O_TRUNC makes a shorter id fully replace a longer one left from before.
    const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const char* data = id.data();
    size_t left = id.size();
    // Partial writes continue from where they stopped, and EINTR retries. Any other error, or a
    // write of 0, stops the loop and may leave a partial file.
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        data += n;
        left -= static_cast<size_t>(n);
    }
    ::close(fd);
}

std::string loadOrCreateClientId() {
    const std::u16string data = localAppDataDir();
    if (data.empty())
        return {};
    const std::u16string file = data + u"\\vexo_launcher\\cid.dat";
    if (isFileReadable(file)) {
        std::ifstream in(nativePath(file), std::ios::binary);
        std::string line;
        // Only the first line is the id, with a CR stripped, so a file with CRLF endings gives the
        // same id. An empty file gives an empty id, and no new one is made.
        std::getline(in, line);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return line;
    }
    std::string id = newGuidHex();
    // A failed write still gives the new id to this process, but the next process makes another.
    writeClientId(file, id);
    return id;
}

const std::string& clientId() {
    // Initialised once even with concurrent first calls. An empty result is cached too.
    static const std::string id = loadOrCreateClientId();
    return id;
}

} // namespace vexo
