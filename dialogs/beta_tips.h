// The notice that the plug-in is a test version.
#pragma once

#include "vxr_qt_export.h"

#include <QDialog>

#include <memory>

class Ui_betaTips;

// Hides itself on OK and deletes itself when it is closed, so the plug-in can close it from a timer without
// keeping it.
class VXR_QT_EXPORT betaTips : public QDialog {
    Q_OBJECT

public:
    explicit betaTips(QWidget* parent = nullptr);
    ~betaTips() override;

    // The form, owned by the dialog; its widgets are public to the plug-in.
    std::unique_ptr<Ui_betaTips> ui;
};
