// The JSON messages of a session's entities and camera animations, each on a connection of its own.
#pragma once

#include "socket_client.h"

#include <functional>
#include <string>

namespace vexo {

class SceneContext;

// Runs `send` behind the message-send gate, between a connect to the renderer's port and a close. `send` writes
// the command and its payload and says whether every byte went out. True only when the gate passed, the
// connection was made and `send` succeeded.
bool sendGatedMessage(const std::function<bool()>& send);

// Writes the command and one text on the connected socket; true when every byte went out.
bool sendCommandText(SocketCommand command, const std::u16string& text);

namespace VexoSync {

// Write the command code and the payload on the connected socket; true when every byte was sent.
bool sendScenes(const SceneContext& context);
bool sendLights(const SceneContext& context);

} // namespace VexoSync
} // namespace vexo
