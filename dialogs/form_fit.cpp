/*
 * Grows widgets whose text no longer fits once a form is shown. keepTextsWhole attaches a TextFit
 * filter owned by the form, and every Show of that form runs fit. fit asks shortfall how much each
 * label or button lacks, raises that widget's maximum and resizes it when no layout places it. It
 * then visits the collected containers deepest first so each gets its layout's total minimum, and
 * finally re-activates the form's layout.
 */
#include "form_fit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

#include <algorithm>

namespace {

// How much wider and higher a widget must be for its text; zero or less where it fits.
QSize shortfall(const QWidget& widget) {
    // Labels with no text or showing a picture or movie are left alone.
    if (auto* label = qobject_cast<const QLabel*>(&widget)) {
        if (label->text().isEmpty() || !label->pixmap(Qt::ReturnByValue).isNull() || label->movie())
            return {};
        // A word-wrapped label needs its minimum hint in width and, in height, what wrapping at
        // its current width takes.
        if (label->wordWrap())
            return {label->minimumSizeHint().width() - label->width(),
                    label->heightForWidth(label->width()) - label->height()};
        return label->sizeHint() - label->size();
    }
    auto* button = qobject_cast<const QAbstractButton*>(&widget);
    if (!button || button->text().isEmpty())
        return {};
    // Check boxes, radio buttons and push buttons are each measured against the style's contents
    // rectangle for their kind; any other button is skipped.
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(button))
        contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(button))
        contents = QStyle::SE_RadioButtonContents;
    else if (!qobject_cast<const QPushButton*>(button))
        return {};
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    const QFontMetrics metrics(button->font());
    // Text width as drawn with mnemonics shown, plus the icon's width and a 4-pixel gap when an
    // icon is set.
    int width = metrics.size(Qt::TextShowMnemonic, button->text()).width();
    if (!button->icon().isNull())
        width += button->iconSize().width() + 4;
    const QRect room = button->style()->subElementRect(contents, &option, button);
    // Either part is negative where the contents rectangle already has room; fit clamps it at
    // zero.
    return {width - room.width(), metrics.height() - room.height()};
}

bool placedByLayout(const QWidget& widget) {
    const QWidget* parent = widget.parentWidget();
    // True only when the parent's layout manages this widget; otherwise fit resizes the widget
    // itself.
    return parent && parent->layout() && parent->layout()->indexOf(const_cast<QWidget*>(&widget)) >= 0;
}

int depth(const QWidget* widget) {
    int n = 0;
    for (; widget; widget = widget->parentWidget())
        ++n;
    return n;
}

void fit(QWidget* form) {
    // The containers between a grown widget and the form, which may have to make room for it.
    QList<QWidget*> containers;
    bool grown = false;
    for (QWidget* widget : form->findChildren<QWidget*>()) {
        // Child windows and the widgets inside a combo box are skipped.
        if (widget->isWindow() || qobject_cast<QComboBox*>(widget->parentWidget()))
            continue;
        // Clamped at zero per dimension so nothing shrinks; a shortfall of (12, -3) grows only the
        // width, by 12.
        const QSize grow = shortfall(*widget).expandedTo(QSize(0, 0));
        if (grow.isNull())
            continue;
        grown = true;
        // Raising only the maximum lets the layout hand out more room while the designed minimum
        // stays.
        widget->setMaximumSize(widget->maximumSize().expandedTo(widget->size() + grow));
        if (!placedByLayout(*widget))
            widget->resize(widget->size() + grow);
        for (QWidget* c = widget->parentWidget(); c && c != form; c = c->parentWidget())
            if (!containers.contains(c))
                containers << c;
    }
    if (!grown)
        return;

    // Innermost first, each container makes room for what its layout now needs; the form keeps its own size.
    std::stable_sort(containers.begin(), containers.end(),
                     [](const QWidget* a, const QWidget* b) { return depth(a) > depth(b); });
    for (QWidget* container : containers) {
        QLayout* layout = container->layout();
        if (!layout)
            continue;
        // Invalidating drops the layout's cached hints so the total minimum is recomputed from its
        // children's current state.
        layout->invalidate();
        const QSize need = layout->totalMinimumSize();
        container->setMaximumSize(container->maximumSize().expandedTo(need));
        if (!placedByLayout(*container))
            container->resize(container->size().expandedTo(need));
    }
    // The form itself is never resized; its layout is only activated again to share out the room.
    if (QLayout* layout = form->layout()) {
        layout->invalidate();
        layout->activate();
    }
}

class TextFit : public QObject {
public:
    explicit TextFit(QWidget* form) : QObject(form) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only Show events of the form itself start a fit, and the event is never consumed.
        if (event->type() == QEvent::Show && watched == parent())
            fit(static_cast<QWidget*>(watched));
        return false;
    }
};

} // namespace

void keepTextsWhole(QWidget* form) {
    // The filter is a child of the form and is deleted with it.
    form->installEventFilter(new TextFit(form));
}
