// The exports of renderer discovery, status and link: each converts its arguments and forwards.
#include "vexo_plugin.h"

#include "export_guard.h"
#include "renderer_discovery.h"
#include "renderer_link.h"
#include "renderer_status.h"
#include "text_result.h"

using namespace vexo;

namespace {

// A text result that comes out empty when making the text fails.
template <typename Char, typename Make>
uint32_t textExport(const char* function, Char* buffer, uint32_t size, Make make) noexcept {
    std::basic_string<Char> text;
    if (!guardExport(function, false, [&] {
            text = make();
            return true;
        }))
        text.clear();
    return copyTextResult(text, buffer, size);
}

} // namespace

extern "C" {

bool SetVexoRenderPath(const char16_t* path) {
    return guardExport(__func__, false, [&] { return setRenderPath(textArg(path)); });
}

uint32_t VexoGetRenderVersion(char16_t* buffer, uint32_t size) {
    return textExport(__func__, buffer, size, readInstallerVersion);
}

uint32_t VexoGetCid(char* buffer, uint32_t size) {
    return textExport(__func__, buffer, size, clientId);
}

uint32_t VexoGetLogDir(char16_t* buffer, uint32_t size) {
    return textExport(__func__, buffer, size, rendererLogDir);
}

// There are no windows to look up on this system, so the size is never known.
uint32_t VexoRenderWindowSize(void) {
    return 0;
}

uint32_t GetVexoRenderStatus(uint8_t* flag) {
    return guardExport(__func__, uint32_t(0), [&] { return currentRendererStatus(flag); });
}

// A link that fails in an unexpected way has not reached the renderer.
int32_t StartLinkVexoRender(const char16_t* pluginFile) {
    return guardExport(__func__, static_cast<int32_t>(LinkResult::NotReachable),
                       [&] { return static_cast<int32_t>(startLink(textArg(pluginFile))); });
}

} // extern "C"
