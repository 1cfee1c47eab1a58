/*
 * Runs Tandem, the live link to the renderer. start initialises the core, checks the renderer's
 * connection and version, shows the compatibility prompts, enables the toolbar rows, turns view
 * following on and pushes the whole model. stop turns view following off, finalises the core and
 * resets the toolbar. Every command goes through one export path: FillSyncRequest names the
 * command and RunExportCommand runs it. The shared SyncState instance holds tandemActive and
 * viewSwitchOn, which only this code sets. Failed checks call StopTandemIfActive, which re-enters
 * ToggleTandem and so reaches stop.
 */
#include "tandem_control.h"

#include "analytics_client.h"
#include "config_file.h"
#include "core_event_callback.h"
#include "export_session.h"
#include "host_support.h"
#include "loading_window_launcher.h"
#include "plugin_state.h"
#include "prompt_dialogs.h"
#include "string_table.h"
#include "sync_state.h"
#include "toolbar_entries.h"

#include "core_interface.h"
#include "vexo_plugin.h"
#include "vxr_core.h"
#include "windows_api.h"

#include "platform/version.h"

#include <QAction>

#include <cstdint>
#include <string>
#include <vector>

namespace maxlinker {

namespace {

// LoadSettings refreshes only autoSave, showSolution and imageSize. tandemActive and viewSwitchOn
// exist only in memory, so reading them after this call sees this module's last write.
SyncState* refreshedState() {
    SyncState* state = SyncState::Instance();
    SyncState::LoadSettings(state);
    return state;
}

// One sync-filled command through the export road; the host export's result.
int runSyncCommand(const char* commandName) {
    // The path buffer is handed to FillSyncRequest and stays alive in this frame until
    // RunExportCommand returns.
    char path[kSyncPathBufferSize];
    ExportRequest request;
    FillSyncRequest(request, commandName, path);
    return RunExportCommand(&request, kSyncPlaceholderFile);
}

// Short-circuit order: the connection check can show a box and stop Tandem, and it runs only when
// the core is initialised.
bool initialisedAndConnected() {
    return Teleporter::getInstance()->IsInitialized() && CheckRendererConnection();
}

void setToolbarStopped() {
    // Connect stays usable but becomes a plain button, and it is checkable only while Tandem runs.
    ForEachTandemAction(TandemAction::Connect, [](QAction* a) {
        a->setEnabled(true);
        a->setCheckable(false);
        a->setChecked(false);
    });
    ForEachTandemAction(TandemAction::Tandem, [](QAction* a) {
        a->setEnabled(false);
        a->setChecked(false);
    });
    // A failed click on View Switch leaves it checked by Qt: the stopped state is unchecked.
    ForEachTandemAction(TandemAction::View, [](QAction* a) {
        a->setEnabled(false);
        a->setChecked(false);
    });
    for (TandemAction row : {TandemAction::Scenes, TandemAction::Camera, TandemAction::Lights})
        ForEachTandemAction(row, [](QAction* a) { a->setEnabled(false); });
}

// The full stop: view following off, the core's Tandem state ended, the toolbar and the flag in the stopped state
// and no loading window left.
bool stop() {
    // View following is turned off before Finalize, because its off branch still sends a command
    // through the export path.
    if (refreshedState()->viewSwitchOn)
        ToggleViewSwitch();
    // The core's answer becomes StopTandem's result; the toolbar and the flag are reset whatever
    // it is.
    const bool finalized = Teleporter::getInstance()->Finalize();
    setToolbarStopped();
    SyncState::Instance()->tandemActive = false;
    ControlLoadingWindow(1);
    return finalized;
}

void reportSolutionChoice(const char* solution) {
    // The same choice goes to both analytics channels.
    AnalyticsClient::Instance().SendEvent("solution", solution);
    ReportEvent("P_3dsmax_solution", {{"solution", solution}});
}

void start() {
    RegisterCallBack(OnCoreEvent);
    Teleporter* core = Teleporter::getInstance();
    // A failed Initialize returns before any toolbar or flag change, so Tandem stays fully
    // stopped.
    if (!core->Initialize(true))
        return;
    // A refused renderer must not leave the core initialised for the commands that follow.
    if (!CheckRendererConnection() || !CheckRendererVersion()) {
        // StopTandemIfActive inside the checks does nothing here, because tandemActive is still
        // false, so the core is finalised directly.
        core->Finalize();
        return;
    }
    // The loading window's command line needs the host, which the core's worker threads may not call.
    PrepareLoadingWindow();

    ConfigFile* sceneConfig = GetSceneConfig(false);
    ConfigFile* settings = GetConfigFile(ConfigKind::Settings);
    SceneFlags flags;
    // Recorded before the compatibility dialog, so that the second read below can tell whether the
    // dialog created the per-scene file.
    const bool sceneFileExisted = sceneConfig->ReadSceneFlags(flags);
    bool useOldSolution = false;
    // These defaults stand if ReadSolutionOptions leaves the values untouched; its result is not
    // checked.
    bool showSolutionV31 = true;
    settings->ReadSolutionOptions(useOldSolution, showSolutionV31);
    if (showSolutionV31)
        ShowCompatibilityDialog();
    // Reports only a choice made during this start. Example: there was no file before, the dialog
    // was shown, and the file now has coordinateXY true, so "swapXY" is reported.
    if (!sceneFileExisted && showSolutionV31 && sceneConfig->ReadSceneFlags(flags))
        reportSolutionChoice(flags.coordinateXY ? "swapXY" : "flipY");

    ForEachTandemAction(TandemAction::Connect, [](QAction* a) { a->setCheckable(true); });
    for (TandemAction row :
         {TandemAction::Tandem, TandemAction::View, TandemAction::Scenes, TandemAction::Camera, TandemAction::Lights})
        ForEachTandemAction(row, [](QAction* a) { a->setEnabled(true); });
    // Set before ToggleViewSwitch, so a failed view switch finds Tandem active and runs the full
    // stop.
    SyncState::Instance()->tandemActive = true;
    ToggleViewSwitch();

    // Checked again, because the view switch may already have stopped Tandem and finalised the
    // core.
    if (initialisedAndConnected()) {
        const int result = SyncWholeModel();
        // Sync results 0 and 2 end Tandem, the same rule SyncNow uses.
        if (result == 0 || result == 2)
            StopTandemIfActive();
    }

    // The coordinate tips and beta tips are shown even when the sync has just stopped Tandem.
    bool showSolutionV4 = false;
    settings->ReadSolutionV4(showSolutionV4);
    if (showSolutionV4)
        ShowCoordinateTipsDialog();
    ShowBetaTips();
}

} // namespace

void ForEachTandemAction(TandemAction row, const std::function<void(QAction*)>& step) {
    // The toolbar's texts of the rows, in the order of TandemAction.
    static constexpr TextId kRowTexts[] = {TextId::Connect,    TextId::Tandem,          TextId::ViewSwitchToolbar,
                                           TextId::SendScenes, TextId::SendCameraTrack, TextId::SendLights};
    // kRowTexts is indexed by the enum's value, so a new TandemAction needs its text added at the
    // same position.
    ForEachToolbarAction(kRowTexts[static_cast<int>(row)], step);
}

void ToggleTandem() {
    // The choice rests on the in-memory flag alone.
    if (refreshedState()->tandemActive)
        stop();
    else
        start();
}

bool StopTandem() {
    // Runs stop even when Tandem is inactive, so the toolbar and flag always end in the stopped
    // state.
    return stop();
}

void StopTandemIfActive() {
    // Goes through the toggle, so when Tandem is active it behaves exactly like stop.
    if (refreshedState()->tandemActive)
        ToggleTandem();
}

bool CheckRendererConnection() {
    uint8_t flag = 0;
    const uint32_t status = GetVexoRenderStatus(&flag);
    // The flag output is not used; only the status counts. Example: status 3 gives the box, a stop
    // and false, while 4 passes.
    if (status <= 3) {
        MessageBoxW(GetActiveWindow(), Text(TextId::CannotConnect), Text(TextId::WarningCaption), MB_OK);
        StopTandemIfActive();
        return false;
    }
    return true;
}

bool IsTandemRendererVersion(std::u16string_view version) {
    const std::vector<vexo::platform::VersionPart> parts = vexo::platform::parseVersion(version);
    if (parts.size() < 3 || !parts[0].isNumber || !parts[1].isNumber || !parts[2].isNumber)
        return false;
    const int32_t major = parts[0].number;
    const int32_t minor = parts[1].number;
    const int32_t patch = parts[2].number;
    // Examples: 2.5.10 and 2.6.0 pass, 2.5.9 fails, and "2.5" fails at the parts-count check.
    return major > 2 || (major == 2 && (minor > 5 || (minor == 5 && patch >= 10)));
}

bool CheckRendererVersion() {
    // The zeroed buffer gives an empty string when nothing is written; an empty string has no
    // parts and fails the version check. The call's return value is ignored.
    char16_t buffer[32] = {};
    VexoGetRenderVersion(buffer, 32);
    if (IsTandemRendererVersion(std::u16string(buffer, std::char_traits<char16_t>::length(buffer))))
        return true;
    WarnUnsupportedRenderer();
    StopTandemIfActive();
    return false;
}

void WarnUnsupportedRenderer() {
    // Parented to the host's main window, while the connection box uses the active window.
    MessageBoxW(GetCOREInterface()->GetMAXHWnd(), Text(TextId::RendererTooOld), Text(TextId::CoreCaption), MB_OK);
}

int SyncWholeModel() {
    char path[kSyncPathBufferSize];
    ExportRequest request;
    FillSyncRequest(request, "VexoBuildModel", path);

    ConfigFile* sceneConfig = GetSceneConfig(false);
    SyncState* state = SyncState::Instance();
    // The per-scene flags are reloaded and written back before the export, so after the first sync
    // the file exists, holding (true, false) if it was missing.
    SyncState::LoadSceneFlags(state);
    sceneConfig->WriteSceneFlags(SceneFlags{state->coordinateXY, state->syncLightStructure});

    ReportEvent("P_3dmaxtandem_settings", {{state->coordinateXY ? "coordinate_xy_mode" : "coordinate_y-y_mode", ""}});
    ReportEvent("P_3dmaxtandem_settings",
                {{state->syncLightStructure ? "light_structure_sync" : "light_structure_unsync", ""}});

    // The perspective warning follows the export whatever its result, and it is shown at most once
    // per session through the plug-in state flag.
    const int result = RunExportCommand(&request, kSyncPlaceholderFile);
    bool& perspectiveWarningShown = PluginState::Get().perspectiveWarningShown;
    if (!GetCOREInterface()->GetActiveViewExp().IsPerspView() && !perspectiveWarningShown) {
        MessageBoxW(GetCOREInterface()->GetMAXHWnd(), Text(TextId::SwitchToPerspective), Text(TextId::CoreCaption),
                    MB_OK);
        perspectiveWarningShown = true;
    }
    return result;
}

void SyncNow() {
    // Does nothing when the core is not initialised or the renderer is unreachable; the connection
    // check may already have stopped Tandem.
    if (!initialisedAndConnected())
        return;
    const int result = SyncWholeModel();
    if (result == 0 || result == 2)
        StopTandemIfActive();
}

int SendTandemScenes() {
    // Returns 0 without running any command when not connected.
    return initialisedAndConnected() ? runSyncCommand("VexoSendScenes") : 0;
}

int SendLights() {
    return initialisedAndConnected() ? runSyncCommand("VexoSendLights") : 0;
}

int SendCameraTracker() {
    return initialisedAndConnected() ? runSyncCommand("VexoSendCameraTracker") : 0;
}

void ToggleViewSwitch() {
    // Turning on needs a connected core; turning off never checks the connection.
    if (!refreshedState()->viewSwitchOn && !initialisedAndConnected())
        return;
    // Reloading leaves viewSwitchOn unchanged, so this takes the same branch the guard above
    // tested.
    if (!refreshedState()->viewSwitchOn) {
        char path[kSyncPathBufferSize];
        ExportRequest request;
        FillSyncRequest(request, "VexoViewOn", path);
        ReportEvent("P_3dmaxtandem_view_switch_on", {});
        // Result 0 counts as failure here; the check mark and flag are set only after success.
        if (RunExportCommand(&request, kSyncPlaceholderFile) == 0) {
            // A failed switch never starts Tandem: it stops a running one.
            StopTandemIfActive();
            return;
        }
        ForEachTandemAction(TandemAction::View, [](QAction* a) { a->setChecked(true); });
        SyncState::Instance()->viewSwitchOn = true;
    } else {
        char path[kSyncPathBufferSize];
        ExportRequest request;
        FillSyncRequest(request, "VexoViewOff", path);
        ReportEvent("P_3dmaxtandem_view_switch_off", {});
        // The off command's result is ignored, and the flag and check mark are always cleared.
        RunExportCommand(&request, kSyncPlaceholderFile);
        SyncState::Instance()->viewSwitchOn = false;
        ForEachTandemAction(TandemAction::View, [](QAction* a) { a->setChecked(false); });
    }
}

bool PerspectiveWarningShown() {
    // Set by SyncWholeModel the first time the warning box appears.
    return PluginState::Get().perspectiveWarningShown;
}

} // namespace maxlinker
