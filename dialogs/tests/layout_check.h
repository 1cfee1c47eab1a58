// Looks at a shown window as its user would: every visible text must fit inside its widget, measured with the font
// metrics of the widget's own font, and no two visible sibling widgets may lay their contents over each other.
#pragma once

#include <QRect>
#include <QStringList>

class QWidget;

namespace layout_check {

// One line per fault, naming the widget by its object path from the window; empty when the window is whole.
QStringList faultsOf(const QWidget& window);

// The part of a widget (in its own coordinates) that shows something: the text and icon of a button, the indicator
// and text of a check box or radio button, the text or picture of a label, the whole widget for anything else.
// Empty when the widget shows nothing.
QRect contentRect(const QWidget& widget);

} // namespace layout_check
