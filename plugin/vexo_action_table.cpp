/*
 * Builds the host action table from ten fixed rows, choosing English or Chinese short-name ids by
 * the host's language, and maps action ids to the command functions they run.
 */
#include "vexo_action_table.h"

#include "command_handlers.h"
#include "host_support.h"

#include "core_interface.h"

#include <iterator>

namespace maxlinker {

namespace {

constexpr int kCategory = 6;

// Command id, description, English short name, Chinese short name.
struct ActionRow {
    int id;
    int description;
    int englishName;
    int chineseName;
};

constexpr ActionRow kRows[] = {
    {11, 201, 101, 120}, {13, 203, 103, 121}, {14, 204, 104, 123}, {16, 206, 106, 124}, {17, 133, 131, 132},
    {18, 207, 107, 125}, {19, 208, 108, 126}, {20, 209, 109, 127}, {21, 210, 110, 128}, {22, 211, 111, 129},
};

// This keeps the rows and kVexoActionIds the same length; the ids also appear in the same order in
// both.
static_assert(std::size(kRows) == std::size(kVexoActionIds));

} // namespace

VexoActionTable* BuildVexoActionTable(HINSTANCE module) {
    const bool chinese = HostIsChinese();
    // The descriptions array has one entry per row and is handed to the table constructor together
    // with its count.
    ActionDescription descriptions[std::size(kRows)];
    for (size_t i = 0; i < std::size(kRows); ++i)
        descriptions[i] = {kRows[i].id, kRows[i].description, chinese ? kRows[i].chineseName : kRows[i].englishName,
                           kCategory};
    // Every description uses category 6.
    return new VexoActionTable(kVexoActionTableId, kVexoActionContextId, L"Vexo", nullptr,
                               static_cast<int>(std::size(descriptions)), descriptions, module);
}

void (*ActionHandler(int id))() {
    switch (id) {
    case 11:
        return VexoStart;
    case 12:
        return VexoStop;
    case 13:
        return VexoSyncNow;
    case 14:
        return VexoViewSwitch;
    case 16:
        return VexoSendScenes;
    case 17:
        return VexoSendCameraTracker;
    case 18:
        return VexoSendLights;
    case 19:
        return VexoExportVXP;
    case 20:
        return VexoExportSKP;
    case 21:
        return VexoSetting;
    // Ids without a case, such as 15 and 22, get null, which callers must check.
    default:
        return nullptr;
    }
}

} // namespace maxlinker
