// Helpers of the command tests: a private copy of the host's icon folder and the plug-in's toolbar.
#pragma once

#include <string>

class QAction;

namespace plugin_test {

// Copies the stand-in host's folder 39 into a fresh scratch folder and makes it the host's folder 39, so a test
// may add or delete pictures; returns the copy's light asset folder ("…/Icons/Icons/Light/vexoassets/").
std::string useScratchIconFolder();
// The "Settings" action of the toolbar "Vexo_Converter" in the host's main window, adding the toolbar first.
QAction* settingsToolbarAction();

} // namespace plugin_test
