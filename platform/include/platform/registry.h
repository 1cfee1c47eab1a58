// Registry values kept as files: the value V of the key HIVE\Key\Path is the file
// <config folder>/registry/HIVE/Key/Path/V holding the value's raw bytes, so programs and tests on this machine
// install and find values exactly where the connector looks for them.
#pragma once

#include <string>
#include <string_view>

namespace vexo::platform {

enum class RegistryHive { CurrentUser, LocalMachine };

// The hive's folder name: "HKEY_CURRENT_USER" or "HKEY_LOCAL_MACHINE".
const char* registryHiveName(RegistryHive hive);

// The file that holds a value, or "" when there is no configuration folder or the names cannot name a value: a key
// path is components separated by "\" (none of them empty, "." or "..", none holding "/" or NUL); a value name
// follows the same rules but may hold "\".
std::string registryValueFile(RegistryHive hive, std::string_view keyPath, std::string_view valueName);

// True when the key exists (as a folder).
bool registryKeyExists(RegistryHive hive, std::string_view keyPath);

// Reads a value's bytes. False when the key or the value is missing or cannot be read; bytes is then empty.
bool readRegistryValue(RegistryHive hive, std::string_view keyPath, std::string_view valueName, std::string& bytes);

// Creates the key's folders as needed and replaces the value's bytes as a whole (readers never see a partial value).
bool writeRegistryValue(RegistryHive hive, std::string_view keyPath, std::string_view valueName,
                        std::string_view bytes);

// Removes a value. False when it did not exist or could not be removed.
bool deleteRegistryValue(RegistryHive hive, std::string_view keyPath, std::string_view valueName);

} // namespace vexo::platform
