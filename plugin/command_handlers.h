// The commands behind the plug-in's actions, menu items and toolbar buttons.
#pragma once

class Interface;

namespace maxlinker {

// Each command's error box names it: "VexoStart", "VexoStop", "VexoSync" (the whole-model sync of action 13, which
// runs as VexoSyncNow), and the function's own name for the others.
void VexoStart();
void VexoStop();
void VexoSyncNow();
void VexoViewSwitch();
void VexoSendScenes();
void VexoSendCameraTracker();
void VexoSendLights();
void VexoExportVXP();
void VexoExportSKP();
void VexoSetting();

// Shows the Quick ProOptimizer panel of the host's core interface.
void ShowQuickOptimizer(Interface* ip);

} // namespace maxlinker
