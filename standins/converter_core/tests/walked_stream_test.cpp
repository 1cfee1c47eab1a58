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

// The stream re-encoded with its material and mesh records in name order.
std::string canonical(const std::string& stream) {
    const ModelStream model = ModelStreamReader(stream).read();
    std::string out;
    const auto raw = [&](const void* data, size_t size) { out.append(static_cast<const char*>(data), size); };
    const auto u32 = [&](size_t value) {
        const uint32_t v = static_cast<uint32_t>(value);
        raw(&v, 4);
    };
    const auto text = [&](const std::u16string& s) {
        u32(s.size());
        raw(s.data(), s.size() * 2);
    };
    const auto array = [&](const auto& v) {
        u32(v.size());
        raw(v.data(), v.size() * sizeof(v[0]));
    };
    u32(model.header);
    text(model.info);
    u32(model.materials.size());
    for (const auto& [name, content] : model.materials) {
        text(name);
        text(content);
    }
    u32(model.instances.size());
    for (const auto& instance : model.instances) {
        text(instance.mesh);
        text(instance.material);
        raw(instance.matrix.data(), 64);
    }
    u32(model.meshes.size());
    for (const auto& [name, mesh] : model.meshes) {
        text(name);
        array(mesh.vertices);
        array(mesh.normals);
        array(mesh.uvs);
        array(mesh.faceBytes);
        array(mesh.indices);
    }
    return out;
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
        EXPECT_EQ(sha256(canonical(streamOf(handle))), c.sha256) << c.file;
    }
}

} // namespace
