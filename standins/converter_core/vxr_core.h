// The converter core's interface to the host plug-in: the command request, the calls that begin and perform a
// command inside a host export, the event callback, the Tandem singleton and a text helper.
#pragma once

#include "max_types.h"

#include <cstdint>
#include <string>
#include <vector>

#define VXR_CORE_API __attribute__((visibility("default")))

class ExpInterface;
class Interface;

// A command for the core, filled by the plug-in on its stack. Field order, widths and natural alignment are the
// interface: the core reads the record where the plug-in left it.
struct ExportRequest {
    uint8_t originToCenter;
    uint8_t includeHidden;
    uint8_t selectedOnly;
    uint8_t hideAllEdges;
    char* outputPath; // UTF-8 target file of an export; an empty text for the sync commands
    uint8_t mergeCoplanar;
    uint8_t notCollapse;
    int32_t imageSize; // texture size index 0 to 3 (512 to 4096 pixels)
    uint8_t autoSave;
    uint8_t showSolution;
    uint8_t coordinateXY; // 1: the X/Y coordinate switch, 0: the Y/-Y switch
    uint8_t keepGroup;
    int32_t exportKind; // 1: .vxp export; 0: .skp export and the sync commands
    const char* commandName;
    uint8_t lightStructureSync;
};

// Receives the core's events: a key and a value, both owned by the receiver.
typedef void (*CoreEventCallback)(std::string key, std::string value);

extern "C" {

VXR_CORE_API void RegisterCallBack(CoreEventCallback callback);
// Takes the request (copying everything it points to) as the command of the next InternalDoExport. Returns 1, or
// 0 for a null request.
VXR_CORE_API int InternalBeginExport(ExportRequest* request);
// Performs the command begun last, inside the host's export: 1 done, 0 failed (also when no command is pending),
// 2 cancelled.
VXR_CORE_API int InternalDoExport(const MCHAR* name, ExpInterface* ei, Interface* i, BOOL suppressPrompts,
                                  DWORD options);

} // extern "C"

// The core's Tandem state: initialised once the renderer is linked.
class VXR_CORE_API Teleporter {
public:
    static Teleporter* getInstance();
    // Links the renderer for the plug-in that registered the callback; false when the link fails.
    bool Initialize(bool link);
    bool IsInitialized();
    bool Finalize();

private:
    Teleporter() = default;
};

class VXR_CORE_API StringUtility {
public:
    // The pieces between separators, empty ones included; an empty text gives one empty piece.
    static std::vector<std::wstring> Split(const std::wstring& text, wchar_t separator);
};
