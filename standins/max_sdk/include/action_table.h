// Action tables: the commands a plug-in offers, shown by the host in menus and customisation dialogs and run
// through the plug-in's action callback.
#pragma once

#include "max_types.h"

#include <memory>
#include <string>
#include <vector>

typedef DWORD ActionTableId;
typedef DWORD ActionContextId;

// One row of a table: command id and the string-table ids of its texts in the table's module.
struct ActionDescription {
    int mCmdID;
    int mDescriptionResourceID;
    int mShortNameResourceID;
    int mCategoryResourceID;
};

// Runs the commands of an activated table.
class MAXSDK_API ActionCallback {
public:
    virtual ~ActionCallback();
    virtual BOOL ExecuteAction(int id) = 0;
};

class ActionTable;

// One command of a table with its texts as loaded from the module's strings.
class MAXSDK_API ActionItem {
public:
    ActionItem(ActionTable* table, int id, std::wstring description, std::wstring shortName, std::wstring category);

    int GetId() const { return id_; }
    ActionTable* GetTable() const { return table_; }
    const std::wstring& GetDescriptionText() const { return description_; }
    // The text that menus and buttons show.
    const std::wstring& GetMenuText() const { return shortName_; }
    const std::wstring& GetCategoryText() const { return category_; }
    // Runs the command through the table's callback; FALSE while the table is not activated.
    BOOL ExecuteAction();

private:
    ActionTable* table_;
    int id_;
    std::wstring description_;
    std::wstring shortName_;
    std::wstring category_;
};

class MAXSDK_API ActionTable {
public:
    // Loads the texts of every row from the module's string table; accelerators are not supported.
    ActionTable(ActionTableId id, ActionContextId contextId, const MCHAR* name, HACCEL accelerators, int numIds,
                const ActionDescription* descriptions, HINSTANCE module);
    virtual ~ActionTable();
    ActionTable(const ActionTable&) = delete;
    ActionTable& operator=(const ActionTable&) = delete;

    ActionTableId GetId() const { return id_; }
    ActionContextId GetContextId() const { return contextId_; }
    const std::wstring& GetName() const { return name_; }
    int Count() const { return static_cast<int>(items_.size()); }
    ActionItem* GetActionByIndex(int index) const;
    // The item of a command id, or null.
    ActionItem* GetAction(int cmdId) const;
    ActionCallback* GetCallback() const { return callback_; }
    void SetCallback(ActionCallback* callback) { callback_ = callback; }

private:
    ActionTableId id_;
    ActionContextId contextId_;
    std::wstring name_;
    std::vector<std::unique_ptr<ActionItem>> items_;
    ActionCallback* callback_ = nullptr;
};

class MAXSDK_API IActionManager {
public:
    virtual ~IActionManager();
    // Binds a callback to a registered table; FALSE when the host knows no table of that id.
    virtual BOOL ActivateActionTable(ActionCallback* callback, ActionTableId id) = 0;
    // FALSE when the context id is taken.
    virtual BOOL RegisterActionContext(ActionContextId id, const MCHAR* name) = 0;
    virtual ActionTable* FindTable(ActionTableId id) = 0;
};
