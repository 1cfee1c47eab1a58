// A small loading window of the library.
#pragma once

#include "vxr_qt_export.h"

#include <QDialog>

#include <memory>

class Ui_waitpane;

// A fixed window with room for an animation and "Loading...". The system's own loading window is a separate
// program; this one is only part of the library's interface.
class VXR_QT_EXPORT waitpane : public QDialog {
    Q_OBJECT

public:
    explicit waitpane(QWidget* parent = nullptr);
    ~waitpane() override;

    // The form, owned by the dialog.
    std::unique_ptr<Ui_waitpane> ui;
};
