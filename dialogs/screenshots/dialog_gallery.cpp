/*
 * Lists the dialogs the gallery can build. entries returns records that each hold a name, a pair
 * of sizes and a factory lambda that builds and fills one dialog. Pictures come from the Light or
 * Dark theme under the host's UI folder. The lambdas capture Pictures and the language flag by
 * value, so they stay usable after entries returns. Helpers build the export and settings dialogs
 * in each state, updateBackdrop draws the update dialog's picture once into a temporary folder,
 * and useHostFont sets the application font size.
 */
#include "dialog_gallery.h"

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
#include "ui_update_dialog.h"
#include "ui_wait_pane.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QLinearGradient>
#include <QMovie>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>

namespace dialog_gallery {
namespace {

class Pictures {
public:
    explicit Pictures(const QString& hostUiDir) : root(hostUiDir) {}

    QString light(const char* file) const { return path("Light", file); }
    QString dark(const char* file) const { return path("Dark", file); }

private:
    QString path(const char* theme, const char* file) const {
        return QDir(root).filePath(
            QStringLiteral("Icons/Icons/%1/vexoassets/%2").arg(QLatin1String(theme), QLatin1String(file)));
    }
    QString root;
};

// The update dialog's picture comes with the update notice, which nothing here receives: a stand-in backdrop.
QString updateBackdrop() {
    // Static, so the folder and its file last until the program ends; the picture is drawn at most
    // once, and later calls reuse the saved file.
    static QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("update_backdrop.png"));
    if (!QFile::exists(file)) {
        // A 401 by 200 diagonal gradient with a faint white ring.
        QPixmap picture(401, 200);
        QPainter painter(&picture);
        QLinearGradient gradient(0, 0, 401, 200);
        gradient.setColorAt(0, QColor(0x1d, 0x35, 0x57));
        gradient.setColorAt(1, QColor(0x3f, 0x7c, 0xac));
        painter.fillRect(picture.rect(), gradient);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(255, 255, 255, 40), 10));
        painter.drawEllipse(QPointF(330, 70), 60, 60);
        // The painter is ended before saving so the drawing is complete in the pixmap.
        painter.end();
        picture.save(file);
    }
    return file;
}

// The export dialog as the plug-in shows it for one kind, its settings group open or closed.
std::unique_ptr<QDialog> exportDialog(const Pictures& pictures, DiologType type, bool open) {
    // The arrows for the collapsible settings group come from the Light theme.
    auto dialog = std::make_unique<SkpExpDialog>(type, pictures.light("arrow_up.png").toStdU16String(),
                                                 pictures.light("arrow_down.png").toStdU16String());
    Ui_SkpExp_dialog* ui = dialog->ui.get();
    // Both combo boxes are hidden for every kind.
    ui->cmb_lay->hide();
    ui->cmb_pix->hide();
    // The archive kind hides the hide box and ticks group export. Any other kind hides the push
    // button and collapse box and ticks selected-only.
    if (type == DiologVxp) {
        ui->cbox_hide->hide();
        ui->cbox_group_export->setChecked(true);
    } else {
        ui->pushButton->hide();
        ui->cbx_collapse->hide();
        ui->cbox_select_only->setChecked(true);
    }
    // Clicking the settings button opens the group through the dialog's own handler.
    if (open)
        ui->btn_setting->click();
    return dialog;
}

// The settings dialog as the plug-in shows it, with or without a known update.
std::unique_ptr<QDialog> settingsDialog(const Pictures& pictures, bool chinese, bool update) {
    auto dialog = std::make_unique<Settings>();
    Ui_Settings* ui = dialog->ui.get();
    // All four hint labels show the same hover picture.
    for (QLabel* label : {ui->label_2, ui->label_3, ui->hover_light, ui->hover_unsync})
        label->setPixmap(QPixmap(pictures.light("hover.png")));
    if (update) {
        ui->pushButton->setText(chinese ? QString::fromUtf8("有新版本") : QStringLiteral("New Version"));
        ui->label->setPixmap(QPixmap(pictures.light("update_arrow.png")));
        // In English the arrow moves 10 pixels left, and the update label 8 right and 1 down.
        if (!chinese) {
            ui->label->move(ui->label->pos() - QPoint(10, 0));
            ui->label_update->move(ui->label_update->pos() + QPoint(8, 1));
        }
        ui->label_update->setPixmap(QPixmap(pictures.light("update.png")));
    }
    ui->groupBox_5->setStyleSheet(QStringLiteral("QGroupBox{border:none}"));
    // Fixed selections give the dialog the same state every time it is built.
    ui->comboBox->setCurrentIndex(1);
    ui->rb_newSolution->setChecked(true);
    ui->rb_no_light->setChecked(true);
    return dialog;
}

} // namespace

// Factories that need no picture or language flag capture nothing.
std::vector<Entry> entries(const QString& hostUiDir, bool chinese) {
    const Pictures pictures(hostUiDir);
    return {
        {"export_vxp", {275, 201}, [=] { return exportDialog(pictures, DiologVxp, false); }},
        {"export_vxp_settings", {275, 271}, [=] { return exportDialog(pictures, DiologVxp, true); }},
        {"export_skp", {275, 201}, [=] { return exportDialog(pictures, DiologSkp, false); }},
        {"export_skp_settings", {275, 339}, [=] { return exportDialog(pictures, DiologSkp, true); }},
        {"group_export_msg",
         {630, 478},
         [=] {
             // This picture comes from the Dark theme, in the language's variant.
             const char* picture = chinese ? "label_Group_Msg_one_cn.png" : "label_Group_Msg_one_en.png";
             return std::make_unique<GroupExportMsg>(pictures.dark(picture).toStdU16String());
         }},
        {"settings", {305, 405}, [=] { return settingsDialog(pictures, chinese, false); }},
        {"settings_update", {305, 405}, [=] { return settingsDialog(pictures, chinese, true); }},
        {"compatibility",
         {436, 160},
         [=] {
             auto dialog = std::make_unique<CompatibilityDialog>();
             dialog->ui->rb_unsync->setChecked(true);
             dialog->ui->label_6->setPixmap(QPixmap(pictures.light("hover.png")));
             dialog->ui->label_7->setPixmap(QPixmap(pictures.light("hover.png")));
             dialog->ui->groupBox_2->setStyleSheet(QStringLiteral("QGroupBox{border:none}"));
             return dialog;
         }},
        {"coordinate_tips",
         {436, 316},
         [=] {
             auto dialog = std::make_unique<coordinateTipsDialog>();
             dialog->ui->label_tip->setPixmap(QPixmap(pictures.light("tips.png")));
             dialog->ui->label->setPixmap(QPixmap(pictures.light(chinese ? "coor_cn.png" : "coor_en.png")));
             dialog->ui->groupBox_3->setStyleSheet(QStringLiteral("QGroupBox{border:none}"));
             return dialog;
         }},
        {"beta_tips",
         {436, 144},
         [=] {
             auto dialog = std::make_unique<betaTips>();
             // The notice deletes itself on close; here its owner does that.
             dialog->setAttribute(Qt::WA_DeleteOnClose, false);
             dialog->ui->label_tip->setPixmap(QPixmap(pictures.light("tips.png")));
             dialog->ui->groupBox_2->setStyleSheet(QStringLiteral("QGroupBox{border:none}"));
             return dialog;
         }},
        {"quick_opt",
         {292, 307},
         [] {
             auto dialog = std::make_unique<QuickOpt>();
             // Two of five objects carry the modifier, so the object label reads 2/5 and the panel
             // is in delete mode; the slider at 60 shows 60%.
             dialog->updateUI(2, 5, 124800, 64020);
             dialog->ui->slider->setValue(60);
             return dialog;
         }},
        {"quick_opt_empty", {292, 307}, [] { return std::make_unique<QuickOpt>(); }},
        {"progress_bar",
         {320, 104},
         [] {
             auto dialog = std::make_unique<ProgressBar>();
             dialog->ui->progressBar->setValue(40);
             return dialog;
         }},
        {"update_dialog",
         {400, 261},
         [] {
             // The link text is translated in the UpdateDialog context and drawn in white.
             const QString whatsNew =
                 QStringLiteral("<a href=\"https://www.example.com/release-notes\" style=\"color:white\">%1</a>")
                     .arg(QCoreApplication::translate("UpdateDialog", "What's new"));
             auto dialog = std::make_unique<UpdateDialog>(updateBackdrop(), whatsNew);
             // The form's placeholders, as a notice of a newer version than the running one fills them.
             Ui_UpdateDialog* ui = dialog->ui.get();
             // replace swaps the form's placeholder version text for the given number; a form
             // without that placeholder keeps its text unchanged.
             ui->label_new->setText(
                 ui->label_new->text().replace(QStringLiteral("3.0.0.0000"), QStringLiteral("1.0.2.0015")));
             ui->label_cur->setText(
                 ui->label_cur->text().replace(QStringLiteral("3.0.0.0000"), QStringLiteral("1.0.1.0070")));
             return dialog;
         }},
        {"waitpane",
         {300, 145},
         [=] {
             auto dialog = std::make_unique<waitpane>();
             // The movie is a child of the dialog and is deleted with it; it must be started to
             // animate.
             auto* movie = new QMovie(pictures.light("ic_load.gif"), QByteArray(), dialog.get());
             dialog->ui->gif_label->setMovie(movie);
             movie->start();
             return dialog;
         }},
    };
}

// Keeps the application's current font and changes only its size, to 8 points.
void useHostFont() {
    QFont font = QApplication::font();
    font.setPointSize(8);
    QApplication::setFont(font);
}

} // namespace dialog_gallery
