/*
 * Sets up the waitpane dialog from its form, then runs keepTextsWhole over it.
 */
#include "wait_pane.h"

#include "form_fit.h"
#include "ui_wait_pane.h"

waitpane::waitpane(QWidget* parent) : QDialog(parent), ui(new Ui_waitpane) {
    ui->setupUi(this);
    keepTextsWhole(this);
}

waitpane::~waitpane() = default;
