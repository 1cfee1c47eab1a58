// The one owner of the plug-in's process-wide objects: its windows and Qt objects, its threads, what it registered
// with the host, its configuration file objects and the values its commands share.
#pragma once

#include "config_file.h"
#include "export_session.h"
#include "loading_window_launcher.h"
#include "quick_pro_optimizer.h"
#include "sync_state.h"
#include "toolbar_entries.h"
#include "update_check.h"
#include "web_services.h"

#include <QPointer>
#include <QString>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class CompatibilityDialog;
class GroupExportMsg;
class QTimer;
class QToolBar;
class QTranslator;
class Settings;
class SkpExpDialog;
class betaTips;
class coordinateTipsDialog;

namespace Poco {
class ProcessHandle;
}

namespace maxlinker {

class AnalyticsClient;
class QtSlotPool;

// Only the parameter of the scene notifications' registrations.
struct SceneNotificationOwner {};

// Thread rule, for every member: the state is built, used and destroyed on the host's main thread, except
//  - the loading window's command and handle, used by the core's worker threads under the launcher's mutex;
//  - the analytics client, whose calls are safe from any thread, and the utility library's analytics, initialised
//    by the first report from whichever thread (under `creation`);
//  - the update info, written by the update check's worker while the main thread waits for it.
// Lazily made members are made under `creation` where a worker thread may make them.
//
// Life: built when the library is loaded (with the scene notifications registered), destroyed when the host deletes
// the last plug-in object, or when the library is unloaded without that; a later use builds a fresh state (without
// the scene notifications). Destruction goes children before parents: the threads are joined, the host's
// registrations dropped, the windows and timers deleted, then the translator and the slot pool, then the plain values.
// Nothing of it is left to static destruction.
//
// Outside it stay only what lives exactly as long as the library: the two class descriptors (the host holds them from
// LibClassDesc until it unloads the library; the plug-in descriptor deletes its action table with it), the module
// handle, and the locks and flags that guard the state itself and the loading window's launch.
class PluginState {
public:
    PluginState(const PluginState&) = delete;
    PluginState& operator=(const PluginState&) = delete;

    // The state, built on first use.
    static PluginState& Get();
    // The state, or null when none is built.
    static PluginState* Existing();
    // Destroys the state while the application object lives (no-op without a state).
    static void Destroy();
    // At the end of the process, when the application may be half gone: joins the threads and frees the plain
    // values, but leaves the Qt objects and the host's registrations alone.
    static void Abandon();
    // Destroys the state and builds it afresh as the library's load does (with the scene notifications): for tests
    // that start each case from a fresh state in one process.
    static void Reset();

    std::recursive_mutex creation;

    // Scene notifications 189 and 14 (registered at load).
    std::unique_ptr<SceneNotificationOwner> sceneNotificationOwner;

    // The receiver of every dialog connection, and the dialog library's translator.
    std::unique_ptr<QtSlotPool> slotPool;
    std::unique_ptr<QTranslator> translator;

    // The three option files by kind and the per-scene file of the open scene.
    std::array<std::optional<ConfigFile>, 3> optionFiles;
    std::optional<ConfigFile> sceneConfig;
    std::optional<SyncState> syncState;
    ExportSession exportSession;

    // The toolbar: its entries and the toolbar added to the host's main window (once per session).
    std::unique_ptr<ToolbarEntries> toolbarEntries;
    QPointer<QToolBar> toolbar;
    bool toolbarAdded = false;

    // Once-per-session notices.
    bool updateNoticeShown = false;
    bool perspectiveWarningShown = false;

    // The dialogs.
    QPointer<CompatibilityDialog> compatibilityDialog;
    QPointer<coordinateTipsDialog> coordinateTips;
    QPointer<QTimer> betaTimer;
    std::vector<QPointer<betaTips>> betaPopups;
    QPointer<Settings> settingsDialog;
    // English X/Y, Chinese X/Y, English Y/-Y, Chinese Y/-Y; built by the first settings dialog.
    std::optional<std::array<QString, 4>> switchTooltips;
    QPointer<SkpExpDialog> exportDialog;
    QPointer<GroupExportMsg> groupExportMsg;

    // Web services, the update check and the analytics.
    WebServices webServices;
    UpdateRequestLimits updateLimits;
    std::unique_ptr<UpdateInfo> updateInfo;
    UrlOpener urlOpener;
    std::unique_ptr<AnalyticsClient> analytics;
    bool sidekitInitialised = false;

    // The loading window (under the launcher's mutex).
    std::optional<LoadingWindowCommand> loadingWindowCommand;
    std::unique_ptr<Poco::ProcessHandle> loadingWindow;

    // Quick ProOptimizer: the parameter ids of its block, the controller and the node-event callback.
    std::map<std::wstring, ParamID> proOptimizerIds;
    bool proOptimizerIdsFilled = false;
    std::unique_ptr<QuickOptController> quickOptController;
    std::unique_ptr<NodeEventCallback> nodeEventCallback;

private:
    PluginState();
    ~PluginState();
    // Joins the threads, lets the Qt objects go as `releaseQt` says, and deletes the state.
    static void takeDown(void (PluginState::*releaseQt)());
    // Joins the plug-in's threads.
    void stopThreads();
    // Drops the host's registrations and deletes the Qt objects, children before parents.
    void releaseHostAndQt();
    // Lets go of the Qt objects without deleting them.
    void leaveQt();
};

} // namespace maxlinker
