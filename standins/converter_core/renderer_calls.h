// The steps of the core's commands that talk to the renderer through the connector.
#pragma once

#include "vexo_plugin.h"

#include <cstdint>
#include <string>

namespace standin {
struct Scene;
}

namespace vxr_core {

// The link to the renderer for the plug-in file; the connector's link result (0 linked).
int32_t linkRenderer(const std::u16string& pluginFile);
// Announces the session's model; the connector's connect result (0 accepted, the connection then stays open).
int32_t syncConnect(VexoHandle session);
// Transfers the session's model over the open connection. The connector reports no transfer result: a model
// that the renderer accepted counts as sent.
bool sendModel(VexoHandle session);
void disconnect(VexoHandle session);
// Send the scene states, the lights or the current camera's track that the core makes of the host scene, under
// the model path; the number sent, or -1 when the renderer is not linked.
int sendScenes(const standin::Scene& scene, const std::u16string& modelPath);
int sendLights(const standin::Scene& scene, const std::u16string& modelPath);
int sendCameraTrack(const standin::Scene& scene, const std::u16string& modelPath);

} // namespace vxr_core
