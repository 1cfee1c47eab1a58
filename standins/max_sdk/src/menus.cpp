/*
 * Menus and menu items are created only through the manager (NewMenu, NewItem and the free
 * GetIMenu and GetIMenuItem), which owns them and hands out raw pointers; a Menu only points to
 * its items and never owns them. Registration is a separate list of menu pointers that FindMenu
 * searches. UnRegisterMenu removes a menu from that list, then strips every manager-owned item
 * that opens it and clears any context that shows it. UpdateMenuBar logs the event and then calls
 * the listener set by setMenuBarListener.
 */
#include "menus.h"

#include "host_state.h"

#include <algorithm>

namespace maxhost {

// Negative positions and positions at or past the end give nullptr.
IMenuItem* Menu::GetItem(int position) {
    return position >= 0 && position < NumItems() ? items_[static_cast<size_t>(position)] : nullptr;
}

// Null items are ignored. Position -1 (the default), any other negative value, or a value at or
// past the end appends; otherwise the item goes before the one at that position, so with 3 items
// position 1 makes it second.
void Menu::AddItem(IMenuItem* item, int position) {
    if (!item)
        return;
    if (position < 0 || position >= NumItems())
        items_.push_back(item);
    else
        items_.insert(items_.begin() + position, item);
}

// Out-of-range positions do nothing.
void Menu::RemoveItem(int position) {
    if (position >= 0 && position < NumItems())
        items_.erase(items_.begin() + position);
}

// AddItem never stores null, so every item can be asked for its submenu; erase-remove keeps the
// order of the remaining items.
void Menu::RemoveSubMenuItems(IMenu* menu) {
    items_.erase(
        std::remove_if(items_.begin(), items_.end(), [menu](IMenuItem* item) { return item->GetSubMenu() == menu; }),
        items_.end());
}

// The main bar is put in the kMainMenuBar context but is not registered, so FindMenu does not find
// it until RegisterMenu is called on it.
MenuManager::MenuManager() {
    mainBar_ = NewMenu();
    mainBar_->SetTitle(L"Main Menu Bar");
    auto context = std::make_unique<MenuBarContext>(kMainMenuBar, L"Main Menu Bar");
    context->SetMenu(mainBar_);
    contexts_[kMainMenuBar] = std::move(context);
}

IMenu* MenuManager::FindMenu(const MCHAR* title) {
    if (!title)
        return nullptr;
    // Only registered menus are searched, and the first exact title match wins.
    for (IMenu* menu : registered_)
        if (std::wstring(menu->GetTitle()) == title)
            return menu;
    return nullptr;
}

bool MenuManager::RegisterMenuBarContext(MenuContextId id, const MCHAR* name) {
    // An id that already has a context, including kMainMenuBar, is refused and the existing
    // context is kept.
    if (contexts_.count(id))
        return false;
    contexts_[id] = std::make_unique<MenuBarContext>(id, name ? name : L"");
    return true;
}

// The flags are ignored; a null menu or one already registered gives false, so each menu is listed
// once.
bool MenuManager::RegisterMenu(IMenu* menu, DWORD) {
    if (!menu || std::find(registered_.begin(), registered_.end(), menu) != registered_.end())
        return false;
    registered_.push_back(menu);
    return true;
}

bool MenuManager::UnRegisterMenu(IMenu* menu) {
    const auto found = std::find(registered_.begin(), registered_.end(), menu);
    if (found == registered_.end())
        return false;
    registered_.erase(found);
    // Only manager-owned menus are scanned for items; the unregistered menu itself stays owned and
    // alive.
    for (const auto& owned : menus_)
        owned->RemoveSubMenuItems(menu);
    for (const auto& [id, context] : contexts_)
        if (context->GetMenu() == menu)
            context->SetMenu(nullptr);
    return true;
}

IMenuContext* MenuManager::GetContext(MenuContextId id) {
    const auto found = contexts_.find(id);
    return found == contexts_.end() ? nullptr : found->second.get();
}

void MenuManager::UpdateMenuBar() {
    writeLog({{"event", "UpdateMenuBar"}});
    if (listener_)
        listener_();
}

IMenu* MenuManager::NewMenu() {
    // The Menu lives behind a unique_ptr, so its address stays valid when the vector grows.
    menus_.push_back(std::make_unique<Menu>());
    return menus_.back().get();
}

IMenuItem* MenuManager::NewItem() {
    items_.push_back(std::make_unique<MenuItem>());
    return items_.back().get();
}

MenuManager& menuManager() {
    // Created on first use and never deleted, so the pointers it handed out stay valid while the
    // process exits.
    static MenuManager* manager = new MenuManager;
    return *manager;
}

IMenu* mainMenuBar() {
    return menuManager().MainMenuBar();
}

void setMenuBarListener(std::function<void()> listener) {
    menuManager().SetListener(std::move(listener));
}

} // namespace maxhost

IMenu* GetIMenu() {
    return maxhost::menuManager().NewMenu();
}

IMenuItem* GetIMenuItem() {
    return maxhost::menuManager().NewItem();
}
