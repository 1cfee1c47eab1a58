#include "renderer_server.h"

#include "model_transfer.h"
#include "wire_text.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

namespace vexo::standin {
namespace {

// Message codes that the connector sends as the first 32-bit value of each message.
constexpr uint32_t kLink = 3;
constexpr uint32_t kLegacyScenes = 4;
constexpr uint32_t kCameraTransformFov = 5;
constexpr uint32_t kLightsDataXml = 6;
constexpr uint32_t kSyncConnect = 7;
constexpr uint32_t kGroupSyncConnect = 8;
constexpr uint32_t kSendModelType = 9;
constexpr uint32_t kMetaData = 10;
constexpr uint32_t kRawSyncConnect = 11;
constexpr uint32_t kProcessedSyncConnect = 17;
// On an accepted sync connection: a transfer starts with 11, its instance paths follow with 1.
constexpr uint32_t kTransfer = 11;
constexpr uint32_t kInstancePaths = 1;

std::string text(const std::u16string& units) {
    return loggable(utf16ToUtf8(units));
}

// Produces two uppercase hex digits per byte, so bytes 0x0A 0xFF give "0AFF". pair holds both
// digits and the terminator.
std::string hex(const uint8_t* data, size_t size) {
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", data[i]);
        out += pair;
    }
    return out;
}

// %g keeps the log short: 1.5 prints as 1.5 and 60.0 as 60.
std::string number(float value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

// Sleeps in short steps so that a stop request is seen.
void sleepUnlessStopped(int ms, const std::atomic<bool>& stop) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stop && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

} // namespace

RendererServer::RendererServer(const Scenario& scenario, PublishedState& state, EventLog& log,
                               const std::atomic<bool>& stop)
    : scenario_(scenario), state_(state), log_(log), stop_(stop) {}

// Closes the listening socket when open created one.
RendererServer::~RendererServer() {
    if (listenFd_ >= 0)
        ::close(listenFd_);
}

// In Fixed mode no socket is opened here; the scenario's port is only reported for publishing.
bool RendererServer::open(std::string& error) {
    if (scenario_.portMode == PortMode::Fixed) {
        port_ = scenario_.fixedPort;
        return true;
    }
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 on the loopback address lets the system choose a free port, which getsockname reads
    // back below.
    address.sin_port = 0;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // In Dead mode the socket is bound, so its port is real and reserved, but it never listens, so
    // connection attempts to it are refused.
    const bool listening = scenario_.portMode != PortMode::Dead;
    // Each step runs only if the previous one succeeded, and errno comes from the step that
    // failed.
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        (listening && ::listen(listenFd_, 16) != 0) ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        error = std::string("cannot open the socket: ") + std::strerror(errno);
        return false;
    }
    // sin_port is in network byte order, so it is converted back before use.
    port_ = ntohs(address.sin_port);
    return true;
}

uint16_t RendererServer::portToPublish() const {
    return port_;
}

// Applies every queued change whose time has come, in queue order, and keeps the rest. run calls
// this about every 20 ms, and the link handler calls it right after queuing, so a zero delay takes
// effect within the link message itself.
void RendererServer::applyDueChanges() {
    const auto now = std::chrono::steady_clock::now();
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->at > now) {
            ++it;
            continue;
        }
        // The flag goes first, so that a reader never sees the new status without it.
        state_.setFlag(it->flag);
        state_.setStatus(it->status);
        log_.write("status " + std::to_string(it->status) + " flag " + std::to_string(it->flag));
        it = pending_.erase(it);
    }
}

void RendererServer::run() {
    // Without a listening socket, as in Fixed or Dead mode, the loop only applies status changes
    // and waits for the stop.
    const bool listening = listenFd_ >= 0 && scenario_.portMode != PortMode::Dead;
    while (!stop_) {
        applyDueChanges();
        if (!listening) {
            sleepUnlessStopped(20, stop_);
            continue;
        }
        pollfd entry{listenFd_, POLLIN, 0};
        // The 20 ms timeout bounds how late a stop or a due status change is noticed. A poll
        // interrupted by a signal also returns here, because the handlers are installed without
        // SA_RESTART.
        if (::poll(&entry, 1, 20) <= 0)
            continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // TCP_NODELAY sends each small reply at once instead of holding it back to combine with
        // later data.
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        // serve blocks until the connection ends, so connections are handled one at a time, and
        // queued status changes wait meanwhile.
        serve(fd);
    }
}

void RendererServer::serve(int fd) {
    Connection connection(fd, stop_);
    // Each connection gets its own ModelTransfer, so the acknowledgement countdown starts afresh
    // for every connection.
    ModelTransfer transfer(connection, log_, scenario_.transferCloseAfterAcks);
    bool accepted = false;
    while (connection.isOpen() && !stop_) {
        uint32_t code = 0;
        const Connection::Read read = connection.readUInt32(code);
        if (read == Connection::Read::End)
            break; // the connector closed after its message, or never sent one
        if (read == Connection::Read::Broken) {
            log_.write("closed-mid-message");
            break;
        }
        if (accepted) {
            // The connection belongs to model transfers now.
            bool open = false;
            if (code == kTransfer)
                open = transfer.receiveModel();
            else if (code == kInstancePaths)
                open = transfer.receiveInstancePaths();
            else
                log_.write("unexpected " + std::to_string(code) + " during transfers");
            // A false result means the transfer broke or was closed, which ends the connection.
            if (!open)
                break;
            continue;
        }
        // A code listed for dropping reads the scenario's byte count as its body, then always ends
        // the connection; a count of 0 reads nothing. Example: dropping code 7 with a count of 10
        // reads 10 bytes, logs "dropped 7" and closes.
        const auto drop = scenario_.drops.find(code);
        if (drop != scenario_.drops.end()) {
            std::string skipped(drop->second, '\0');
            const bool got =
                drop->second == 0 || connection.read(skipped.data(), skipped.size()) == Connection::Read::Ok;
            log_.write("dropped " + std::to_string(code) + (got ? "" : " (message shorter)"));
            break;
        }
        // handleMessage returns false when a message broke off, a reply closed the connection or
        // the code was unknown.
        if (!handleMessage(connection, code, accepted))
            break;
    }
}

// Steps run in order. A failed write or a Close step ends the reply and returns false, so serve
// stops; a wait only pauses, and ends early on a stop request.
bool RendererServer::sendReply(Connection& connection, const Reply& reply) {
    for (const auto& step : reply) {
        switch (step.kind) {
        case ReplyStep::Kind::Bytes:
            if (!connection.write(step.bytes))
                return false;
            break;
        case ReplyStep::Kind::Wait:
            sleepUnlessStopped(step.waitMs, stop_);
            break;
        case ReplyStep::Kind::Close:
            connection.close();
            return false;
        }
    }
    return true;
}

// Reads a single UTF-16 JSON string and logs it under kind. The callers return true whether or not
// the read succeeded, so serve keeps reading.
void RendererServer::entityMessage(Connection& connection, uint32_t code, const char* kind) {
    std::u16string json;
    if (connection.readString(json) != Connection::Read::Ok) {
        log_.write("closed-mid-message " + std::to_string(code));
        return;
    }
    log_.write(std::string(kind) + " " + jsonForLog(utf16ToUtf8(json)));
}

bool RendererServer::handleMessage(Connection& connection, uint32_t code, bool& accepted) {
    auto broken = [&] {
        log_.write("closed-mid-message " + std::to_string(code));
        return false;
    };
    switch (code) {
    case kLink: {
        std::u16string path;
        if (connection.readString(path) != Connection::Read::Ok)
            return broken();
        log_.write("link " + text(path));
        // The change is queued with a due time of linkDelayMs from now. Nothing else applies it
        // while this connection stays open, so a delayed change waits until the connection ends or
        // a later link message arrives.
        pending_.push_back({std::chrono::steady_clock::now() + std::chrono::milliseconds(scenario_.linkDelayMs),
                            scenario_.linkStatus, scenario_.linkFlag});
        applyDueChanges();
        return true;
    }
    case kLegacyScenes: {
        std::u16string path;
        uint32_t count = 0;
        if (connection.readString(path) != Connection::Read::Ok || connection.readUInt32(count) != Connection::Read::Ok)
            return broken();
        // Records are collected first and logged after the summary line. A record broken off
        // partway leaves only the closed-mid-message line in the log.
        std::vector<std::string> records;
        for (uint32_t i = 0; i < count; ++i) {
            std::u16string name;
            std::u16string second;
            // Each record is two strings, then 36 raw bytes logged as hex, then one float.
            uint8_t block[36];
            float fov = 0;
            if (connection.readString(name) != Connection::Read::Ok ||
                connection.readString(second) != Connection::Read::Ok ||
                connection.read(block, sizeof block) != Connection::Read::Ok ||
                connection.read(&fov, sizeof fov) != Connection::Read::Ok)
                return broken();
            records.push_back("scene name=" + text(name) + " second=" + text(second) +
                              " block=" + hex(block, sizeof block) + " fov=" + number(fov));
        }
        log_.write("scenes path=" + text(path) + " records=" + std::to_string(count));
        for (const auto& record : records)
            log_.write(record);
        return true;
    }
    case kCameraTransformFov: {
        uint8_t block[36];
        float fov = 0;
        std::u16string path;
        if (connection.read(block, sizeof block) != Connection::Read::Ok ||
            connection.read(&fov, sizeof fov) != Connection::Read::Ok ||
            connection.readString(path) != Connection::Read::Ok)
            return broken();
        log_.write("camera-transform block=" + hex(block, sizeof block) + " fov=" + number(fov) +
                   " path=" + text(path));
        return true;
    }
    case kLightsDataXml: {
        std::u16string first;
        std::u16string second;
        if (connection.readString(first) != Connection::Read::Ok ||
            connection.readString(second) != Connection::Read::Ok)
            return broken();
        log_.write("lights-xml first=" + text(first) + " second=" + text(second));
        return true;
    }
    case kSyncConnect:
    case kGroupSyncConnect:
    case kRawSyncConnect:
    case kProcessedSyncConnect: {
        std::u16string path;
        std::u16string proxy;
        // Only code 17 carries a second string, which is logged as the proxy.
        if (connection.readString(path) != Connection::Read::Ok ||
            (code == kProcessedSyncConnect && connection.readString(proxy) != Connection::Read::Ok))
            return broken();
        const Reply reply = scenario_.replyTo(code);
        log_.write("sync-connect " + std::to_string(code) + " path=" + text(path) +
                   (code == kProcessedSyncConnect ? " proxy=" + text(proxy) : std::string()) +
                   " reply=" + describe(reply));
        // Acceptance is decided from the reply before the reply is sent. If sending fails, serve
        // ends anyway.
        accepted = acceptsConnection(reply);
        return sendReply(connection, reply);
    }
    case kSendModelType: {
        std::u16string name;
        if (connection.readString(name) != Connection::Read::Ok)
            return broken();
        const Reply reply = scenario_.replyTo(code);
        log_.write("send-model-type name=" + text(name) + " reply=" + describe(reply));
        return sendReply(connection, reply);
    }
    case kMetaData: {
        std::u16string path;
        if (connection.readString(path) != Connection::Read::Ok)
            return broken();
        const Reply reply = scenario_.replyTo(code);
        log_.write("metadata-query path=" + text(path) + " reply=" + describe(reply));
        return sendReply(connection, reply);
    }
    // Codes 12 to 15 and 18 each carry one JSON string and get no reply.
    case 12:
        entityMessage(connection, code, "camera");
        return true;
    case 13:
        entityMessage(connection, code, "scenes");
        return true;
    case 14:
        entityMessage(connection, code, "lights");
        return true;
    case 15:
        entityMessage(connection, code, "metadata");
        return true;
    case 18:
        entityMessage(connection, code, "camera-animations");
        return true;
    // An unknown code ends the connection, because its body is not read and the stream could not
    // be followed after it.
    default:
        log_.write("unexpected " + std::to_string(code));
        return false;
    }
}

} // namespace vexo::standin
