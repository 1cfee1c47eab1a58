// The exports of renderer discovery, status and link: each converts its arguments and forwards.
#include "vexo_plugin.h"

#include "renderer_discovery.h"
#include "renderer_link.h"
#include "renderer_status.h"
#include "text_result.h"

using namespace vexo;

namespace {

std::u16string optionalText(const char16_t* s) {
    return s ? std::u16string(s) : std::u16string();
}

} // namespace

extern "C" {

bool SetVexoRenderPath(const char16_t* path) {
    return setRenderPath(optionalText(path));
}

uint32_t VexoGetRenderVersion(char16_t* buffer, uint32_t size) {
    return copyTextResult(readInstallerVersion(), buffer, size);
}

uint32_t VexoGetCid(char* buffer, uint32_t size) {
    return copyTextResult(clientId(), buffer, size);
}

uint32_t VexoGetLogDir(char16_t* buffer, uint32_t size) {
    return copyTextResult(rendererLogDir(), buffer, size);
}

// There are no windows to look up on this system, so the size is never known.
uint32_t VexoRenderWindowSize(void) {
    return 0;
}

uint32_t GetVexoRenderStatus(uint8_t* flag) {
    return currentRendererStatus(flag);
}

int32_t StartLinkVexoRender(const char16_t* pluginFile) {
    return static_cast<int32_t>(startLink(optionalText(pluginFile)));
}

} // extern "C"
