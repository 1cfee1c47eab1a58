#include "coordinate_tips_dialog.h"

#include "form_fit.h"
#include "ui_coordinate_tips_dialog.h"

coordinateTipsDialog::coordinateTipsDialog(QWidget* parent) : QDialog(parent), ui(new Ui_coordinateTipsDialog) {
    ui->setupUi(this);
    keepTextsWhole(this);

    // OK: the answer first, then close (a reject), then accept, so a modal run still ends Accepted.
    connect(ui->pushButton, &QPushButton::clicked, ui->pushButton, [this] { okBtnChecked(); });
    connect(ui->pushButton, &QPushButton::clicked, ui->pushButton, [this] { close(); });
    connect(ui->pushButton, SIGNAL(clicked()), this, SLOT(accept()));
}

coordinateTipsDialog::~coordinateTipsDialog() = default;

void coordinateTipsDialog::okBtnChecked() {
    emit sendOption(ui->checkBox->isChecked());
}
