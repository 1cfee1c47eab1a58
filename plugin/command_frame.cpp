#include "command_frame.h"

#include "analytics_client.h"
#include "host_support.h"
#include "max_linker.h"
#include "plugin_state.h"
#include "toolbar_entries.h"
#include "update_check.h"

#include "update_checker.h"

#include <QAction>
#include <QIcon>

#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

namespace maxlinker {

namespace {

// Puts the update badge on the toolbar's Settings action when the badge picture is there; a file-system error
// counts as no badge, so the command's body still runs.
void showUpdateBadge() {
    ForEachToolbarAction(TextId::Settings, [](QAction* action) {
        const std::string badge = NativeAssetPath(L"ic_setting_update.png");
        std::error_code error;
        if (std::filesystem::exists(badge, error))
            action->setIcon(QIcon(QString::fromStdString(badge)));
    });
}

} // namespace

void RunCommandFrame(const wchar_t* name, const std::function<void()>& steps) {
    // Only standard exceptions end here; any other passes on to the host.
    try {
        steps();
    } catch (const std::exception&) {
        ReportCurrentException(name, FailureReport::Box);
    }
}

void RunWithUpdateNotice(const std::function<void()>& body) {
    UpdateInfo* info = UpdateInfo::Instance();
    bool& shown = PluginState::Get().updateNoticeShown;
    if (!shown && info->hasUpdate.load()) {
        emit UpdateChecker::Instance()->SendUpdateInfo(QString::fromUtf8(info->address.c_str()),
                                                       QString::fromUtf8(info->latestVersion.c_str()));
        ReportEvent("P_3dmaxtandem_update_show",
                    {{"current_version", kPluginVersion}, {"latest_version", info->latestVersion}});
        shown = true;
        showUpdateBadge();
    }
    body();
}

bool UpdateNoticeShown() {
    return PluginState::Get().updateNoticeShown;
}

void SendOwnEvent(const char* category, const char* action) {
    AnalyticsClient::Instance().SendEvent(category, action);
}

} // namespace maxlinker
