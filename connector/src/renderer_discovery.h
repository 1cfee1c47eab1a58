// Finding the installed renderer, its version and its launcher, and the two facts about this machine that the
// connector shares with the renderer's own tools: the client id and the renderer's log folder.
#pragma once

#include "platform/registry.h"

#include <string>

namespace vexo {

// The renderer's uninstall entry, under the current user first and the local machine second.
constexpr const char* rendererUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vexo Render";

// The install folder in use and the caller's plug-in file are `installDir` and `pluginFilePath` of the process-wide
// state (connector_state.h).

enum class LaunchResult { Started = 0, NoInstallDir = 1, TooOld = 2, StartFailed = 3 };

// A folder counts as an installation when the launcher, the viewer and the renderer executable are readable files
// in it.
bool isValidInstallDir(const std::u16string& folder);

// The folder of the file that the "DisplayIcon" value names, or empty. Values over 260 bytes are refused, and the
// text ends at the first NUL within the bytes read or at their end.
std::u16string readDisplayIcon(platform::RegistryHive root);

// The registry's install folder: the current user's entry, else the local machine's, else empty. Not validated.
std::u16string findInstallDir();

// Uses `path` when it is an installation, else the registry's folder. A relative path is made absolute against the
// working folder first, and kept so. True when an install folder is known.
bool setRenderPath(const std::u16string& path);

// "InstallerVersion" of section "Version" in the folder's config.ini, or empty.
std::u16string installerVersionOf(const std::u16string& folder);

// The version of the registry's installation (looked up afresh), or empty when none is registered.
std::u16string readInstallerVersion();

// Prints the version of the installation in use and passes when it is above 1.7.1 (platform::compareVersions).
bool checkRendererVersion();

// Starts the renderer's launcher from the install folder in use (found in the registry when none is set), with
// "-pluginFile=" and the caller's plug-in file as its one argument. Does not wait for it.
LaunchResult launchRenderer();

// The renderer's log folder, with a trailing separator, created when missing; empty when it cannot be made or
// there is no application-data folder.
std::u16string rendererLogDir();

// Reads the client id from the shared id file, or makes a new one and writes it there. Empty when there is no
// application-data folder, so nothing is ever written outside it.
std::string loadOrCreateClientId();

// Writes the id alone, without a line end, into `file`, creating its folder when missing. Failures are silent.
void writeClientId(const std::u16string& file, const std::string& id);

// The process's client id, made once on first use.
const std::string& clientId();

} // namespace vexo
