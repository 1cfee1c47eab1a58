#include "utilities.h"

#include "platform/guid.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/special_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace vexo {
namespace {

// The longest path, counted in UTF-16 units with its terminating NUL, that the folder helpers accept.
constexpr size_t kMaxPath = 260;

bool isSurrogate(char16_t u) {
    return u >= 0xD800 && u <= 0xDFFF;
}

// Converts a wide path (up to its first NUL) to a native one. False when it holds an unpaired surrogate, which no
// UTF-8 file name can carry: such a path must not fall back to some other name.
bool toNative(const std::u16string& path, std::string& native) {
    for (size_t i = 0; i < path.size() && path[i] != 0; ++i) {
        const char16_t u = path[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < path.size() && path[i + 1] >= 0xDC00 && path[i + 1] <= 0xDFFF)
            ++i;
        else if (isSurrogate(u))
            return false;
    }
    native = platform::nativePath(wideToUtf8(path));
    return true;
}

bool isFolder(const std::string& native) {
    struct stat info;
    return !native.empty() && ::stat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Opens a regular file for reading; -1 for anything else. O_NONBLOCK keeps a FIFO from blocking the open.
int openRegularFile(const std::string& native) {
    if (native.empty())
        return -1;
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool copyContent(int from, int to) {
    std::vector<char> buffer(1 << 16);
    while (true) {
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!writeAll(to, buffer.data(), static_cast<size_t>(n)))
            return false;
    }
}

size_t lastSeparator(const std::u16string& path) {
    for (size_t i = path.size(); i > 0; --i) {
        if (platform::isPathSeparator(path[i - 1]))
            return i - 1;
    }
    return std::u16string::npos;
}

} // namespace

std::string nativePath(const std::u16string& path) {
    std::string native;
    return toNative(path, native) ? native : std::string();
}

bool isFileReadable(const std::u16string& path) {
    const int fd = openRegularFile(nativePath(path));
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool createDirectories(const std::u16string& path) {
    std::u16string copy = path;
    for (char16_t& c : copy) {
        if (c == u'/')
            c = u'\\';
    }
    if (copy.empty() || copy.back() != u'\\')
        copy += u'\\';
    for (size_t i = 0; i < copy.size(); ++i) {
        if (copy[i] != u'\\')
            continue;
        if (i + 1 >= kMaxPath)
            return false;
        const std::string prefix = nativePath(copy.substr(0, i + 1));
        if (isFolder(prefix))
            continue;
        // An existing file counts as done here; the next level then fails.
        if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    // A file standing where the last folder should be is no folder created.
    return isFolder(nativePath(copy));
}

bool isProcessRunning(const std::string& exeName) {
    return platform::isProcessRunning(exeName);
}

bool launchProgram(const std::u16string& file, const std::u16string& parameters, const std::u16string& workingFolder) {
    std::string program;
    std::string folder;
    if (!toNative(file, program) || program.empty() || !toNative(workingFolder, folder))
        return false;
    std::vector<std::string> arguments;
    std::string argument = wideToUtf8(parameters);
    if (!argument.empty())
        arguments.push_back(std::move(argument));
    return platform::startProcess(program, arguments, folder, true) > 0;
}

std::u16string localAppDataDir() {
    return utf8ToWide(platform::localAppDataFolder());
}

std::u16string parentDirectory(const std::u16string& path) {
    std::u16string copy = path;
    if (!copy.empty() && platform::isPathSeparator(copy.back()))
        copy.pop_back();
    const size_t separator = lastSeparator(copy);
    if (separator == std::u16string::npos)
        return copy;
    copy.resize(separator);
    return copy;
}

bool copyFile(const std::u16string& source, const std::u16string& target) {
    const int from = openRegularFile(nativePath(source));
    if (from < 0)
        return false;
    const std::string targetPath = nativePath(target);
    const int to =
        targetPath.empty() ? -1 : ::open(targetPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (to < 0) {
        ::close(from);
        return false;
    }
    struct stat fromInfo;
    struct stat toInfo;
    bool ok = ::fstat(from, &fromInfo) == 0 && ::fstat(to, &toInfo) == 0 && S_ISREG(toInfo.st_mode);
    // Copying a file onto itself would truncate it to nothing: it already holds the right bytes.
    const bool sameFile = ok && fromInfo.st_dev == toInfo.st_dev && fromInfo.st_ino == toInfo.st_ino;
    if (ok && !sameFile)
        ok = ::ftruncate(to, 0) == 0 && copyContent(from, to);
    ok = ::close(to) == 0 && ok;
    ::close(from);
    return ok;
}

bool copyFileToFolder(const std::u16string& source, const std::u16string& folder) {
    if (!isFileReadable(source) || !isFolder(nativePath(folder)))
        return false;
    std::u16string target = folder;
    if (target.empty() || !platform::isPathSeparator(target.back()))
        target += u'\\';
    const size_t separator = lastSeparator(source);
    target += separator == std::u16string::npos ? source : source.substr(separator + 1);
    return copyFile(source, target);
}

bool deleteFolder(const std::u16string& path) {
    if (path.size() >= kMaxPath)
        return false;
    std::string native = nativePath(path);
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    // Never the root, the current folder or its parent: those name far more than one folder to delete.
    const size_t slash = native.rfind('/');
    const std::string last = slash == std::string::npos ? native : native.substr(slash + 1);
    if (last.empty() || last == "." || last == "..")
        return false;
    std::error_code error;
    const auto status = std::filesystem::symlink_status(native, error);
    if (error || !std::filesystem::exists(status))
        return false;
    std::filesystem::remove_all(native, error);
    return !error;
}

std::string newGuidHex() {
    platform::Guid guid;
    if (!platform::newGuid(guid))
        return {};
    char text[33];
    std::snprintf(text, sizeof text, "%08X%04X%04X%02X%02X%02X%02X%02X%02X%02X%02X", guid.data1, guid.data2, guid.data3,
                  guid.data4[0], guid.data4[1], guid.data4[2], guid.data4[3], guid.data4[4], guid.data4[5],
                  guid.data4[6], guid.data4[7]);
    return text;
}

} // namespace vexo
