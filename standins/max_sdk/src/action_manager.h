// The host's action manager.
#pragma once

#include "action_table.h"

#include <map>
#include <string>

namespace maxhost {

class ActionManager : public IActionManager {
public:
    BOOL ActivateActionTable(ActionCallback* callback, ActionTableId id) override;
    BOOL RegisterActionContext(ActionContextId id, const MCHAR* name) override;
    ActionTable* FindTable(ActionTableId id) override;

    // Makes a plug-in class's table known; a later table of the same id replaces it.
    void AddTable(ActionTable* table);
    // See maxhost::executeAction.
    bool Execute(int id);

private:
    std::map<ActionTableId, ActionTable*> tables_;
    std::map<ActionContextId, std::wstring> contexts_;
};

} // namespace maxhost
