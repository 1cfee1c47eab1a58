// The scene notifications that the plug-in registers as it is loaded and keeps while it is loaded: a
// scene change stops Tandem and reloads the settings and the per-scene configuration.
#pragma once

#include "notifications.h"

namespace maxlinker {

constexpr int kStopSyncNotification = 189;
constexpr int kReloadSceneNotification = 14;

// Registers both notifications once, with an owner object held by the plug-in's state, which unregisters them when
// it is destroyed.
void RegisterSceneNotifications();

// 189: refresh the settings, stop an active Tandem, rebuild the per-scene configuration.
void StopSyncAndReloadSceneConfig(void* param, NotifyInfo* info);
// 14: rebuild the per-scene configuration.
void ReloadSceneConfig(void* param, NotifyInfo* info);

} // namespace maxlinker
