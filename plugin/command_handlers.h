// The commands behind the plug-in's actions, menu items and toolbar buttons.
#pragma once

class Interface;

void VexoStart();
void VexoStop();
void VexoSync();
void VexoViewSwitch();
void VexoSendScenes();
void VexoSendCameraTracker();
void VexoSendLights();
void VexoExportVXP();
void VexoExportSKP();
void VexoSetting();

// Shows the Quick ProOptimizer panel of the host's core interface.
void ShowQuickOptimizer(Interface* ip);

// Starts Tandem when it is inactive and stops it when it runs.
void ToggleTandem();
