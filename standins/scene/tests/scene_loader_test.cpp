/*
 * Checks loadScene against bundled sample models and against small files written for each test. It
 * covers triangle counts and attribute sizes, mesh sharing, grouping by material, name decoding,
 * world matrices in Z-up space, dropping points and lines, and load errors. The SceneFiles fixture
 * writes files into a scratch folder, and the helpers find nodes by name, apply matrices and build
 * raw float buffers.
 */
#include "scene_loader.h"

#include "test_support/files.h"
#include "test_support/scratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace standin;

namespace {

// A folder of its own for each test, so parallel test runs never share files.
class SceneFiles : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = folder / name;
        vexo::test::writeFile(path, bytes);
        return path;
    }

    vexo::test::ScratchFolder folder{"scene"};
    // Declared after folder, so folder is already constructed when dir reads its path.
    const std::filesystem::path dir = folder.path();
};

// Applies a column-major matrix to a point.
std::array<float, 3> transformPoint(const Matrix4& m, float x, float y, float z) {
    // Row r of the result takes m[r], m[4+r] and m[8+r] times x, y and z, plus the translation
    // m[12+r].
    return {m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
            m[2] * x + m[6] * y + m[10] * z + m[14]};
}

const SceneNode* findNode(const Scene& scene, const std::u16string& name) {
    for (const auto& node : scene.nodes)
        if (node.name == name)
            return &node;
    return nullptr;
}

// Writes the floats' in-memory bytes, which the glTF buffer below reads as float data. The 18
// floats give the 72 bytes it declares.
std::string floatBytes(const std::vector<float>& values) {
    return std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(float));
}

} // namespace

struct SampleModel {
    const char* file;
    size_t triangles;
    bool normals;
    bool uvs;
};

// Lets gtest name a failing parameter by its file.
void PrintTo(const SampleModel& sample, std::ostream* out) {
    *out << sample.file;
}

class SampleModels : public ::testing::TestWithParam<SampleModel> {};

TEST_P(SampleModels, LoadWithTheirTriangleCountsAndAttributes) {
    const SampleModel& sample = GetParam();
    const Scene scene = loadScene(std::string(VEXO_MODELS_DIR) + "/" + sample.file);

    EXPECT_EQ(scene.triangleCount(), sample.triangles);
    ASSERT_FALSE(scene.nodes.empty());
    for (const auto& node : scene.nodes) {
        ASSERT_TRUE(node.mesh);
        for (const auto& group : node.mesh->groups) {
            // Normals match positions one to one at 9 floats per triangle, and uvs take 6 per
            // triangle. Each group's material must be listed in scene.materials.
            EXPECT_EQ(group.positions.size() % 9, 0u);
            EXPECT_EQ(group.normals.size(), sample.normals ? group.positions.size() : 0u);
            EXPECT_EQ(group.uvs.size(), sample.uvs ? group.triangleCount() * 6 : 0u);
            EXPECT_NE(scene.findMaterial(group.material), nullptr);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Glmark2, SampleModels,
                         ::testing::Values(SampleModel{"horse.3ds", 7172, true, true},
                                           SampleModel{"cat.3ds", 14348, true, false},
                                           SampleModel{"bunny.obj", 69666, false, false},
                                           SampleModel{"asteroid-high.3ds", 48000, true, false}),
                         [](const auto& info) {
                             // Instance names end at the first "." or "-", so "asteroid-high.3ds"
                             // gives "asteroid".
                             std::string name = info.param.file;
                             return name.substr(0, name.find_first_of(".-"));
                         });

// The 3DS reader turns the file's Z-up space to Y up at its root; the scene must be back in the host's space.
TEST(HorseModel, KeepsTheFileSpaceAndNames) {
    const Scene scene = loadScene(std::string(VEXO_MODELS_DIR) + "/horse.3ds");
    ASSERT_EQ(scene.nodes.size(), 1u);
    const SceneNode& node = scene.nodes[0];
    EXPECT_EQ(node.name, u"3DSMesh_0");
    // An identity result means the loader's quarter turn back cancels the reader's root turn.
    EXPECT_EQ(node.world, identityMatrix());
    ASSERT_EQ(node.mesh->groups.size(), 1u);
    EXPECT_EQ(node.mesh->groups[0].material, u"Material.001");
    ASSERT_EQ(scene.materials.size(), 1u);
    EXPECT_EQ(scene.materials[0].name, u"Material.001");
}

// Two nodes reuse one mesh, a third has two parts of one material (only one with normals), all under a parent
// that carries no geometry. The file is Y-up, as glTF always is.
TEST_F(SceneFiles, SharedMeshesNamesMaterialsAndWorldMatrices) {
    // Triangle (0,0,0) (1,0,0) (0,1,0) with normals along +Z.
    write("scene.bin", floatBytes({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1}));
    // Positions and normals share one 72-byte buffer: bytes 0..35 hold the three corners and
    // 36..71 their normals. Table's second primitive has no NORMAL, and that must drop the normals
    // of the whole merged group.
    const std::string path = write("scene.gltf", R"({
        "asset": {"version": "2.0"},
        "scene": 0,
        "scenes": [{"nodes": [0]}],
        "nodes": [
            {"name": "Gruppe_ü", "translation": [0, 5, 0], "children": [1, 2, 3]},
            {"name": "Chair_01", "mesh": 0},
            {"name": "Chair_02", "mesh": 0, "translation": [2, 0, 0]},
            {"name": "Table", "mesh": 1}
        ],
        "meshes": [
            {"primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1}, "material": 0}]},
            {"primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1}, "material": 1},
                            {"attributes": {"POSITION": 0}, "material": 1}]}
        ],
        "materials": [{"name": "Wood/Oak"}, {"name": "Glass 玻璃"}],
        "buffers": [{"uri": "scene.bin", "byteLength": 72}],
        "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36},
                        {"buffer": 0, "byteOffset": 36, "byteLength": 36}],
        "accessors": [
            {"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0], "max": [1, 1, 0]},
            {"bufferView": 1, "componentType": 5126, "count": 3, "type": "VEC3"}
        ]
    })");

    const Scene scene = loadScene(path);
    ASSERT_EQ(scene.nodes.size(), 3u) << "the parent has no geometry and is left out";
    EXPECT_EQ(findNode(scene, u"Gruppe_ü"), nullptr);
    const SceneNode* chair1 = findNode(scene, u"Chair_01");
    const SceneNode* chair2 = findNode(scene, u"Chair_02");
    const SceneNode* table = findNode(scene, u"Table");
    ASSERT_TRUE(chair1 && chair2 && table);

    EXPECT_EQ(chair1->mesh, chair2->mesh) << "a reused mesh stays one object";
    EXPECT_NE(chair1->mesh, table->mesh);
    // One triangle for each chair even though they share the mesh, plus two for the table.
    EXPECT_EQ(scene.triangleCount(), 4u);

    const TriangleGroup& wood = chair1->mesh->groups.at(0);
    EXPECT_EQ(wood.material, u"Wood/Oak");
    EXPECT_EQ(wood.positions, (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
    EXPECT_EQ(wood.normals, (std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1}));
    EXPECT_TRUE(wood.uvs.empty());

    ASSERT_EQ(table->mesh->groups.size(), 1u) << "parts of one material form one group";
    EXPECT_EQ(table->mesh->groups[0].material, u"Glass 玻璃");
    EXPECT_EQ(table->mesh->groups[0].triangleCount(), 2u);
    EXPECT_TRUE(table->mesh->groups[0].normals.empty()) << "one part had no normals";

    ASSERT_EQ(scene.materials.size(), 2u);
    // Materials come in order of first use over the nodes, so the chairs' material comes before
    // the table's.
    EXPECT_EQ(scene.materials[0].name, u"Wood/Oak");
    EXPECT_EQ(scene.materials[1].name, u"Glass 玻璃");

    // Y up in the file is Z up in the scene: the parent's +5 along Y lifts the nodes to z = 5, and the local
    // vertex (0, 1, 0) points up.
    EXPECT_EQ(transformPoint(chair1->world, 0, 0, 0), (std::array<float, 3>{0, 0, 5}));
    // yUpToZUp maps (x, y, z) to (x, -z, y), so the parent's (0, 5, 0) becomes (0, 0, 5).
    // Chair_02's (2, 0, 0) stays on x, giving (2, 0, 5), and the local point (0, 1, 0) turns to
    // (0, 0, 1), giving (2, 0, 6).
    EXPECT_EQ(transformPoint(chair2->world, 0, 0, 0), (std::array<float, 3>{2, 0, 5}));
    EXPECT_EQ(transformPoint(chair2->world, 0, 1, 0), (std::array<float, 3>{2, 0, 6}));
}

TEST_F(SceneFiles, NamesAreDecodedAsUtf8WithReplacement) {
    // Each object's name is compared after UTF-8 decoding, and the expected U+FFFD shows the
    // second name's last byte is not accepted as UTF-8.
    const std::string path = write("names.obj", "o Stuhl_\xC3\xBC\n"
                                                "v 0 0 0\nv 1 0 0\nv 0 1 0\n"
                                                "f 1 2 3\n"
                                                "o caf\xE9\n"
                                                "v 0 0 1\nv 1 0 1\nv 0 1 1\n"
                                                "f 4 5 6\n");
    const Scene scene = loadScene(path);
    EXPECT_NE(findNode(scene, u"Stuhl_\u00FC"), nullptr);
    EXPECT_NE(findNode(scene, u"caf\uFFFD"), nullptr);
}

TEST_F(SceneFiles, PointsAndLinesAreLeftOut) {
    // Both objects share the four vertices. "wire" holds only a line and a point, so it keeps no
    // triangle and gets no node, while the four-corner face becomes two triangles.
    const std::string path = write("lines.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n"
                                                "o wire\nl 1 2\np 3\n"
                                                "o quad\nf 1 2 4 3\n");
    const Scene scene = loadScene(path);
    ASSERT_EQ(scene.nodes.size(), 1u);
    EXPECT_EQ(scene.nodes[0].name, u"quad");
    EXPECT_EQ(scene.triangleCount(), 2u) << "the quad is triangulated";
}

TEST_F(SceneFiles, UnreadableFilesRaiseLoadErrors) {
    // Three failing inputs: bytes that are no model, a path that does not exist, and a folder.
    // Each must raise SceneLoadError rather than return an empty scene.
    const std::string garbage = write("garbage.3ds", std::string(64, '\x7f'));
    EXPECT_THROW(loadScene(garbage), SceneLoadError);
    EXPECT_THROW(loadScene((dir / "missing.obj").string()), SceneLoadError);
    EXPECT_THROW(loadScene(dir.string()), SceneLoadError);
}
