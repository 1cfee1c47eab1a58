/*
 * Blocking socket I/O for one connection. read loops until exactly size bytes have arrived,
 * readString reads a unit count and then that many UTF-16 units, and write loops until every byte
 * is sent. Both loops retry on EINTR unless the shared stop flag is set, so a signal combined with
 * that flag ends a blocked call. The destructor closes the descriptor.
 */
#include "connection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace vexo::standin {

Connection::~Connection() {
    close();
}

Connection::Read Connection::read(void* data, size_t size) {
    if (fd_ < 0)
        return Read::Broken;
    char* bytes = static_cast<char*>(data);
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::recv(fd_, bytes + got, size - got, 0);
        // Retries only when the interruption did not come with a stop request; with stop set, the
        // error falls through and gives Broken.
        if (n < 0 && errno == EINTR && !stop_)
            continue;
        if (n <= 0)
            return got == 0 && n == 0 ? Read::End : Read::Broken;
        got += static_cast<size_t>(n);
    }
    return Read::Ok;
}

Connection::Read Connection::readUInt32(uint32_t& value) {
    return read(&value, sizeof value);
}

Connection::Read Connection::readString(std::u16string& text) {
    uint32_t count = 0;
    const Read result = readUInt32(count);
    if (result != Read::Ok)
        return result;
    // Checked before allocating: maxUnits is 64 × 2^20 units, or 128 MiB of text.
    if (count > maxUnits)
        return Read::Broken;
    text.assign(count, u'\0');
    if (count == 0)
        return Read::Ok;
    // A body cut short is Broken, never End, because the count was already read.
    return read(text.data(), count * sizeof(char16_t)) == Read::Ok ? Read::Ok : Read::Broken;
}

bool Connection::write(const std::string& bytes) {
    if (fd_ < 0)
        return false;
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL makes send to a closed peer fail with an error instead of raising SIGPIPE.
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR && !stop_)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

bool Connection::writeUInt32(uint32_t value) {
    // Sends the value in the machine's native byte order.
    return write(std::string(reinterpret_cast<const char*>(&value), sizeof value));
}

void Connection::close() {
    if (fd_ >= 0)
        ::close(fd_);
    // Setting -1 makes a second close, or the destructor after close, do nothing.
    fd_ = -1;
}

} // namespace vexo::standin
