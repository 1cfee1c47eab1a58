// The prompt that asks how instanced lights are synchronised.
#pragma once

#include "vxr_qt_export.h"

#include <QDialog>
#include <QString>

#include <memory>

class Ui_CompatibilityDialog;

// Asks for Sync or Unsync of instanced lights, with a box to stop showing the prompt, and reports the answer in
// sendSolutionOption on OK. Escape or closing the window rejects it without a signal.
class VXR_QT_EXPORT CompatibilityDialog : public QDialog {
    Q_OBJECT

public:
    explicit CompatibilityDialog(QWidget* parent = nullptr);
    ~CompatibilityDialog() override;

    // The form, owned by the dialog; its widgets are public to the plug-in.
    std::unique_ptr<Ui_CompatibilityDialog> ui;

signals:
    void sendSolutionOption(bool unused, bool noShowAgain, bool sync);

protected slots:
    void okBtnChecked();
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void emitSolutionOption();

    QString syncTip;
    QString unsyncTip;
};
