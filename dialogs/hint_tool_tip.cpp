/*
 * Implements the hint-label filter. It finds the watched label in the array and saves any tool tip
 * that label still carries. On Enter or mouse release it clears the label's own tip and shows the
 * saved text at the cursor at once, consuming the event.
 */
#include "hint_tool_tip.h"

#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QToolTip>

bool filterHintLabelEvent(QWidget* dialog, QObject* watched, QEvent* event, const HintLabel* labels, int count) {
    for (int i = 0; i < count; ++i) {
        QLabel* label = labels[i].label;
        if (watched != label)
            continue;
        // Copy before clearing: clearing first would lose the tips the forms themselves carry.
        if (!label->toolTip().isEmpty())
            *labels[i].tip = label->toolTip();
        if (event->type() == QEvent::Enter || event->type() == QEvent::MouseButtonRelease) {
            label->setToolTip(QString());
            QToolTip::showText(QCursor::pos(), *labels[i].tip, dialog);
            return true;
        }
        return false;
    }
    return false;
}
