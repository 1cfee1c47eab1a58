// One accepted connection from the connector: exact reads of the framed values, whole writes, and a stop request
// (a signal) that ends any blocking read.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vexo::standin {

class Connection {
public:
    enum class Read { Ok, End, Broken };

    Connection(int fd, const std::atomic<bool>& stop) : fd_(fd), stop_(stop) {}
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // End: the peer closed before the first byte; Broken: it closed after some of them, or an error.
    Read read(void* data, size_t size);
    Read readUInt32(uint32_t& value);
    // A string: a 32-bit unit count, then the UTF-16 units. Counts above maxUnits break the connection.
    Read readString(std::u16string& text);
    bool write(const std::string& bytes);
    bool writeUInt32(uint32_t value);
    void close();
    bool isOpen() const { return fd_ >= 0; }

    static constexpr uint32_t maxUnits = 64u << 20;

private:
    int fd_;
    const std::atomic<bool>& stop_;
};

} // namespace vexo::standin
