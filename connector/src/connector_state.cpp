/*
 * Gives the one ConnectorState, built on the first connectorState call; reset closes the socket
 * and returns every field to its load value.
 */
#include "connector_state.h"

namespace vexo {

ConnectorState& connectorState() {
    static ConnectorState state;
    return state;
}

void ConnectorState::reset() {
    socket.close();
    socket.timing = SocketTiming{};
    rendererPort = noRendererPort;
    lastStatus = 0;
    lastFlag = 0;
    installDir.clear();
    pluginFilePath.clear();
    processModelPath.clear();
    dccPluginInfo.clear();
    linkTiming = LinkTiming{};
}

} // namespace vexo
