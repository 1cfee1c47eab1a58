// The host's menus, menu items, menu-bar contexts and menu manager.
#pragma once

#include "menu_manager.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace maxhost {

// Keeps its items in order as non-owning pointers, and copies the title.
class Menu : public IMenu {
public:
    // A null title is stored as an empty one.
    void SetTitle(const MCHAR* title) override { title_ = title ? title : L""; }
    const MCHAR* GetTitle() override { return title_.c_str(); }
    int NumItems() override { return static_cast<int>(items_.size()); }
    IMenuItem* GetItem(int position) override;
    void AddItem(IMenuItem* item, int position = -1) override;
    void RemoveItem(int position) override;

    // Takes out every item that opens `menu`.
    void RemoveSubMenuItems(IMenu* menu);

private:
    std::wstring title_;
    std::vector<IMenuItem*> items_;
};

// Both links are non-owning and start null; an item may carry an action, a submenu, both or
// neither.
class MenuItem : public IMenuItem {
public:
    void SetActionItem(ActionItem* action) override { action_ = action; }
    ActionItem* GetActionItem() override { return action_; }
    void SetSubMenu(IMenu* menu) override { subMenu_ = menu; }
    IMenu* GetSubMenu() override { return subMenu_; }

private:
    ActionItem* action_ = nullptr;
    IMenu* subMenu_ = nullptr;
};

// The name is copied. The menu is a non-owning pointer that starts null and is set to null when
// that menu is unregistered.
class MenuBarContext : public IMenuBarContext {
public:
    MenuBarContext(MenuContextId id, std::wstring name) : id_(id), name_(std::move(name)) {}
    MenuContextId GetId() override { return id_; }
    MenuContextType GetType() override { return kMenuContextMenuBar; }
    const MCHAR* GetName() override { return name_.c_str(); }
    void SetMenu(IMenu* menu) override { menu_ = menu; }
    IMenu* GetMenu() override { return menu_; }

private:
    MenuContextId id_;
    std::wstring name_;
    IMenu* menu_ = nullptr;
};

// Owns every menu and item made by NewMenu and NewItem; the contexts it registers live in
// contexts_.
class MenuManager : public IMenuManager {
public:
    MenuManager();

    IMenu* FindMenu(const MCHAR* title) override;
    bool RegisterMenuBarContext(MenuContextId id, const MCHAR* name) override;
    bool RegisterMenu(IMenu* menu, DWORD flags = 0) override;
    bool UnRegisterMenu(IMenu* menu) override;
    IMenuContext* GetContext(MenuContextId id) override;
    void UpdateMenuBar() override;

    IMenu* NewMenu();
    IMenuItem* NewItem();
    IMenu* MainMenuBar() { return mainBar_; }
    void SetListener(std::function<void()> listener) { listener_ = std::move(listener); }

private:
    // unique_ptr keeps each menu at a fixed address; no shown code removes entries, so handed-out
    // pointers do not dangle.
    std::vector<std::unique_ptr<Menu>> menus_;
    std::vector<std::unique_ptr<MenuItem>> items_;
    // Non-owning, and may hold menus the manager did not create.
    std::vector<IMenu*> registered_;
    // At most one context per id; the constructor fills kMainMenuBar.
    std::map<MenuContextId, std::unique_ptr<MenuBarContext>> contexts_;
    IMenu* mainBar_ = nullptr;
    // Empty until setMenuBarListener is called; UpdateMenuBar skips the call when it is empty.
    std::function<void()> listener_;
};

} // namespace maxhost
