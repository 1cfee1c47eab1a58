// The plug-in object: the global utility plug-in that the host creates at start-up, and the action callback of
// the plug-in's action table.
#pragma once

#include "action_table.h"
#include "core_interface.h"
#include "gup.h"
#include "menu_manager.h"
#include "notifications.h"

#include <string>

namespace maxlinker {

class maxLinker : public GUP, public ActionCallback {
public:
    // Reports the launch and creates the named mutex "Vexo Sync for 3ds Max".
    maxLinker();
    ~maxLinker() override;

    // Registers the menu notifications, builds the menu and toolbar and prepares the settings file. Always 0
    // (keep loaded); an exception ends in the error box.
    DWORD Start() override;
    // Unregisters the menu notifications and takes the menu down. When no application object exists at all, it
    // makes one for the rest of the process; it ends no event loop. An exception ends in the error box.
    void Stop() override;
    // Deletes the object; deleting the last one destroys the plug-in's state (its windows, threads and
    // registrations).
    void DeleteThis() override;

    // Runs the command of an action id: TRUE for the ids of the table and 12, FALSE for any other. An exception of
    // the Quick ProOptimizer panel (22) ends in the error box, as the other commands' do.
    BOOL ExecuteAction(int id) override;

    // Builds the "Vexo" menu on the main menu bar unless a menu of that title exists, and the toolbar once per
    // session.
    void InstallMenuAndToolbar();
    void RemoveVexoMenu();

    MenuContextId menuContextId = 0;
    Interface* ip = nullptr;
    IMenuManager* menuManager = nullptr;
};

// "2024-26.0.0.940": the host version the plug-in reports.
std::string HostVersionText();

// The plug-in's version text.
constexpr const char kPluginVersion[] = "1.0.1.0070";

// The handlers of the menu notifications; the parameter is the plug-in object.
void OnMenuNotification(void* param, NotifyInfo* info);
void OnMenuRemoveNotification(void* param, NotifyInfo* info);

} // namespace maxlinker
