// A renderer that is killed, stopped or silent: the next link starts it again, and no wait of the connector outlives
// it. The times to each failure are printed as figures.
#include "renderer_fixture.h"

#include "export_guard.h"
#include "session.h"
#include "vexo_plugin.h"

#include "test_support/sockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>

namespace vexo::testing {
namespace {

const char16_t* const kPluginFile = u"/hosts/max/plugins/maxLinker.gup";

using Clock = std::chrono::steady_clock;

double secondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

void figure(const std::string& what, double seconds) {
    std::printf("[  FIGURE  ] %s: %.3f s\n", what.c_str(), seconds);
    ::testing::Test::RecordProperty(what, std::to_string(seconds));
}

// Runs an action on a thread of its own after a delay, unless cancelled first. The tests use it to act on the
// renderer while the connector blocks this thread, and to end a wait that the connector would never end.
class Later {
public:
    Later(std::chrono::milliseconds delay, std::function<void()> action)
        : thread_([this, delay, action = std::move(action)] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!cancelled_.wait_for(lock, delay, [this] { return cancel_; }))
                  action();
          }) {}
    ~Later() { cancel(); }
    Later(const Later&) = delete;
    Later& operator=(const Later&) = delete;

    // Waits for the action when it has begun already.
    void cancel() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            cancel_ = true;
        }
        cancelled_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable cancelled_;
    bool cancel_ = false;
    std::thread thread_;
};

bool endsWithin(pid_t pid, int ms) {
    return eventually([pid] { return !platform::isProcessAlive(pid); }, ms);
}

// Copies of every socket of another process into this one, so that its connections outlive it (as when a process
// it started inherited them). Empty when the system does not allow it.
std::vector<int> holdSocketsOf(pid_t pid) {
    std::vector<int> held;
#if defined(SYS_pidfd_open) && defined(SYS_pidfd_getfd)
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0)
        return held;
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (error || target.rfind("socket:", 0) != 0)
            continue;
        const int fd =
            static_cast<int>(::syscall(SYS_pidfd_getfd, pidfd, std::stoi(entry.path().filename().string()), 0));
        if (fd >= 0)
            held.push_back(fd);
    }
    ::close(pidfd);
#endif
    return held;
}

// Descriptors closed together at the end of a scope.
struct Descriptors {
    Descriptors() = default;
    Descriptors(const Descriptors&) = delete;
    Descriptors& operator=(const Descriptors&) = delete;
    ~Descriptors() {
        for (int fd : fds)
            ::close(fd);
    }
    std::vector<int> fds;
};

// Connects to the port until a connect is left waiting, which shows the listener's queue full: nobody accepts, so
// every later connect waits too. The sockets join `held`, to keep the queue full while they stay open. False when
// sixteen connects did not fill it.
bool fillListenQueue(uint16_t port, Descriptors& held) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    for (int i = 0; i < 16; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return false;
        held.fds.push_back(fd);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            continue;
        if (errno != EINPROGRESS)
            return false;
        // A queued connection completes at once over loopback; one whose request the full queue dropped waits a
        // second for its retry.
        pollfd entry{fd, POLLOUT, 0};
        if (::poll(&entry, 1, 500) == 0)
            return true;
    }
    return false;
}

class RendererLossTest : public RendererFixture {
protected:
    void SetUp() override {
        RendererFixture::SetUp();
        session = CreateSession();
        SetModelFilePath(session, u"/scenes/a.max");
        AddMaterial(session, u"M", u"X");
        const float vertices[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        const float normals[9] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
        const float uvs[6] = {0, 0, 1, 0, 0, 1};
        const int32_t indices[3] = {0, 1, 2};
        AddMesh(session, u"m", vertices, 9, normals, 9, uvs, 6, nullptr, 0, indices, 3);
        const Matrix identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        ASSERT_NE(sessionOf(session)->context->addInstance(u"m", u"M", identity.data(), u"n1"), 0u);
    }
    void TearDown() override {
        if (rendererPid > 0)
            ::kill(rendererPid, SIGCONT);
        DisConnect(session);
        DestroySession(session);
        RendererFixture::TearDown();
    }

    // Sync-connects and sends the scene; true when the renderer took both passes.
    bool syncScene() {
        const size_t before = logged("transfer-end").size();
        if (VexoRawSyncConnect(session) != ConnectAccepted)
            return false;
        VexoSendRaw(session);
        DisConnect(session);
        return eventually([&] { return logged("transfer-end").size() == before + 2; }, 5000);
    }

    VexoHandle session = nullptr;
};

enum class KilledWhen { AfterALink, DuringTheLinkWait, MidTransfer };

// The killed renderer's names die with it: the next link launches it again instead of trusting what it left.
TEST_F(RendererLossTest, KilledRendererIsLaunchedAgainByTheNextLink) {
    struct Case {
        const char* name;
        KilledWhen when;
        std::vector<std::string> scenario;
    };
    const Case cases[] = {
        {"after a link", KilledWhen::AfterALink, {}},
        {"during the link wait", KilledWhen::DuringTheLinkWait, {"status-delay 1500"}},
        {"mid-transfer", KilledWhen::MidTransfer, {}},
    };
    // A link that waits on a renderer that is gone ends long before the test's own limit.
    connectorState().linkTiming.deadline = std::chrono::milliseconds(20000);
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = install("inst" + std::to_string(index++), "2.5.10", c.scenario);
        connectorState().installDir.clear();
        pid_t first = -1;
        Clock::time_point killedAt;
        auto killFirst = [&] {
            first = launchedPid(folder);
            ::kill(first, SIGKILL);
            killedAt = Clock::now();
        };

        switch (c.when) {
        case KilledWhen::AfterALink:
            ASSERT_EQ(StartLinkVexoRender(kPluginFile), 0);
            killFirst();
            break;
        case KilledWhen::DuringTheLinkWait: {
            // Killed while the link waits for status 1; the link's own second run launches it again.
            Later killer(std::chrono::milliseconds(0), killFirst);
            ASSERT_EQ(StartLinkVexoRender(kPluginFile), 0);
            killer.cancel();
            break;
        }
        case KilledWhen::MidTransfer: {
            ASSERT_EQ(StartLinkVexoRender(kPluginFile), 0);
            ASSERT_EQ(VexoRawSyncConnect(session), ConnectAccepted);
            // Stopped first, so that the transfer surely waits for its first acknowledgement when the kill comes.
            ::kill(launchedPid(folder), SIGSTOP);
            Later killer(std::chrono::milliseconds(300), killFirst);
            VexoSendRaw(session);
            killer.cancel();
            EXPECT_FALSE(SocketClient::instance().isOpen());
            DisConnect(session);
            break;
        }
        }
        ASSERT_GT(first, 0);
        ASSERT_TRUE(endsWithin(first, 5000));

        if (c.when != KilledWhen::DuringTheLinkWait) {
            EXPECT_EQ(StartLinkVexoRender(kPluginFile), 0);
        }
        const auto linkedAt = Clock::now();
        EXPECT_TRUE(eventually([&] { return launchedPid(folder) != first; })) << "not launched again";
        const pid_t second = launchedPid(folder);
        EXPECT_TRUE(platform::isProcessAlive(second));
        EXPECT_TRUE(syncScene());
        figure(std::string("from a kill ") + c.name + " to a link that launched again",
               secondsBetween(killedAt, linkedAt));

        ::kill(second, SIGTERM);
        EXPECT_TRUE(endsWithin(second, 10000));
        removeMappingNames();
        connectorState().installDir.clear();
    }
}

// A renderer that stops reading in the middle of a transfer costs the transfer its patience, then the connection.
TEST_F(RendererLossTest, StoppedRendererEndsTheTransfer) {
    SocketClient::instance().timing.exchangePatience = std::chrono::milliseconds(1500);
    install("inst", "2.5.10");
    startRenderer();
    ASSERT_TRUE(readPortMemory());
    ASSERT_EQ(VexoRawSyncConnect(session), ConnectAccepted);
    ::kill(rendererPid, SIGSTOP);
    Later rescue(std::chrono::seconds(20), [this] { ::kill(rendererPid, SIGKILL); });
    const auto start = Clock::now();
    VexoSendRaw(session);
    const double spent = secondsBetween(start, Clock::now());
    rescue.cancel();
    figure("a renderer stopped mid-transfer, patience 1.5 s", spent);
    EXPECT_GE(spent, 1.4);
    EXPECT_LT(spent, 3.5);
    EXPECT_FALSE(SocketClient::instance().isOpen());
    EXPECT_TRUE(HasConnected(session)); // the session learns it at DisConnect
}

// A query whose reply never comes ends after the query's patience with the value of no reply.
TEST_F(RendererLossTest, SilentRendererEndsTheQueries) {
    SocketClient::instance().timing.queryPatience = std::chrono::milliseconds(1000);
    struct Case {
        const char* name;
        const char* scenario;
        std::function<int64_t(VexoHandle)> query;
        int64_t noReply;
    };
    const Case cases[] = {
        {"send-model type", "reply 9 wait 60000", [](VexoHandle h) { return GetSendModelType(h, u"m"); }, 0},
        {"metadata", "reply 10 wait 60000", [](VexoHandle h) { return VexoGetMetaData(h, nullptr, 0); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startRenderer({c.scenario});
        ASSERT_TRUE(readPortMemory());
        Later rescue(std::chrono::seconds(20), [this] { ::kill(rendererPid, SIGKILL); });
        const auto start = Clock::now();
        EXPECT_EQ(c.query(session), c.noReply);
        const double spent = secondsBetween(start, Clock::now());
        rescue.cancel();
        figure(std::string("a ") + c.name + " query never answered, patience 1 s", spent);
        EXPECT_GE(spent, 0.9);
        EXPECT_LT(spent, 3.0);
        EXPECT_FALSE(SocketClient::instance().isOpen());
        stopRenderer();
        removeMappingNames();
        std::filesystem::remove(logPath);
    }
}

// A reply that keeps coming, a byte at a time, still ends at the query's one deadline (10 s from the request):
// a byte every 4 s for the send-model type's 4 bytes, and a 64-byte text at a byte a second.
TEST_F(RendererLossTest, DrippingRendererEndsTheQueriesAtTheirDeadline) {
    std::string text = "reply 10 bytes 40000000";
    for (int i = 0; i < 64; ++i)
        text += " wait 1000 bytes 41";
    struct Case {
        const char* name;
        std::string scenario;
        std::function<int64_t(VexoHandle)> query;
        int64_t noReply;
    };
    const Case cases[] = {
        {"send-model type", "reply 9 bytes 02 wait 4000 bytes 00 wait 4000 bytes 00 wait 4000 bytes 00",
         [](VexoHandle h) { return GetSendModelType(h, u"m"); }, 0},
        {"metadata", text, [](VexoHandle h) { return VexoGetMetaData(h, nullptr, 0); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startRenderer({c.scenario});
        ASSERT_TRUE(readPortMemory());
        Later rescue(std::chrono::seconds(90), [this] { ::kill(rendererPid, SIGKILL); });
        const auto start = Clock::now();
        EXPECT_EQ(c.query(session), c.noReply);
        const double spent = secondsBetween(start, Clock::now());
        rescue.cancel();
        figure(std::string("a ") + c.name + " reply dripping in", spent);
        EXPECT_GE(spent, 9.5);
        EXPECT_LT(spent, 10.5);
        EXPECT_FALSE(SocketClient::instance().isOpen());
        stopRenderer();
        removeMappingNames();
        std::filesystem::remove(logPath);
    }
}

// A renderer that publishes its status and port but never accepts a connection (its listen queue is full), or
// accepts but never reads the request, holds each query no longer than the query's one deadline, 10 s from the
// request, connect and sends included; the query then gives the value of no reply.
TEST_F(RendererLossTest, UnservedQueriesEndAtTheirDeadline) {
    Descriptors sockets;
    uint16_t fullPort = 0;
    sockets.fds.push_back(test::loopbackListener(fullPort, 0));
    ASSERT_GE(sockets.fds.back(), 0);
    ASSERT_TRUE(fillListenQueue(fullPort, sockets)) << "the listen queue did not fill";
    // Connections queue here and take the bytes that fit the socket buffers, but nobody reads them.
    uint16_t unreadPort = 0;
    sockets.fds.push_back(test::loopbackListener(unreadPort, 4));
    ASSERT_GE(sockets.fds.back(), 0);
    standin::PublishedState published;
    std::string error;
    ASSERT_TRUE(published.createStatus(0, error)) << error;
    published.setStatus(1);
    ASSERT_TRUE(published.publishPort(fullPort, error)) << error;
    ASSERT_TRUE(readPortMemory());
    ASSERT_EQ(connectorState().rendererPort, fullPort);

    const double deadline = std::chrono::duration<double>(SocketClient::instance().timing.queryPatience).count();
    ASSERT_EQ(deadline, 10.0);
    // Far more than the socket buffers hold, set before the clock starts: copying it takes a busy machine a while.
    const std::u16string hugePath(16u << 20, u'x');
    std::u16string buffer;
    struct Case {
        const char* name;
        uint16_t port;
        const char16_t* modelPath;
        std::function<int64_t()> query;
        int64_t noReply;
        std::u16string written; // into the metadata buffer
    };
    const std::u16string untouched = u"####";
    const std::u16string emptyText(u"\0###", 4);
    const auto sendModelType = [&] { return GetSendModelType(session, u"m"); };
    const auto metaData = [&] { return VexoGetMetaData(session, buffer.data(), 4); };
    const Case cases[] = {
        {"send-model type, never accepted", fullPort, u"/scenes/a.max", sendModelType, 0, untouched},
        {"metadata, never accepted", fullPort, u"/scenes/a.max", metaData, 1, emptyText},
        {"metadata, request never read", unreadPort, hugePath.c_str(), metaData, 1, emptyText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        buffer = untouched;
        SetModelFilePath(session, c.modelPath);
        connectorState().rendererPort = c.port;
        // Should a query outlive its deadline, the renderer's status goes at 20 s, which ends every wait within a
        // second; the query then fails this test in bounded time.
        Later rescue(std::chrono::seconds(20), [] { removeMappingNames(); });
        const auto start = Clock::now();
        EXPECT_EQ(c.query(), c.noReply);
        const double spent = secondsBetween(start, Clock::now());
        rescue.cancel();
        figure(std::string("a query to a renderer that never answers: ") + c.name, spent);
        EXPECT_GE(spent, deadline);
        EXPECT_LT(spent, deadline + 0.5);
        EXPECT_EQ(buffer, c.written);
        EXPECT_FALSE(SocketClient::instance().isOpen());
        ASSERT_TRUE(statusMappingExists()) << "the rescue ended the query";
    }
}

// The sync connect's answer is awaited as long as the renderer lives, and not a moment longer.
TEST_F(RendererLossTest, SyncConnectWaitsWhileTheRendererLives) {
    install("inst", "2.5.10");
    // Far below the wait for the answer: the sync connect does not use them.
    SocketClient::instance().timing.exchangePatience = std::chrono::milliseconds(300);
    SocketClient::instance().timing.queryPatience = std::chrono::milliseconds(300);
    startRenderer({"reply 11 wait 2500 0"});
    ASSERT_TRUE(readPortMemory());
    const auto start = Clock::now();
    EXPECT_EQ(VexoRawSyncConnect(session), ConnectAccepted);
    EXPECT_GE(secondsBetween(start, Clock::now()), 2.4);
    DisConnect(session);
    stopRenderer();
    removeMappingNames();
    std::filesystem::remove(logPath);

    for (const bool socketOutlivesIt : {false, true}) {
        SCOPED_TRACE(socketOutlivesIt ? "its connection held by another process" : "alone");
        startRenderer({"reply 11 wait 600000"});
        ASSERT_TRUE(readPortMemory());
        std::vector<int> held;
        bool holding = false;
        Clock::time_point killedAt;
        Later killer(std::chrono::milliseconds(1000), [&] {
            if (socketOutlivesIt)
                held = holdSocketsOf(rendererPid);
            holding = !held.empty();
            ::kill(rendererPid, SIGKILL);
            killedAt = Clock::now();
        });
        Later rescue(std::chrono::seconds(20), [&] {
            for (int fd : held)
                ::close(fd);
            held.clear();
        });
        EXPECT_EQ(VexoRawSyncConnect(session), ConnectFailed);
        const auto failedAt = Clock::now();
        killer.cancel();
        rescue.cancel();
        if (socketOutlivesIt && !holding) {
            std::printf("skipped: this system does not let a process take another's sockets\n");
        } else {
            const double spent = secondsBetween(killedAt, failedAt);
            figure(std::string("a sync connect never answered, renderer killed (") +
                       (socketOutlivesIt ? "connection held elsewhere" : "alone") + "): from the kill to the failure",
                   spent);
            EXPECT_LT(spent, 1.5);
        }
        for (int fd : held)
            ::close(fd);
        EXPECT_FALSE(HasConnected(session));
        stopRenderer();
        removeMappingNames();
        std::filesystem::remove(logPath);
    }
}

} // namespace
} // namespace vexo::testing
