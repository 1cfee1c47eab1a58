/*
 * Builds the test-version notice from its form, fits its texts, makes it delete itself on close,
 * and makes OK only hide it.
 */
#include "beta_tips.h"

#include "form_fit.h"
#include "ui_beta_tips.h"

betaTips::betaTips(QWidget* parent) : QDialog(parent), ui(new Ui_betaTips) {
    ui->setupUi(this);
    keepTextsWhole(this);
    setAttribute(Qt::WA_DeleteOnClose);
    connect(ui->button_ok, &QPushButton::clicked, ui->button_ok, [this] { hide(); });
}

betaTips::~betaTips() = default;
