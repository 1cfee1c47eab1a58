#include "socket_client.h"

#include "renderer_status.h"
#include "text_conversion.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#if __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "values are sent straight from memory, which must be little-endian"
#endif

namespace vexo {
namespace {

// Completes a connect that a signal interrupted: the attempt goes on in the background.
bool finishInterruptedConnect(int fd) {
    pollfd entry{fd, POLLOUT, 0};
    int result;
    do {
        result = ::poll(&entry, 1, -1);
    } while (result < 0 && errno == EINTR);
    if (result <= 0)
        return false;
    int error = 0;
    socklen_t length = sizeof error;
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

} // namespace

SocketClient& SocketClient::instance() {
    static SocketClient client;
    return client;
}

SocketClient::~SocketClient() {
    close();
}

bool SocketClient::connect(uint16_t port) {
    close();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (::inet_pton(AF_INET, host, &address.sin_addr) != 1)
        return false;
    // Close-on-exec: a renderer that we launch must not inherit the socket and keep the connection alive.
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    bool ok = socket_ >= 0;
    if (ok) {
        // Every message is small and waits for the next part or a reply: without this each exchange would sit out
        // the peer's delayed acknowledgement.
        const int on = 1;
        ::setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (::connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            ok = errno == EINTR && finishInterruptedConnect(socket_);
    }
    if (!ok) {
        close();
        readPortMemory();
        return false;
    }
    connected_ = true;
    const timeval none{0, 0}; // no time-out: the renderer may take its time to answer
    ::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &none, sizeof none);
    ::setsockopt(socket_, SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none);
    return true;
}

bool SocketClient::sendRaw(const void* data, size_t size) {
    if (socket_ < 0)
        return false;
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // MSG_NOSIGNAL: a renderer that went away gives an error here, not a SIGPIPE that ends the host.
        const ssize_t sent = ::send(socket_, bytes, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0) {
            fail();
            return false;
        }
        bytes += sent;
        size -= static_cast<size_t>(sent);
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

bool SocketClient::receive(void* data, size_t size) {
    if (socket_ < 0)
        return false;
    char* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = ::recv(socket_, bytes, size, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            fail();
            return false;
        }
        bytes += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

bool SocketClient::receiveUInt32(uint32_t& value) {
    return receive(&value, sizeof value);
}

std::u16string SocketClient::receiveText() {
    uint32_t count = 0;
    if (!receiveUInt32(count) || count == 0)
        return {};
    if (count > maxTextBytes) {
        fail();
        return {};
    }
    std::string bytes(count, '\0');
    if (!receive(bytes.data(), bytes.size()))
        return {};
    return utf8ToWide(bytes.c_str());
}

void SocketClient::close() {
    connected_ = false;
    if (socket_ >= 0)
        ::close(socket_);
    socket_ = -1;
}

void SocketClient::fail() {
    close();
    readPortMemory();
}

} // namespace vexo
