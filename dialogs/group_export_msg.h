// The illustrated help window for the export dialog's "Keep Group Hierarchy" option.
#pragma once

#include "vxr_qt_export.h"

#include <QDialog>

#include <memory>
#include <string>

class QAbstractButton;
class Ui_GroupExportMsg;

// Shows an example picture of grouping and a note on which renderer versions keep the group hierarchy.
class VXR_QT_EXPORT GroupExportMsg : public QDialog {
    Q_OBJECT

public:
    explicit GroupExportMsg(std::u16string imagePath, QWidget* parent = nullptr);
    ~GroupExportMsg() override;

    // The form, owned by the dialog; its widgets are public to the plug-in.
    std::unique_ptr<Ui_GroupExportMsg> ui;

public slots:
    void showMyself();

private slots:
    void on_buttonBox_clicked(QAbstractButton* button);
    // Also the widget's leave-event handler: leaving the window keeps it open.
    void leaveEvent(QEvent* event) override;
};
