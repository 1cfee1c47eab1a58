// The connector's process-wide state, shared by every session: what it last read of the running renderer, where the
// renderer is installed and which plug-in file links it, the values that every session writes into what it sends,
// and the one connection to the renderer.
#pragma once

#include "renderer_link.h"
#include "renderer_status.h"
#include "socket_client.h"

#include <cstdint>
#include <string>

namespace vexo {

// One instance per loaded library, built on first use and destroyed at unload, which closes the connection. Nothing
// in it is locked: the library is used from one thread at a time (the thread rule of vexo_plugin.h).
class ConnectorState {
public:
    ConnectorState(const ConnectorState&) = delete;
    ConnectorState& operator=(const ConnectorState&) = delete;

    // Back to the values at load, with the connection closed and the default timings; for tests that run one
    // scenario after another in one process.
    void reset();

    // The values last read from the port and status mappings.
    uint16_t rendererPort = noRendererPort;
    uint16_t lastStatus = 0;
    uint16_t lastFlag = 0;

    // The install folder in use (empty until set or found) and the caller's plug-in file, handed to the launcher
    // and sent with the link request.
    std::u16string installDir;
    std::u16string pluginFilePath;

    // The model path of the last SetModelFilePath of any session, read by the processed sync connect, and the host
    // plug-in's description, written into every info JSON. The last writer wins.
    std::u16string processModelPath;
    std::u16string dccPluginInfo;

    // The link's pauses and limits; a test may shorten them or replace the clock.
    LinkTiming linkTiming;

    // The one connection to the renderer.
    SocketClient socket;

private:
    ConnectorState() = default;
    friend ConnectorState& connectorState();
};

ConnectorState& connectorState();

} // namespace vexo
