// The tips dialog on rotated models after a sync.
#pragma once

#include "vxr_qt_export.h"

#include <QDialog>

#include <memory>

class Ui_coordinateTipsDialog;

// Explains what to do when a synchronised model looks rotated; reports its "Don't show again" box in sendOption
// on OK.
class VXR_QT_EXPORT coordinateTipsDialog : public QDialog {
    Q_OBJECT

public:
    explicit coordinateTipsDialog(QWidget* parent = nullptr);
    ~coordinateTipsDialog() override;

    // The form, owned by the dialog; its widgets are public to the plug-in.
    std::unique_ptr<Ui_coordinateTipsDialog> ui;

signals:
    void sendOption(bool noShowAgain);

protected slots:
    void okBtnChecked();
};
