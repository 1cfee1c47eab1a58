#include "platform/special_folders.h"

#include <cstdlib>

namespace vexo::platform {
namespace {

std::string withoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// $variable when it holds an absolute path (the XDG rule: relative values are ignored), else $HOME/fallback.
std::string xdgFolder(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    if (value && value[0] == '/')
        return withoutTrailingSeparators(value);
    const char* home = std::getenv("HOME");
    if (!home || home[0] == '\0')
        return {};
    std::string folder = withoutTrailingSeparators(home);
    if (folder != "/")
        folder += '/';
    return folder + fallback;
}

} // namespace

std::string localAppDataFolder() {
    return xdgFolder("XDG_DATA_HOME", ".local/share");
}

std::string configFolder() {
    return xdgFolder("XDG_CONFIG_HOME", ".config");
}

} // namespace vexo::platform
