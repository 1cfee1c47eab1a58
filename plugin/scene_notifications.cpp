#include "scene_notifications.h"

#include "config_file.h"
#include "core_message_box.h"
#include "sync_state.h"
#include "tandem_control.h"

#include <exception>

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
    try {
        SyncState* state = SyncState::Instance();
        SyncState::LoadSettings(state);
        if (state->tandemActive)
            ToggleTandem();
        GetSceneConfig(true);
    } catch (const std::exception& error) {
        ShowExceptionMessage(L"StopSyncAndReloadSceneConfig", error.what());
    } catch (...) {
        ShowExceptionMessage(L"StopSyncAndReloadSceneConfig", "unknown exception");
    }
}

void ReloadSceneConfig(void*, NotifyInfo*) {
    try {
        GetSceneConfig(true);
    } catch (const std::exception& error) {
        ShowExceptionMessage(L"ReloadSceneConfig", error.what());
    } catch (...) {
        ShowExceptionMessage(L"ReloadSceneConfig", "unknown exception");
    }
}

} // namespace maxlinker
