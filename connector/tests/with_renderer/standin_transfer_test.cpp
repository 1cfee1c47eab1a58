// The stand-in renderer reads model transfers as the connector sends them: counts and names on the socket, each
// block in the scene data mapping, an acknowledgement after each block. The connector's side is played here by
// hand, in the newer protocol (with instance paths) followed by the older one.
#include "renderer_fixture.h"

#include <cstring>

namespace vexo::testing {
namespace {

// The connector's side of one transfer, written out step by step.
class HandTransfer {
public:
    explicit HandTransfer(uint8_t* view) : view_(view) {}

    // Returns false as soon as an acknowledgement does not arrive.
    bool send(bool newer) {
        auto& client = SocketClient::instance();
        uint32_t ack = 0;
        client.sendUInt32(11);
        client.sendString(u"{\"dccPluginInfo\":\"\",\"materialVersion\":1,\"textureFolder\":\"\",\"triangleCount\":2}");
        size_t at = 0;
        putString(at, u"Wood");
        putString(at, u"<material/>");
        client.sendUInt32(1);
        if (!client.receiveUInt32(ack))
            return false;
        at = 0;
        const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
        for (int i = 0; i < 2; ++i) {
            putString(at, u"tri");
            putString(at, u"Wood");
            std::memcpy(view_ + at, matrix, sizeof matrix);
            at += sizeof matrix;
        }
        client.sendUInt32(2);
        if (!client.receiveUInt32(ack))
            return false;
        client.sendUInt32(1);
        client.sendString(u"tri");
        const float vertices[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        const float uvs[6] = {0, 0, 1, 0, 0, 1};
        const int32_t indices[3] = {0, 1, 2};
        const std::pair<const void*, uint32_t> arrays[5] = {
            {vertices, 9}, {nullptr, 0}, {uvs, 6}, {nullptr, 0}, {indices, 3}};
        for (const auto& [data, count] : arrays) {
            if (data)
                std::memcpy(view_, data, count * 4);
            client.sendUInt32(count);
            if (!client.receiveUInt32(ack))
                return false;
        }
        if (newer) {
            at = 0;
            putString(at, u"{\"instance_paths\":[\"a/Wood\",\"b/Wood\"]}");
            client.sendUInt32(1);
            return client.receiveUInt32(ack) && client.receiveUInt32(ack);
        }
        return client.receiveUInt32(ack);
    }

private:
    void putString(size_t& at, const std::u16string& text) {
        const uint32_t count = static_cast<uint32_t>(text.size());
        std::memcpy(view_ + at, &count, 4);
        std::memcpy(view_ + at + 4, text.data(), text.size() * 2);
        at += 4 + text.size() * 2;
    }

    uint8_t* view_;
};

class StandinTransferTest : public RendererFixture {
protected:
    // Connects and makes a sync connect, then creates the scene data mapping as a transfer does.
    uint8_t* openTransfer() {
        EXPECT_TRUE(readPortMemory());
        auto& client = SocketClient::instance();
        EXPECT_TRUE(client.connect(connectorState().rendererPort));
        client.sendUInt32(11);
        client.sendString(u"/scenes/a.max");
        uint32_t reply = 1;
        EXPECT_TRUE(client.receiveUInt32(reply));
        EXPECT_EQ(reply, 0u);
        EXPECT_EQ(mapping.create(standin::sceneMappingName, 4096), platform::SharedMemoryStatus::Ok);
        return static_cast<uint8_t*>(mapping.map(platform::SharedMemoryAccess::ReadWrite));
    }

    platform::SharedMemory mapping;
};

TEST_F(StandinTransferTest, PrintsWhatEachProtocolCarried) {
    startRenderer();
    uint8_t* view = openTransfer();
    ASSERT_NE(view, nullptr);
    HandTransfer transfer(view);
    ASSERT_TRUE(transfer.send(true));
    ASSERT_TRUE(transfer.send(false));
    SocketClient::instance().close();
    ASSERT_TRUE(eventually([&] { return logged("transfer-end").size() == 2; }));

    const std::string mesh = logged("mesh ")[0];
    EXPECT_EQ(mesh.substr(0, mesh.find(" checksum=")),
              "mesh tri vertices=9 normals=0 uvs=6 faces=0 indices=3 triangles=1");
    EXPECT_EQ(logged("mesh "), std::vector<std::string>(2, mesh)); // the same arrays both times
    EXPECT_EQ(logged("material "), std::vector<std::string>(2, "material Wood content-units=11"));
    EXPECT_EQ(logged("instance "), std::vector<std::string>(4, "instance tri material=Wood at=1,2,3"));
    EXPECT_EQ(logged("instance-paths"),
              std::vector<std::string>{"instance-paths {\"instance_paths\":[\"a/Wood\",\"b/Wood\"]}"});
    EXPECT_EQ(logged("transfer-end"),
              std::vector<std::string>(2, "transfer-end materials=1 instances=2 meshes=1 triangles=2"));
    EXPECT_EQ(
        logged("transfer info=")[0],
        "transfer info={\"dccPluginInfo\":\"\",\"materialVersion\":1,\"textureFolder\":\"\",\"triangleCount\":2}");
    EXPECT_TRUE(logged("transfer-error").empty());
}

TEST_F(StandinTransferTest, ClosesMidTransferWhenAsked) {
    startRenderer({"transfer-close-after 1"});
    uint8_t* view = openTransfer();
    ASSERT_NE(view, nullptr);
    HandTransfer transfer(view);
    EXPECT_FALSE(transfer.send(false));
    EXPECT_FALSE(SocketClient::instance().isOpen());
    ASSERT_TRUE(waitForLog("transfer-closed"));
}

} // namespace
} // namespace vexo::testing
