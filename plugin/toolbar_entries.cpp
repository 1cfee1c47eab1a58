#include "toolbar_entries.h"

#include "command_handlers.h"
#include "host_support.h"
#include "text_utilities.h"

#include "core_interface.h"

#include <QAction>
#include <QMainWindow>
#include <QToolBar>

namespace maxlinker {

namespace {

ToolbarEntries* g_toolbarEntries = nullptr;
bool g_toolbarAdded = false;

} // namespace

void AddToolbarEntry(ToolbarEntries& toolbar, int key, const std::wstring& iconFile, const QString& text,
                     void (*function)(), bool enabled) {
    const std::string iconPath = NativePath(toolbar.iconFolder + iconFile);
    toolbar.entries[key] = ToolbarEntry{QIcon(QString::fromStdString(iconPath)), text, function, enabled};
}

ToolbarEntries& BuildToolbarEntries() {
    if (g_toolbarEntries)
        return *g_toolbarEntries;
    auto* toolbar = new ToolbarEntries;
    toolbar->iconFolder = AssetFolder(GetColorManager()->GetColorTheme() == 1 ? AssetTheme::Light : AssetTheme::Dark);
    const bool chinese = HostIsChinese();
    const auto text = [chinese](const char* english, const char* chineseText) {
        return QString::fromUtf8(chinese ? chineseText : english);
    };
    AddToolbarEntry(*toolbar, 1, L"ic_start_beta.png", text("Connect to Vexo Render", "连接到Vexo渲染器"), VexoStart,
                    true);
    AddToolbarEntry(*toolbar, 3, L"ic_sync.png", text("Tandem / Pause", "实时更新 / 暂停"), VexoSyncNow, false);
    AddToolbarEntry(*toolbar, 4, L"ic_viewOff.png", text("View Switch", "视角同步"), VexoViewSwitch, false);
    AddToolbarEntry(*toolbar, 6, L"ic_sendScenes.png", text("Send Scenes", "同步场景"), VexoSendScenes, false);
    AddToolbarEntry(*toolbar, 7, L"ic_cameratracker.png",
                    text("Send current camera motion track", "发送当前相机运动轨迹"), VexoSendCameraTracker, false);
    AddToolbarEntry(*toolbar, 8, L"ic_sendLights.png", text("Send Lights", "同步灯光"), VexoSendLights, false);
    AddToolbarEntry(*toolbar, 9, L"ic_exportVXP.png", text("Export .Vxp", "导出 .Vxp"), VexoExportVXP, true);
    AddToolbarEntry(*toolbar, 10, L"ic_exportSKP.png", text("Export .Skp", "导出 .Skp"), VexoExportSKP, true);
    AddToolbarEntry(*toolbar, 11, L"ic_setting.png", text("Settings", "设置"), VexoSetting, true);
    g_toolbarEntries = toolbar;
    return *toolbar;
}

void OnToolbarAction(void (*function)()) {
    if (function)
        function();
}

bool AddVexoToolbar(QMainWindow* window) {
    if (g_toolbarAdded || !window)
        return false;
    QToolBar* bar = window->addToolBar(QStringLiteral("Vexo_Converter"));
    bar->setObjectName(QStringLiteral("Vexo_Converter"));
    bar->setIconSize(QSize(32, 32));
    for (const auto& [key, entry] : BuildToolbarEntries().entries) {
        QAction* action = bar->addAction(entry.icon, entry.text);
        void (*function)() = entry.function;
        QObject::connect(
            action, &QAction::triggered, action, [function] { OnToolbarAction(function); }, Qt::DirectConnection);
        if (!entry.enabled)
            action->setEnabled(false);
        if (key == 3 || key == 4)
            action->setCheckable(true);
    }
    g_toolbarAdded = true;
    return true;
}

} // namespace maxlinker
