/*
 * Builds the global settings dialog from its form and wires two outputs: the version button emits
 * updatePlugin, and OK runs receiveData, which copies every choice into members and emits them
 * together in one sendSettings. Four labels get hover hints through a shared filter that pairs
 * each label with its tip text.
 */
#include "settings.h"

#include "form_fit.h"
#include "hint_tool_tip.h"
#include "ui_settings.h"

#include <type_traits>

// Fails the build if sendSettings changes its parameter types or their order.
static_assert(
    std::is_same_v<decltype(&Settings::sendSettings), void (Settings::*)(BitmapPix, bool, bool, bool, bool, bool)>);

Settings::Settings(QWidget* parent) : QDialog(parent), ui(new Ui_Settings) {
    ui->setupUi(this);
    keepTextsWhole(this);

    connect(ui->pushButton, &QPushButton::clicked, this, &Settings::updateClicked);
    // Made after the form's accepted-to-accept connection, so the dialog is already accepted when the choices go out.
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &Settings::receiveData);

    ui->label_2->installEventFilter(this);
    ui->label_3->installEventFilter(this);
    ui->hover_light->installEventFilter(this);
    ui->hover_unsync->installEventFilter(this);
}

Settings::~Settings() = default;

void Settings::updateClicked() {
    emit updatePlugin();
}

void Settings::receiveData() {
    bitmapPix = ui->comboBox->currentIndex();
    autoSave = ui->cb_autoSave->isChecked();
    showSolution = ui->cb_showSolution->isChecked();
    useOldSolution = ui->rb_oldSolution->isChecked();
    useNewSolution = ui->rb_newSolution->isChecked();
    mSyncLight = ui->rb_sync_light->isChecked();
    emit sendSettings(static_cast<BitmapPix>(bitmapPix), autoSave, showSolution, useOldSolution, useNewSolution,
                      mSyncLight);
}

bool Settings::eventFilter(QObject* watched, QEvent* event) {
    // Rebuilt on every event, so each label is paired with whatever tip text its member holds at
    // that moment; the count of 4 passed below must match this array's length.
    const HintLabel labels[] = {
        {ui->label_2, &newSolutionTip},
        {ui->label_3, &oldSolutionTip},
        {ui->hover_light, &syncLightTip},
        {ui->hover_unsync, &noLightTip},
    };
    return filterHintLabelEvent(this, watched, event, labels, 4);
}
