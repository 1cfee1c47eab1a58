#include "scene_notifications.h"

#include "config_file.h"
#include "host_support.h"
#include "sync_state.h"
#include "tandem_control.h"

namespace maxlinker {

namespace {

// Only the parameter of the two registrations.
struct SceneNotificationOwner {};

SceneNotificationOwner* g_sceneNotificationOwner = nullptr;

// Registers as the library is loaded, before the host calls any of its functions.
const bool g_sceneNotificationsRegistered = (RegisterSceneNotifications(), true);

} // namespace

void RegisterSceneNotifications() {
    if (g_sceneNotificationOwner)
        return;
    auto* owner = new SceneNotificationOwner;
    RegisterNotification(StopSyncAndReloadSceneConfig, owner, kStopSyncNotification);
    RegisterNotification(ReloadSceneConfig, owner, kReloadSceneNotification);
    g_sceneNotificationOwner = owner;
}

void StopSyncAndReloadSceneConfig(void*, NotifyInfo*) {
    GuardHostBoundary(L"StopSyncAndReloadSceneConfig", FailureReport::Box, [] {
        SyncState* state = SyncState::Instance();
        SyncState::LoadSettings(state);
        if (state->tandemActive)
            ToggleTandem();
        GetSceneConfig(true);
    });
}

void ReloadSceneConfig(void*, NotifyInfo*) {
    GuardHostBoundary(L"ReloadSceneConfig", FailureReport::Box, [] { GetSceneConfig(true); });
}

} // namespace maxlinker
