// The Quick ProOptimizer panel.
#pragma once

#include "vxr_qt_export.h"

#include <QDialog>

#include <memory>

class Ui_QuickOpt;

// Shows how many selected objects carry a ProOptimizer modifier, their face and vertex totals, the vertex percent
// and the add/delete and apply buttons. Passive: the controller fills it through updateUI and reads its widgets.
class VXR_QT_EXPORT QuickOpt : public QDialog {
    Q_OBJECT

public:
    explicit QuickOpt(QWidget* parent = nullptr);
    ~QuickOpt() override;

    // Shows the counts; with at least one object carrying the modifier the panel switches to delete/apply mode.
    void updateUI(int withModifier, int candidates, unsigned long faces, unsigned long vertices);
    void switchAddDelete(bool add);

    // The form, owned by the dialog; its widgets are public to the plug-in.
    std::unique_ptr<Ui_QuickOpt> ui;

private slots:
    void on_slider_valueChanged(int value);

private:
    bool addMode = true; // true while btn_add adds the modifier, false while it deletes it
};
