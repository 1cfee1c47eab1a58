// The road of every command that makes the converter core work on the scene: the request is begun with the core
// once, then the host exports a placeholder ".vxp" file, which the host routes to the plug-in's own exporter,
// whose DoExport has the core perform the request inside the host's export.
#pragma once

#include "plugin_export.h"

#include "vxr_core.h"

#include <cstddef>

namespace maxlinker {

// The request record is shared with the converter core: its layout must not move.
static_assert(offsetof(ExportRequest, originToCenter) == 0);
static_assert(offsetof(ExportRequest, includeHidden) == 1);
static_assert(offsetof(ExportRequest, selectedOnly) == 2);
static_assert(offsetof(ExportRequest, hideAllEdges) == 3);
static_assert(offsetof(ExportRequest, outputPath) == 8);
static_assert(offsetof(ExportRequest, mergeCoplanar) == 16);
static_assert(offsetof(ExportRequest, notCollapse) == 17);
static_assert(offsetof(ExportRequest, imageSize) == 20);
static_assert(offsetof(ExportRequest, autoSave) == 24);
static_assert(offsetof(ExportRequest, showSolution) == 25);
static_assert(offsetof(ExportRequest, coordinateXY) == 26);
static_assert(offsetof(ExportRequest, keepGroup) == 27);
static_assert(offsetof(ExportRequest, exportKind) == 28);
static_assert(offsetof(ExportRequest, commandName) == 32);
static_assert(offsetof(ExportRequest, lightStructureSync) == 40);
static_assert(sizeof(ExportRequest) == 48 && alignof(ExportRequest) == 8);

// Placeholder files of the host export: every sync command, and the two dialog exports.
constexpr wchar_t kSyncPlaceholderFile[] = L"_1.vxp";
constexpr wchar_t kDialogPlaceholderFile[] = L"__1.vxp";

// Size of the empty output path buffer of a sync request.
constexpr size_t kSyncPathBufferSize = 512;

// The process-wide session: whether a request has been begun with the core and not yet performed.
struct ExportSession {
    bool begun = false;
    ExportRequest* request = nullptr;
};

ExportSession& GetExportSession();

// Begins the request with the core unless a session is begun already; true when this call began it.
bool BeginExportSession(ExportRequest* request);
// Returns the session to idle, whatever state it is in.
void EndExportSession();

// Held by a command over its host export: when it goes out of scope, also by an exception, it ends the session that
// the command began with `request` if the host never reached DoExport, so that no session outlives the request on
// the command's stack.
class UnconsumedSessionEnd {
public:
    UnconsumedSessionEnd(bool began, const ExportRequest* request) : began_(began), request_(request) {}
    ~UnconsumedSessionEnd();
    UnconsumedSessionEnd(const UnconsumedSessionEnd&) = delete;
    UnconsumedSessionEnd& operator=(const UnconsumedSessionEnd&) = delete;

private:
    bool began_;
    const ExportRequest* request_;
};

// Asks the host to export the placeholder file; the host's result.
int RunHostExport(const wchar_t* placeholderFile);
// A whole command: begin, host export, and, when this command began the session and the host never reached
// DoExport, the session's end, so that no session outlives the request on the caller's stack.
int RunExportCommand(ExportRequest* request, const wchar_t* placeholderFile);

// Fills a request of a sync command from the freshly refreshed SyncState: settings first, then the scene flags.
// `pathBuffer` (kSyncPathBufferSize bytes, owned by the caller) is zeroed and becomes the empty output path. The
// image size is clamped to 0..3 (anything else gives 1), as the export requests have it.
void FillSyncRequest(ExportRequest& request, const char* commandName, char* pathBuffer);

} // namespace maxlinker

// Begins a session for an outside caller: 1 when one is begun already, else the core's answer.
extern "C" MAXLINKER_EXPORT int BeginExport(ExportRequest* request);
