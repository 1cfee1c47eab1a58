/*
 * Sends each message on its own connection. sendGatedMessage passes the send gate, connects to the
 * renderer port last read into the connector state, runs the writer and closes. The other
 * functions write a 32-bit command code and then its text.
 */
#include "entity_messages.h"

#include "connector_state.h"
#include "entity_json.h"
#include "renderer_messages.h"
#include "renderer_status.h"
#include "session.h"
#include "socket_client.h"

namespace vexo {

bool sendGatedMessage(const std::function<bool()>& send) {
    if (!canSendMessage())
        return false;
    auto& client = SocketClient::instance();
    // A failed connect leaves the socket closed, and every send after it fails without a system call.
    const bool connected = client.connect(connectorState().rendererPort);
    const bool sent = connected && send();
    // The socket is closed after every connect attempt, failed ones included, so the next message
    // starts from a closed socket.
    client.close();
    return sent;
}

bool sendCommandText(SocketCommand command, const std::u16string& text) {
    auto& client = SocketClient::instance();
    return client.sendUInt32(static_cast<uint32_t>(command)) && client.sendString(text);
}

bool VexoSync::sendScenes(const SceneContext& context) {
    return sendCommandText(SocketCommand::Scenes, scenesJsonText(context));
}

bool VexoSync::sendLights(const SceneContext& context) {
    return sendCommandText(SocketCommand::Lights, lightsJsonText(context));
}

} // namespace vexo
