// The process-wide relay of the update notice.
#pragma once

#include "vxr_qt_export.h"

#include <QObject>
#include <QString>

// Carries the update signal between the plug-in's parts: it owns no network code, timer or state. The one instance
// is made by the first Instance call and lives until the process ends. GUI thread only.
class VXR_QT_EXPORT UpdateChecker : public QObject {
    Q_OBJECT

public:
    static UpdateChecker* Instance();

signals:
    void SendUpdateInfo(QString link, QString version);

private:
    explicit UpdateChecker(QObject* parent = nullptr);
    ~UpdateChecker() override;
};
