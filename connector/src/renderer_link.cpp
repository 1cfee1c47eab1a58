#include "renderer_link.h"

#include "connector_state.h"
#include "renderer_discovery.h"
#include "renderer_status.h"
#include "socket_client.h"
#include "utilities.h"

#include "platform/console.h"

#include <optional>
#include <string>

namespace vexo {
namespace {

using platform::ConsoleStream;

// The pauses of one run of the link, all against one deadline.
class LinkPacer {
public:
    LinkPacer() : timing_(connectorState().linkTiming), deadline_(timing_.now() + timing_.deadline) {}

    // Waits one pause; false once the run is past its deadline.
    bool pause() {
        if (timing_.now() >= deadline_)
            return false;
        timing_.sleep(timing_.pause);
        return timing_.now() < deadline_;
    }

private:
    const LinkTiming& timing_;
    std::chrono::steady_clock::time_point deadline_;
};

// After the status mapping went away: the updater may be replacing the renderer.
LinkResult statusLost() {
    return isUpdaterRunning() ? LinkResult::UpdaterRunning : LinkResult::NotReachable;
}

// Prints and reads the status; false when the status mapping is absent.
bool reportStatus() {
    platform::consoleWriteLine(ConsoleStream::Output, "Sync status");
    const bool read = readStatusMemory(false);
    platform::consoleWriteLine(ConsoleStream::Output, std::to_string(connectorState().lastStatus));
    return read;
}

// Waits for status 1; nothing once it is there. While the status mapping exists the renderer may be waiting for
// its user, so only the deadline ends the wait; while it is absent the wait ends after a bounded number of polls.
std::optional<LinkResult> waitUntilReady(LinkPacer& pacer) {
    constexpr auto ready = static_cast<uint16_t>(RendererStatus::Ready);
    const ConnectorState& state = connectorState();
    int absentPolls = reportStatus() ? 0 : 1;
    while (state.lastStatus != ready) {
        if (isUpdaterRunning())
            return LinkResult::UpdaterRunning;
        if (absentPolls >= state.linkTiming.absentStatusPolls || !pacer.pause())
            return LinkResult::NotReachable;
        absentPolls = reportStatus() ? 0 : absentPolls + 1;
    }
    reportStatus();
    if (state.lastStatus != ready)
        return LinkResult::NotReachable;
    return std::nullopt;
}

} // namespace

bool isUpdaterRunning() {
    return isProcessRunning("hatch.exe") && !isProcessRunning("vexo_launcher.exe");
}

LinkResult linkRenderer() {
    ConnectorState& state = connectorState();
    LinkPacer pacer;
    if (statusMappingExists()) {
        if (state.installDir.empty())
            setRenderPath(u"");
        if (isUpdaterRunning())
            return LinkResult::UpdaterRunning;
        if (!readPortMemory() || !readStatusMemory(false))
            return LinkResult::NotReachable;
        if (state.lastStatus == static_cast<uint16_t>(RendererStatus::Linked))
            return LinkResult::Linked;
        if (state.lastStatus == static_cast<uint16_t>(RendererStatus::Refuses))
            return LinkResult::Refused;
    } else {
        switch (launchRenderer()) {
        case LaunchResult::NoInstallDir:
            return LinkResult::NoInstallDir;
        case LaunchResult::TooOld:
            return LinkResult::TooOld;
        case LaunchResult::StartFailed:
            return LinkResult::NotReachable;
        case LaunchResult::Started:
            break;
        }
    }

    for (int attempt = 1; attempt < 16 && !statusMappingExists(); ++attempt) {
        if (!pacer.pause())
            return LinkResult::NotReachable;
    }

    if (const auto failure = waitUntilReady(pacer))
        return *failure;

    if (!readPortMemory()) {
        do {
            if (!pacer.pause())
                return LinkResult::NotReachable;
            if (!readStatusMemory(false))
                return statusLost();
        } while (!readPortMemory());
    }
    if (state.rendererPort == noRendererPort)
        return LinkResult::NoPort;

    SocketClient& client = state.socket;
    if (!client.connect(state.rendererPort)) {
        client.close();
        platform::consoleWriteLine(ConsoleStream::Output, "Socket cannot connect!");
        return LinkResult::NoPort;
    }
    client.sendUInt32(static_cast<uint32_t>(SocketCommand::Link)) && client.sendString(state.pluginFilePath);
    client.close();

    if (!pacer.pause())
        return LinkResult::NotReachable;
    if (!readStatusMemory(true))
        return statusLost();
    while (true) {
        // The flag is tested first: a read that shows both counts as the flag.
        if (isFlagRaised(state.lastFlag))
            return LinkResult::FlagRaised;
        if (state.lastStatus == static_cast<uint16_t>(RendererStatus::Linked))
            return LinkResult::Linked;
        if (!pacer.pause())
            return LinkResult::NotReachable;
        if (!readStatusMemory(true))
            return statusLost();
    }
}

LinkResult startLink(const std::u16string& pluginFile) {
    ConnectorState& state = connectorState();
    state.pluginFilePath = pluginFile;
    LinkResult result = linkRenderer();
    if (result == LinkResult::NotReachable) {
        state.linkTiming.sleep(state.linkTiming.retryDelay);
        result = linkRenderer();
    }
    return result;
}

} // namespace vexo
