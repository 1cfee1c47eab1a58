// The renderer client against a peer in this process on a loopback port: framing, socket options, replies that
// arrive split, short or not at all, the text bound, and sockets that are replaced or broken.
#include "socket_client.h"

#include "test_support/processes.h"
#include "test_support/sockets.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vexo;

// A listening socket on 127.0.0.1 that serves the next connection on a thread of its own. When the test ends early
// (a failed ASSERT), the end of the peer stops a wait for a connection or for the client's bytes, so that its thread
// ends and is joined.
class Peer {
public:
    Peer() : listener_(test::loopbackListener(port)) {}
    ~Peer() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ended_ = true;
            if (serving_ >= 0)
                ::shutdown(serving_, SHUT_RDWR);
        }
        ::shutdown(listener_, SHUT_RDWR);
        join();
        ::close(listener_);
    }

    void serveNext(std::function<void(int)> serve) {
        join();
        thread_ = std::thread([this, serve] {
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0)
                return;
            bool serving = false;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                serving = !ended_;
                serving_ = serving ? fd : -1;
            }
            if (serving)
                serve(fd);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                serving_ = -1;
            }
            ::close(fd);
        });
    }
    void join() {
        if (thread_.joinable())
            thread_.join();
    }

    uint16_t port = 0;

private:
    int listener_;
    std::mutex mutex_;
    int serving_ = -1; // the connection being served
    bool ended_ = false;
    std::thread thread_;
};

void sendBytes(int fd, const std::string& bytes) {
    ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

std::string readToEnd(int fd) {
    std::string bytes;
    char buffer[4096];
    ssize_t n;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
        bytes.append(buffer, static_cast<size_t>(n));
    return bytes;
}

std::string u32(uint32_t value) {
    return std::string(reinterpret_cast<const char*>(&value), 4);
}

void pause() {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

class SocketClientTest : public ::testing::Test {
protected:
    void TearDown() override { client.close(); }
    SocketClient& client = SocketClient::instance();
    Peer peer;
};

TEST_F(SocketClientTest, FramesValuesAndStringsLittleEndian) {
    std::string received;
    peer.serveNext([&](int fd) { received = readToEnd(fd); });
    ASSERT_TRUE(client.connect(peer.port));
    EXPECT_TRUE(client.isConnected());
    EXPECT_TRUE(client.sendUInt32(3));
    EXPECT_TRUE(client.sendString(u"/p/a.gup"));
    EXPECT_TRUE(client.sendString(u""));
    client.close();
    peer.join();
    const std::string expected("\x03\0\0\0\x08\0\0\0/\0p\0/\0a\0.\0g\0u\0p\0\0\0\0\0", 28);
    EXPECT_EQ(received, expected);
}

TEST_F(SocketClientTest, SocketSendsAtOnceAndStaysWithThisProcess) {
    peer.serveNext([](int fd) { readToEnd(fd); });
    ASSERT_TRUE(client.connect(peer.port));
    int noDelay = 0;
    socklen_t length = sizeof noDelay;
    ASSERT_EQ(::getsockopt(client.descriptor(), IPPROTO_TCP, TCP_NODELAY, &noDelay, &length), 0);
    EXPECT_NE(noDelay, 0);
    EXPECT_NE(::fcntl(client.descriptor(), F_GETFD) & FD_CLOEXEC, 0);
}

TEST_F(SocketClientTest, RepliesAreReadWholeOrNotAtAll) {
    struct Case {
        const char* name;
        std::vector<std::string> chunks; // sent with a pause between, then the peer closes
        bool received;
        uint32_t value;
    };
    const std::vector<Case> cases = {
        {"whole", {u32(2)}, true, 2},
        {"split in two", {std::string("\x01\0", 2), std::string("\0\0", 2)}, true, 1},
        {"byte by byte", {"\x07", std::string(1, '\0'), std::string(1, '\0'), std::string(1, '\0')}, true, 7},
        {"two bytes, then closed", {std::string("\0\0", 2)}, false, 0},
        {"closed at once", {}, false, 0},
    };
    for (const auto& c : cases) {
        peer.serveNext([&](int fd) {
            for (const auto& chunk : c.chunks) {
                sendBytes(fd, chunk);
                pause();
            }
        });
        ASSERT_TRUE(client.connect(peer.port)) << c.name;
        uint32_t value = 0;
        EXPECT_EQ(client.receiveUInt32(value), c.received) << c.name;
        if (c.received)
            EXPECT_EQ(value, c.value) << c.name;
        else
            EXPECT_FALSE(client.isOpen()) << c.name; // a broken reply leaves no half-read connection behind
        peer.join();
        client.close();
    }
}

TEST_F(SocketClientTest, TextsAreBoundedAndDecoded) {
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        bool peerCloses; // else the peer waits for the client to close: a client that waited for more would hang
        std::u16string text;
        bool stillOpen;
    };
    const std::vector<Case> cases = {
        {"hello", {u32(5) + "hello"}, false, u"hello", true},
        {"split", {u32(5) + "he", "llo"}, false, u"hello", true},
        {"empty", {u32(0)}, false, u"", true},
        {"cut at NUL", {u32(5) + std::string("ab\0cd", 5)}, false, u"ab", true},
        {"bad UTF-8", {u32(3) + "\xFFok"}, false, u"\uFFFDok", true},
        {"short", {u32(10) + "abc"}, true, u"", false},
        {"over the bound", {u32(SocketClient::maxTextBytes + 1)}, false, u"", false},
    };
    for (const auto& c : cases) {
        peer.serveNext([&](int fd) {
            for (const auto& chunk : c.chunks) {
                sendBytes(fd, chunk);
                pause();
            }
            if (!c.peerCloses)
                readToEnd(fd);
        });
        ASSERT_TRUE(client.connect(peer.port)) << c.name;
        EXPECT_EQ(client.receiveText(), c.text) << c.name;
        EXPECT_EQ(client.isOpen(), c.stillOpen) << c.name;
        client.close();
        peer.join();
    }
}

TEST_F(SocketClientTest, ConnectingAgainClosesTheOpenSocket) {
    // Each peer holds one descriptor while it serves; the first peer's ends when the client closes its socket
    // (or after two seconds, when the client leaked it).
    std::atomic<int> accepted{0};
    bool firstEnded = false;
    peer.serveNext([&](int fd) {
        const timeval limit{2, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ++accepted;
        char byte;
        firstEnded = ::recv(fd, &byte, 1, 0) == 0;
    });
    Peer second;
    ASSERT_TRUE(client.connect(peer.port));
    while (accepted < 1)
        std::this_thread::yield();
    const size_t before = vexo::test::openDescriptors();
    second.serveNext([&](int fd) {
        ++accepted;
        readToEnd(fd);
    });
    ASSERT_TRUE(client.connect(second.port));
    peer.join();
    while (accepted < 2)
        std::this_thread::yield();
    EXPECT_TRUE(firstEnded);
    EXPECT_EQ(vexo::test::openDescriptors(), before);
    client.close();
}

TEST_F(SocketClientTest, BrokenConnectionFailsWithoutASignal) {
    signal(SIGPIPE, SIG_DFL);
    peer.serveNext([](int) {}); // accepts and closes at once
    ASSERT_TRUE(client.connect(peer.port));
    peer.join();
    const std::string block(1 << 16, 'x');
    bool sent = true;
    for (int i = 0; i < 200 && sent; ++i)
        sent = client.sendRaw(block.data(), block.size());
    EXPECT_FALSE(sent);
    EXPECT_FALSE(client.isOpen());
    EXPECT_FALSE(client.isConnected());
    EXPECT_FALSE(client.sendUInt32(1)); // skipped at once
}

// A query left open reaches no further than its connection: a connect that is not the query's own waits for the
// exchange's patience, not for the query's deadline that has passed.
TEST_F(SocketClientTest, QueryLeftOpenEndsWithTheNextConnect) {
    const SocketTiming saved = client.timing;
    client.timing.queryPatience = std::chrono::milliseconds(1);
    client.startQuery();
    pause(); // the deadline passes
    std::string got;
    peer.serveNext([&](int fd) { got = readToEnd(fd); });
    EXPECT_TRUE(client.connect(peer.port));
    EXPECT_TRUE(client.sendUInt32(7));
    client.close();
    peer.join();
    EXPECT_EQ(got, u32(7));
    client.timing = saved;
}

TEST_F(SocketClientTest, ConnectToAPortNobodyListensOnFails) {
    EXPECT_FALSE(client.connect(test::closedLoopbackPort()));
    EXPECT_FALSE(client.isOpen());
    EXPECT_FALSE(client.isConnected());
}

} // namespace
