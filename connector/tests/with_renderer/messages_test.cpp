// Sync connects, the older messages and the two queries against the stand-in renderer, including its late, split,
// short and odd answers and a renderer that closes in the middle of a message.
#include "renderer_fixture.h"

#include "export_guard.h"
#include "session.h"
#include "vexo_plugin.h"

#include "test_support/processes.h"

#include <cstring>
#include <filesystem>

namespace vexo::testing {
namespace {

// Each test gets a fresh session whose model path contains a blank; that path then shows up in the
// renderer's log lines as sync-connect path=, camera-transform path= and metadata-query path=.
class MessagesTest : public RendererFixture {
protected:
    void SetUp() override {
        RendererFixture::SetUp();
        session = CreateSession();
        SetModelFilePath(session, u"/scenes/a b.max");
    }
    void TearDown() override {
        DestroySession(session);
        RendererFixture::TearDown();
    }

    // Starts the renderer and reads its port, as a link would.
    void startAndFindRenderer(const std::vector<std::string>& scenario = {}) {
        startRenderer(scenario);
        ASSERT_TRUE(readPortMemory());
    }

    // Stops the renderer and removes its mapping names and log before starting again, so logged()
    // afterwards holds only lines from this start and each case is read on its own.
    void restartRenderer(const std::vector<std::string>& scenario) {
        stopRenderer();
        removeMappingNames();
        std::filesystem::remove(logPath);
        startAndFindRenderer(scenario);
    }

    SceneContext& context() { return *sessionOf(session)->context; }

    VexoHandle session = nullptr;
};

TEST_F(MessagesTest, SyncConnectAnswersMapToResults) {
    struct Case {
        const char* name;
        const char* reply;
        ConnectRet result;
    };
    // Only an answer of 0, whole, counts as accepted, even when it arrives late or in two parts; 1
    // to 3 map to their own refusals, and any other value, a close or a short answer gives
    // ConnectFailed.
    const Case cases[] = {
        {"accepts", "reply 11 0", ConnectAccepted},
        {"answers 1", "reply 11 1", ConnectRefused1},
        {"answers 2", "reply 11 2", ConnectRefused2},
        {"answers 3", "reply 11 3", ConnectRefused3},
        {"answers another value", "reply 11 9", ConnectFailed},
        {"closes without answer", "reply 11 close", ConnectFailed},
        {"answers in two parts", "reply 11 bytes 0000 wait 50 bytes 0000", ConnectAccepted},
        {"answers two bytes and closes", "reply 11 bytes 0100 close", ConnectFailed},
        {"answers late", "reply 11 wait 200 0", ConnectAccepted},
    };
    // The installed version decides which command number the connect sends; with 2.5.10 it is 11,
    // as the next test shows.
    install("inst", "2.5.10");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restartRenderer({c.reply});
        EXPECT_EQ(VexoRawSyncConnect(session), c.result);
        const bool accepted = c.result == ConnectAccepted;
        EXPECT_EQ(HasConnected(session), accepted);
        EXPECT_EQ(SocketClient::instance().isOpen(), accepted);
        // A failed connect leaves no socket open, and DisConnect clears both the session's flag
        // and the shared socket in every case.
        DisConnect(session);
        EXPECT_FALSE(HasConnected(session));
        EXPECT_FALSE(SocketClient::instance().isOpen());
    }
    // No renderer listening at all.
    stopRenderer();
    EXPECT_EQ(VexoRawSyncConnect(session), ConnectFailed);
    EXPECT_FALSE(HasConnected(session));
}

// The command number in the sync-connect line follows the installer version and the kind of path:
// 11 by default, 7 once config.ini names InstallerVersion=2.3, and 11 again once the registry
// folder is removed.
TEST_F(MessagesTest, CommandFollowsVersionAndPathKind) {
    const std::string folder = install("inst", "2.5.10");
    startAndFindRenderer();
    // Counts the sync-connect lines first and waits for a new one, so the last line compared
    // belongs to this connect.
    auto connectAndCheck = [&](ConnectRet (*connect)(VexoHandle), const std::string& expected) {
        const size_t before = logged("sync-connect").size();
        EXPECT_EQ(connect(session), ConnectAccepted);
        DisConnect(session);
        ASSERT_TRUE(eventually([&] { return logged("sync-connect").size() > before; }));
        EXPECT_EQ(logged("sync-connect").back(), expected);
    };
    connectAndCheck(VexoRawSyncConnect, "sync-connect 11 path=/scenes/a b.max reply=00000000");
    connectAndCheck(Connect, "sync-connect 11 path=/scenes/a b.max reply=00000000");
    std::ofstream(folder + "/config.ini") << "[Version]\nInstallerVersion=2.3\n";
    connectAndCheck(VexoRawSyncConnect, "sync-connect 7 path=/scenes/a b.max reply=00000000");
    std::filesystem::remove_all(root + "/config/registry");
    connectAndCheck(VexoRawSyncConnect, "sync-connect 11 path=/scenes/a b.max reply=00000000");

    // With a relevant path set, the processed connect sends 17 with the model path as proxyparent;
    // after a new model path it sends 7 with no proxy part.
    SetRelevantModelFilePath(session, u"/scenes/part.max");
    connectAndCheck(VexoProcessedSyncConnect,
                    "sync-connect 17 path=/scenes/part.max proxy=proxyparent=/scenes/a b.max reply=00000000");
    SetModelFilePath(session, u"/scenes/c.max");
    connectAndCheck(VexoProcessedSyncConnect, "sync-connect 7 path=/scenes/c.max reply=00000000");
    connectAndCheck(VexoGroupSyncConnect, "sync-connect 8 path=/scenes/c.max reply=00000000");
}

// A second connect closes the first socket, so the count of open descriptors stays the same.
TEST_F(MessagesTest, SecondSyncConnectReplacesTheSocket) {
    startAndFindRenderer();
    ASSERT_EQ(VexoRawSyncConnect(session), ConnectAccepted);
    const size_t before = test::openDescriptors();
    ASSERT_EQ(VexoRawSyncConnect(session), ConnectAccepted);
    EXPECT_EQ(test::openDescriptors(), before);
    DisConnect(session);
}

// While a sync connection is open, the older messages are dropped: the metadata query returns
// 0xFFFFFFFF, the model type is 0, and the scene record is kept rather than sent.
TEST_F(MessagesTest, GateDropsMessagesWhileASyncConnectionIsOpen) {
    startAndFindRenderer();
    const uint8_t block[36] = {};
    ASSERT_EQ(VexoRawSyncConnect(session), ConnectAccepted);
    SendLightsDataXml(session, u"first", u"second");
    SendCameraTransformFov(session, reinterpret_cast<const char*>(block), 45.0f);
    AddScene(session, u"view", u"", block, 60.0f);
    SendScenes(session, u"/scenes/list");
    EXPECT_EQ(VexoGetMetaData(session, nullptr, 0), 0xFFFFFFFFu);
    EXPECT_EQ(GetSendModelType(session, u"model"), 0);
    EXPECT_EQ(context().legacyScenes().size(), 1u);
    DisConnect(session);

    // The lights message sent after DisConnect arrives once the gate reopens; once it is logged,
    // the empty logs show that none of the held-back messages followed.
    SendLightsDataXml(session, u"first", u"second");
    ASSERT_TRUE(waitForLog("lights-xml"));
    EXPECT_TRUE(logged("camera-transform").empty());
    EXPECT_TRUE(logged("scenes").empty());
    EXPECT_TRUE(logged("metadata-query").empty());
    EXPECT_TRUE(logged("send-model-type").empty());

    // A renderer at status 0, and no renderer at all, close the gate too.
    restartRenderer({"status 0"});
    EXPECT_EQ(VexoGetMetaData(session, nullptr, 0), 0xFFFFFFFFu);
    stopRenderer();
    EXPECT_EQ(VexoGetMetaData(session, nullptr, 0), 0xFFFFFFFFu);
}

TEST_F(MessagesTest, OlderMessagesCarryTheirRecords) {
    startAndFindRenderer();
    uint8_t block[36];
    for (int i = 0; i < 36; ++i)
        block[i] = static_cast<uint8_t>(i);
    AddScene(session, u"front", u"extra", block, 45.0f);
    AddScene(session, u"top", u"", block, 30.5f);

    // A send with an empty path keeps both records; the first real send clears them, so the second
    // reports records=0.
    SendScenes(session, u""); // no path: nothing sent, records kept
    EXPECT_EQ(context().legacyScenes().size(), 2u);
    SendScenes(session, u"/scenes/list");
    EXPECT_TRUE(context().legacyScenes().empty());
    SendScenes(session, u"/scenes/list");
    SendCameraTransformFov(session, reinterpret_cast<const char*>(block), 50.0f);
    SendLightsDataXml(session, u"<lights/>", u"second");
    ASSERT_TRUE(waitForLog("lights-xml"));

    // The 36 block bytes 0 to 35 are logged as uppercase hex, two digits each.
    const std::string blockHex = "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F20212223";
    EXPECT_EQ(logged("scenes path"),
              (std::vector<std::string>{"scenes path=/scenes/list records=2", "scenes path=/scenes/list records=0"}));
    EXPECT_EQ(logged("scene name"),
              (std::vector<std::string>{"scene name=front second=extra block=" + blockHex + " fov=45",
                                        "scene name=top second= block=" + blockHex + " fov=30.5"}));
    EXPECT_EQ(logged("camera-transform"),
              std::vector<std::string>{"camera-transform block=" + blockHex + " fov=50 path=/scenes/a b.max"});
    EXPECT_EQ(logged("lights-xml"), std::vector<std::string>{"lights-xml first=<lights/> second=second"});
}

TEST_F(MessagesTest, SendModelTypeAnswers) {
    struct Case {
        const char* name;
        const char* reply;
        int32_t result;
    };
    // A negative answer, a close or a two-byte answer each give 0.
    const Case cases[] = {
        {"two", "reply 9 2", 2},
        {"negative", "reply 9 -3", 0},
        {"no answer", "reply 9 close", 0},
        {"two bytes", "reply 9 bytes 0200 close", 0},
    };
    startAndFindRenderer();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier answer is kept until this one replaces it.
        restartRenderer({"reply 9 77"});
        ASSERT_EQ(GetSendModelType(session, u"model"), 77);
        restartRenderer({c.reply});
        EXPECT_EQ(GetSendModelType(session, u"model"), c.result);
        EXPECT_EQ(context().sendModelType(), c.result);
    }
    // A null name returns 0 without a request: the log holds only the last restart's query, and
    // the count is still 1.
    EXPECT_EQ(GetSendModelType(session, nullptr), 0);
    EXPECT_EQ(logged("send-model-type").size(), 1u);
}

TEST_F(MessagesTest, MetaDataFollowsTheBufferRule) {
    struct Case {
        const char* name;
        const char* reply;
        std::u16string text;
    };
    // Over 64 MiB, a short body and an empty answer all give the empty text; the Chinese text
    // arrives as UTF-8 and is returned as two UTF-16 units.
    const std::vector<Case> cases = {
        {"hello", "reply 10 text hello", u"hello"},
        {"in two parts", "reply 10 bytes 0500000068 wait 50 bytes 656C6C6F", u"hello"},
        {"empty", "reply 10 0", u""},
        {"short", "reply 10 bytes 0A000000616263 close", u""},
        {"over 64 MiB", "reply 10 67108865", u""},
        {"Chinese", "reply 10 text \xE6\xB8\xB2\xE6\x9F\x93", u"\u6E32\u67D3"},
    };
    startAndFindRenderer();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restartRenderer({c.reply});
        // The buffer rule: asking with no buffer returns the size in units, terminator included
        // ("hello" gives 6). One unit too small writes nothing but still returns 6; an exact fit
        // writes the text and a terminating zero.
        const uint32_t size = VexoGetMetaData(session, nullptr, 0);
        EXPECT_EQ(size, c.text.size() + 1);
        std::u16string buffer(size + 4, u'#');
        EXPECT_EQ(VexoGetMetaData(session, buffer.data(), size - 1), size);
        EXPECT_EQ(buffer, std::u16string(size + 4, u'#'));
        EXPECT_EQ(VexoGetMetaData(session, buffer.data(), size), size);
        EXPECT_EQ(buffer.substr(0, size), c.text + u'\0');
    }
    // The log holds only the last case, whose three calls each sent their own query, so nothing is
    // answered from a cache.
    EXPECT_EQ(logged("metadata-query path=/scenes/a b.max").size(), 3u);
}

TEST_F(MessagesTest, RendererClosingMidMessageKeepsTheRecords) {
    startAndFindRenderer({"drop 4 8"});
    const uint8_t block[36] = {};
    // A message far larger than the socket buffers makes the renderer close while it is still
    // being written.
    const std::u16string longName(1 << 20, u'n'); // far more than the socket buffers hold
    for (int i = 0; i < 4; ++i)
        AddScene(session, longName.c_str(), u"", block, 1.0f);
    SendScenes(session, u"/scenes/list");
    // All four records are kept when the renderer closes mid-message, and the shared socket is
    // closed.
    EXPECT_EQ(context().legacyScenes().size(), 4u);
    EXPECT_FALSE(SocketClient::instance().isOpen());
    ASSERT_TRUE(waitForLog("dropped 4"));

    // The next message starts on a connection of its own.
    EXPECT_EQ(GetSendModelType(session, u"model"), 0);
    SendLightsDataXml(session, u"a", u"b");
    ASSERT_TRUE(waitForLog("lights-xml"));
    EXPECT_EQ(logged("send-model-type"), std::vector<std::string>{"send-model-type name=model reply=00000000"});
    EXPECT_TRUE(logged("closed-mid-message").empty());
}

} // namespace
} // namespace vexo::testing
