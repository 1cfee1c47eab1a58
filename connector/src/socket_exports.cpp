// The exports of the renderer connection and its messages: each converts its arguments and forwards.
#include "vexo_plugin.h"

#include "renderer_messages.h"
#include "renderer_status.h"
#include "session.h"
#include "socket_client.h"
#include "text_result.h"

#include <cstring>

using namespace vexo;

namespace {

SceneContext& context(VexoHandle h) {
    return *static_cast<Session*>(h)->context;
}

std::u16string text(const char16_t* s) {
    return s ? std::u16string(s) : std::u16string();
}

std::array<uint8_t, 36> block36(const void* data) {
    std::array<uint8_t, 36> block{};
    std::memcpy(block.data(), data, block.size());
    return block;
}

} // namespace

extern "C" {

ConnectRet Connect(VexoHandle h) {
    return rawSyncConnect(context(h));
}

ConnectRet VexoRawSyncConnect(VexoHandle h) {
    return rawSyncConnect(context(h));
}

ConnectRet VexoProcessedSyncConnect(VexoHandle h) {
    return processedSyncConnect(context(h));
}

void DisConnect(VexoHandle h) {
    disconnect(context(h));
}

bool HasConnected(VexoHandle h) {
    return context(h).connected;
}

void AddScene(VexoHandle h, const char16_t* name, const char16_t* second, const void* block, float fov) {
    context(h).legacyScenes.push_back(LegacyScene{text(name), text(second), block36(block), fov});
}

void SendScenes(VexoHandle h, const char16_t* path) {
    sendScenesMessage(context(h), text(path));
}

void SendCameraTransformFov(VexoHandle h, const char* block, float fov) {
    sendCameraTransformFov(context(h), block36(block), fov);
}

void SendLightsDataXml(VexoHandle, const char16_t* first, const char16_t* second) {
    sendLightsDataXml(text(first), text(second));
}

int32_t GetSendModelType(VexoHandle h, const char16_t* name) {
    if (!name)
        return 0;
    return querySendModelType(context(h), name);
}

uint32_t VexoGetMetaData(VexoHandle h, char16_t* buffer, uint32_t size) {
    const auto metadata = queryMetaData(context(h));
    if (!metadata)
        return 0xFFFFFFFF;
    return copyTextResult(*metadata, buffer, size);
}

} // extern "C"

ConnectRet VexoGroupSyncConnect(void* h) {
    return context(h).syncConnect(rendererPort, SocketCommand::GroupSyncConnect);
}
