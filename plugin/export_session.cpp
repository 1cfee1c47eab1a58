/*
 * Tracks the single export session a command may begin with the converter core and runs the host
 * export that performs it. BeginExportSession, or the exported BeginExport, marks the session
 * begun and hands the request to the core; RunHostExport asks the host to export a placeholder
 * file; UnconsumedSessionEnd returns the session to idle when it still holds the same request as
 * the scope ends. FillSyncRequest builds a sync command's request from refreshed settings.
 */
#include "export_session.h"

#include "plugin_state.h"
#include "sync_state.h"

#include "core_interface.h"

#include <cstring>

namespace maxlinker {

ExportSession& GetExportSession() {
    return PluginState::Get().exportSession;
}

bool BeginExportSession(ExportRequest* request) {
    ExportSession& session = GetExportSession();
    // A second begin while one is pending is refused, so the core holds one request at a time.
    if (session.begun)
        return false;
    session.request = request;
    session.begun = true;
    InternalBeginExport(request);
    return true;
}

int RunHostExport(const wchar_t* placeholderFile) {
    auto* ip = static_cast<Interface*>(GetCOREInterface(Interface_ID(0x64854123, 0x7B9E551C)));
    return ip ? ip->ExportToFile(placeholderFile, FALSE, 0, nullptr) : 0;
}

void EndExportSession() {
    ExportSession& session = GetExportSession();
    session.request = nullptr;
    session.begun = false;
}

UnconsumedSessionEnd::~UnconsumedSessionEnd() {
    const ExportSession& session = GetExportSession();
    // Only a session this command began and that still holds its request is ended; one already
    // ended, or begun anew with another request, is left alone.
    if (began_ && session.begun && session.request == request_)
        EndExportSession();
}

int RunExportCommand(ExportRequest* request, const wchar_t* placeholderFile) {
    const UnconsumedSessionEnd end(BeginExportSession(request), request);
    return RunHostExport(placeholderFile);
}

void FillSyncRequest(ExportRequest& request, const char* commandName, char* pathBuffer) {
    std::memset(&request, 0, sizeof request);
    std::memset(pathBuffer, 0, kSyncPathBufferSize);
    request.outputPath = pathBuffer;
    request.commandName = commandName;
    request.exportKind = 0;

    SyncState* state = SyncState::Instance();
    SyncState::LoadSettings(state);
    // An image size outside 0 to 3, such as 7 or -1, is sent as 1.
    request.imageSize = state->imageSize >= 0 && state->imageSize <= 3 ? state->imageSize : 1;
    request.autoSave = state->autoSave;
    request.showSolution = state->showSolution;
    SyncState::LoadSceneFlags(state);
    request.coordinateXY = std::strcmp(commandName, "VexoViewOff") == 0 ? 0 : state->coordinateXY;
    request.lightStructureSync = state->syncLightStructure;
}

} // namespace maxlinker

int BeginExport(ExportRequest* request) {
    maxlinker::ExportSession& session = maxlinker::GetExportSession();
    if (session.begun)
        return 1;
    session.request = request;
    session.begun = true;
    return InternalBeginExport(request);
}
