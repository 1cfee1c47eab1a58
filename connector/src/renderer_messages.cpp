#include "renderer_messages.h"

#include "connector_state.h"
#include "renderer_discovery.h"
#include "renderer_status.h"
#include "session.h"
#include "socket_client.h"

#include "platform/version.h"

namespace vexo {
namespace {

// The renderer's answers to a sync connect and what they become.
ConnectRet connectResultOf(uint32_t reply) {
    switch (reply) {
    case 0:
        return ConnectAccepted;
    case 1:
        return ConnectRefused1;
    case 2:
        return ConnectRefused2;
    case 3:
        return ConnectRefused3;
    default:
        return ConnectFailed;
    }
}

// Opens a connection of its own for one gated message; false (nothing to send) when the gate is closed.
bool openMessageConnection() {
    if (!canSendMessage())
        return false;
    // A failed connect leaves the socket closed, and every send after it is skipped.
    SocketClient::instance().connect(connectorState().rendererPort);
    return true;
}

} // namespace

bool canSendMessage() {
    return readStatusMemory(false) && connectorState().lastStatus != 0 && !SocketClient::instance().isConnected();
}

ConnectRet SceneContext::syncConnect(uint16_t port, SocketCommand command, const std::u16string& proxyParentArgument) {
    auto& client = SocketClient::instance();
    if (!client.connect(port))
        return ConnectFailed;
    client.sendUInt32(static_cast<uint32_t>(command)) && client.sendString(modelFilePath_) &&
        (command != SocketCommand::ProcessedSyncConnect || client.sendString(proxyParentArgument));
    // The renderer may be asking its user whether to take the model: its answer is awaited while it lives.
    uint32_t reply = 0;
    const ConnectRet result =
        client.receiveUInt32(reply, Patience::RendererLife) ? connectResultOf(reply) : ConnectFailed;
    if (result == ConnectAccepted)
        connected_ = true;
    else
        client.close();
    return result;
}

ConnectRet rawSyncConnect(SceneContext& context) {
    const bool newer = platform::isVersionAtLeast(readInstallerVersion(), u"2.4");
    return context.syncConnect(connectorState().rendererPort,
                               newer ? SocketCommand::RawSyncConnect : SocketCommand::SyncConnect);
}

ConnectRet processedSyncConnect(SceneContext& context) {
    const ConnectorState& state = connectorState();
    if (!context.relevant())
        return context.syncConnect(state.rendererPort, SocketCommand::SyncConnect);
    return context.syncConnect(state.rendererPort, SocketCommand::ProcessedSyncConnect,
                               u"proxyparent=" + state.processModelPath);
}

void SceneContext::disconnect() {
    if (!connected_)
        return;
    SocketClient::instance().close();
    connected_ = false;
}

bool VexoSync::sendLegacyScenes(SceneContext& context, const std::u16string& path) {
    if (path.empty())
        return false;
    auto& client = SocketClient::instance();
    bool sent = client.sendUInt32(static_cast<uint32_t>(SocketCommand::LegacyScenes)) && client.sendString(path) &&
                client.sendUInt32(static_cast<uint32_t>(context.legacyScenes().size()));
    for (size_t i = 0; sent && i < context.legacyScenes().size(); ++i) {
        const LegacyScene& scene = context.legacyScenes()[i];
        sent = client.sendString(scene.name) && client.sendString(scene.second) &&
               client.sendRaw(scene.block.data(), scene.block.size()) && client.sendRaw(&scene.fov, sizeof scene.fov);
    }
    // Records that did not reach the renderer stay for the next call.
    if (sent)
        context.clearLegacyScenes();
    return sent;
}

void sendScenesMessage(SceneContext& context, const std::u16string& path) {
    if (!openMessageConnection())
        return;
    VexoSync::sendLegacyScenes(context, path);
    SocketClient::instance().close();
}

void sendCameraTransformFov(const SceneContext& context, const std::array<uint8_t, 36>& block, float fov) {
    if (!openMessageConnection())
        return;
    auto& client = SocketClient::instance();
    client.sendUInt32(static_cast<uint32_t>(SocketCommand::CameraTransformFov)) &&
        client.sendRaw(block.data(), block.size()) && client.sendRaw(&fov, sizeof fov) &&
        client.sendString(context.modelFilePath());
    client.close();
}

void sendLightsDataXml(const std::u16string& first, const std::u16string& second) {
    if (!openMessageConnection())
        return;
    auto& client = SocketClient::instance();
    client.sendUInt32(static_cast<uint32_t>(SocketCommand::LightsDataXml)) && client.sendString(first) &&
        client.sendString(second);
    client.close();
}

int32_t SceneContext::querySendModelType(const std::u16string& name) {
    auto& client = SocketClient::instance();
    if (client.isConnected())
        return 0;
    // One deadline bounds the whole query, the connect included: a renderer that never accepts costs no more.
    client.startQuery();
    client.connect(connectorState().rendererPort, Patience::Query);
    int32_t reply = -1;
    uint32_t received = 0;
    if (client.sendUInt32(static_cast<uint32_t>(SocketCommand::SendModelType)) && client.sendString(name) &&
        client.receiveUInt32(received, Patience::Query))
        reply = static_cast<int32_t>(received);
    sendModelType_ = reply < 0 ? 0 : reply;
    client.close();
    return sendModelType_;
}

std::optional<std::u16string> queryMetaData(const SceneContext& context) {
    if (!canSendMessage())
        return std::nullopt;
    auto& client = SocketClient::instance();
    // One deadline bounds the whole query, the connect included, as for the send-model type.
    client.startQuery();
    client.connect(connectorState().rendererPort, Patience::Query);
    std::u16string text;
    if (client.sendUInt32(static_cast<uint32_t>(SocketCommand::MetaData)) && client.sendString(context.modelFilePath()))
        text = client.receiveText(Patience::Query);
    client.close();
    return text;
}

} // namespace vexo
