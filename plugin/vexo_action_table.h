// The plug-in's action table: ten commands in one table, with short names in the host's language.
#pragma once

#include "action_table.h"

namespace maxlinker {

constexpr ActionTableId kVexoActionTableId = 0x34D01FD7;
constexpr ActionContextId kVexoActionContextId = 0x753D198F;

// Command ids of the table, in table and menu order. VexoStop (12) runs through ExecuteAction but has no row.
constexpr int kVexoActionIds[] = {11, 13, 14, 16, 17, 18, 19, 20, 21, 22};
constexpr int kStopActionId = 12;
constexpr int kQuickOptimizerActionId = 22;

class VexoActionTable : public ActionTable {
public:
    using ActionTable::ActionTable;
};

// A new table with the rows of the host's language (Chinese short names for language 2052).
VexoActionTable* BuildVexoActionTable(HINSTANCE module);

// The command that an action id runs, or null (also for 22, which opens the Quick ProOptimizer panel instead).
void (*ActionHandler(int id))();

} // namespace maxlinker
