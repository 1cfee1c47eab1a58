/*
 * Fills the panel from counts the controller passes. updateUI writes the object, face and vertex
 * numbers, showing with-modifier over candidates when any object carries the modifier, so 2 and 5
 * give 2/5. It enables the detail labels, check box and apply button only in that case. The add
 * button stays enabled while any candidate exists. switchAddDelete relabels the button and records
 * addMode, and the slider handler mirrors its value as a percentage.
 */
#include "quick_opt.h"

#include "form_fit.h"
#include "ui_quick_opt.h"

QuickOpt::QuickOpt(QWidget* parent) : QDialog(parent), ui(new Ui_QuickOpt) {
    ui->setupUi(this);
    keepTextsWhole(this);
    addMode = true;
}

QuickOpt::~QuickOpt() = default;

void QuickOpt::updateUI(int withModifier, int candidates, unsigned long faces, unsigned long vertices) {
    const bool anyWithModifier = withModifier != 0;
    ui->label_obj_num->setText(anyWithModifier
                                   ? QString::number(withModifier) + QLatin1Char('/') + QString::number(candidates)
                                   : QString::number(candidates));
    ui->label_face_num->setText(QString::number(faces));
    ui->label_vert_num->setText(QString::number(vertices));
    ui->label_obj_num->setEnabled(anyWithModifier);
    ui->label_face_num->setEnabled(anyWithModifier);
    ui->label_vert_num->setEnabled(anyWithModifier);
    ui->btn_add->setEnabled(anyWithModifier || candidates != 0);
    // Add mode only when no object carries the modifier.
    switchAddDelete(!anyWithModifier);
    ui->checkBox->setEnabled(anyWithModifier);
    ui->btn_apply->setEnabled(anyWithModifier);
}

void QuickOpt::switchAddDelete(bool add) {
    ui->btn_add->setText(add ? tr("Add ProOptimizer Modifier") : tr("Delete ProOptimizer Modifier"));
    addMode = add;
}

void QuickOpt::on_slider_valueChanged(int) {
    ui->label_percentage->setText(QString::number(ui->slider->value()) + QLatin1Char('%'));
}
