// The host's menus: menus of items, items that run an action or open a sub-menu, named menu-bar contexts, and
// the manager that registers them and refreshes the main menu bar.
#pragma once

#include "max_types.h"

class ActionItem;
class IMenu;

typedef DWORD MenuContextId;

// The host's main menu bar context.
constexpr MenuContextId kMainMenuBar = 1;

class MAXSDK_API IMenuItem {
public:
    virtual ~IMenuItem();
    virtual void SetActionItem(ActionItem* action) = 0;
    virtual ActionItem* GetActionItem() = 0;
    virtual void SetSubMenu(IMenu* menu) = 0;
    virtual IMenu* GetSubMenu() = 0;
};

class MAXSDK_API IMenu {
public:
    virtual ~IMenu();
    virtual void SetTitle(const MCHAR* title) = 0;
    virtual const MCHAR* GetTitle() = 0;
    virtual int NumItems() = 0;
    virtual IMenuItem* GetItem(int position) = 0;
    // Inserts before `position`; -1 (or any position past the end) appends.
    virtual void AddItem(IMenuItem* item, int position = -1) = 0;
    virtual void RemoveItem(int position) = 0;
};

enum MenuContextType { kMenuContextMenuBar = 0 };

class MAXSDK_API IMenuContext {
public:
    virtual ~IMenuContext();
    virtual MenuContextId GetId() = 0;
    virtual MenuContextType GetType() = 0;
    virtual const MCHAR* GetName() = 0;
};

class MAXSDK_API IMenuBarContext : public IMenuContext {
public:
    virtual void SetMenu(IMenu* menu) = 0;
    virtual IMenu* GetMenu() = 0;
};

class MAXSDK_API IMenuManager {
public:
    virtual ~IMenuManager();
    // The first registered menu with that title, or null.
    virtual IMenu* FindMenu(const MCHAR* title) = 0;
    // False when the id is taken (the existing context stays).
    virtual bool RegisterMenuBarContext(MenuContextId id, const MCHAR* name) = 0;
    virtual bool RegisterMenu(IMenu* menu, DWORD flags = 0) = 0;
    // Also takes every item that opens the menu as a sub-menu out of the registered menus and the main menu bar,
    // so that no item is left pointing at a menu the host no longer knows.
    virtual bool UnRegisterMenu(IMenu* menu) = 0;
    virtual IMenuContext* GetContext(MenuContextId id) = 0;
    // Shows the main menu bar's current contents.
    virtual void UpdateMenuBar() = 0;
};

// New, empty menus and items. The host owns them for the rest of the session.
MAXSDK_API IMenu* GetIMenu();
MAXSDK_API IMenuItem* GetIMenuItem();
