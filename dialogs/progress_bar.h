// The progress window of a Quick ProOptimizer operation.
#pragma once

#include "vxr_qt_export.h"

#include <QDialog>

#include <memory>

class QAbstractButton;
class Ui_ProgressBar;

// A bar and a Cancel button; the controller sets the bar and polls cancelled between its steps.
class VXR_QT_EXPORT ProgressBar : public QDialog {
    Q_OBJECT

public:
    explicit ProgressBar(QWidget* parent = nullptr);
    ~ProgressBar() override;

    // The form, owned by the dialog; its widgets are public to the plug-in.
    std::unique_ptr<Ui_ProgressBar> ui;
    bool cancelled = false; // set once Cancel was pressed; nothing resets it

private slots:
    void on_buttonBox_clicked(QAbstractButton* button);
};
