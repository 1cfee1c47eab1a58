// The export options dialog shown before a .vxp or .skp export.
#pragma once

#include "export_options.h"
#include "vxr_qt_export.h"

#include <QDialog>
#include <QString>

#include <memory>
#include <string>

class Ui_SkpExp_dialog;

// Collects the export options and the target file and hands them out in one QExportOptions record through
// startExport. The plug-in presets widgets through the public form and the folder members before showing it.
class VXR_QT_EXPORT SkpExpDialog : public QDialog {
    Q_OBJECT

public:
    // The icon paths are those of btn_setting while the settings group is open and while it is closed.
    SkpExpDialog(DiologType type, std::u16string expandedIcon, std::u16string collapsedIcon, QWidget* parent = nullptr);
    ~SkpExpDialog() override;

    // The form, owned by the dialog; its widgets are public to the plug-in.
    std::unique_ptr<Ui_SkpExp_dialog> ui;
    std::string browseDir; // start folder of OpenDirBrowser, UTF-8
    std::string saveDir;   // start folder of the save-file picker, UTF-8
    std::string extraDir;  // kept for the plug-in; the dialog does not read it

signals:
    void startExport(QExportOptions options);
    void changeMode(int mode);
    void showGroupMsg();
    void closeGroupMsg();

public slots:
    void OpenDirBrowser();
    QString OpenFileBrowser();

protected slots:
    void setMode(int mode);
    void receiveOptions();
    void btnSaveClicked();

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void toggleSettingGroup();
    void selectExportFile();

    std::u16string expandedIcon;
    std::u16string collapsedIcon;
    int dialogType;
    int mode = 0;
    int bitmapIndex = 1;
    bool keepGroup = false;
    int groupTiers = 1;
    bool includeHidden = false;
    bool originToCenter = false;
    bool hideAllEdges = true;
    bool mergeCoplanar = false;
    bool notCollapse = false;
};
