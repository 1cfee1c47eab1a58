// The messages of a session to the renderer besides the model transfer: the sync connects, the older scene, camera
// and light messages and the two queries. Each message other than a sync connect passes the message-send gate and
// uses a connection of its own.
#pragma once

#include "vexo_plugin.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace vexo {

class SceneContext;

// True when a renderer runs (its status mapping is there and not 0) and no sync connection holds the socket.
bool canSendMessage();

// The sync connect of the raw model: command 11 for a renderer of version 2.4 or newer (or an unknown version),
// else 7.
ConnectRet rawSyncConnect(SceneContext& context);
// Command 17 with "proxyparent=" and the process's model path when the path was set as relevant, else 7.
ConnectRet processedSyncConnect(SceneContext& context);

// Message 4 with the session's older scene records; behind the gate.
void sendScenesMessage(SceneContext& context, const std::u16string& path);
// Message 5: the 36-byte camera block, the field of view and the model path; behind the gate.
void sendCameraTransformFov(const SceneContext& context, const std::array<uint8_t, 36>& block, float fov);
// Message 6: two texts; behind the gate.
void sendLightsDataXml(const std::u16string& first, const std::u16string& second);
// Query 10 behind the gate: the metadata text (empty when no reply came within the query's deadline, which bounds
// the connect, the request and the reply together), or nothing when the gate is closed.
std::optional<std::u16string> queryMetaData(const SceneContext& context);

namespace VexoSync {

// The older scene message's body on the open renderer connection: the path, the record count and every record.
// Nothing is sent for an empty path. The records are forgotten only when all of it was sent.
bool sendLegacyScenes(SceneContext& context, const std::u16string& path);

} // namespace VexoSync
} // namespace vexo
