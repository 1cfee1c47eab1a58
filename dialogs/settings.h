// The plug-in's global settings dialog.
#pragma once

#include "vxr_qt_export.h"

#include <QDialog>
#include <QString>

#include <memory>

class Ui_Settings;

// Texture resize choice: the index of the settings dialog's resize combo box (512, 1024, 2048, 4096 pixels).
enum BitmapPix {
    Bitmap512 = 0,
    Bitmap1024 = 1,
    Bitmap2048 = 2,
    Bitmap4096 = 3,
};

// Collects the sync prompt, automatic save, texture size, coordinate switch and light-sync choices and emits them
// all in sendSettings on OK; the version button at its top emits updatePlugin. The plug-in presets and enables the
// widgets and sets pictures and tool tips through the public form.
class VXR_QT_EXPORT Settings : public QDialog {
    Q_OBJECT

public:
    explicit Settings(QWidget* parent = nullptr);
    ~Settings() override;

    // The form, owned by the dialog; its widgets are public to the plug-in.
    std::unique_ptr<Ui_Settings> ui;

signals:
    void sendSettings(BitmapPix bitmapPix, bool autoSave, bool showSolution, bool useOldSolution, bool useNewSolution,
                      bool mSyncLight);
    void updatePlugin();

protected slots:
    void updateClicked();

private slots:
    void receiveData();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int bitmapPix = 0;
    bool autoSave = false;
    bool showSolution = false;
    bool useOldSolution = false;
    bool useNewSolution = false;
    bool mSyncLight = false;
    QString newSolutionTip;
    QString oldSolutionTip;
    QString syncLightTip;
    QString noLightTip;
};
