// The stand-in renderer's socket side: it listens on 127.0.0.1, takes one connection at a time, reads the framed
// messages of the connector, answers as the scenario says, reads model transfers from the scene data mapping and
// writes everything it received to the event log.
#pragma once

#include "connection.h"
#include "event_log.h"
#include "published_state.h"
#include "scenario.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace vexo::standin {

class RendererServer {
public:
    RendererServer(const Scenario& scenario, PublishedState& state, EventLog& log, const std::atomic<bool>& stop);
    ~RendererServer();
    RendererServer(const RendererServer&) = delete;
    RendererServer& operator=(const RendererServer&) = delete;

    // Opens the socket the scenario asks for: listening, or bound without listening for a dead port.
    bool open(std::string& error);
    // The port for the port mapping.
    uint16_t portToPublish() const;

    // Serves connections until a stop is requested, applying the status changes that a link request scheduled.
    void run();

private:
    struct PendingChange {
        std::chrono::steady_clock::time_point at;
        uint16_t status;
        uint16_t flag;
    };

    void applyDueChanges();
    void serve(int fd);
    // One message whose code was read; false when the connection is done.
    bool handleMessage(Connection& connection, uint32_t code, bool& accepted);
    bool sendReply(Connection& connection, const Reply& reply);
    void entityMessage(Connection& connection, uint32_t code, const char* kind);

    const Scenario& scenario_;
    PublishedState& state_;
    EventLog& log_;
    const std::atomic<bool>& stop_;
    int listenFd_ = -1;
    uint16_t port_ = 0;
    std::vector<PendingChange> pending_;
};

} // namespace vexo::standin
