// The plug-in's side of the settings dialog: presets from the configuration files, the update hint, switch tool
// tips, and the slot that stores the user's choices.
#pragma once

#include "settings.h"

class QWidget;

namespace maxlinker {

// Body of the settings command: the dialog with the plug-in version in its title.
void ShowSettingsWithVersion();
// Creates, presets, connects and shows the settings dialog; the previous one is closed and deleted.
QWidget* ShowSettingsDialog();
// The dialog's OK: stores the settings and per-scene choices and removes the update badge. It stores only while a
// per-scene file exists and Tandem is stopped at that moment. No error leaves it.
void OnSettingsConfirmed(BitmapPix imageSize, bool autoSave, bool showSolution, bool useOldSolution,
                         bool useNewSolution, bool mSyncLight);
// The X/Y and Y/-Y tool tips of the dialog shown last, with their illustrations.
void SetSettingsSwitchTooltips();

// The dialog shown last (null before first use).
Settings* CurrentSettingsDialog();

} // namespace maxlinker
