// The hint-label tool tips shared by the settings dialog and the light-sync prompt.
#pragma once

#include <QString>

class QEvent;
class QLabel;
class QObject;
class QWidget;

// One watched hint label and the member that keeps the last non-empty tool tip it carried.
struct HintLabel {
    QLabel* label;
    QString* tip;
};

// Event-filter step for a dialog's hint labels. A tool tip set on a label (by the form or later by the plug-in) is
// taken over into its member; on Enter or a click the label's own tool tip is cleared and the member's text is shown
// at once, instead of after the usual delay. Returns true when the event was consumed.
bool filterHintLabelEvent(QWidget* dialog, QObject* watched, QEvent* event, const HintLabel* labels, int count);
