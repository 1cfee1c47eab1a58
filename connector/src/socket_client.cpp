#include "socket_client.h"

#include "connector_state.h"
#include "renderer_status.h"
#include "text_conversion.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#if __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "values are sent straight from memory, which must be little-endian"
#endif

namespace vexo {
namespace {

using Clock = std::chrono::steady_clock;

bool wouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
}

} // namespace

SocketClient& SocketClient::instance() {
    return connectorState().socket;
}

SocketClient::~SocketClient() {
    close();
}

bool SocketClient::connect(uint16_t port, Patience patience) {
    if (patience == Patience::Query) {
        closeSocket();
        if (!queryUnderWay())
            startQuery();
    } else {
        close();
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (::inet_pton(AF_INET, host, &address.sin_addr) != 1)
        return false;
    // Close-on-exec: a renderer that we launch must not inherit the socket and keep the connection alive.
    // Non-blocking: every wait is a poll that also watches whether the renderer is still there.
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
    bool ok = socket_ >= 0;
    if (ok) {
        // Every message is small and waits for the next part or a reply: without this each exchange would sit out
        // the peer's delayed acknowledgement.
        const int on = 1;
        ::setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (::connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            int error = 0;
            socklen_t length = sizeof error;
            ok = (errno == EINPROGRESS || errno == EINTR) && awaitReady(POLLOUT, sendPatience(), Clock::now()) &&
                 ::getsockopt(socket_, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
        }
    }
    if (!ok) {
        close();
        readPortMemory();
        return false;
    }
    connected_ = true;
    const timeval none{0, 0}; // no time-out of the system's own: the waits here decide
    ::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &none, sizeof none);
    ::setsockopt(socket_, SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none);
    return true;
}

void SocketClient::startQuery() {
    queryDeadline_ = Clock::now() + timing.queryPatience;
}

bool SocketClient::awaitReady(short events, Patience patience, Clock::time_point progress) {
    const auto end = patience == Patience::Query ? queryDeadline_ : progress + timing.exchangePatience;
    while (true) {
        auto wait = timing.wake;
        if (patience != Patience::RendererLife) {
            const auto now = Clock::now();
            if (now >= end)
                return false;
            // Rounded up: the wait gives up at its end, never a fraction of a millisecond before it.
            wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(end - now));
        }
        pollfd entry{socket_, events, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(std::max<int64_t>(wait.count(), 1)));
        if (ready > 0)
            return true; // ready, or an error or hang-up that the next call reports
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready == 0 && !statusMappingExists())
            return false;
    }
}

bool SocketClient::sendRaw(const void* data, size_t size) {
    if (socket_ < 0)
        return false;
    const char* bytes = static_cast<const char*>(data);
    auto progress = Clock::now();
    while (size > 0) {
        // MSG_NOSIGNAL: a renderer that went away gives an error here, not a SIGPIPE that ends the host.
        const ssize_t sent = ::send(socket_, bytes, size, MSG_NOSIGNAL);
        if (sent > 0) {
            bytes += sent;
            size -= static_cast<size_t>(sent);
            progress = Clock::now();
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent == 0 || !wouldBlock(errno) || !awaitReady(POLLOUT, sendPatience(), progress)) {
            fail();
            return false;
        }
    }
    connected_ = true;
    return true;
}

bool SocketClient::sendUInt32(uint32_t value) {
    return sendRaw(&value, sizeof value);
}

bool SocketClient::sendString(const std::u16string& text) {
    if (text.size() > std::numeric_limits<uint32_t>::max()) {
        // Cannot be framed; the message is abandoned rather than sent with a wrong count.
        fail();
        return false;
    }
    if (!sendUInt32(static_cast<uint32_t>(text.size())))
        return false;
    return text.empty() || sendRaw(text.data(), text.size() * sizeof(char16_t));
}

bool SocketClient::receive(void* data, size_t size, Patience patience) {
    if (socket_ < 0)
        return false;
    if (patience == Patience::Query && !queryUnderWay())
        startQuery();
    char* bytes = static_cast<char*>(data);
    auto progress = Clock::now();
    while (size > 0) {
        const ssize_t got = ::recv(socket_, bytes, size, 0);
        if (got > 0) {
            bytes += got;
            size -= static_cast<size_t>(got);
            progress = Clock::now();
            // A reply that keeps arriving may never leave the loop through a wait: its deadline is checked here.
            if (size > 0 && patience == Patience::Query && progress >= queryDeadline_) {
                fail();
                return false;
            }
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0 || !wouldBlock(errno) || !awaitReady(POLLIN, patience, progress)) {
            fail();
            return false;
        }
    }
    return true;
}

bool SocketClient::receiveUInt32(uint32_t& value, Patience patience) {
    return receive(&value, sizeof value, patience);
}

std::u16string SocketClient::receiveText(Patience patience) {
    uint32_t count = 0;
    if (!receiveUInt32(count, patience) || count == 0)
        return {};
    if (count > maxTextBytes) {
        fail();
        return {};
    }
    std::string bytes(count, '\0');
    if (!receive(bytes.data(), bytes.size(), patience))
        return {};
    return utf8ToWide(bytes.c_str());
}

void SocketClient::close() {
    queryDeadline_ = {};
    closeSocket();
}

void SocketClient::closeSocket() {
    connected_ = false;
    if (socket_ >= 0)
        ::close(socket_);
    socket_ = -1;
}

void SocketClient::fail() {
    close();
    readPortMemory();
}

void SocketClient::abandon() {
    fail();
}

} // namespace vexo
