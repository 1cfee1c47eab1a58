// The one TCP client of the process that talks to the renderer on 127.0.0.1, and the framing of its messages:
// little-endian 32-bit values, strings as a 32-bit count of UTF-16 units followed by the units.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vexo {

// The first value of every message to the renderer.
enum class SocketCommand : uint32_t {
    Link = 3,
    LegacyScenes = 4,
    CameraTransformFov = 5,
    LightsDataXml = 6,
    SyncConnect = 7,
    GroupSyncConnect = 8,
    SendModelType = 9,
    MetaData = 10,
    RawSyncConnect = 11,
    Camera = 12,
    Scenes = 13,
    Lights = 14,
    MetaDataEntity = 15,
    ProcessedSyncConnect = 17,
    CameraAnimations = 18,
};

// How long a wait on the renderer may last. Every wait wakes at least once per `wake` and fails as soon as the
// renderer is gone (its status mapping absent, or its creator dead); short of that, an exchange fails once its
// patience passed without a byte moving, and a query once its one deadline passed, however the bytes trickle in.
// A test may shorten these (through the client's `timing`); nothing else changes them.
struct SocketTiming {
    std::chrono::milliseconds wake{1000};
    // Connects, sends, and the acknowledgements of a transfer: the renderer reads an array from the mapping in far
    // less.
    std::chrono::milliseconds exchangePatience{120000};
    // The whole of a query (messages 9 and 10), counted from its request: its connect, its sends and its reply.
    std::chrono::milliseconds queryPatience{10000};
};

// How long one receive waits for the renderer's answer.
enum class Patience {
    Exchange,     // SocketTiming::exchangePatience
    Query,        // until the deadline of the last startQuery
    RendererLife, // as long as the renderer lives: it may be asking its user
};

// Sends block until everything is sent and receives until everything asked for has arrived, within the limits of
// `SocketTiming`. A send or receive that fails closes the socket, so the next message starts on a fresh connection
// and the rest of a broken message is skipped (every operation on a closed socket fails at once without a system
// call).
class SocketClient {
public:
    // The client of the process, held by the connector's process-wide state.
    static SocketClient& instance();

    SocketClient(const SocketClient&) = delete;
    SocketClient& operator=(const SocketClient&) = delete;

    // Connects to 127.0.0.1 on the port, closing a socket that is still open first. With Patience::Query the
    // connect belongs to a query: it keeps the query's deadline (starting one when none was) and waits until it;
    // otherwise it ends any query and waits for the exchange's patience. On failure the port mapping is read again,
    // since the renderer may have moved.
    bool connect(uint16_t port, Patience patience = Patience::Exchange);

    // Starts the deadline of a query, SocketTiming::queryPatience from now. Until the connection ends, its connect,
    // every send and every receive with Patience::Query end by then at the latest, so that a query started before
    // its connect is bounded as a whole. Without a start, the first receive with Patience::Query starts it.
    void startQuery();

    bool sendUInt32(uint32_t value);
    bool sendString(const std::u16string& text);
    bool sendRaw(const void* data, size_t size);

    // Receives exactly `size` bytes; fewer before the peer closes or gives up is a failure.
    bool receive(void* data, size_t size, Patience patience = Patience::Exchange);
    bool receiveUInt32(uint32_t& value, Patience patience = Patience::Exchange);
    // A reply text: a 32-bit byte count, then that many UTF-8 bytes, read up to their first NUL. Empty when the
    // count is 0, above maxTextBytes (refused before anything is allocated), or the bytes do not all arrive.
    std::u16string receiveText(Patience patience = Patience::Query);

    // Closes the socket; a query under way ends with it.
    void close();
    // Ends a connection whose exchange cannot go on, as a failed send does: closed, not connected, port read again.
    void abandon();

    bool isConnected() const { return connected_; }
    bool isOpen() const { return socket_ >= 0; }
    // The socket's descriptor, -1 while closed.
    int descriptor() const { return socket_; }

    static constexpr const char* host = "127.0.0.1";
    static constexpr uint32_t maxTextBytes = 64u << 20;

    SocketTiming timing;

private:
    friend class ConnectorState;
    SocketClient() = default;
    ~SocketClient();

    // After a failed send or receive: closed, not connected, port read again.
    void fail();
    // Closes the socket but keeps the deadline of a query under way.
    void closeSocket();
    bool queryUnderWay() const { return queryDeadline_ != std::chrono::steady_clock::time_point{}; }
    // How long a send waits: until the deadline of a query under way, else the exchange's patience.
    Patience sendPatience() const { return queryUnderWay() ? Patience::Query : Patience::Exchange; }
    // Waits until the socket is ready for `events`; false once the renderer is gone or the patience ran out (since
    // `progress`, the last time a byte moved, or at the query's deadline).
    bool awaitReady(short events, Patience patience, std::chrono::steady_clock::time_point progress);

    int socket_ = -1;
    // The deadline of the query under way; the epoch while none is.
    std::chrono::steady_clock::time_point queryDeadline_{};
    bool connected_ = false;
};

} // namespace vexo
