// The commands behind the plug-in's actions, menu items and toolbar buttons.
#include "command_handlers.h"

#include "command_frame.h"
#include "export_dialog_glue.h"
#include "host_support.h"
#include "quick_pro_optimizer.h"
#include "settings_glue.h"
#include "tandem_control.h"

#include "sidekit.h"

#include <cstdint>
#include <string>

namespace maxlinker {

// Each command runs in the same frame: its own analytics hit, a sidekit timer or event before the body, the body
// behind the update notice, then the timer's value or an event after it; a std::exception skips the rest and ends
// in the error box.
void VexoStart() {
    RunCommandFrame(L"VexoStart", [] {
        SendOwnEvent("sync", "start");
        StartTimer(1);
        RunWithUpdateNotice([] { ToggleTandem(); });
        uint64_t timer = 1;
        GetTimerAtNum(timer);
        ReportEvent("P_3dmaxtandem_start", {{"tandem_start", ""}});
    });
}

void VexoStop() {
    RunCommandFrame(L"VexoStop", [] {
        SendOwnEvent("sync", "stop");
        ReportEvent("P_3dmaxtandem_stop", {});
        RunWithUpdateNotice([] { StopTandem(); });
    });
}

void VexoSyncNow() {
    RunCommandFrame(L"VexoSync", [] {
        SendOwnEvent("sync", "sync");
        StartTimer(2);
        RunWithUpdateNotice([] { SyncNow(); });
        uint64_t timer = 2;
        const int64_t elapsed = GetTimerAtNum(timer);
        ReportEvent("P_3dmaxtandem_sync", {{"sync_time", std::to_string(elapsed)}});
    });
}

void VexoViewSwitch() {
    RunCommandFrame(L"VexoViewSwitch", [] {
        SendOwnEvent("sync", "view switch");
        RunWithUpdateNotice([] { ToggleViewSwitch(); });
    });
}

// The core reports the scenes and camera-track sends itself.
void VexoSendScenes() {
    RunCommandFrame(L"VexoSendScenes", [] { RunWithUpdateNotice([] { SendTandemScenes(); }); });
}

void VexoSendCameraTracker() {
    RunCommandFrame(L"VexoSendCameraTracker", [] { RunWithUpdateNotice([] { SendCameraTracker(); }); });
}

void VexoSendLights() {
    RunCommandFrame(L"VexoSendLights", [] {
        SendOwnEvent("sync", "send lights");
        ReportEvent("P_3dmaxtandem_send_lights", {});
        RunWithUpdateNotice([] { SendLights(); });
    });
}

void VexoExportVXP() {
    RunCommandFrame(L"VexoExportVXP", [] {
        SendOwnEvent("export", "export vxp");
        ReportEvent("P_3dmaxtandem_export_vxp", {});
        RunWithUpdateNotice([] { ShowVxpExportDialog(); });
    });
}

void VexoExportSKP() {
    RunCommandFrame(L"VexoExportSKP", [] {
        SendOwnEvent("export", "export skp");
        ReportEvent("P_3dmaxtandem_export_skp", {});
        RunWithUpdateNotice([] { ShowSkpExportDialog(); });
    });
}

void VexoSetting() {
    RunCommandFrame(L"VexoSetting", [] {
        SendOwnEvent("other", "settings");
        RunWithUpdateNotice([] { ShowSettingsWithVersion(); });
    });
}

void ShowQuickOptimizer(Interface* ip) {
    GetQuickOptController(ip)->Show();
}

} // namespace maxlinker
