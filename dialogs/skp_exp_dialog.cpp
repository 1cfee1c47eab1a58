#include "skp_exp_dialog.h"

#include "form_fit.h"
#include "ui_skp_exp_dialog.h"

#include <QEvent>
#include <QFileDialog>
#include <QIcon>
#include <QPixmap>

#include <type_traits>
#include <utility>

// The plug-in connects to these by member-function pointer: the record travels by value.
static_assert(std::is_same_v<decltype(&SkpExpDialog::startExport), void (SkpExpDialog::*)(QExportOptions)>);
static_assert(std::is_same_v<decltype(&SkpExpDialog::changeMode), void (SkpExpDialog::*)(int)>);

namespace {

// An icon from a picture file; a missing or unreadable file gives an empty icon.
QIcon iconFromFile(const std::u16string& path) {
    return QIcon(QPixmap(QString::fromStdU16String(path)));
}

} // namespace

SkpExpDialog::SkpExpDialog(DiologType type, std::u16string expandedIcon, std::u16string collapsedIcon, QWidget* parent)
    : QDialog(parent), ui(new Ui_SkpExp_dialog), browseDir("C:\\"), saveDir("C:\\"), extraDir("C:\\"),
      expandedIcon(std::move(expandedIcon)), collapsedIcon(std::move(collapsedIcon)), dialogType(type) {
    ui->setupUi(this);
    keepTextsWhole(this);

    ui->cbox_select_only->setEnabled(true);
    mode = 0;
    ui->grp_setting->hide();
    ui->btn_setting->setIcon(iconFromFile(this->collapsedIcon));

    setFixedHeight(201);
    setFixedWidth(275);

    if (dialogType == 0) {
        ui->cbox_edge->hide();
        ui->cbox_center->hide();
        ui->cbox_merge->hide();
    } else {
        ui->cbox_group_export->hide();
    }

    // "Export" first runs the whole export step, then closes the dialog: the order of these two matters.
    connect(ui->radioBtn_single, &QRadioButton::clicked, ui->radioBtn_single, [this] { selectExportFile(); });
    connect(ui->btn_exp, &QPushButton::clicked, this, &SkpExpDialog::btnSaveClicked);
    connect(ui->btn_exp, &QPushButton::clicked, this, &SkpExpDialog::close);
    connect(ui->btn_setting, &QPushButton::clicked, ui->btn_setting, [this] { toggleSettingGroup(); });

    ui->cbox_group_export->installEventFilter(this);
}

SkpExpDialog::~SkpExpDialog() = default;

void SkpExpDialog::OpenDirBrowser() {
    const QString dir = QFileDialog::getExistingDirectory(
        this, tr("choose src Directory."), QString::fromUtf8(browseDir.c_str()), QFileDialog::ShowDirsOnly);
    if (!dir.isEmpty())
        browseDir = dir.toUtf8().toStdString();
}

// The picker does not ask before choosing an existing file: the plug-in's export overwrites it as intended.
QString SkpExpDialog::OpenFileBrowser() {
    const QString filter =
        dialogType != 0 ? tr("SketchUP(*.skp);;All files(*.*)") : tr("Vexo Render(*.vxp *.VXP);;All files(*.*)");
    return QFileDialog::getSaveFileName(this, tr("Choose a file"), QString::fromUtf8(saveDir.c_str()), filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

// Any non-zero mode is stored as 1, but the signal carries the value given.
void SkpExpDialog::setMode(int m) {
    if (m != 0) {
        ui->cbox_select_only->setEnabled(false);
        mode = 1;
    } else {
        ui->cbox_select_only->setEnabled(true);
        mode = 0;
    }
    emit changeMode(m);
}

void SkpExpDialog::receiveOptions() {
    bitmapIndex = ui->cmb_pix->currentIndex();
    keepGroup = ui->cbox_group_export->isChecked();
    groupTiers = ui->cmb_lay->currentIndex() + 1;
    includeHidden = ui->cbox_hide->isChecked();
    originToCenter = ui->cbox_center->isChecked();
    hideAllEdges = ui->cbox_edge->isChecked();
    mergeCoplanar = ui->cbox_merge->isChecked();
    notCollapse = !ui->cbx_collapse->isChecked();
}

// Hides the dialog, asks for the target file and hands everything out, also when the picker was cancelled (then
// with an empty path). The path lives in a local that the receivers see only during the emit; a receiver may end
// the dialog's life, so no member is touched after the signal.
void SkpExpDialog::btnSaveClicked() {
    hide();
    receiveOptions();
    const std::string local = OpenFileBrowser().toUtf8().toStdString();

    QExportOptions options;
    options.originToCenter = originToCenter;
    options.hideAllEdges = hideAllEdges;
    options.modeFlag = mode != 0;
    options.includeHidden = includeHidden;
    options.selectedOnly = ui->cbox_select_only->isChecked();
    options.mergeCoplanar = mergeCoplanar;
    options.extraText = "";
    options.filePath = local.c_str();
    options.keepGroup = keepGroup;
    options.notCollapse = notCollapse;
    options.bitmapIndex = bitmapIndex;
    options.groupTiers = groupTiers;
    emit startExport(options);
}

// Tells the plug-in when the pointer enters or leaves "Keep Group Hierarchy"; the check box still gets the event.
bool SkpExpDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->cbox_group_export) {
        if (event->type() == QEvent::HoverEnter)
            emit showGroupMsg();
        else if (event->type() == QEvent::HoverLeave)
            emit closeGroupMsg();
    }
    return QDialog::eventFilter(watched, event);
}

// Opens or closes the settings group; the dialog's fixed height follows, taller for the .skp options.
void SkpExpDialog::toggleSettingGroup() {
    if (ui->grp_setting->isHidden()) {
        setFixedHeight(dialogType == 0 ? 271 : 339);
        ui->grp_setting->show();
        ui->btn_setting->setIcon(iconFromFile(expandedIcon));
    } else {
        ui->grp_setting->hide();
        setFixedHeight(201);
        ui->btn_setting->setIcon(iconFromFile(collapsedIcon));
    }
}

void SkpExpDialog::selectExportFile() {
    ui->cbox_select_only->setEnabled(true);
    mode = 0;
    emit changeMode(0);
}
