/*
 * Builds the toolbar's entries once from a fixed table of key, icon file, text, command and
 * enabled flag, and keeps them in the plug-in's state. AddVexoToolbar turns each entry, in key
 * order, into a QAction on the host main window's toolbar; triggering the action calls the entry's
 * command through OnToolbarAction. ForEachToolbarAction later finds the toolbar by its object name
 * and picks actions by their English or Chinese text.
 */
#include "toolbar_entries.h"

#include "command_handlers.h"
#include "host_support.h"
#include "plugin_state.h"
#include "string_table.h"
#include "text_utilities.h"

#include "core_interface.h"

#include <QAction>
#include <QMainWindow>
#include <QToolBar>

namespace maxlinker {

namespace {

// Used as both the toolbar's title and its object name; ForEachToolbarAction finds the toolbar
// through the object name alone.
constexpr char kToolbarName[] = "Vexo_Converter";

// The toolbar's entries by key, with their text in the host's language.
struct EntryRow {
    int key;
    const wchar_t* iconFile;
    TextId text;
    void (*function)();
    bool enabled;
};

// Keys are not contiguous (2 and 5 are absent). The map orders entries by key, so keys set the
// toolbar order, and AddVexoToolbar makes keys 3 and 4 checkable.
const EntryRow kEntries[] = {
    {1, L"ic_start_beta.png", TextId::Connect, VexoStart, true},
    {3, L"ic_sync.png", TextId::Tandem, VexoSyncNow, false},
    {4, L"ic_viewOff.png", TextId::ViewSwitchToolbar, VexoViewSwitch, false},
    {6, L"ic_sendScenes.png", TextId::SendScenes, VexoSendScenes, false},
    {7, L"ic_cameratracker.png", TextId::SendCameraTrack, VexoSendCameraTracker, false},
    {8, L"ic_sendLights.png", TextId::SendLights, VexoSendLights, false},
    {9, L"ic_exportVXP.png", TextId::ExportVxpToolbar, VexoExportVXP, true},
    {10, L"ic_exportSKP.png", TextId::ExportSkpToolbar, VexoExportSKP, true},
    {11, L"ic_setting.png", TextId::Settings, VexoSetting, true},
};

} // namespace

void AddToolbarEntry(ToolbarEntries& toolbar, int key, const std::wstring& iconFile, const QString& text,
                     void (*function)(), bool enabled) {
    const std::string iconPath = NativePath(toolbar.iconFolder + iconFile);
    // operator[] replaces an existing entry under the same key instead of adding a second one.
    toolbar.entries[key] = ToolbarEntry{QIcon(QString::fromStdString(iconPath)), text, function, enabled};
}

ToolbarEntries& BuildToolbarEntries() {
    std::unique_ptr<ToolbarEntries>& held = PluginState::Get().toolbarEntries;
    // Later calls return the cached entries, so a change of colour theme or language after the
    // first call does not change them.
    if (held)
        return *held;
    auto toolbar = std::make_unique<ToolbarEntries>();
    // A colour theme value of 1 selects the light icons; any other value selects the dark ones.
    toolbar->iconFolder = AssetFolder(GetColorManager()->GetColorTheme() == 1 ? AssetTheme::Light : AssetTheme::Dark);
    for (const EntryRow& row : kEntries)
        AddToolbarEntry(*toolbar, row.key, row.iconFile, QtText(row.text), row.function, row.enabled);
    // The entries are stored only after every row has been added.
    held = std::move(toolbar);
    return *held;
}

void OnToolbarAction(void (*function)()) {
    // A null command makes the action do nothing.
    if (function)
        function();
}

bool AddVexoToolbar(QMainWindow* window) {
    PluginState& state = PluginState::Get();
    // A repeated call, or a null window, returns before the window is touched.
    if (state.toolbarAdded || !window)
        return false;
    QToolBar* bar = window->addToolBar(QLatin1String(kToolbarName));
    state.toolbar = bar;
    bar->setObjectName(QLatin1String(kToolbarName));
    bar->setIconSize(QSize(32, 32));
    // std::map iterates in ascending key order: 1, 3, 4, 6, 7, 8, 9, 10, 11.
    for (const auto& [key, entry] : BuildToolbarEntries().entries) {
        QAction* action = bar->addAction(entry.icon, entry.text);
        void (*function)() = entry.function;
        // The lambda captures the function pointer by value, so it does not depend on the entries
        // map. With the action as the context object, the connection ends when the action is
        // destroyed.
        QObject::connect(
            action, &QAction::triggered, action, [function] { OnToolbarAction(function); }, Qt::DirectConnection);
        if (!entry.enabled)
            action->setEnabled(false);
        // Keys 3 (Tandem) and 4 (view switch) are toggles.
        if (key == 3 || key == 4)
            action->setCheckable(true);
    }
    // The flag is set only once the toolbar and all its actions exist.
    state.toolbarAdded = true;
    return true;
}

void ForEachToolbarAction(TextId text, const std::function<void(QAction*)>& step) {
    QMainWindow* window = GetCOREInterface()->GetQmaxMainWindow();
    QToolBar* toolbar = window ? window->findChild<QToolBar*>(QLatin1String(kToolbarName)) : nullptr;
    if (!toolbar)
        return;
    // Both languages are compared, so actions match whichever language they were built with.
    const QString english = QString::fromWCharArray(EnglishText(text));
    const QString chinese = QString::fromWCharArray(ChineseText(text));
    for (QAction* action : toolbar->actions())
        if (action->text() == english || action->text() == chinese)
            step(action);
}

} // namespace maxlinker
