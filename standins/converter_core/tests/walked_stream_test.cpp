// The model streams of nodes built through the exports, pinned by SHA-256: the one-triangle node's stream byte for
// byte, and the real model files walked as the converter core walks them. The real files' streams hold many records
// whose order follows the hash maps of the model, which carries no meaning; they are pinned in a canonical form
// (material and mesh records sorted by name, instances in their order, every array byte kept).
#include "scene_loader.h"
#include "scene_walker.h"

#include "test_support/model_stream_reader.h"

#include "platform/utf8.h"
#include "vexo_plugin.h"

#include <Poco/SHA2Engine.h>
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The session's model stream as the exported save writes it.
std::string streamOf(VexoHandle handle) {
    char folder[] = "/tmp/walked_stream.XXXXXX";
    if (!::mkdtemp(folder))
        return {};
    const std::string file = std::string(folder) + "/1.vexomesh";
    VexoSaveRawToFile(handle, vexo::platform::utf8ToUtf16(file).c_str());
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ::unlink(file.c_str());
    ::rmdir(folder);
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

// Nodes of several materials in batches of every size (single triangles, small and large batches, indexed ones),
// with and without normals and uvs, in every axis order, with and without hints; names begun again, and duplicates.
TEST_F(WalkedStream, MixedNodes) {
    std::vector<float> positions(9 * 500), normals(9 * 500), uvs(6 * 500);
    for (size_t i = 0; i < positions.size(); ++i) {
        positions[i] = float(i) * 0.5f;
        normals[i] = -float(i);
    }
    for (size_t i = 0; i < uvs.size(); ++i)
        uvs[i] = float(i) / 3;
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    const int32_t indices[6] = {0, 1, 2, 2, 1, 0};
    const auto wide = [](const std::string& text) { return std::u16string(text.begin(), text.end()); };
    const int nodes = 300;
    for (int node = 0; node < nodes; ++node) {
        const std::u16string name = wide("Node_" + std::to_string(node % 255));
        if (node % 3)
            MaxBeginNodeHint(handle, name.c_str(), m, node % 50);
        else
            MaxBeginNode(handle, name.c_str(), m);
        for (int batch = 0; batch < 6; ++batch) {
            const std::u16string material = wide("Mat/" + std::to_string((node + batch) % 7));
            const unsigned count = batch == 4 ? 300 : (node * 7 + batch * 13) % 40;
            const float* n = (node + batch) % 5 == 0 ? nullptr : normals.data();
            const float* uv = (node + batch) % 3 == 0 ? nullptr : uvs.data();
            if (batch == 5 && node % 4 == 0)
                MaxAddIndexTriangles(handle, material.c_str(), 2, positions.data(), n, uv, 6, indices, node % 6);
            else if (count == 1)
                MaxAddTriangle(handle, material.c_str(), positions.data(), n, uv);
            else
                MaxAddTriangles(handle, material.c_str(), count, positions.data(), n, uv, node % 6);
        }
        MaxEndNode(handle);
        if (node % 11 == 0)
            MaxDuplicateNode(handle, name.c_str(), wide("Dup_" + std::to_string(node)).c_str(), m);
    }
    EXPECT_EQ(sha256(canonicalStream(streamOf(handle))),
              "f853c9e5bcfd10936d40fdf31a69959909cb7dd96c95f1be1b593c9fc9c63825");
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
