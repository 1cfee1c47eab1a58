// Shows every dialog of the library with sample values and saves each as a PNG, in English and in Chinese, for a
// person to look at. Usage: vxr_qt_screenshots <output folder> <vxr_qt_zh_CN.qm> <sample picture folder>

#include "beta_tips.h"
#include "compatibility_dialog.h"
#include "coordinate_tips_dialog.h"
#include "group_export_msg.h"
#include "progress_bar.h"
#include "quick_opt.h"
#include "settings.h"
#include "skp_exp_dialog.h"
#include "update_dialog.h"
#include "wait_pane.h"
#include "ui_beta_tips.h"
#include "ui_compatibility_dialog.h"
#include "ui_coordinate_tips_dialog.h"
#include "ui_progress_bar.h"
#include "ui_quick_opt.h"
#include "ui_settings.h"
#include "ui_skp_exp_dialog.h"

#include "platform/command_line.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QPixmap>
#include <QTranslator>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Shot {
    const char* name;
    std::function<std::unique_ptr<QDialog>()> make;
};

class Screenshots {
public:
    Screenshots(QString outDir, QString pictureDir) : outDir(std::move(outDir)), pictureDir(std::move(pictureDir)) {}

    QString picture(const char* file) const { return QDir(pictureDir).filePath(QString::fromLatin1(file)); }
    std::u16string widePicture(const char* file) const { return picture(file).toStdU16String(); }

    // Shows each dialog, lets it lay out and saves what it paints; returns the number of failures.
    int save(const std::vector<Shot>& shots, const QString& language) const {
        int failures = 0;
        for (const Shot& shot : shots) {
            std::unique_ptr<QDialog> dialog = shot.make();
            dialog->show();
            QApplication::processEvents();
            const QString file = QDir(outDir).filePath(QStringLiteral("%1_%2.png").arg(shot.name, language));
            if (!dialog->grab().save(file)) {
                std::fprintf(stderr, "cannot save %s\n", qPrintable(file));
                ++failures;
            }
            dialog->close();
        }
        return failures;
    }

    // The export dialog as the plug-in shows it for one kind, with its settings group open.
    std::unique_ptr<QDialog> exportDialog(DiologType type) const {
        auto dialog = std::make_unique<SkpExpDialog>(type, widePicture("arrow_up.png"), widePicture("arrow_down.png"));
        Ui_SkpExp_dialog* ui = dialog->ui;
        ui->cmb_lay->hide();
        ui->cmb_pix->hide();
        if (type == DiologVxp) {
            ui->cbox_hide->hide();
            ui->cbox_group_export->setChecked(true);
        } else {
            ui->pushButton->hide();
            ui->cbx_collapse->hide();
            ui->cbox_select_only->setChecked(true);
        }
        ui->btn_setting->click();
        return dialog;
    }

    // The badge texts are the plug-in's own, not translated through the library.
    std::vector<Shot> shots(bool chinese) const {
        return {
            {"export_vxp", [this] { return exportDialog(DiologVxp); }},
            {"export_skp", [this] { return exportDialog(DiologSkp); }},
            {"group_export_msg", [this] { return std::make_unique<GroupExportMsg>(widePicture("group_example.png")); }},
            {"settings",
             [this, chinese] {
                 auto dialog = std::make_unique<Settings>();
                 Ui_Settings* ui = dialog->ui;
                 for (QLabel* label : {ui->label_2, ui->label_3, ui->hover_light, ui->hover_unsync})
                     label->setPixmap(QPixmap(picture("hover.png")));
                 // As the plug-in shows a known update.
                 ui->pushButton->setText(chinese ? QString::fromUtf8("有新版本") : QStringLiteral("New Version"));
                 ui->label->setPixmap(QPixmap(picture("update_arrow.png")));
                 ui->label_update->setPixmap(QPixmap(picture("update.png")));
                 if (!chinese) {
                     ui->label->move(ui->label->pos() - QPoint(10, 0));
                     ui->label_update->move(ui->label_update->pos() + QPoint(8, 1));
                 }
                 ui->groupBox_5->setStyleSheet(QStringLiteral("QGroupBox{border:none}"));
                 ui->comboBox->setCurrentIndex(1);
                 ui->rb_newSolution->setChecked(true);
                 ui->rb_no_light->setChecked(true);
                 return dialog;
             }},
            {"compatibility",
             [this] {
                 auto dialog = std::make_unique<CompatibilityDialog>();
                 dialog->ui->rb_unsync->setChecked(true);
                 dialog->ui->label_6->setPixmap(QPixmap(picture("hover.png")));
                 dialog->ui->label_7->setPixmap(QPixmap(picture("hover.png")));
                 dialog->ui->groupBox_2->setStyleSheet(QStringLiteral("QGroupBox{border:none}"));
                 return dialog;
             }},
            {"coordinate_tips",
             [this] {
                 auto dialog = std::make_unique<coordinateTipsDialog>();
                 dialog->ui->label_tip->setPixmap(QPixmap(picture("tips.png")));
                 dialog->ui->label->setPixmap(QPixmap(picture("coordinates.png")));
                 dialog->ui->groupBox_3->setStyleSheet(QStringLiteral("QGroupBox{border:none}"));
                 return dialog;
             }},
            {"beta_tips",
             [this] {
                 auto dialog = std::make_unique<betaTips>();
                 // The notice deletes itself on close; here the owner does that.
                 dialog->setAttribute(Qt::WA_DeleteOnClose, false);
                 dialog->ui->label_tip->setPixmap(QPixmap(picture("tips.png")));
                 dialog->ui->groupBox_2->setStyleSheet(QStringLiteral("QGroupBox{border:none}"));
                 return dialog;
             }},
            {"quick_opt",
             [] {
                 auto dialog = std::make_unique<QuickOpt>();
                 dialog->updateUI(2, 5, 12480, 6402);
                 dialog->ui->slider->setValue(60);
                 return dialog;
             }},
            {"progress_bar",
             [] {
                 auto dialog = std::make_unique<ProgressBar>();
                 dialog->ui->progressBar->setValue(40);
                 return dialog;
             }},
            {"update_dialog",
             [this] {
                 const QString whatsNew =
                     QStringLiteral("<a href=\"https://www.example.com/release-notes\" style=\"color:white\">%1</a>")
                         .arg(QCoreApplication::translate("UpdateDialog", "What's new"));
                 return std::make_unique<UpdateDialog>(picture("update_bk.png"), whatsNew);
             }},
            {"waitpane", [] { return std::make_unique<waitpane>(); }},
        };
    }

private:
    QString outDir;
    QString pictureDir;
};

} // namespace

int main(int argc, char** argv) {
    vexo::platform::CommandLine commandLine(
        "vxr_qt_screenshots",
        "usage: vxr_qt_screenshots <output folder> <vxr_qt_zh_CN.qm> <sample picture folder>\n"
        "Shows every dialog of the library with sample values and saves each as a PNG into <output folder>\n"
        "(created when missing), once in English and once translated by the given .qm file.\n",
        {}, 3, 3);
    if (const int code = commandLine.parse(argc, argv); code >= 0)
        return code;
    const std::vector<std::string>& arguments = commandLine.operands();
    // Qt is given the program name only: the command line is ours.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    const QString outDir = QString::fromLocal8Bit(arguments[0].c_str());
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "vxr_qt_screenshots: cannot create %s\n", arguments[0].c_str());
        return 1;
    }
    const Screenshots screenshots(outDir, QString::fromLocal8Bit(arguments[2].c_str()));

    // 3ds Max runs its Qt interface with the Windows default 9 pt font; the forms are laid out for it.
    QFont font = QApplication::font();
    font.setPointSize(9);
    QApplication::setFont(font);

    int failures = screenshots.save(screenshots.shots(false), QStringLiteral("en"));

    // The dialogs translate only while they are built, so the translator goes in first.
    QTranslator chinese;
    if (!chinese.load(QString::fromLocal8Bit(arguments[1].c_str()))) {
        std::fprintf(stderr, "vxr_qt_screenshots: cannot load %s\n", arguments[1].c_str());
        return 1;
    }
    QApplication::installTranslator(&chinese);
    failures += screenshots.save(screenshots.shots(true), QStringLiteral("zh_CN"));
    QApplication::removeTranslator(&chinese);

    return failures == 0 ? 0 : 1;
}
