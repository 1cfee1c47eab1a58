/*
 * Implements the connector's file, path, process and GUID helpers on top of POSIX calls. Every
 * wide path goes through toNative, which refuses unpaired surrogates, before it reaches the
 * system. Failures go through fail into an optional FileError, and fileError turns a code of 0
 * into EIO. Reading goes through openRegularFile, which accepts only regular files. copyContent
 * and writeAll stream the bytes in 64 KiB chunks, and createDirectories creates a path one prefix
 * at a time.
 */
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
#include <iostream>
#include <vector>

namespace vexo {
namespace {

// Covers high (D800–DBFF) and low (DC00–DFFF) halves alike; toNative asks it only after a valid
// pair has been skipped, so any hit there is unpaired.
bool isSurrogate(char16_t u) {
    return u >= 0xD800 && u <= 0xDFFF;
}

// Converts a wide path (up to its first NUL) to a native one. False when it holds an unpaired surrogate, which no
// UTF-8 file name can carry: such a path must not fall back to some other name.
bool toNative(const std::u16string& path, std::string& native) {
    for (size_t i = 0; i < path.size() && path[i] != 0; ++i) {
        const char16_t u = path[i];
        // A high unit followed by a low one is a pair, and the low unit is skipped: D83D DE00
        // passes, while DE00 alone or D83D at the end returns false.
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
    // An empty path is never a folder; stat follows links, so a link to a folder counts as one.
    return !native.empty() && ::stat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Records why an operation on a path failed (when the caller asked) and gives false.
bool fail(FileError* error, const std::u16string& path, int code) {
    // A null pointer means the caller wants only the boolean.
    if (error)
        *error = fileError(path, code);
    return false;
}

// Opens a regular file for reading; -1 with errno set for anything else. O_NONBLOCK keeps a FIFO from blocking the
// open.
int openRegularFile(const std::string& native) {
    if (native.empty()) {
        errno = ENOENT;
        return -1;
    }
    // O_CLOEXEC keeps the descriptor from leaking into a child that execs.
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        // A folder reports EISDIR; any other kind that is not a regular file, such as a FIFO or a
        // device, reports EINVAL.
        const int code = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = code;
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        // write may take fewer bytes than asked, so the loop moves past the part written and
        // retries the rest; an interrupted call is simply repeated.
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
        // A read of zero bytes is the end of the source.
        if (n == 0)
            return true;
        if (!writeAll(to, buffer.data(), static_cast<size_t>(n)))
            return false;
    }
}

size_t lastSeparator(const std::u16string& path) {
    // Scans from the end, so "a\b\c" gives 3; a path with no separator gives npos.
    for (size_t i = path.size(); i > 0; --i) {
        if (platform::isPathSeparator(path[i - 1]))
            return i - 1;
    }
    return std::u16string::npos;
}

} // namespace

FileError fileError(const std::u16string& path, int code) {
    // Mapping 0 to EIO means a FileError always carries a nonzero reason, even when errno was left
    // clear.
    return FileError{platform::nativePath(wideToUtf8(path)), code != 0 ? code : EIO};
}

void reportFileFailure(const char* line, const FileError& error) {
    if (line)
        std::cerr << line << '\n';
    std::cerr << error.text() << std::endl;
}

void reportUnsaved(const FileError& error) {
    std::cerr << "cannot save " << error.text() << std::endl;
}

std::string nativePath(const std::u16string& path) {
    std::string native;
    // On a refused path the result is empty, and openRegularFile reports an empty path as ENOENT.
    return toNative(path, native) ? native : std::string();
}

bool isFileReadable(const std::u16string& path) {
    const int fd = openRegularFile(nativePath(path));
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool createDirectories(const std::u16string& path, FileError* error) {
    // "/" becomes "\" so that the loop has only one separator to look for. A trailing "\" is added
    // so that the last component is a level too: "a/b" gives the levels "a\" and "a\b\".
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
        const std::u16string level = copy.substr(0, i + 1);
        // i + 1 is the prefix length. With its NUL it must stay under 260, so 259 units is the
        // longest prefix accepted.
        if (i + 1 >= kMaxPathUnits)
            return fail(error, level, ENAMETOOLONG);
        std::string prefix;
        if (!toNative(level, prefix))
            return fail(error, level, EILSEQ);
        if (isFolder(prefix))
            continue;
        // An existing file counts as done here; the next level then fails.
        if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST)
            return fail(error, level, errno);
    }
    // A file standing where the last folder should be is no folder created.
    return isFolder(nativePath(copy)) || fail(error, copy, ENOTDIR);
}

bool isProcessRunning(const std::string& exeName) {
    return platform::isProcessRunning(exeName);
}

bool launchProgram(const std::u16string& file, const std::u16string& parameters, const std::u16string& workingFolder) {
    std::string program;
    std::string folder;
    // An empty working folder converts to "" and is passed through as it is.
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
    // "a\b\" loses its trailing separator, then its last component, and gives "a"; "a" alone comes
    // back unchanged.
    if (!copy.empty() && platform::isPathSeparator(copy.back()))
        copy.pop_back();
    const size_t separator = lastSeparator(copy);
    if (separator == std::u16string::npos)
        return copy;
    copy.resize(separator);
    return copy;
}

bool copyFile(const std::u16string& source, const std::u16string& target, FileError* error) {
    const int from = openRegularFile(nativePath(source));
    if (from < 0)
        return fail(error, source, errno);
    const std::string targetPath = nativePath(target);
    // There is no O_TRUNC here: truncating waits until the same-file check, so a target that is
    // the source is not emptied on open.
    const int to =
        targetPath.empty() ? -1 : ::open(targetPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (to < 0) {
        const int code = targetPath.empty() ? EILSEQ : errno;
        ::close(from);
        return fail(error, target, code);
    }
    int code = 0;
    struct stat fromInfo;
    struct stat toInfo;
    if (::fstat(from, &fromInfo) != 0 || ::fstat(to, &toInfo) != 0)
        code = errno;
    else if (!S_ISREG(toInfo.st_mode))
        code = EINVAL;
    // Copying a file onto itself would truncate it to nothing: it already holds the right bytes.
    const bool sameFile = code == 0 && fromInfo.st_dev == toInfo.st_dev && fromInfo.st_ino == toInfo.st_ino;
    // Truncating before the copy matters because the open did not truncate; without it, a longer
    // old target would keep its tail.
    if (code == 0 && !sameFile && (::ftruncate(to, 0) != 0 || !copyContent(from, to)))
        code = errno;
    // A failed close can mean that written data was lost, so it counts as a failure, unless an
    // earlier error is already recorded.
    if (::close(to) != 0 && code == 0)
        code = errno;
    ::close(from);
    return code == 0 || fail(error, target, code);
}

bool copyFileToFolder(const std::u16string& source, const std::u16string& folder, FileError* error) {
    if (!isFileReadable(source))
        return fail(error, source, errno);
    if (!isFolder(nativePath(folder)))
        return fail(error, folder, ENOTDIR);
    std::u16string target = folder;
    // "\" is added as the separator; nativePath turns it into the native form later.
    if (target.empty() || !platform::isPathSeparator(target.back()))
        target += u'\\';
    const size_t separator = lastSeparator(source);
    // Only the file name after the source's last separator is used, or the whole source when it
    // has no separator.
    target += separator == std::u16string::npos ? source : source.substr(separator + 1);
    return copyFile(source, target, error);
}

bool replaceFile(const std::u16string& path, const std::function<void(platform::StreamWriter&)>& fill, FileError* error,
                 size_t bufferSize) {
    std::string native;
    if (!toNative(path, native))
        return fail(error, path, EILSEQ);
    return platform::replaceFile(native, fill, error, bufferSize);
}

bool deleteFolder(const std::u16string& path) {
    std::string native = nativePath(path);
    // Trailing slashes are removed, but a lone "/" is kept. "/" then has an empty last component
    // and is refused, while "/tmp/x/" yields "x".
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    // Never the root, the current folder or its parent: those name far more than one folder to delete.
    const size_t slash = native.rfind('/');
    const std::string last = slash == std::string::npos ? native : native.substr(slash + 1);
    if (last.empty() || last == "." || last == "..")
        return false;
    return platform::removeTree(native);
}

std::string newGuidHex() {
    platform::Guid guid;
    // An empty result tells callers that no GUID was made.
    if (!platform::newGuid(guid))
        return {};
    char text[33];
    // 8 + 4 + 4 + 8×2 hex digits make 32, and the NUL brings the buffer to 33.
    std::snprintf(text, sizeof text, "%08X%04X%04X%02X%02X%02X%02X%02X%02X%02X%02X", guid.data1, guid.data2, guid.data3,
                  guid.data4[0], guid.data4[1], guid.data4[2], guid.data4[3], guid.data4[4], guid.data4[5],
                  guid.data4[6], guid.data4[7]);
    return text;
}

} // namespace vexo
