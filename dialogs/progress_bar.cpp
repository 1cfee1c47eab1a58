#include "progress_bar.h"

#include "form_fit.h"
#include "ui_progress_bar.h"

ProgressBar::ProgressBar(QWidget* parent) : QDialog(parent), ui(new Ui_ProgressBar) {
    ui->setupUi(this);
    keepTextsWhole(this);
    cancelled = false;
}

ProgressBar::~ProgressBar() = default;

// The box's only button is Cancel. The form's rejected-to-reject connection runs afterwards on the closed window.
void ProgressBar::on_buttonBox_clicked(QAbstractButton*) {
    cancelled = true;
    close();
}
