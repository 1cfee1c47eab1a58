// Test support: a renderer inside the test process that takes one sync connection and the transfers the test
// announces, acknowledging exactly where the connector waits, and writes down everything that arrived: the wire
// values with the acknowledgement points, the size of each pass's scene data mapping and each block read from it.
#pragma once

#include "scene_transfer.h"

#include "test_support/sockets.h"

#include "platform/shared_memory.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace vexo::testing {

// The bytes as upper-case hex digits, two per byte.
inline std::string hexOf(const void* data, size_t size) {
    std::string out;
    char two[3];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(two, sizeof two, "%02X", static_cast<const uint8_t*>(data)[i]);
        out += two;
    }
    return out;
}

class TranscriptPeer {
public:
    enum class Pass { Newer, Older };

    struct Record {
        std::string wire;   // values in arrival order: u32 as 8 hex digits, "[ack]" where one was sent
        uint64_t bytes = 0; // bytes the connector sent in the pass
        int acks = 0;
        uint64_t mappingSize = 0;        // 0 when no mapping was there
        std::vector<std::string> blocks; // hex of each block, read from the mapping when its count arrived
        std::u16string info;
        std::u16string instancePaths;
    };

    explicit TranscriptPeer(std::vector<Pass> passes) : passes_(std::move(passes)) {
        listen_ = test::loopbackListener(port_);
        thread_ = std::thread([this] { run(); });
    }
    ~TranscriptPeer() {
        finish();
        ::close(listen_);
    }

    uint16_t port() const { return port_; }
    // Waits until the connector closed the connection (or the peer gave up).
    void finish() {
        if (thread_.joinable())
            thread_.join();
    }

    std::u16string connectPath;
    uint32_t connectCommand = 0;
    std::vector<Record> records;
    std::string trailing; // hex of anything after the announced passes
    bool accepted = false;
    bool complete = false; // every announced pass was read to its end

private:
    bool read(void* data, size_t size) {
        auto* bytes = static_cast<char*>(data);
        while (size > 0) {
            pollfd entry{fd_, POLLIN, 0};
            if (::poll(&entry, 1, 20000) <= 0)
                return false;
            const ssize_t got = ::recv(fd_, bytes, size, 0);
            if (got <= 0)
                return false;
            bytes += got;
            size -= static_cast<size_t>(got);
            if (record_)
                record_->bytes += static_cast<uint64_t>(got);
        }
        return true;
    }
    bool u32(uint32_t& value) {
        if (!read(&value, 4))
            return false;
        token(hexOf(&value, 4));
        return true;
    }
    bool string(std::u16string& text) {
        uint32_t count = 0;
        if (!read(&count, 4))
            return false;
        text.resize(count);
        if (!read(text.data(), count * 2))
            return false;
        token(count <= 8 ? hexOf(&count, 4) + " " + hexOf(text.data(), count * 2)
                         : hexOf(&count, 4) + "+" + std::to_string(count * 2) + "B");
        return true;
    }
    void token(const std::string& text) {
        if (!record_)
            return;
        if (!record_->wire.empty())
            record_->wire += ' ';
        record_->wire += text;
    }
    bool ack() {
        const uint32_t zero = 0;
        token("[ack]");
        ++record_->acks;
        return ::send(fd_, &zero, 4, MSG_NOSIGNAL) == 4;
    }
    // The first `size` bytes of the mapping, or "overrun" when it is smaller.
    void block(uint64_t size) {
        if (size > view_.size()) {
            record_->blocks.push_back("overrun");
            return;
        }
        record_->blocks.push_back(hexOf(view_.data(), static_cast<size_t>(size)));
    }
    void snapshotView() {
        platform::SharedMemory mapping;
        view_.clear();
        if (mapping.open(sceneMappingName, platform::SharedMemoryAccess::ReadOnly) != platform::SharedMemoryStatus::Ok)
            return;
        const auto* data = static_cast<const uint8_t*>(mapping.map(platform::SharedMemoryAccess::ReadOnly));
        if (data)
            view_.assign(data, data + mapping.size());
    }
    // Length of `count` strings (or records of strings plus a tail) at the start of the view.
    uint64_t recordsLength(uint32_t count, int strings, uint64_t tail) {
        uint64_t at = 0;
        for (uint32_t i = 0; i < count; ++i) {
            for (int s = 0; s < strings; ++s) {
                uint32_t units = 0;
                if (at + 4 > view_.size())
                    return view_.size() + 1;
                std::memcpy(&units, view_.data() + at, 4);
                at += 4 + uint64_t(units) * 2;
            }
            at += tail;
        }
        return at;
    }

    bool pass(Pass kind) {
        uint32_t value = 0;
        if (!u32(value))
            return false;
        platform::SharedMemory mapping;
        if (mapping.open(sceneMappingName, platform::SharedMemoryAccess::ReadOnly) ==
                platform::SharedMemoryStatus::Ok &&
            mapping.map(platform::SharedMemoryAccess::ReadOnly))
            record_->mappingSize = mapping.size();
        if (!string(record_->info) || !u32(value))
            return false;
        snapshotView();
        block(recordsLength(value, 2, 0));
        if (!ack() || !u32(value))
            return false;
        snapshotView();
        block(recordsLength(value, 2, 64));
        uint32_t meshes = 0;
        if (!ack() || !u32(meshes))
            return false;
        for (uint32_t m = 0; m < meshes; ++m) {
            std::u16string name;
            if (!string(name))
                return false;
            for (int k = 0; k < 5; ++k) {
                if (!u32(value))
                    return false;
                snapshotView();
                block(uint64_t(value) * (k == 3 ? 1 : 4));
                if (!ack())
                    return false;
            }
        }
        if (kind == Pass::Older)
            return ack();
        if (!u32(value))
            return false;
        snapshotView();
        block(recordsLength(1, 1, 0));
        if (view_.size() >= 4) {
            uint32_t units = 0;
            std::memcpy(&units, view_.data(), 4);
            if (4 + uint64_t(units) * 2 <= view_.size())
                record_->instancePaths.assign(reinterpret_cast<const char16_t*>(view_.data() + 4), units);
        }
        return ack() && ack();
    }

    void run() {
        pollfd entry{listen_, POLLIN, 0};
        if (::poll(&entry, 1, 20000) <= 0)
            return;
        fd_ = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd_ < 0)
            return;
        const int on = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (read(&connectCommand, 4) && string(connectPath)) {
            const uint32_t zero = 0;
            accepted = ::send(fd_, &zero, 4, MSG_NOSIGNAL) == 4;
            complete = accepted;
            for (Pass kind : passes_) {
                records.emplace_back();
                record_ = &records.back();
                if (!pass(kind)) {
                    complete = false;
                    break;
                }
            }
            record_ = nullptr;
            char byte;
            while (complete && read(&byte, 1))
                trailing += hexOf(&byte, 1);
        }
        ::close(fd_);
    }

    std::vector<Pass> passes_;
    int listen_ = -1;
    int fd_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
    Record* record_ = nullptr;
    std::vector<uint8_t> view_;
};

} // namespace vexo::testing
