// What the plug-in's entry points share about the host they run in: its folders and the plug-in's pictures in
// them, its language, the analytics every command reports to, and the guard that keeps an exception from crossing
// back into the host.
#pragma once

#include <string>
#include <unordered_map>

namespace maxlinker {

// The host's folder `which` (GetDir of the core interface), as the host writes it; empty when the host has none.
std::wstring HostDirectory(int which);
// The folder of the plug-in's configuration files (the path manager's folder 38); empty when the host has none.
std::wstring PluginConfigDirectory();

// The two colour themes of the host's icons.
enum class AssetTheme { Light, Dark };
// The plug-in's picture folder of a theme: host folder 39 + "Icons\Icons\<theme>\vexoassets\", as the host writes it.
std::wstring AssetFolder(AssetTheme theme = AssetTheme::Light);
// A file of that folder (`file` may name a subfolder with '\'), as this file system names it: UTF-8, '/'.
std::string NativeAssetPath(const std::wstring& file, AssetTheme theme = AssetTheme::Light);
// The dialog library's Chinese translation in the host installation (host folder 20 +
// "\qt\translations\vxr_qt_zh_CN.qm"), as this file system names it.
std::string NativeTranslationPath();

// Whether the calling thread is the host's main thread (that of the application object); false without one.
bool OnHostMainThread();

// Whether the host runs in Simplified Chinese (language id 2052): every language-dependent choice of the plug-in
// follows it.
bool HostIsChinese();

// Reports one named event through the utility library's analytics, which the first report of the process
// initialises (they are shut down with the plug-in's state). The library's result is ignored.
void ReportEvent(std::string event, std::unordered_map<std::string, std::string> params);

// How an exception that reached a host boundary is told: in the "VXR Core" error box ("Exception catched in ", the
// boundary's name, a line feed and the exception's text), or in a line "maxLinker: <name>: <text>" on the standard
// error stream where no box may be shown.
enum class FailureReport { Box, Log };
// Writes "maxLinker: <where>: <what>" and a line feed to the standard error stream: a failure that no box may show.
void LogFailure(const wchar_t* where, const std::string& what);
// Tells of the exception being handled under the boundary's name `where`; only inside a catch block. An exception
// that is no std::exception is told as "unknown exception".
void ReportCurrentException(const wchar_t* where, FailureReport report);
// Runs `body` at a host boundary: no exception leaves it, each one is told as `report` says.
template <typename Body> void GuardHostBoundary(const wchar_t* where, FailureReport report, Body&& body) {
    try {
        body();
    } catch (...) {
        ReportCurrentException(where, report);
    }
}

} // namespace maxlinker
