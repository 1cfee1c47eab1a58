/*
 * Walks a shown window's widget tree and collects one readable line per layout fault. faultsOf
 * starts walk at the window. At each level walk first checks the visible children against one
 * another for overlapping contents. It then checks each shown child's text against its room and
 * its contents against its parent's edge, and recurses into that child. Contents come from
 * contentRect, which measures label text or picture ink and button text and indicators through
 * each widget's own font and style. Hidden widgets, separate windows and the parts inside combo
 * boxes are skipped at every step.
 */
#include "layout_check.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace layout_check {
namespace {

// Width and height of the box that boundingRect measures in when text must not wrap: large enough
// that a single run of text never breaks.
constexpr int kUnbounded = 100000;

// "Settings/groupBox_3/rb_newSolution"; unnamed widgets by class and position among their siblings.
QString pathOf(const QWidget& widget, const QWidget& window) {
    // The loop climbs from the widget to the window, putting each name in front. An unnamed
    // widget's index counts every child of its parent, layouts included, so it can read "QLabel#3"
    // even when the label is the second widget.
    QStringList parts;
    for (const QWidget* w = &widget; w; w = w->parentWidget()) {
        QString name = w->objectName();
        if (name.isEmpty()) {
            const QWidget* parent = w->parentWidget();
            const int index = parent ? parent->children().indexOf(const_cast<QWidget*>(w)) : 0;
            name = QStringLiteral("%1#%2").arg(QString::fromLatin1(w->metaObject()->className())).arg(index);
        }
        parts.prepend(name);
        // The window's own name is kept as the first part, and the climb ends there.
        if (w == &window)
            break;
    }
    return parts.join(QLatin1Char('/'));
}

// With AutoText the label is rich only when Qt::mightBeRichText guesses markup in the text.
bool isRichText(const QLabel& label) {
    return label.textFormat() == Qt::RichText ||
           (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
}

// What a label's text shows once the markup is gone.
QString visibleText(const QLabel& label) {
    if (!isRichText(label))
        return label.text();
    // The markup is parsed and the result trimmed, so a label whose markup yields only whitespace
    // counts as showing no text.
    QTextDocument document;
    document.setHtml(label.text());
    return document.toPlainText().trimmed();
}

bool showsPicture(const QLabel& label) {
    return !label.pixmap(Qt::ReturnByValue).isNull() || label.movie();
}

// The rectangle QLabel lays its text into: the contents less the margin and the indent.
QRect labelTextArea(const QLabel& label) {
    const QFontMetrics metrics(label.font());
    // The margin comes off all four sides before any indent is applied.
    QRect area = label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(), -label.margin());
    int indent = label.indent();
    // A negative indent on a framed label becomes half the width of 'x' less the margin: a 7 px
    // 'x' with margin 0 gives 7/2 = 3 px. The indent then moves only the sides the alignment
    // points at. visualAlignment first turns leading and trailing into left and right for the
    // layout direction.
    if (indent < 0 && label.frameWidth() > 0)
        indent = metrics.horizontalAdvance(QLatin1Char('x')) / 2 - label.margin();
    if (indent > 0) {
        const Qt::Alignment align = QStyle::visualAlignment(label.layoutDirection(), label.alignment());
        if (align & Qt::AlignLeft)
            area.setLeft(area.left() + indent);
        if (align & Qt::AlignRight)
            area.setRight(area.right() - indent);
        if (align & Qt::AlignTop)
            area.setTop(area.top() + indent);
        if (align & Qt::AlignBottom)
            area.setBottom(area.bottom() - indent);
    }
    return area;
}

// The size a label's text needs: plain text from the label's font metrics, rich text laid out as a document in
// the label's font; the height of wrapped text as the label itself computes it for its width.
QSize labelTextSize(const QLabel& label, const QRect& area) {
    // heightForWidth returns the whole label's height, so the frame, margin and indent height is
    // taken off it. For example, a label 40 high with a 32 high area gives an extra height of 8,
    // and a heightForWidth of 56 leaves 48 for the text.
    const int extraHeight = label.height() - area.height();
    if (isRichText(label)) {
        QTextDocument document;
        // Margin 0 makes the document measure only the text, since the area already excludes the
        // label's margin.
        document.setDocumentMargin(0);
        document.setDefaultFont(label.font());
        document.setHtml(label.text());
        if (label.wordWrap())
            document.setTextWidth(area.width());
        const int width = static_cast<int>(std::ceil(document.idealWidth()));
        const int height = label.wordWrap() ? label.heightForWidth(label.width()) - extraHeight
                                            : static_cast<int>(std::ceil(document.size().height()));
        return {width, height};
    }
    // The height bound is always kUnbounded, so the bounding box never cuts the text short. Its
    // width is the area's width only when the label wraps.
    const int flags = Qt::TextExpandTabs | (label.wordWrap() ? Qt::TextWordWrap : 0);
    const QRect bound(0, 0, label.wordWrap() ? area.width() : kUnbounded, kUnbounded);
    return QFontMetrics(label.font()).boundingRect(bound, flags, label.text()).size();
}

// The option is built as the button would paint it, so the style's subElementRect yields the same
// contents rectangle. The push-button features are copied because the style is given them when it
// sizes the contents.
QStyleOptionButton buttonOption(const QAbstractButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    if (auto* push = qobject_cast<const QPushButton*>(&button)) {
        if (push->isFlat())
            option.features |= QStyleOptionButton::Flat;
        if (push->isDefault())
            option.features |= QStyleOptionButton::DefaultButton;
        if (push->autoDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
    }
    return option;
}

// Width of a button's text and icon together, from the button's own font.
int buttonLabelWidth(const QAbstractButton& button) {
    // TextShowMnemonic leaves the '&' marker out of the measure, so "&Save" measures as "Save". An
    // icon adds its width, plus a 4 px gap when there is text beside it.
    int width = QFontMetrics(button.font()).size(Qt::TextShowMnemonic, button.text()).width();
    if (!button.icon().isNull())
        width += button.iconSize().width() + (button.text().isEmpty() ? 0 : 4);
    return width;
}

// Width of the ink of a button's text and icon, which a neighbour may come close to but not cover.
int buttonInkWidth(const QAbstractButton& button) {
    // The ink box is tighter than the advance width used by buttonLabelWidth. Overlap uses this
    // width, while the fit check uses the wider one.
    int width = QFontMetrics(button.font()).boundingRect(button.text()).width();
    if (!button.icon().isNull())
        width += button.iconSize().width() + (button.text().isEmpty() ? 0 : 4);
    return width;
}

// Where the visible (not transparent) pixels of a picture land when it is drawn into `shown`.
QRect inkOf(const QPixmap& picture, const QRect& shown) {
    // Converting to ARGB32 makes every scanline an array of QRgb, so qAlpha reads transparency the
    // same way whatever the source format.
    const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) >= 64) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    // No pixel passed the threshold, so a fully transparent picture has empty ink and overlaps
    // nothing.
    if (right < 0)
        return {};
    // Image pixels are scaled to the shown rectangle. A 32 px wide image drawn 64 px wide with ink
    // in columns 4 to 11 gives x + 8 and width 16, and toAlignedRect rounds outward.
    const qreal sx = qreal(shown.width()) / image.width();
    const qreal sy = qreal(shown.height()) / image.height();
    return QRectF(shown.x() + left * sx, shown.y() + top * sy, (right - left + 1) * sx, (bottom - top + 1) * sy)
        .toAlignedRect();
}

// Any button that is neither a check box nor a radio button is measured as a push button.
QStyle::SubElement contentsElement(const QAbstractButton& button) {
    if (qobject_cast<const QCheckBox*>(&button))
        return QStyle::SE_CheckBoxContents;
    if (qobject_cast<const QRadioButton*>(&button))
        return QStyle::SE_RadioButtonContents;
    return QStyle::SE_PushButtonContents;
}

QRect buttonContents(const QAbstractButton& button) {
    const QStyleOptionButton option = buttonOption(button);
    return button.style()->subElementRect(contentsElement(button), &option, &button);
}

// The subcontrols match what the box paints: the label only when it has a title and the check box
// only when it is checkable. This lets subControlRect place the title where it is drawn.
QStyleOptionGroupBox groupBoxOption(const QGroupBox& box) {
    QStyleOptionGroupBox option;
    option.initFrom(&box);
    option.text = box.title();
    option.lineWidth = 1;
    option.midLineWidth = 0;
    option.textAlignment = box.alignment();
    option.subControls = QStyle::SC_GroupBoxFrame;
    if (!box.title().isEmpty())
        option.subControls |= QStyle::SC_GroupBoxLabel;
    if (box.isCheckable())
        option.subControls |= QStyle::SC_GroupBoxCheckBox;
    if (box.isFlat())
        option.features |= QStyleOptionFrame::Flat;
    return option;
}

// Whether the widget counts for the user: shown with every ancestor up to the window, and not a popup or part of
// a composite widget such as a combo box.
bool isShownPart(const QWidget& widget, const QWidget& window) {
    // isVisibleTo fails when the widget or any ancestor below the window is hidden. isWindow drops
    // popups and dialogs that are parented to a widget. The loop drops anything with a combo box
    // between it and the window.
    if (!widget.isVisibleTo(&window) || widget.isWindow())
        return false;
    for (const QWidget* p = widget.parentWidget(); p && p != &window; p = p->parentWidget())
        if (qobject_cast<const QComboBox*>(p))
            return false;
    return true;
}

void checkText(const QWidget& widget, const QWidget& window, QStringList& faults) {
    const QString where = pathOf(widget, window);
    const auto fault = [&](const QString& text, const QString& what) {
        // Quoted text is cut to 60 characters so a long paragraph keeps the fault on one readable
        // entry.
        faults << QStringLiteral("%1: \"%2\" %3").arg(where, text.left(60), what);
    };
    if (auto* label = qobject_cast<const QLabel*>(&widget)) {
        const QString text = visibleText(*label);
        // A label with both a picture and text counts as a picture and is not measured here.
        if (showsPicture(*label) || text.isEmpty())
            return;
        const QRect area = labelTextArea(*label);
        const QSize need = labelTextSize(*label, area);
        // Width and height are judged apart. For example, text needing 130 px in a 120 px area
        // reports "needs 130 px wide, has 120".
        if (need.width() > area.width())
            fault(text, QStringLiteral("needs %1 px wide, has %2").arg(need.width()).arg(area.width()));
        if (need.height() > area.height())
            fault(text, QStringLiteral("needs %1 px high, has %2").arg(need.height()).arg(area.height()));
    } else if (auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        // Only push buttons, check boxes and radio buttons with text are measured. Tool buttons
        // and textless buttons are skipped.
        if (button->text().isEmpty() ||
            !(qobject_cast<const QPushButton*>(button) || qobject_cast<const QCheckBox*>(button) ||
              qobject_cast<const QRadioButton*>(button)))
            return;
        const int need = buttonLabelWidth(*button);
        const QRect room = buttonContents(*button);
        if (need > room.width())
            fault(button->text(), QStringLiteral("needs %1 px wide, has %2").arg(need).arg(room.width()));
        // The height needed is a single line's height in the button's font.
        const int height = QFontMetrics(button->font()).height();
        if (height > room.height())
            fault(button->text(), QStringLiteral("needs %1 px high, has %2").arg(height).arg(room.height()));
    } else if (auto* box = qobject_cast<const QGroupBox*>(&widget)) {
        if (box->title().isEmpty())
            return;
        // The style sizes the title's rectangle from the box's font; it must lie inside the box.
        const QStyleOptionGroupBox option = groupBoxOption(*box);
        const QRect title = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
        // The reported room runs from the title's left edge, taken as 0 when it lies left of the
        // box, to the box's right edge.
        if (!box->rect().contains(title))
            fault(box->title(), QStringLiteral("title needs %1 px wide, has %2")
                                    .arg(title.width())
                                    .arg(box->width() - std::max(title.left(), 0)));
    }
}

bool isBackdrop(const QWidget& widget) {
    auto* label = qobject_cast<const QLabel*>(&widget);
    return label && showsPicture(*label) && visibleText(*label).isEmpty();
}

void checkSiblings(const QWidget& parent, const QWidget& window, QStringList& faults) {
    QList<const QWidget*> shown;
    for (QObject* child : parent.children()) {
        auto* widget = qobject_cast<const QWidget*>(child);
        if (widget && isShownPart(*widget, window))
            shown << widget;
    }
    // children() runs from the bottom of the stack to the top.
    for (int lower = 0; lower < shown.size(); ++lower) {
        // Each content rectangle is moved into the parent's coordinates and clipped to its widget.
        // Ink drawn outside its own widget therefore takes no part in overlap. Each pair is
        // checked once, with upper later in children() and so painted above lower.
        const QRect below = contentRect(*shown[lower]).translated(shown[lower]->pos()) & shown[lower]->geometry();
        for (int upper = lower + 1; upper < shown.size(); ++upper) {
            const QRect above = contentRect(*shown[upper]).translated(shown[upper]->pos()) & shown[upper]->geometry();
            if (!below.intersects(above))
                continue;
            // A picture that lies under another widget's whole contents is that widget's background.
            if (isBackdrop(*shown[lower]) && shown[lower]->geometry().contains(above))
                continue;
            faults << QStringLiteral("%1 covers %2").arg(pathOf(*shown[upper], window), pathOf(*shown[lower], window));
        }
    }
}

// Text that reaches past its parent's edge is cut there, whatever room its own widget has.
void checkInsideParent(const QWidget& widget, const QWidget& window, QStringList& faults) {
    const QWidget* parent = widget.parentWidget();
    // Labels that are not backdrops count as text, and so do buttons of every kind.
    const bool showsText =
        (qobject_cast<const QLabel*>(&widget) && !isBackdrop(widget)) || qobject_cast<const QAbstractButton*>(&widget);
    if (!parent || !showsText)
        return;
    const QRect content = contentRect(widget).translated(widget.pos());
    // Empty contents, such as a label without visible text, are never reported.
    if (!content.isEmpty() && !parent->rect().contains(content))
        faults << QStringLiteral("%1 runs past the edge of its parent").arg(pathOf(widget, window));
}

void walk(const QWidget& widget, const QWidget& window, QStringList& faults) {
    // Each widget's children are compared as siblings before descending, so every level is checked
    // once. The window itself gets no text or edge check.
    checkSiblings(widget, window, faults);
    for (QObject* child : widget.children()) {
        auto* w = qobject_cast<const QWidget*>(child);
        if (!w || !isShownPart(*w, window))
            continue;
        checkText(*w, window, faults);
        checkInsideParent(*w, window, faults);
        walk(*w, window, faults);
    }
}

} // namespace

QRect contentRect(const QWidget& widget) {
    if (auto* label = qobject_cast<const QLabel*>(&widget)) {
        if (showsPicture(*label)) {
            // A movie shows its current frame. Scaled contents fill the contents rectangle;
            // otherwise the picture keeps its own size, aligned as the label aligns it.
            const QPixmap picture = label->movie() ? label->movie()->currentPixmap() : label->pixmap(Qt::ReturnByValue);
            const QRect shown = label->hasScaledContents()
                                    ? label->contentsRect()
                                    : QStyle::alignedRect(label->layoutDirection(), label->alignment(), picture.size(),
                                                          label->contentsRect());
            return inkOf(picture, shown);
        }
        if (visibleText(*label).isEmpty())
            return {};
        const QRect area = labelTextArea(*label);
        const QSize need = labelTextSize(*label, area);
        // The needed size is capped at the area and placed as the label aligns it. For example,
        // 80x16 text in a 200x20 right-aligned area starts 120 px into the area.
        return QStyle::alignedRect(label->layoutDirection(), label->alignment(), need.boundedTo(area.size()), area);
    }
    if (auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        const QRect contents = buttonContents(*button);
        if (qobject_cast<const QPushButton*>(button)) {
            // The centred text's ink.
            const QSize ink(std::min(buttonInkWidth(*button), contents.width()), contents.height());
            return QStyle::alignedRect(button->layoutDirection(), Qt::AlignCenter, ink, contents);
        }
        if (qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button)) {
            const QStyleOptionButton option = buttonOption(*button);
            const bool check = qobject_cast<const QCheckBox*>(button) != nullptr;
            const QRect indicator = button->style()->subElementRect(
                check ? QStyle::SE_CheckBoxIndicator : QStyle::SE_RadioButtonIndicator, &option, button);
            const QSize text(std::min(buttonLabelWidth(*button), contents.width()), contents.height());
            // The union covers the indicator and the label from the contents' top-left, with the
            // label's width capped at the contents width.
            return indicator | QRect(contents.topLeft(), text);
        }
    }
    // Tool buttons and every other widget count as showing something across their whole rectangle.
    return widget.rect();
}

QStringList faultsOf(const QWidget& window) {
    QStringList faults;
    walk(window, window, faults);
    return faults;
}

} // namespace layout_check
