/*
 * Keeps registry-style values as files. Each hive is a folder under the config folder's registry
 * folder, each backslash-separated key component is a subfolder, and each value is a file holding
 * its raw bytes. keyFolder and registryValueFile turn a hive, key path and value name into such a
 * path, refusing any component that could leave that tree. The exists, read, write and delete
 * functions then act only on that path. Writes make any missing key folders and replace the value
 * file whole through replaceFile.
 */
#include "platform/registry.h"

#include "platform/files.h"
#include "platform/special_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace vexo::platform {
namespace {

// One component of a key path or a value name; anything that would step out of the key's folder is refused.
bool isUsableComponent(std::string_view name) {
    // An empty part comes from a leading, trailing or doubled backslash, and '.' or '..' would
    // name the folder itself or its parent.
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name) {
        // A slash would start a subfolder, and a NUL would cut the path short in the C calls that
        // take it.
        if (c == '/' || c == '\0')
            return false;
    }
    return true;
}

// The key's folder, or "" when the key path is not usable.
std::string keyFolder(RegistryHive hive, std::string_view keyPath) {
    // With no config folder or an empty key path there is no key folder, so every caller then
    // fails.
    const std::string root = configFolder();
    if (root.empty() || keyPath.empty())
        return {};
    std::string folder = root + "/registry/" + registryHiveName(hive);
    size_t start = 0;
    while (true) {
        // For Software\Vexo in the current-user hive, the parts are Software and then Vexo, giving
        // <config>/registry/HKEY_CURRENT_USER/Software/Vexo.
        const size_t end = keyPath.find('\\', start);
        // With npos as the length, substr takes the rest of the path as the last part.
        const std::string_view part = keyPath.substr(start, end == std::string_view::npos ? end : end - start);
        if (!isUsableComponent(part))
            return {};
        folder += '/';
        folder += part;
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return folder;
}

} // namespace

const char* registryHiveName(RegistryHive hive) {
    // Any hive other than LocalMachine maps to the current-user folder.
    return hive == RegistryHive::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

std::string registryValueFile(RegistryHive hive, std::string_view keyPath, std::string_view valueName) {
    if (!isUsableComponent(valueName))
        return {};
    std::string folder = keyFolder(hive, keyPath);
    if (folder.empty())
        return {};
    folder += '/';
    folder += valueName;
    return folder;
}

bool registryKeyExists(RegistryHive hive, std::string_view keyPath) {
    const std::string folder = keyFolder(hive, keyPath);
    struct stat info;
    // A key exists only as a folder; stat follows links, so a link to a folder counts too.
    return !folder.empty() && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool readRegistryValue(RegistryHive hive, std::string_view keyPath, std::string_view valueName, std::string& bytes) {
    bytes.clear();
    const std::string file = registryValueFile(hive, keyPath, valueName);
    if (file.empty())
        return false;
    // O_NONBLOCK keeps open from waiting when the path names a FIFO, and the fstat check then
    // refuses anything but a regular file.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info;
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    std::string content;
    char buffer[4096];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        else if (n == 0)
            break;
        else
            content.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    // On any failure bytes stays cleared, so a partly read value is never handed back.
    if (ok)
        bytes.swap(content);
    return ok;
}

bool writeRegistryValue(RegistryHive hive, std::string_view keyPath, std::string_view valueName,
                        std::string_view bytes) {
    const std::string file = registryValueFile(hive, keyPath, valueName);
    if (file.empty())
        return false;
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    // The key's folders are made first, as writing a value may also create a new key.
    std::filesystem::create_directories(folder, error);
    if (error)
        return false;
    // Written beside the value and renamed over it, so that a reader sees the old bytes or the new, never a part.
    return replaceFile(file, [&](StreamWriter& writer) { writer.write(bytes.data(), bytes.size()); });
}

bool deleteRegistryValue(RegistryHive hive, std::string_view keyPath, std::string_view valueName) {
    const std::string file = registryValueFile(hive, keyPath, valueName);
    struct stat info;
    // Only a non-folder is removed; lstat makes a symbolic link count as itself, so the link is
    // unlinked and its target is left alone.
    if (file.empty() || ::lstat(file.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return false;
    return ::unlink(file.c_str()) == 0;
}

} // namespace vexo::platform
