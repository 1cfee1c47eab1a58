/*
 * Builds and shows the start-up prompts and stores what the user picks in them. The light-sync and
 * coordinate dialogs run modally through exec and pass their choices to slots on the shared
 * QtSlotPool. Those slots write the per-scene flags or the settings file inside GuardHostBoundary,
 * so a failure is logged rather than thrown into Qt. The light-sync dialog is rebuilt on every
 * showing, while the coordinate dialog is kept in PluginState for the session. Each test-version
 * notice is shown modelessly and queued in PluginState, and one single-shot timer, restarted by
 * every notice, closes the whole queue when it fires.
 */
#include "prompt_dialogs.h"

#include "config_file.h"
#include "dialog_support.h"
#include "host_support.h"
#include "plugin_state.h"
#include "qt_slot_pool.h"

#include "beta_tips.h"
#include "compatibility_dialog.h"
#include "coordinate_tips_dialog.h"
#include "ui_beta_tips.h"
#include "ui_compatibility_dialog.h"
#include "ui_coordinate_tips_dialog.h"

#include <QTimer>

#include <string>
#include <vector>

namespace maxlinker {

namespace {

// Dialog, title, always on top, customised frame: no close button.
const Qt::WindowFlags kPromptFlags = Qt::WindowFlags(0x02041003);
// The same with the close button.
const Qt::WindowFlags kToolFlags = Qt::WindowFlags(0x0A041003);

// The notices waiting for the timer.
std::vector<QPointer<betaTips>>& openBetaTips() {
    return PluginState::Get().betaPopups;
}

// Resolves a picture name through NativeAssetPath and hands the std::string to Qt, which reads it
// as UTF-8.
QString picture(const wchar_t* name) {
    return QString::fromStdString(NativeAssetPath(name));
}

} // namespace

bool ShowCompatibilityDialog() {
    InstallChineseTranslator();
    QPointer<CompatibilityDialog>& held = PluginState::Get().compatibilityDialog;
    // Any dialog from an earlier showing is closed and deleted first, so only the new dialog is
    // held and connected.
    CloseAndDeleteDialog(held);
    QtSlotPool* pool = EnsureQtSlotPool();
    auto* dialog = new CompatibilityDialog;
    held = dialog;
    // The unsynchronised option is the preselected answer.
    dialog->ui->rb_unsync->setChecked(true);
    // Each showing makes a new dialog, so this connection is never made twice on the same sender.
    QObject::connect(dialog, &CompatibilityDialog::sendSolutionOption, pool, &OnSolutionOption);
    dialog->setWindowFlags(kPromptFlags);
    SetLabelImage(dialog->ui->label_6, picture(L"hover.png"));
    SetLabelImage(dialog->ui->label_7, picture(L"hover.png"));
    dialog->ui->groupBox_2->setStyleSheet(QStringLiteral("QGroupBox{border:none}"));
    // exec runs a local event loop until the dialog closes; the choices themselves travel through
    // sendSolutionOption, not through this return value.
    return dialog->exec() == QDialog::Accepted;
}

void OnSolutionOption(bool, bool noShowAgain, bool sync) {
    GuardHostBoundary(L"OnSolutionOption", FailureReport::Log, [&] {
        ConfigFile* sceneConfig = GetSceneConfig(false);
        SceneFlags flags;
        // Without stored flags the scene starts from coordinateXY true. A stored coordinate choice
        // is kept as it is, and only the light-sync flag is replaced.
        if (!sceneConfig->ReadSceneFlags(flags))
            flags.coordinateXY = true;
        flags.syncLightStructure = sync;
        sceneConfig->WriteSceneFlags(flags);
        // Only with noShowAgain does the settings file change: it gets the scene's coordinate
        // choice with the prompt switched off.
        if (noShowAgain)
            GetConfigFile(ConfigKind::Settings)->WriteSolutionOptions(flags.coordinateXY, false);
    });
}

bool ShowCoordinateTipsDialog() {
    InstallChineseTranslator();
    QPointer<coordinateTipsDialog>& dialog = PluginState::Get().coordinateTips;
    // The dialog is created and connected once; later showings reuse it, so the slot is never
    // connected twice.
    if (!dialog) {
        dialog = new coordinateTipsDialog;
        QObject::connect(dialog, &coordinateTipsDialog::sendOption, EnsureQtSlotPool(), &OnCoordinateTipsOption);
    }
    SetLabelImage(dialog->ui->label_tip, picture(L"tips.png"));
    // The coordinate picture follows the host language and is set again on every showing.
    SetLabelImage(dialog->ui->label, picture(HostIsChinese() ? L"coor_cn.png" : L"coor_en.png"));
    dialog->setWindowFlags(kToolFlags);
    dialog->ui->groupBox_3->setStyleSheet(QStringLiteral("QGroupBox{border:none}"));
    return dialog->exec() == QDialog::Accepted;
}

void OnCoordinateTipsOption(bool noShowAgain) {
    GuardHostBoundary(L"OnCoordinateTipsOption", FailureReport::Log, [noShowAgain] {
        if (noShowAgain)
            GetConfigFile(ConfigKind::Settings)->WriteSolutionV4(false);
    });
}

bool ShowBetaTips() {
    InstallChineseTranslator();
    // Every call makes a new popup; none is reused.
    auto* popup = new betaTips;
    // The queue holds QPointers, so a popup deleted before the timeout leaves a null entry instead
    // of a dangling one.
    openBetaTips().emplace_back(popup);
    SetLabelImage(popup->ui->label_tip, picture(L"tips.png"));
    popup->setWindowFlags(kToolFlags);
    popup->ui->groupBox_2->setStyleSheet(QStringLiteral("QGroupBox{border:none}"));
    QPointer<QTimer>& timer = PluginState::Get().betaTimer;
    if (!timer) {
        // One connection for the session: every showing only adds its popup to the list.
        timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, timer, &OnBetaTipsTimeout);
    }
    // Every call restarts the single-shot timer, so all queued notices close 3000 ms after the
    // latest one: notices shown at 0 ms and at 2000 ms both close at 5000 ms.
    timer->setInterval(3000);
    timer->setSingleShot(true);
    timer->start();
    // show is modeless, so the call returns at once.
    popup->show();
    return true;
}

void OnBetaTipsTimeout() {
    GuardHostBoundary(L"OnBetaTipsTimeout", FailureReport::Log, [] {
        std::vector<QPointer<betaTips>> popups;
        // The shared queue is emptied before any popup closes, so a notice added while closing
        // waits for the next timeout.
        popups.swap(openBetaTips());
        // Popups already deleted elsewhere are null and are skipped.
        for (const QPointer<betaTips>& popup : popups)
            if (popup)
                popup->close();
    });
}

coordinateTipsDialog* CoordinateTipsDialogInstance() {
    // Existing does not create the plug-in state, so before the state exists this returns null.
    PluginState* state = PluginState::Existing();
    return state ? state->coordinateTips.data() : nullptr;
}

QTimer* BetaTipsTimer() {
    // Like CoordinateTipsDialogInstance, this reads without creating the state.
    PluginState* state = PluginState::Existing();
    return state ? state->betaTimer.data() : nullptr;
}

} // namespace maxlinker
