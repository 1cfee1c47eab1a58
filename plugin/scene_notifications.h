// The scene notifications that the plug-in registers as it is loaded and keeps for the life of the process: a
// scene change stops Tandem and reloads the settings and the per-scene configuration.
#pragma once

#include "notifications.h"

namespace maxlinker {

constexpr int kStopSyncNotification = 189;
constexpr int kReloadSceneNotification = 14;

// Registers both notifications once, with an owner object that lives until the process ends.
void RegisterSceneNotifications();

// 189: refresh the settings, stop an active Tandem, rebuild the per-scene configuration.
void StopSyncAndReloadSceneConfig(void* param, NotifyInfo* info);
// 14: rebuild the per-scene configuration.
void ReloadSceneConfig(void* param, NotifyInfo* info);

} // namespace maxlinker
