// Tandem, the live synchronisation with the running renderer: start and stop, the renderer checks, the whole-model
// sync, the sends, the view-following switch and the states of the Tandem toolbar actions. Main thread only.
#pragma once

#include <functional>
#include <string_view>

class QAction;

namespace maxlinker {

// The Tandem actions of the toolbar, addressed by their English or Chinese text.
enum class TandemAction { Connect, Tandem, View, Scenes, Camera, Lights };

// Applies `step` to every action of the host's toolbar "Vexo_Converter" that carries the row's text in either
// language; nothing without that toolbar.
void ForEachTandemAction(TandemAction row, const std::function<void(QAction*)>& step);

// Starts Tandem when it is inactive and stops it when it runs.
void ToggleTandem();
// Stops Tandem as the toggle does (also when it is not active); the core's answer to ending its Tandem state.
bool StopTandem();
void StopTandemIfActive();
// False (after the cannot-connect box) when the renderer's status is 0 to 3.
bool CheckRendererConnection();
// True for an installed renderer of version 2.5.10 or later; otherwise the too-old box.
bool CheckRendererVersion();
// True for a version of 2.5.10 or later whose first three parts are all numbers (platform::parseVersion); more
// parts, and text after a part's digits, do not count.
bool IsTandemRendererVersion(std::u16string_view version);
void WarnUnsupportedRenderer();
// The whole-model command; the host export's result.
int SyncWholeModel();
void SyncNow();
int SendTandemScenes();
int SendLights();
int SendCameraTracker();
void ToggleViewSwitch();

// Whether the perspective warning was shown in this session.
bool PerspectiveWarningShown();

} // namespace maxlinker
