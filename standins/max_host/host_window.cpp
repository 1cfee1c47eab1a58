/*
 * Builds the host's main window: a label that describes the scene fills the centre, the window
 * widens itself when the top toolbars need more room, and showMenuBar rebuilds the menu bar from
 * the SDK's menu tree. fillMenu copies sub-menus recursively, and each entry calls its
 * ActionItem's ExecuteAction when triggered.
 */
#include "host_window.h"

#include "action_table.h"
#include "menu_manager.h"

#include <QEvent>
#include <QLabel>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>

namespace {

QString fromWide(const wchar_t* text) {
    // A null title or menu text becomes an empty string.
    return QString::fromWCharArray(text ? text : L"");
}

} // namespace

HostWindow::HostWindow(const QString& sceneDescription) {
    setWindowTitle(QStringLiteral("Autodesk 3ds Max 2024 (stand-in)"));
    setObjectName(QStringLiteral("HostMainWindow"));
    // Texts beside the icons, so that a picture of the window shows the toolbars' texts.
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    auto* view = new QLabel(sceneDescription, this);
    view->setAlignment(Qt::AlignCenter);
    view->setStyleSheet(QStringLiteral("background:#3c3c3c;color:#d8d8d8;font-size:15px;"));
    setCentralWidget(view);
    resize(1260, 440);
}

bool HostWindow::event(QEvent* event) {
    // fitToolBars runs only after the base handler has processed the event, and the base handler's
    // result is returned unchanged.
    const bool handled = QMainWindow::event(event);
    // Toolbars added or changed by a plug-in ask the window for a new layout.
    if (event->type() == QEvent::LayoutRequest)
        fitToolBars();
    return handled;
}

void HostWindow::fitToolBars() {
    // Adds up each visible top-area toolbar's preferred width plus one separator extent. For
    // example, bars of 800 and 500 with a 6-pixel extent need 1312, so a 1260-wide window grows to
    // 1312. The window only ever grows here.
    int need = 0;
    for (QToolBar* bar : findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly))
        if (bar->isVisibleTo(this) && toolBarArea(bar) == Qt::TopToolBarArea)
            need += bar->sizeHint().width() + style()->pixelMetric(QStyle::PM_ToolBarSeparatorExtent);
    if (need > width())
        resize(need, height());
}

void HostWindow::showMenuBar(IMenu* mainBar) {
    QMenuBar* bar = menuBar();
    // The old menus may be the sender of the action that led here: they go once control is back in the loop.
    for (QMenu* old : bar->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
        old->deleteLater();
    // clear removes the bar's actions. The old menus are parented to the bar, so they are freed by
    // the deleteLater calls above.
    bar->clear();
    // A null main bar leaves the menu bar empty.
    if (!mainBar)
        return;
    for (int i = 0; i < mainBar->NumItems(); ++i) {
        IMenuItem* item = mainBar->GetItem(i);
        if (IMenu* sub = item->GetSubMenu()) {
            auto* menu = new QMenu(fromWide(sub->GetTitle()), bar);
            fillMenu(menu, sub);
            bar->addMenu(menu);
        } else if (ActionItem* action = item->GetActionItem()) {
            QAction* entry = bar->addAction(fromWide(action->GetMenuText().c_str()));
            entry->setData(action->GetId());
            // The entry keeps the raw ActionItem pointer, so the menu bar has to be rebuilt before
            // that item goes away.
            connect(entry, &QAction::triggered, this, [action] { action->ExecuteAction(); });
        }
    }
}

void HostWindow::fillMenu(QMenu* menu, IMenu* source) {
    for (int i = 0; i < source->NumItems(); ++i) {
        IMenuItem* item = source->GetItem(i);
        if (IMenu* sub = item->GetSubMenu()) {
            // addMenu creates the sub-menu as a child of menu, so nested menus are deleted along
            // with the top-level one.
            fillMenu(menu->addMenu(fromWide(sub->GetTitle())), sub);
        } else if (ActionItem* action = item->GetActionItem()) {
            QAction* entry = menu->addAction(fromWide(action->GetMenuText().c_str()));
            entry->setData(action->GetId());
            connect(entry, &QAction::triggered, this, [action] { action->ExecuteAction(); });
        }
    }
}
