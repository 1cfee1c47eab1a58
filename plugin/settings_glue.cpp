/*
 * Builds the Settings dialog from the stored options and per-scene flags, and stores the user's
 * choices when the dialog signals OK. ShowSettingsDialog replaces any earlier dialog and fills its
 * controls from the settings file, the scene config and SyncState. It disables the scene choices
 * when no flags are stored or Tandem is running, and connects sendSettings only when those choices
 * stay enabled. OnSettingsConfirmed guards storeSettings, which rechecks Tandem and the scene file
 * before writing the options, a usage event and the scene flags, then removes the update badge.
 * The coordinate switch tooltips embed PNG pictures as base64 and are cached in PluginState.
 */
#include "settings_glue.h"

#include "config_file.h"
#include "dialog_support.h"
#include "host_support.h"
#include "max_linker.h"
#include "plugin_state.h"
#include "qt_slot_pool.h"
#include "string_table.h"
#include "sync_state.h"
#include "text_utilities.h"
#include "toolbar_entries.h"
#include "update_check.h"

#include "core_interface.h"
#include "ui_settings.h"

#include <QAction>
#include <QIcon>
#include <QPointer>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace maxlinker {

namespace {

constexpr Qt::WindowFlags kPromptFlags =
    Qt::Dialog | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint;

// The dialog shown last.
QPointer<Settings>& settingsDialog() {
    return PluginState::Get().settingsDialog;
}

// A file of the plug-in's light picture folder, as this file system names it.
std::string lightAsset(const char* file) {
    // The UTF-8 file name is widened before NativeAssetPath resolves it.
    return NativeAssetPath(Utf8ToWide(file));
}

QString qtPath(const std::string& path) {
    return QString::fromStdString(path);
}

bool fileExists(const std::string& path) {
    std::error_code error;
    // The error_code overload makes a failing check return false instead of throwing.
    return std::filesystem::exists(path, error);
}

const char* flag(bool value) {
    return value ? "1" : "0";
}

// Puts the normal Settings icon back and deletes the update badge pictures for good.
void removeUpdateBadge() {
    const std::string normalIcon = lightAsset("ic_setting.png");
    const std::string badge = lightAsset("ic_setting_update.png");
    const std::string updatePicture = lightAsset("update.png");
    // The deletions run inside the per-action loop, so after the first Settings action the files
    // are already gone and later passes only reset the icon.
    ForEachToolbarAction(TextId::Settings, [&](QAction* action) {
        if (fileExists(normalIcon))
            action->setIcon(QIcon(qtPath(normalIcon)));
        std::error_code error;
        // The error_code overload keeps a failed removal from throwing.
        if (fileExists(badge))
            std::filesystem::remove(badge, error);
        if (fileExists(updatePicture))
            std::filesystem::remove(updatePicture, error);
    });
}

void storeSettings(BitmapPix imageSize, bool autoSave, bool showSolution, bool useOldSolution, bool useNewSolution,
                   bool mSyncLight) {
    // The dialog may have been opened before Tandem started or before the scene was saved: decide now.
    ConfigFile* scene = GetSceneConfig(false);
    // The check happens at confirmation time: while Tandem runs, or when the scene file does not
    // exist, nothing at all is written.
    if (SyncState::Instance()->tandemActive || !scene->Exists())
        return;
    ConfigOptions options;
    options.auto_save = autoSave;
    options.show_Solution = showSolution;
    options.image_size = static_cast<int32_t>(imageSize);
    options.sync_Light = mSyncLight;
    GetConfigFile(ConfigKind::Settings)->WriteOptions(options, true);

    // Each flag is reported as the string "1" or "0".
    ReportEvent("P_3dmaxtandem_settings", {{"display_choose_sync_method", flag(showSolution)},
                                           {"automatically_save", flag(autoSave)},
                                           {"useOldSolution", flag(useOldSolution)}});
    // When neither solution is chosen, both writes happen, and the later one with false is what
    // stays.
    if (!useOldSolution)
        scene->WriteSceneFlags(SceneFlags{true, mSyncLight});
    if (!useNewSolution)
        scene->WriteSceneFlags(SceneFlags{false, mSyncLight});
    removeUpdateBadge();
}

} // namespace

Settings* CurrentSettingsDialog() {
    return settingsDialog();
}

void ShowSettingsWithVersion() {
    QWidget* dialog = ShowSettingsDialog();
    QString title = dialog->windowTitle();
    // A title containing [*] gets the plug-in version followed by _Beta in its place; a title
    // without the marker is left as it is.
    title.replace(QStringLiteral("[*]"), QString::fromUtf8(kPluginVersion) + QStringLiteral("_Beta"));
    dialog->setWindowTitle(title);
}

QWidget* ShowSettingsDialog() {
    InstallChineseTranslator();
    // Any earlier dialog is closed and deleted, so only one Settings dialog exists at a time.
    CloseAndDeleteDialog(settingsDialog());
    auto* dialog = new Settings(nullptr);
    // The dialog is stored before the tooltips are set, because SetSettingsSwitchTooltips returns
    // early without a dialog.
    settingsDialog() = dialog;
    Ui_Settings* ui = dialog->ui.get();
    SetSettingsSwitchTooltips();

    ConfigOptions options;
    const bool settingsRead = GetConfigFile(ConfigKind::Settings)->ReadOptions(options);
    // Only stored sizes 0 to 3 are used. Unread settings or a value such as 5 select index 1,
    // while a stored 2 selects 2.
    ui->comboBox->setCurrentIndex(
        settingsRead && options.image_size >= 0 && options.image_size <= 3 ? options.image_size : 1);

    SceneFlags flags;
    // Stored flags select one button in each group.
    if (GetSceneConfig(false)->ReadSceneFlags(flags)) {
        (flags.coordinateXY ? ui->rb_newSolution : ui->rb_oldSolution)->setChecked(true);
        (flags.syncLightStructure ? ui->rb_sync_light : ui->rb_no_light)->setChecked(true);
    } else {
        // Without scene flags, the scene choices are disabled and left on the new-solution and
        // no-light defaults.
        ui->rb_sync_light->setEnabled(false);
        ui->rb_no_light->setEnabled(false);
        ui->rb_no_light->setChecked(true);
        ui->hover_light->setEnabled(false);
        ui->hover_unsync->setEnabled(false);
        ui->rb_newSolution->setEnabled(false);
        ui->rb_newSolution->setChecked(true);
        ui->label_2->setEnabled(false);
        ui->rb_oldSolution->setEnabled(false);
        ui->label_3->setEnabled(false);
    }

    SyncState* state = SyncState::Instance();
    SyncState::LoadSettings(state);
    // The boxes show what is stored, so OK never turns a stored choice back on unseen.
    ui->cb_autoSave->setChecked(state->autoSave);
    ui->cb_showSolution->setChecked(state->showSolution);
    // While Tandem runs, the image size and scene choices are disabled; the two check boxes stay
    // usable.
    if (state->tandemActive) {
        for (QWidget* widget : {static_cast<QWidget*>(ui->rb_sync_light), static_cast<QWidget*>(ui->comboBox),
                                static_cast<QWidget*>(ui->rb_no_light), static_cast<QWidget*>(ui->hover_light),
                                static_cast<QWidget*>(ui->hover_unsync), static_cast<QWidget*>(ui->rb_newSolution),
                                static_cast<QWidget*>(ui->label_2), static_cast<QWidget*>(ui->rb_oldSolution),
                                static_cast<QWidget*>(ui->label_3)})
            widget->setEnabled(false);
    }
    dialog->setWindowFlags(kPromptFlags);
    const QString hover = qtPath(lightAsset("hover.png"));
    for (QLabel* label : {ui->label_2, ui->label_3, ui->hover_light, ui->hover_unsync})
        SetLabelImage(label, hover);

    QtSlotPool* pool = EnsureQtSlotPool();
    // rb_sync_light is enabled only when scene flags were read and Tandem is not running.
    // Otherwise OK sends nothing to OnSettingsConfirmed.
    if (ui->rb_sync_light->isEnabled()) {
        // BitmapPix is not a registered meta type: the functor takes it directly.
        QObject::connect(dialog, &Settings::sendSettings, pool,
                         [](BitmapPix imageSize, bool autoSave, bool showSolution, bool useOldSolution,
                            bool useNewSolution, bool mSyncLight) {
                             OnSettingsConfirmed(imageSize, autoSave, showSolution, useOldSolution, useNewSolution,
                                                 mSyncLight);
                         });
    }
    // The atomic flag is read once, and the same value is used for both update checks below.
    const bool hasUpdate = UpdateInfo::Instance()->hasUpdate.load();
    if (hasUpdate) {
        ui->pushButton->setText(QtText(TextId::NewVersion));
        SetLabelImage(ui->label, qtPath(lightAsset("update_arrow.png")));
        if (!HostIsChinese()) {
            // Outside Chinese, the arrow and the update label are shifted to fit the other text.
            ui->label->move(ui->label->x() - 10, ui->label->y());
            ui->label_update->move(ui->label_update->x() + 8, ui->label_update->y() + 1);
        }
    }
    ui->groupBox_5->setStyleSheet(QStringLiteral("QGroupBox{border:none}"));
    const std::string updatePicture = lightAsset("update.png");
    // The update picture is shown only when it exists on disk, since removeUpdateBadge may have
    // deleted it.
    if (hasUpdate && std::filesystem::exists(updatePicture))
        SetLabelImage(ui->label_update, qtPath(updatePicture));
    // The update request is connected on every showing and reports its failures in a box.
    QObject::connect(dialog, &Settings::updatePlugin, pool,
                     [] { GuardHostBoundary(L"OnUpdatePlugin", FailureReport::Box, [] { OnUpdatePlugin(); }); });
    dialog->show();
    return dialog;
}

void OnSettingsConfirmed(BitmapPix imageSize, bool autoSave, bool showSolution, bool useOldSolution,
                         bool useNewSolution, bool mSyncLight) {
    GuardHostBoundary(L"OnSettingsConfirmed", FailureReport::Box, [&] {
        storeSettings(imageSize, autoSave, showSolution, useOldSolution, useNewSolution, mSyncLight);
    });
}

void SetSettingsSwitchTooltips() {
    if (!settingsDialog())
        return;
    QByteArray xy;
    QByteArray flip;
    LoadHalfSizePng(qtPath(lightAsset("X_Y.png")), xy);
    LoadHalfSizePng(qtPath(lightAsset("Y_-Y.png")), flip);
    // Built on the first call, with the pictures of that call.
    const auto tip = [](const wchar_t* text, const QByteArray& png) {
        // arg replaces the text's lowest-numbered marker with the PNG encoded as base64.
        return QString::fromWCharArray(text).arg(QString::fromLatin1(png.toBase64()));
    };
    std::optional<std::array<QString, 4>>& tips = PluginState::Get().switchTooltips;
    // The tooltips are built once per process.
    if (!tips)
        tips = std::array<QString, 4>{
            tip(EnglishText(TextId::CoordinateXYTip), xy), tip(ChineseText(TextId::CoordinateXYTip), xy),
            tip(EnglishText(TextId::CoordinateFlipTip), flip), tip(ChineseText(TextId::CoordinateFlipTip), flip)};
    const bool chinese = HostIsChinese();
    // Tooltips are stored as English XY, Chinese XY, English flip and Chinese flip, so a Chinese
    // host reads entries 1 and 3.
    settingsDialog()->ui->label_2->setToolTip((*tips)[chinese ? 1 : 0]);
    settingsDialog()->ui->label_3->setToolTip((*tips)[chinese ? 3 : 2]);
}

} // namespace maxlinker
