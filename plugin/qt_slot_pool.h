// The receiver object of the plug-in's connections to the dialog library's signals.
#pragma once

#include <QObject>
#include <QString>

namespace maxlinker {

class QtSlotPool : public QObject {
public:
    // The update signal's slot; nothing is done with the notice here.
    void OnUpdateInfo(QString link, QString version);
};

// The one pool, created (without a parent) by whichever user needs it first; deleted with the plug-in's state.
QtSlotPool* EnsureQtSlotPool();

} // namespace maxlinker
