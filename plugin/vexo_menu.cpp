// The "Vexo" menu on the host's main menu bar, and the toolbar that comes with it.
#include "max_linker.h"

#include "class_descriptors.h"
#include "toolbar_entries.h"
#include "vexo_action_table.h"

#include "action_table.h"
#include "menu_manager.h"

namespace maxlinker {

namespace {

constexpr wchar_t kMenuTitle[] = L"Vexo";

// Returns null when the context is missing or is not a menu bar; the static_cast is reached only
// after the type check.
IMenuBarContext* menuBarContext(IMenuManager* manager, MenuContextId id) {
    IMenuContext* context = manager->GetContext(id);
    return context && context->GetType() == kMenuContextMenuBar ? static_cast<IMenuBarContext*>(context) : nullptr;
}

} // namespace

void maxLinker::InstallMenuAndToolbar() {
    // Does nothing without a menu manager. A menu already registered under the title means
    // installation has happened, so a second call also does nothing.
    if (!menuManager || menuManager->FindMenu(kMenuTitle))
        return;
    // The main bar is looked up before the plug-in registers its own context.
    IMenuBarContext* mainBarContext = menuBarContext(menuManager, kMainMenuBar);
    IMenu* mainBar = mainBarContext ? mainBarContext->GetMenu() : nullptr;

    menuManager->RegisterMenuBarContext(menuContextId, kMenuTitle);
    IMenu* menu = GetIMenu();
    menu->SetTitle(kMenuTitle);
    menuManager->RegisterMenu(menu, 0);
    if (IMenuBarContext* own = menuBarContext(menuManager, menuContextId))
        own->SetMenu(menu);

    ActionTable* table = maxLinkerClassDesc::Instance()->GetActionTable(0);
    // Without an action manager the table is not activated, but its actions are still put on the
    // menu.
    if (IActionManager* actions = ip->GetActionManager())
        actions->ActivateActionTable(static_cast<ActionCallback*>(this), kVexoActionTableId);
    // Items follow kVexoActionIds order; Stop (12) gets no item.
    for (const int id : kVexoActionIds) {
        IMenuItem* item = GetIMenuItem();
        item->SetActionItem(table->GetAction(id));
        // An index of -1 appends the item.
        menu->AddItem(item, -1);
    }
    // Without a main menu bar the menu is still registered but is not attached anywhere.
    if (mainBar) {
        IMenuItem* item = GetIMenuItem();
        item->SetSubMenu(menu);
        mainBar->AddItem(item, -1);
    }
    menuManager->UpdateMenuBar();

    // AddVexoToolbar itself ignores repeated calls and a null window.
    AddVexoToolbar(ip->GetQmaxMainWindow());
}

void maxLinker::RemoveVexoMenu() {
    if (!menuManager)
        return;
    IMenu* menu = menuManager->FindMenu(kMenuTitle);
    if (!menu)
        return;
    // Removing index 0 until the menu is empty avoids skipping items as the indices shift.
    while (menu->NumItems() > 0)
        menu->RemoveItem(0);
    if (IMenuBarContext* own = menuBarContext(menuManager, menuContextId))
        own->SetMenu(nullptr);
    menuManager->UnRegisterMenu(menu);
    menuManager->UpdateMenuBar();
}

} // namespace maxlinker
