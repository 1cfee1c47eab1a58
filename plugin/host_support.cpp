/*
 * Implements the host helpers: folder getters read the host's core interface or path manager and
 * turn a null folder into empty text, picture and translation paths add fixed suffixes before
 * NativePath converts them, each report first makes sure the analytics are set up, and exception
 * reports rethrow the active exception to get its text before showing a box or writing a log line.
 */
#include "host_support.h"

#include "core_message_box.h"
#include "plugin_state.h"
#include "string_table.h"
#include "text_utilities.h"

#include "core_interface.h"
#include "sidekit.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <exception>

namespace maxlinker {
namespace {

constexpr int kChineseLanguageId = 2052;

// A null folder from the host becomes empty text, so callers can append to the result without
// checking it.
std::wstring orEmpty(const MCHAR* text) {
    return text ? text : L"";
}

// Made by the first report, from whichever thread; the plug-in's state shuts the analytics down.
void initSidekitAnalytics() {
    PluginState& state = PluginState::Get();
    // Taking the lock before reading the flag means concurrent first reports initialise the
    // analytics only once.
    std::lock_guard<std::recursive_mutex> lock(state.creation);
    if (state.sidekitInitialised)
        return;
    InitGAWithoutClientID(1, L"3dmax");
    state.sidekitInitialised = true;
}

} // namespace

std::wstring HostDirectory(int which) {
    return orEmpty(GetCOREInterface14()->GetDir(which));
}

std::wstring PluginConfigDirectory() {
    return orEmpty(IPathConfigMgr::GetPathConfigMgr()->GetDir(APP_PLUGCFG_DIR));
}

std::wstring AssetFolder(AssetTheme theme) {
    return HostDirectory(APP_UI_DIR) +
           (theme == AssetTheme::Light ? L"Icons\\Icons\\Light\\vexoassets\\" : L"Icons\\Icons\\Dark\\vexoassets\\");
}

std::string NativeAssetPath(const std::wstring& file, AssetTheme theme) {
    return NativePath(AssetFolder(theme) + file);
}

std::string NativeTranslationPath() {
    return NativePath(HostDirectory(APP_MAXROOT_DIR) + L"\\qt\\translations\\vxr_qt_zh_CN.qm");
}

bool OnHostMainThread() {
    QCoreApplication* app = QCoreApplication::instance();
    // False when no application object exists, since then no main thread can be named.
    return app && QThread::currentThread() == app->thread();
}

bool HostIsChinese() {
    return MaxSDK::Util::GetLanguageID() == kChineseLanguageId;
}

void ReportEvent(std::string event, std::unordered_map<std::string, std::string> params) {
    initSidekitAnalytics();
    ReportGA(std::move(event), std::move(params), false);
}

void LogFailure(const wchar_t* where, const std::string& what) {
    std::fprintf(stderr, "maxLinker: %s: %s\n", WideToUtf8(where).c_str(), what.c_str());
}

void ReportCurrentException(const wchar_t* where, FailureReport report) {
    std::string what;
    try {
        // Rethrowing the exception being handled is how its type is found; called outside a catch
        // block, this would end the program through std::terminate.
        throw;
    } catch (const std::exception& error) {
        what = error.what();
    } catch (...) {
        what = WideToUtf8(EnglishText(TextId::UnknownException));
    }
    if (report == FailureReport::Box)
        ShowExceptionMessage(where, what.c_str());
    else
        LogFailure(where, what);
}

} // namespace maxlinker
