// The model streams of nodes built through the exports, pinned by SHA-256: the one-triangle node's stream byte for
// byte, and the real model files walked as the converter core walks them. The real files' streams hold many records
// whose order follows the hash maps of the model, which carries no meaning; they are pinned in a canonical form
// (material and mesh records sorted by name, instances in their order, every array byte kept).
#include "scene_loader.h"
#include "scene_walker.h"

#include "model_stream_reader.h"
#include "session.h"
#include "vexo_sync.h"

#include <Poco/SHA2Engine.h>
#include <gtest/gtest.h>

#include <string>

namespace {

std::string streamOf(VexoHandle handle) {
    const vexo::SceneContext& context = *static_cast<vexo::Session*>(handle)->context;
    std::string bytes;
    vexo::VexoSync::writeModel(context, *context.model, [&](const void* data, uint64_t size) {
        bytes.append(static_cast<const char*>(data), size);
    });
    return bytes;
}

std::string sha256(const std::string& bytes) {
    Poco::SHA2Engine engine(Poco::SHA2Engine::SHA_256);
    engine.update(bytes);
    return Poco::DigestEngine::digestToHex(engine.digest());
}

class WalkedStream : public ::testing::Test {
protected:
    void SetUp() override { VexoSetDccPluginInfo(u""); }
    void TearDown() override { DestroySession(handle); }
    VexoHandle handle = CreateSession();
};

TEST_F(WalkedStream, OneTriangleNode) {
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float triangle[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    MaxBeginNode(handle, u"A", identity);
    MaxAddTriangle(handle, u"M", triangle, nullptr, nullptr);
    MaxEndNode(handle);
    const std::string stream = streamOf(handle);
    EXPECT_EQ(stream.size(), 1312u);
    EXPECT_EQ(sha256(stream), "7f06554b2c342f9ddeabba6c5bc21fb2389cfed0f334b8a09fd4cb1827d697cb");
}

TEST_F(WalkedStream, RealModelFiles) {
    struct Case {
        const char* file;
        const char* sha256;
    };
    const Case cases[] = {
        {"horse.3ds", "b216651af5fade7dee110342e5099081874983724154e32421360d0ad7068eca"},
        {"cat.3ds", "f4863f99a35168de2c1aeba573c6806c8037dd9656592f915d973f8ba377a866"},
        {"bunny.obj", "10937a899caf6cfbca602f9ea8a5dcc612974b816662c3cad3d61f47fd80dcf9"},
        {"asteroid-high.3ds", "f309530d9413e761c1d44cfefa27199799890b976fcb2bb86fbd4e26b29373fa"},
    };
    for (const Case& c : cases) {
        DestroySession(handle);
        handle = CreateSession();
        standin::describeScene(handle, standin::loadScene(std::string(VEXO_MODELS_DIR) + "/" + c.file));
        EXPECT_EQ(sha256(canonicalStream(streamOf(handle))), c.sha256) << c.file;
    }
}

} // namespace
