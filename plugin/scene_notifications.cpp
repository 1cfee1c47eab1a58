/*
 * Registers, at library load, the two host notifications that react to scene changes, and
 * implements their handlers. A namespace-scope initializer calls RegisterSceneNotifications, and
 * the owner stored in PluginState makes any further call do nothing. Both handlers run inside
 * GuardHostBoundary and report failures in a message box.
 */
#include "scene_notifications.h"

#include "config_file.h"
#include "host_support.h"
#include "plugin_state.h"
#include "sync_state.h"
#include "tandem_control.h"

namespace maxlinker {

namespace {

// Registers as the library is loaded, before the host calls any of its functions.
const bool g_sceneNotificationsRegistered = (RegisterSceneNotifications(), true);

} // namespace

void RegisterSceneNotifications() {
    std::unique_ptr<SceneNotificationOwner>& owner = PluginState::Get().sceneNotificationOwner;
    if (owner)
        return;
    auto made = std::make_unique<SceneNotificationOwner>();
    // The owner's pointer is passed as the callback parameter; the handlers ignore it.
    RegisterNotification(StopSyncAndReloadSceneConfig, made.get(), kStopSyncNotification);
    RegisterNotification(ReloadSceneConfig, made.get(), kReloadSceneNotification);
    // The owner is stored only after both registrations are made.
    owner = std::move(made);
}

void StopSyncAndReloadSceneConfig(void*, NotifyInfo*) {
    GuardHostBoundary(L"StopSyncAndReloadSceneConfig", FailureReport::Box, [] {
        SyncState* state = SyncState::Instance();
        // The settings are reloaded first, so tandemActive reflects the stored state before it is
        // tested.
        SyncState::LoadSettings(state);
        if (state->tandemActive)
            ToggleTandem();
        // The per-scene configuration is rebuilt after Tandem has stopped.
        GetSceneConfig(true);
    });
}

void ReloadSceneConfig(void*, NotifyInfo*) {
    GuardHostBoundary(L"ReloadSceneConfig", FailureReport::Box, [] { GetSceneConfig(true); });
}

} // namespace maxlinker
