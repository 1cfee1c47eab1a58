// The host's action manager: the tables of every loaded plug-in class and the callbacks that run them.
#include "action_manager.h"

#include "host_state.h"

namespace maxhost {

// Logs whether the id is known. An unknown id returns FALSE and keeps no callback. A known table's
// callback is replaced, so the latest activation decides what Execute and
// ActionItem::ExecuteAction run.
BOOL ActionManager::ActivateActionTable(ActionCallback* callback, ActionTableId id) {
    ActionTable* table = FindTable(id);
    writeLog({{"event", "ActivateActionTable"}, {"table", id}, {"known", table != nullptr}});
    if (!table)
        return FALSE;
    table->SetCallback(callback);
    return TRUE;
}

BOOL ActionManager::RegisterActionContext(ActionContextId id, const MCHAR* name) {
    // emplace keeps an existing entry, so registering a taken id returns FALSE and leaves the
    // first name; a null name is stored as empty.
    const bool added = contexts_.emplace(id, name ? name : L"").second;
    writeLog(
        {{"event", "RegisterActionContext"}, {"context", id}, {"name", toUtf8(name ? name : L"")}, {"added", added}});
    return added ? TRUE : FALSE;
}

ActionTable* ActionManager::FindTable(ActionTableId id) {
    const auto found = tables_.find(id);
    return found == tables_.end() ? nullptr : found->second;
}

void ActionManager::AddTable(ActionTable* table) {
    if (table)
        tables_[table->GetId()] = table;
}

// The first pass lets the first table, in ascending table id, that holds the command and has a
// callback decide alone: its callback returning FALSE gives false with no fallback. Only when no
// such table exists does the second pass offer the id to each callback until one returns nonzero.
bool ActionManager::Execute(int id) {
    for (const auto& [tableId, table] : tables_)
        if (table->GetAction(id) && table->GetCallback())
            return table->GetCallback()->ExecuteAction(id) != FALSE;
    for (const auto& [tableId, table] : tables_)
        if (table->GetCallback() && table->GetCallback()->ExecuteAction(id))
            return true;
    return false;
}

bool executeAction(int id) {
    const bool handled = actionManager().Execute(id);
    writeLog({{"event", "executeAction"}, {"id", id}, {"handled", handled}});
    return handled;
}

ActionManager& actionManager() {
    // Allocated once and never deleted, so it stays usable from code that runs during static
    // destruction.
    static ActionManager* manager = new ActionManager;
    return *manager;
}

} // namespace maxhost
