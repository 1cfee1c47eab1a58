/*
 * Builds action tables from a plug-in's description rows and runs their items through whatever
 * callback the owning table holds at the time. Each row's description, short name and category are
 * looked up in the module's string table by resource id when the table is built. Items keep a raw
 * pointer to the table that owns them through unique_ptr, so an item is usable only while its
 * table lives.
 */
#include "action_table.h"

#include "windows_api.h"

namespace {

// A string of the module's table, empty when it has none.
std::wstring moduleString(HINSTANCE module, int id) {
    // LoadStringW cuts to 511 characters plus terminator and returns 0 for a missing string. The
    // length, not the terminator, sizes the result, so a missing string gives an empty text.
    wchar_t buffer[512];
    const int length = LoadStringW(module, static_cast<UINT>(id), buffer, 512);
    return std::wstring(buffer, static_cast<size_t>(length));
}

} // namespace

ActionItem::ActionItem(ActionTable* table, int id, std::wstring description, std::wstring shortName,
                       std::wstring category)
    : table_(table), id_(id), description_(std::move(description)), shortName_(std::move(shortName)),
      category_(std::move(category)) {}

BOOL ActionItem::ExecuteAction() {
    // The callback is read at each call, so a later activation changes what the item runs; without
    // a table or callback it returns FALSE.
    ActionCallback* callback = table_ ? table_->GetCallback() : nullptr;
    return callback ? callback->ExecuteAction(id_) : FALSE;
}

ActionTable::ActionTable(ActionTableId id, ActionContextId contextId, const MCHAR* name, HACCEL, int numIds,
                         const ActionDescription* descriptions, HINSTANCE module)
    : id_(id), contextId_(contextId), name_(name ? name : L"") {
    // A null descriptions array or numIds of zero or less gives a table with no items.
    for (int i = 0; descriptions && i < numIds; ++i) {
        const ActionDescription& row = descriptions[i];
        items_.push_back(std::make_unique<ActionItem>(
            this, row.mCmdID, moduleString(module, row.mDescriptionResourceID),
            moduleString(module, row.mShortNameResourceID), moduleString(module, row.mCategoryResourceID)));
    }
}

ActionTable::~ActionTable() = default;

ActionItem* ActionTable::GetActionByIndex(int index) const {
    return index >= 0 && index < Count() ? items_[static_cast<size_t>(index)].get() : nullptr;
}

// Linear search; when two rows share a command id, the earlier item wins.
ActionItem* ActionTable::GetAction(int cmdId) const {
    for (const auto& item : items_)
        if (item->GetId() == cmdId)
            return item.get();
    return nullptr;
}
