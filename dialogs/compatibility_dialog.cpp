#include "compatibility_dialog.h"

#include "form_fit.h"
#include "hint_tool_tip.h"
#include "ui_compatibility_dialog.h"

CompatibilityDialog::CompatibilityDialog(QWidget* parent) : QDialog(parent), ui(new Ui_CompatibilityDialog) {
    ui->setupUi(this);
    keepTextsWhole(this);

    // OK: the answer first, then close (a reject), then accept, so a modal run still ends Accepted.
    connect(ui->btn_ok, &QPushButton::clicked, ui->btn_ok, [this] { emitSolutionOption(); });
    connect(ui->btn_ok, &QPushButton::clicked, ui->btn_ok, [this] { close(); });
    connect(ui->btn_ok, SIGNAL(clicked()), this, SLOT(accept()));

    ui->label_6->installEventFilter(this);
    ui->label_7->installEventFilter(this);
}

CompatibilityDialog::~CompatibilityDialog() = default;

void CompatibilityDialog::okBtnChecked() {
    emitSolutionOption();
}

bool CompatibilityDialog::eventFilter(QObject* watched, QEvent* event) {
    const HintLabel labels[] = {
        {ui->label_6, &syncTip},
        {ui->label_7, &unsyncTip},
    };
    return filterHintLabelEvent(this, watched, event, labels, 2);
}

// The first argument is always false; the plug-in ignores it.
void CompatibilityDialog::emitSolutionOption() {
    emit sendSolutionOption(false, ui->cb_noShowAgain->isChecked(), ui->rb_sync->isChecked());
}
