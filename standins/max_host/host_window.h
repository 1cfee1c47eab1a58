// The host's main window: a menu bar that shows the SDK's main menu bar, room for the plug-ins' toolbars and a
// view that describes the open scene.
#pragma once

#include <QMainWindow>

#include <string>

class IMenu;
class QMenu;

class HostWindow : public QMainWindow {
public:
    explicit HostWindow(const QString& sceneDescription);

    // Rebuilds the menu bar from the main menu bar's menu. Items that open a sub-menu become menus, items that
    // run an action become entries (the action id in the entry's data); items with neither are left out.
    void showMenuBar(IMenu* mainBar);

protected:
    bool event(QEvent* event) override;

private:
    void fillMenu(QMenu* menu, IMenu* source);
    // Widens the window until every toolbar shows all its buttons, none hidden behind the extension button.
    void fitToolBars();
};
