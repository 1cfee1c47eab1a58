#include "prompt_dialogs.h"

#include "config_file.h"
#include "dialog_support.h"
#include "host_support.h"
#include "qt_slot_pool.h"

#include "beta_tips.h"
#include "compatibility_dialog.h"
#include "coordinate_tips_dialog.h"
#include "ui_beta_tips.h"
#include "ui_compatibility_dialog.h"
#include "ui_coordinate_tips_dialog.h"

#include <QCoreApplication>
#include <QTimer>

#include <string>
#include <vector>

namespace maxlinker {

namespace {

// Dialog, title, always on top, customised frame: no close button.
const Qt::WindowFlags kPromptFlags = Qt::WindowFlags(0x02041003);
// The same with the close button.
const Qt::WindowFlags kToolFlags = Qt::WindowFlags(0x0A041003);

QPointer<CompatibilityDialog> g_compatibilityDialog;

// Owns a Qt object for the session. At unload it is deleted only while the application still exists: a widget
// destroyed after the application crashes.
template <typename T> struct SessionObject {
    QPointer<T> object;
    ~SessionObject() {
        if (QCoreApplication::instance())
            delete object.data();
    }
};

SessionObject<coordinateTipsDialog>& coordinateTips() {
    static SessionObject<coordinateTipsDialog> holder;
    return holder;
}

SessionObject<QTimer>& betaTimer() {
    static SessionObject<QTimer> holder;
    return holder;
}

// The notices waiting for the timer.
std::vector<QPointer<betaTips>>& openBetaTips() {
    static std::vector<QPointer<betaTips>> popups;
    return popups;
}

QString picture(const wchar_t* name) {
    return QString::fromStdString(NativeAssetPath(name));
}

} // namespace

bool ShowCompatibilityDialog() {
    InstallChineseTranslator();
    CloseAndDeleteDialog(g_compatibilityDialog);
    QtSlotPool* pool = EnsureQtSlotPool();
    g_compatibilityDialog = new CompatibilityDialog;
    g_compatibilityDialog->ui->rb_unsync->setChecked(true);
    QObject::connect(g_compatibilityDialog, &CompatibilityDialog::sendSolutionOption, pool, &OnSolutionOption);
    g_compatibilityDialog->setWindowFlags(kPromptFlags);
    SetLabelImage(g_compatibilityDialog->ui->label_6, picture(L"hover.png"));
    SetLabelImage(g_compatibilityDialog->ui->label_7, picture(L"hover.png"));
    g_compatibilityDialog->ui->groupBox_2->setStyleSheet(QStringLiteral("QGroupBox{border:none}"));
    return g_compatibilityDialog->exec() == QDialog::Accepted;
}

void OnSolutionOption(bool, bool noShowAgain, bool sync) {
    GuardHostBoundary(L"OnSolutionOption", FailureReport::Log, [&] {
        ConfigFile* sceneConfig = GetSceneConfig(false);
        SceneFlags flags;
        if (!sceneConfig->ReadSceneFlags(flags))
            flags.coordinateXY = true;
        flags.syncLightStructure = sync;
        sceneConfig->WriteSceneFlags(flags);
        if (noShowAgain)
            GetConfigFile(ConfigKind::Settings)->WriteSolutionOptions(flags.coordinateXY, false);
    });
}

bool ShowCoordinateTipsDialog() {
    InstallChineseTranslator();
    QPointer<coordinateTipsDialog>& dialog = coordinateTips().object;
    if (!dialog) {
        dialog = new coordinateTipsDialog;
        QObject::connect(dialog, &coordinateTipsDialog::sendOption, EnsureQtSlotPool(), &OnCoordinateTipsOption);
    }
    SetLabelImage(dialog->ui->label_tip, picture(L"tips.png"));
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
    auto* popup = new betaTips;
    openBetaTips().emplace_back(popup);
    SetLabelImage(popup->ui->label_tip, picture(L"tips.png"));
    popup->setWindowFlags(kToolFlags);
    popup->ui->groupBox_2->setStyleSheet(QStringLiteral("QGroupBox{border:none}"));
    QPointer<QTimer>& timer = betaTimer().object;
    if (!timer) {
        // One connection for the session: every showing only adds its popup to the list.
        timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, timer, &OnBetaTipsTimeout);
    }
    timer->setInterval(3000);
    timer->setSingleShot(true);
    timer->start();
    popup->show();
    return true;
}

void OnBetaTipsTimeout() {
    GuardHostBoundary(L"OnBetaTipsTimeout", FailureReport::Log, [] {
        std::vector<QPointer<betaTips>> popups;
        popups.swap(openBetaTips());
        for (const QPointer<betaTips>& popup : popups)
            if (popup)
                popup->close();
    });
}

coordinateTipsDialog* CoordinateTipsDialogInstance() {
    return coordinateTips().object;
}

QTimer* BetaTipsTimer() {
    return betaTimer().object;
}

} // namespace maxlinker
