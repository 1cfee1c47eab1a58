// The exports of the renderer connection and its messages: each converts its arguments and forwards.
#include "vexo_plugin.h"

#include "connector_state.h"
#include "export_guard.h"
#include "renderer_messages.h"
#include "renderer_status.h"
#include "session.h"
#include "socket_client.h"
#include "text_result.h"

#include <cstring>

using namespace vexo;

namespace {

// The opaque 36-byte block of the older scene and camera messages; null gives 36 zero bytes.
std::array<uint8_t, 36> block36(const void* data) {
    std::array<uint8_t, 36> block{};
    // With a block given, exactly 36 bytes are read from it, so the caller's buffer must hold at
    // least that many.
    if (data)
        std::memcpy(block.data(), data, block.size());
    return block;
}

} // namespace

extern "C" {

// Does the same as VexoRawSyncConnect; ConnectFailed is the value sessionExport falls back on.
ConnectRet Connect(VexoHandle h) {
    return sessionExport(__func__, h, ConnectFailed, [](Session& s) { return rawSyncConnect(*s.context); });
}

ConnectRet VexoRawSyncConnect(VexoHandle h) {
    return sessionExport(__func__, h, ConnectFailed, [](Session& s) { return rawSyncConnect(*s.context); });
}

// Unlike the raw connect, the processed connect may name a proxy parent, depending on whether the
// model path was set as relevant.
ConnectRet VexoProcessedSyncConnect(VexoHandle h) {
    return sessionExport(__func__, h, ConnectFailed, [](Session& s) { return processedSyncConnect(*s.context); });
}

void DisConnect(VexoHandle h) {
    sessionExport(__func__, h, [](Session& s) { s.context->disconnect(); });
}

bool HasConnected(VexoHandle h) {
    return sessionExport(__func__, h, false, [](Session& s) { return s.context->connected(); });
}

// Only queues the record in the context; the text pointers are converted by textArg.
void AddScene(VexoHandle h, const char16_t* name, const char16_t* second, const void* block, float fov) {
    sessionExport(__func__, h, [&](Session& s) {
        s.context->addLegacyScene(LegacyScene{textArg(name), textArg(second), block36(block), fov});
    });
}

void SendScenes(VexoHandle h, const char16_t* path) {
    sessionExport(__func__, h, [&](Session& s) { sendScenesMessage(*s.context, textArg(path)); });
}

void SendCameraTransformFov(VexoHandle h, const char* block, float fov) {
    sessionExport(__func__, h, [&](Session& s) { sendCameraTransformFov(*s.context, block36(block), fov); });
}

// The handle is not used: guardExport runs the send without looking up a session.
void SendLightsDataXml(VexoHandle, const char16_t* first, const char16_t* second) {
    guardExport(__func__, [&] { sendLightsDataXml(textArg(first), textArg(second)); });
}

int32_t GetSendModelType(VexoHandle h, const char16_t* name) {
    // A null name gives 0 before any session lookup, the same value as a negative or missing
    // answer.
    if (!name)
        return 0;
    return sessionExport(__func__, h, int32_t(0), [&](Session& s) { return s.context->querySendModelType(name); });
}

uint32_t VexoGetMetaData(VexoHandle h, char16_t* buffer, uint32_t size) {
    // 0xFFFFFFFF means no metadata (or a failed export); otherwise the size needed, NUL included,
    // whether or not the buffer was filled.
    return sessionExport(__func__, h, uint32_t(0xFFFFFFFF), [&](Session& s) {
        const auto metadata = queryMetaData(*s.context);
        if (!metadata)
            return uint32_t(0xFFFFFFFF);
        return copyTextResult(*metadata, buffer, size);
    });
}

} // extern "C"

ConnectRet VexoGroupSyncConnect(void* h) {
    // Not wrapped by sessionExport: only a null handle is turned away before the session is used.
    if (!h)
        return ConnectFailed;
    return sessionOf(h)->context->syncConnect(connectorState().rendererPort, SocketCommand::GroupSyncConnect);
}
