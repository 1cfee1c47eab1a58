// A window announcing a new plug-in version.
#pragma once

#include "vxr_qt_export.h"

#include <QDialog>
#include <QString>

#include <memory>

class Ui_UpdateDialog;

// Shows a background picture, the new version and a "What's new" text; "Download now " accepts, "Remind me later"
// rejects. Links in the text open in the browser only when they are web addresses.
class VXR_QT_EXPORT UpdateDialog : public QDialog {
    Q_OBJECT

public:
    UpdateDialog(const QString& imagePath, const QString& whatsNewHtml, QWidget* parent = nullptr);
    ~UpdateDialog() override;

    // The form, owned by the dialog.
    std::unique_ptr<Ui_UpdateDialog> ui;
};
