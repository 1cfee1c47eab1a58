/*
 * Turns the host's main window into text and a picture that tests compare. describeUi walks the
 * menu bar's menus recursively through describeMenu, then every toolbar among the window's
 * children, rating each button with buttonState. actionName searches the same menus with entryText
 * for the first entry whose action data holds a command id. saveScreenshot grabs the window, pops
 * one named menu open to grab it too, and paints both side by side into one PNG. describeUi and
 * saveScreenshot run pending events first, so layout is settled before anything is read.
 */
#include "ui_report.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QToolBar>

#include <algorithm>

namespace {

// Joins up to four words. For example, a disabled, checkable button with a loaded icon that fits
// gives "disabled, checkable, icon".
QString buttonState(QToolBar* bar, QAction* action) {
    QStringList state;
    state << (action->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled"));
    if (action->isCheckable())
        state << (action->isChecked() ? QStringLiteral("checked") : QStringLiteral("checkable"));
    // An icon whose picture file is missing draws nothing.
    state << (action->icon().pixmap(bar->iconSize()).isNull() ? QStringLiteral("no icon") : QStringLiteral("icon"));
    // A button that does not fit the toolbar goes behind its extension button.
    const QWidget* button = bar->widgetForAction(action);
    // A hidden toolbar hides every button widget with it, so buttons are judged only while the bar
    // is shown. An action with no widget at all also counts as hidden.
    if (bar->isVisible() && (!button || !button->isVisible()))
        state << QStringLiteral("hidden");
    return state.join(QStringLiteral(", "));
}

// Each depth indents by two more spaces, and ids are right-aligned in three columns. At depth 0,
// id 11 becomes "   11  " followed by the text, which matches the expected reports.
void describeMenu(QMenu* menu, int depth, QString& out) {
    const QString indent(depth * 2, QLatin1Char(' '));
    out +=
        indent +
        QStringLiteral("Menu \"%1\": %2 entries (action id and text)\n").arg(menu->title()).arg(menu->actions().size());
    for (QAction* action : menu->actions()) {
        if (action->menu())
            describeMenu(action->menu(), depth + 1, out);
        else
            out += indent + QStringLiteral("  %1  %2\n").arg(action->data().toInt(), 3).arg(action->text());
    }
}

// The text of the first entry of `menu` or its submenus that runs command `id`; empty when none does.
QString entryText(QMenu* menu, int id) {
    for (QAction* action : menu->actions()) {
        if (action->menu()) {
            const QString text = entryText(action->menu(), id);
            if (!text.isEmpty())
                return text;
        } else if (!action->isSeparator() && action->data().toInt() == id) {
            return action->text();
        }
    }
    return QString();
}

} // namespace

QString describeUi(QMainWindow* window) {
    // A window that has just grown lays out its toolbars once the events have run.
    QApplication::processEvents();
    QString out;
    QStringList titles;
    // A bar with no menus prints "Menu bar: " with nothing after it. The tests use that to tell
    // that the menu was removed.
    for (QAction* action : window->menuBar()->actions())
        titles << (action->menu() ? action->menu()->title() : action->text());
    out += QStringLiteral("Menu bar: %1\n").arg(titles.join(QStringLiteral(" | ")));
    for (QAction* action : window->menuBar()->actions())
        if (action->menu())
            describeMenu(action->menu(), 0, out);
    // findChildren returns toolbars at any depth below the window, not only those docked in it.
    for (QToolBar* bar : window->findChildren<QToolBar*>()) {
        out += QStringLiteral("Toolbar \"%1\" (object name \"%2\", icons %3x%4): %5 buttons\n")
                   .arg(bar->windowTitle(), bar->objectName())
                   .arg(bar->iconSize().width())
                   .arg(bar->iconSize().height())
                   .arg(bar->actions().size());
        // Every action is listed, including those pushed behind the extension button; buttonState
        // marks those as hidden.
        for (QAction* action : bar->actions())
            out += QStringLiteral("  %1  [%2]\n").arg(action->text(), buttonState(bar, action));
    }
    return out;
}

// Only menus on the menu bar are searched. An entry whose text is empty cannot be told from a
// missing one, so both give "no menu entry".
QString actionName(QMainWindow* window, int id) {
    for (QAction* action : window->menuBar()->actions()) {
        if (!action->menu())
            continue;
        const QString text = entryText(action->menu(), id);
        if (!text.isEmpty())
            return text;
    }
    return QStringLiteral("no menu entry");
}

bool saveScreenshot(QMainWindow* window, const QString& openMenu, const QString& file) {
    QApplication::processEvents();
    // The window is grabbed before any menu opens, so its own picture shows every menu closed.
    const QPixmap shown = window->grab();
    QPixmap opened;
    QPoint menuAt;
    for (QAction* action : window->menuBar()->actions()) {
        QMenu* menu = action->menu();
        if (!menu || menu->title() != openMenu)
            continue;
        const QRect title = window->menuBar()->actionGeometry(action);
        // The title's bottom-left corner, in window coordinates, is both where the menu pops up
        // and the height at which its copy is drawn beside the window.
        menuAt = window->menuBar()->mapTo(window, title.bottomLeft());
        menu->popup(window->mapToGlobal(menuAt));
        QApplication::processEvents();
        opened = menu->grab();
        // Hiding the menu right after the grab leaves the window as it was for later steps.
        menu->hide();
        break;
    }
    // The open menu goes beside the window rather than over its toolbars, which stay readable.
    constexpr int kGap = 24;
    // Example: an 800-pixel window and a 200-pixel menu give 800 + 24 + 200 = 1024. When no menu
    // matched, opened is null and menuAt stays at (0,0), so the picture is just the window.
    const int width = shown.width() + (opened.isNull() ? 0 : kGap + opened.width());
    const int height = std::max(shown.height(), menuAt.y() + opened.height());
    QPixmap picture(width, height);
    // The dark fill covers the gap and any area below the window that the menu's copy extends
    // past.
    picture.fill(QColor(0x20, 0x20, 0x20));
    QPainter painter(&picture);
    painter.drawPixmap(0, 0, shown);
    if (!opened.isNull()) {
        const QPoint besideAt(shown.width() + kGap, menuAt.y());
        painter.setPen(QPen(QColor(0x64, 0xb5, 0xf6), 2, Qt::DashLine));
        // The dashed line runs from just right of the title's corner to the copy's top-left, two
        // pixels above both.
        painter.drawLine(menuAt + QPoint(8, -2), besideAt + QPoint(0, -2));
        painter.drawPixmap(besideAt, opened);
    }
    // The painter must be ended before the pixmap is saved.
    painter.end();
    return picture.save(file, "PNG");
}
