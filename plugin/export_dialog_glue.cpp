/*
 * Builds and drives the export options dialog in its VXP and SKP variants. ShowExportDialog
 * replaces any earlier dialog, presets it from the variant's option file, hides the widgets the
 * variant does not use and connects startExport to OnExportVxp or OnExportSkp. Those run runExport
 * under a guard that shows errors in a box: it fills an ExportRequest, remembers the selected-only
 * choice in SyncState, stores the options, begins an export session and has the host export a
 * placeholder file. The dialog and the help window live in PluginState through QPointer, so they
 * read as null once deleted.
 */
#include "export_dialog_glue.h"

#include "config_file.h"
#include "dialog_support.h"
#include "export_session.h"
#include "host_support.h"
#include "plugin_state.h"
#include "qt_slot_pool.h"
#include "string_table.h"
#include "sync_state.h"

#include "core_interface.h"
#include "group_export_msg.h"
#include "platform/utf8.h"
#include "skp_exp_dialog.h"
#include "ui_skp_exp_dialog.h"

#include <QComboBox>
#include <QPointer>
#include <QTranslator>

#include <algorithm>
#include <exception>
#include <string>

namespace maxlinker {

namespace {

// Window flags of both tool windows: a dialog that stays above other windows, with a title and
// only a close button.
constexpr Qt::WindowFlags kToolFlags =
    Qt::Dialog | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint;

// The export dialog shown last and the group-export help.
QPointer<SkpExpDialog>& exportDialog() {
    return PluginState::Get().exportDialog;
}

QPointer<GroupExportMsg>& groupExportMsg() {
    return PluginState::Get().groupExportMsg;
}

// A picture of the plug-in's folder, as the dialog library takes it.
std::u16string picturePath(const std::wstring& file, AssetTheme theme = AssetTheme::Light) {
    return vexo::platform::utf8ToUtf16(NativeAssetPath(file, theme));
}

// A preset index that the combo box holds; anything else becomes the nearest index it has.
void setClampedIndex(QComboBox* combo, int index) {
    // An empty combo box is left alone; in a four-item box an index of 5 becomes 3 and -1 becomes
    // 0.
    if (combo->count() > 0)
        combo->setCurrentIndex(std::clamp(index, 0, combo->count() - 1));
}

const char* flag(bool value) {
    return value ? "1" : "0";
}

// The texture size named in the SKP analytics event; index 0 and any unknown index read as 512.
const char* bitmapText(int index) {
    switch (index) {
    case 1:
        return "1024";
    case 2:
        return "2048";
    case 3:
        return "4096";
    default:
        return "512";
    }
}

// The steps shared by both variants; `vxp` selects the variant's fields, file and event.
void runExport(const QExportOptions& o, bool vxp) {
    ConfigFile* file = GetConfigFile(vxp ? ConfigKind::VxpExport : ConfigKind::SkpExport);
    ExportRequest request{};
    request.originToCenter = o.originToCenter;
    request.includeHidden = o.includeHidden;
    request.selectedOnly = o.selectedOnly;
    request.hideAllEdges = o.hideAllEdges;
    // The request's path field takes a non-const pointer, hence the cast; a null path becomes an
    // empty string.
    request.outputPath = const_cast<char*>(o.filePath ? o.filePath : "");
    request.mergeCoplanar = o.mergeCoplanar;
    request.notCollapse = o.notCollapse;
    // The texture size comes from the settings file, not from the dialog's bitmapIndex, which only
    // feeds the analytics event.
    request.imageSize = ReadImageSizeSetting();
    // Fields used by sync commands stay 0 for a dialog export; group keeping applies only to VXP.
    request.autoSave = 0;
    request.showSolution = 0;
    request.coordinateXY = 0;
    request.keepGroup = vxp ? o.keepGroup : 0;
    request.exportKind = vxp ? 1 : 0;
    request.commandName = vxp ? "ExpVxp" : "ExpSkp";
    request.lightStructureSync = 0;

    // The selected-only choice is remembered per variant before the path check, so the next dialog
    // of that variant starts with it even when no file was chosen.
    SyncState* state = SyncState::Instance();
    (vxp ? state->vxpSelectedOnly : state->skpSelectedOnly) = o.selectedOnly;
    // Without a target path nothing is stored or exported.
    if (!o.filePath || !*o.filePath)
        return;

    // Options that cannot be stored do not stop the export.
    try {
        file->WriteOptions(ConfigOptionsFromExport(o), false);
    } catch (const std::exception&) {
    }

    // False when a session is begun already; the host export still runs, and the guard below then
    // leaves that other session alone.
    const bool began = BeginExportSession(&request);
    if (vxp) {
        ReportEvent("P_3dmaxtandem_export_vxp", {{"selected_only", flag(o.selectedOnly)},
                                                 {"keep_group", flag(o.keepGroup)},
                                                 {"auto_collapse", flag(!o.notCollapse)}});
    } else {
        ReportEvent("P_3dmaxtandem_export_skp", {{"selected_only", flag(o.selectedOnly)},
                                                 {"resize_bitmap", bitmapText(o.bitmapIndex)},
                                                 {"hide_all_edges", flag(o.hideAllEdges)},
                                                 {"origin_to_center", flag(o.originToCenter)},
                                                 {"merge_coplanar_faces", flag(o.mergeCoplanar)},
                                                 {"including_hidden_objects", flag(o.includeHidden)}});
    }
    // However RunHostExport ends, a session this call began and the host never performed is
    // returned to idle before the request on this stack goes away.
    const UnconsumedSessionEnd end(began, &request);
    RunHostExport(kDialogPlaceholderFile);
}

// The slots run inside the dialog's signal: an error is shown, never passed on into the dialog library.
void runExportSlot(const QExportOptions& o, bool vxp) {
    GuardHostBoundary(vxp ? L"OnExportVxp" : L"OnExportSkp", FailureReport::Box, [&] { runExport(o, vxp); });
}

} // namespace

SkpExpDialog* CurrentExportDialog() {
    return exportDialog();
}

GroupExportMsg* CurrentGroupExportMsg() {
    return groupExportMsg();
}

void ShowVxpExportDialog() {
    QWidget* dialog = ShowExportDialog(DiologVxp);
    dialog->setWindowTitle(QtText(TextId::ExportVxpTitle));
    dialog->show();
}

void ShowSkpExportDialog() {
    QWidget* dialog = ShowExportDialog(DiologSkp);
    dialog->setWindowTitle(QtText(TextId::ExportSkpTitle));
}

QWidget* ShowExportDialog(DiologType type) {
    InstallChineseTranslator();
    const std::u16string expanded = picturePath(L"arrow_up.png");
    const std::u16string collapsed = picturePath(L"arrow_down.png");
    // The earlier dialog is closed and deleted before the new one takes its place in the plug-in's
    // state; one already deleted reads as null and is skipped.
    CloseAndDeleteDialog(exportDialog());
    auto* dialog = new SkpExpDialog(type, expanded, collapsed, nullptr);
    exportDialog() = dialog;

    const bool skp = type != DiologVxp;
    ConfigFile* file = GetConfigFile(skp ? ConfigKind::SkpExport : ConfigKind::VxpExport);
    ConfigOptions options;
    // Presets apply only when the option file exists; num_of_layers counts from 1, so 3 layers
    // select index 2.
    if (file->ReadOptions(options)) {
        setClampedIndex(dialog->ui->cmb_pix, options.image_size);
        setClampedIndex(dialog->ui->cmb_lay, options.num_of_layers - 1);
        dialog->saveDir = options.single_main_des_dir;
        dialog->extraDir = options.batch_main_des_dir;
        dialog->browseDir = options.batch_main_src_dir;
        dialog->ui->cbx_collapse->setChecked(options.auto_collapse);
        dialog->ui->cbox_group_export->setChecked(options.group_export);
    }
    SyncState* state = SyncState::Instance();
    dialog->setWindowFlags(kToolFlags);
    QtSlotPool* pool = EnsureQtSlotPool();
    QObject::connect(dialog->ui->radioBtn_single, &QAbstractButton::clicked, dialog->ui->radioBtn_single,
                     [] { OnExportOptionButtonClicked(); });
    if (skp) {
        dialog->ui->pushButton->hide();
        dialog->ui->cmb_lay->hide();
        dialog->ui->cmb_pix->hide();
        dialog->ui->cbx_collapse->hide();
        dialog->ui->cbox_select_only->setChecked(state->skpSelectedOnly);
        // A direct connection runs the slot inside the dialog's signal, which is why the slots
        // keep every error from leaving them.
        QObject::connect(
            dialog, &SkpExpDialog::startExport, pool, [](QExportOptions o) { OnExportSkp(o); }, Qt::DirectConnection);
    } else {
        dialog->ui->cmb_lay->hide();
        dialog->ui->cbox_hide->hide();
        dialog->ui->cmb_pix->hide();
        dialog->ui->cbox_select_only->setChecked(state->vxpSelectedOnly);
        QObject::connect(
            dialog, &SkpExpDialog::startExport, pool, [](QExportOptions o) { OnExportVxp(o); }, Qt::DirectConnection);
        QObject::connect(dialog->ui->pushButton, &QAbstractButton::pressed, dialog->ui->pushButton,
                         [] { OnGroupExportButtonPressed(); });
    }
    dialog->show();
    return dialog;
}

void OnExportVxp(const QExportOptions& options) {
    runExportSlot(options, true);
}

void OnExportSkp(const QExportOptions& options) {
    runExportSlot(options, false);
}

void ShowGroupExportMsg() {
    const bool chinese = HostIsChinese();
    // Translates only a window created during this call.
    QTranslator translator;
    if (chinese)
        translator.load(QString::fromStdString(NativeTranslationPath()));
    QCoreApplication::installTranslator(&translator);
    const std::u16string picture =
        picturePath(chinese ? L"label_Group_Msg_one_cn.png" : L"label_Group_Msg_one_en.png", AssetTheme::Dark);
    // Created only once; later calls reset flags and title and show it again, so the picture
    // chosen by the first call's language stays.
    if (!groupExportMsg())
        groupExportMsg() = new GroupExportMsg(picture, nullptr);
    // Changing window flags hides a shown window, so show() comes after it.
    groupExportMsg()->setWindowFlags(kToolFlags);
    groupExportMsg()->setWindowTitle(QtText(TextId::GroupExportHelpTitle));
    groupExportMsg()->show();
}

void OnGroupExportButtonPressed() {
    GuardHostBoundary(L"OnGroupExportButtonPressed", FailureReport::Box, [] { ShowGroupExportMsg(); });
}

void OnExportOptionButtonClicked() {
    if (exportDialog())
        exportDialog()->ui->radioBtn_single->setChecked(true);
}

} // namespace maxlinker
