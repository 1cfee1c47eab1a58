// The user's folders, located the XDG way. Both return "" when no folder can be named (no HOME), never a relative
// path, and never end in a separator.
#pragma once

#include <string>

namespace vexo::platform {

// The local application-data folder: $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share.
std::string localAppDataFolder();

// The configuration folder: $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config.
std::string configFolder();

} // namespace vexo::platform
