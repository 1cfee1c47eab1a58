#include "plugin_state.h"

#include "analytics_client.h"
#include "qt_slot_pool.h"
#include "scene_notifications.h"

#include "beta_tips.h"
#include "compatibility_dialog.h"
#include "coordinate_tips_dialog.h"
#include "group_export_msg.h"
#include "notifications.h"
#include "settings.h"
#include "sidekit.h"
#include "skp_exp_dialog.h"

#include <Poco/Process.h>

#include <QTimer>
#include <QToolBar>
#include <QTranslator>

namespace maxlinker {

namespace {

std::mutex g_stateMutex;
std::atomic<PluginState*> g_state{nullptr};

template <typename T> void deleteNow(QPointer<T>& object) {
    delete object.data();
    object = nullptr;
}

} // namespace

PluginState::PluginState() = default;

PluginState::~PluginState() = default;

PluginState& PluginState::Get() {
    if (PluginState* state = g_state.load())
        return *state;
    std::lock_guard<std::mutex> lock(g_stateMutex);
    if (!g_state.load())
        g_state.store(new PluginState);
    return *g_state.load();
}

PluginState* PluginState::Existing() {
    return g_state.load();
}

void PluginState::takeDown(void (PluginState::*releaseQt)()) {
    PluginState* state = g_state.load();
    if (!state)
        return;
    // The state stays reachable while it is taken down: a thread that is being joined may still use it.
    state->stopThreads();
    (state->*releaseQt)();
    std::lock_guard<std::mutex> lock(g_stateMutex);
    g_state.store(nullptr);
    delete state;
}

void PluginState::Destroy() {
    takeDown(&PluginState::releaseHostAndQt);
}

void PluginState::Abandon() {
    takeDown(&PluginState::leaveQt);
}

void PluginState::Reset() {
    Destroy();
    RegisterSceneNotifications();
}

void PluginState::stopThreads() {
    if (analytics)
        analytics->Shutdown();
    analytics.reset();
    std::lock_guard<std::mutex> lock(LoadingWindowMutex());
    // The loading window ends by itself once the host is gone; the handle is only let go.
    loadingWindow.reset();
    loadingWindowCommand.reset();
}

void PluginState::releaseHostAndQt() {
    // Quick ProOptimizer: no node event may reach a callback that is gone; the controller deletes its windows.
    if (nodeEventCallback && nodeEventCallback->registered) {
        GetISceneEventManager()->UnRegisterCallback(nodeEventCallback->key);
        nodeEventCallback->registered = false;
    }
    quickOptController.reset();
    nodeEventCallback.reset();

    for (QPointer<betaTips>& popup : betaPopups)
        deleteNow(popup);
    betaPopups.clear();
    deleteNow(betaTimer);
    deleteNow(coordinateTips);
    deleteNow(compatibilityDialog);
    deleteNow(settingsDialog);
    deleteNow(groupExportMsg);
    deleteNow(exportDialog);
    // The toolbar's actions run the plug-in's commands: it goes with the plug-in.
    deleteNow(toolbar);
    toolbarEntries.reset();
    switchTooltips.reset();

    translator.reset();
    slotPool.reset();

    if (sceneNotificationOwner) {
        UnRegisterNotification(StopSyncAndReloadSceneConfig, sceneNotificationOwner.get(), kStopSyncNotification);
        UnRegisterNotification(ReloadSceneConfig, sceneNotificationOwner.get(), kReloadSceneNotification);
        sceneNotificationOwner.reset();
    }
    if (sidekitInitialised) {
        DestroyGA();
        sidekitInitialised = false;
    }
}

void PluginState::leaveQt() {
    (void)quickOptController.release();
    (void)nodeEventCallback.release();
    betaPopups.clear();
    betaTimer = nullptr;
    coordinateTips = nullptr;
    compatibilityDialog = nullptr;
    settingsDialog = nullptr;
    groupExportMsg = nullptr;
    exportDialog = nullptr;
    toolbar = nullptr;
    (void)toolbarEntries.release();
    (void)translator.release();
    (void)slotPool.release();
    (void)sceneNotificationOwner.release();
}

} // namespace maxlinker
