// The calls with which the plug-in hands a command to the core and has it performed inside a host export.
#include "vxr_core.h"

#include "core_commands.h"
#include "core_state.h"
#include "core_text.h"
#include "vxr_core_switches.h"

#include "host.h"
#include "core_interface.h"
#include "scene_export.h"

#include <algorithm>
#include <cstring>
#include <thread>

using vxr_core::CoreState;

void RegisterCallBack(CoreEventCallback callback) {
    CoreState::instance().setCallback(callback);
}

namespace {

// The size of the path buffer that the plug-in hands with a sync command, all zero bytes.
constexpr size_t kSyncPathBufferSize = 512;

bool isSyncCommand(const char* name) {
    return name && std::strncmp(name, "Vexo", 4) == 0;
}

// Whether the request's path is a buffer of 512 zero bytes, as the sync commands pass it. Reads the whole buffer,
// so a shorter one shows up under the address sanitizer.
bool hasZeroedPathBuffer(const ExportRequest& request) {
    if (!request.outputPath)
        return false;
    return std::all_of(request.outputPath, request.outputPath + kSyncPathBufferSize, [](char c) { return c == 0; });
}

} // namespace

int InternalBeginExport(ExportRequest* request) {
    if (!request)
        return 0;
    CoreState::instance().begin(*request);
    nlohmann::json record = {{"event", "vxr_core.InternalBeginExport"},
                             {"command", request->commandName ? request->commandName : ""},
                             {"imageSize", request->imageSize},
                             {"exportKind", request->exportKind}};
    if (isSyncCommand(request->commandName))
        record["zeroedPathBuffer"] = hasZeroedPathBuffer(*request);
    maxhost::writeLog(std::move(record));
    return 1;
}

namespace {

// The path the renderer knows the host's model by: the scene file, or "Untitled.max" for a scene never saved.
std::u16string modelPathOf(Interface* ip) {
    const MCHAR* path = ip ? ip->GetCurFilePath() : nullptr;
    return vxr_core::utf16FromWide(path && *path ? path : L"Untitled.max");
}

} // namespace

int InternalDoExport(const MCHAR* name, ExpInterface* ei, Interface* ip, BOOL, DWORD) {
    // Taken at entry: an export nested inside this one finds no command.
    const std::optional<vxr_core::PendingCommand> command = CoreState::instance().take();
    maxhost::writeLog({{"event", "vxr_core.InternalDoExport"},
                       {"file", maxhost::toUtf8(name ? name : L"")},
                       {"command", command ? nlohmann::json(command->commandName) : nlohmann::json()}});
    if (!command)
        return 0;
    const standin::Scene* scene = ei && ei->theScene ? ei->theScene->Contents() : nullptr;
    const std::u16string modelPath = modelPathOf(ip);
    int result = 0;
    if (vxr_core_switches::EventsFromWorker()) {
        std::thread worker([&] { result = vxr_core::runCommand(*command, scene, modelPath); });
        worker.join();
    } else {
        result = vxr_core::runCommand(*command, scene, modelPath);
    }
    maxhost::writeLog(
        {{"event", "vxr_core.InternalDoExport done"}, {"command", command->commandName}, {"result", result}});
    return result;
}
