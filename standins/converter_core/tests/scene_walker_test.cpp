#include "scene_walker.h"

#include "scene_loader.h"
#include "session_readback.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace standin;

namespace {

using Point = std::array<float, 3>;

// A session that the test reads back through the connector's exported functions.
class WalkedSession : public ::testing::Test {
protected:
    void TearDown() override { DestroySession(handle); }

    VexoHandle handle = CreateSession();
};

TriangleGroup group(const std::u16string& material, std::vector<float> positions, std::vector<float> normals = {},
                    std::vector<float> uvs = {}) {
    return TriangleGroup{material, std::move(positions), std::move(normals), std::move(uvs)};
}

std::shared_ptr<const SceneMesh> meshOf(std::vector<TriangleGroup> groups) {
    return std::make_shared<SceneMesh>(SceneMesh{std::move(groups)});
}

Matrix4 translation(float x, float y, float z) {
    Matrix4 m = identityMatrix();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

Point transformPoint(const float* m, const float* p) {
    return {m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12], m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13],
            m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]};
}

// The renderer's view of a host point: X and Y exchanged.
Point exchangedXY(const Point& p) {
    return {p[1], p[0], p[2]};
}

const std::vector<float> kTriangle = {0, 0, 0, 1, 0, 0, 0, 1, 0};

} // namespace

TEST_F(WalkedSession, ReusedMeshReachesTheConnectorAsOneMeshWithTwoInstances) {
    const auto chair = meshOf({group(u"Wood", kTriangle)});
    Scene scene;
    scene.nodes = {SceneNode{u"Chair", translation(1, 2, 3), chair},
                   SceneNode{u"Chair copy", translation(10, 20, 30), chair}};

    const WalkSummary sent = describeScene(handle, scene);
    EXPECT_EQ(sent.nodes, 1u);
    EXPECT_EQ(sent.duplicates, 1u);
    EXPECT_EQ(sent.triangles, 1u);
    EXPECT_EQ(VexoInstanceCount(handle), 2u);

    const ModelStream model = readBackModel(handle);
    ASSERT_EQ(model.meshes.size(), 1u) << "the copy is sent as a duplicate, not described again";
    ASSERT_EQ(model.instances.size(), 2u);
    const StreamInstance& first = model.instances[0];
    const StreamInstance& second = model.instances[1];
    EXPECT_EQ(first.mesh, u"Chair_Wood");
    EXPECT_EQ(second.mesh, first.mesh);
    EXPECT_EQ(second.material, first.material);
    EXPECT_EQ(first.matrix, toRendererAxes(scene.nodes[0].world));
    EXPECT_EQ(second.matrix, toRendererAxes(scene.nodes[1].world));

    const auto listed = readBackNodeInstances(handle, {u"Chair", u"Chair copy"});
    for (const auto& instances : listed) {
        ASSERT_EQ(instances.size(), 1u);
        EXPECT_EQ(instances[0].mesh, u"Chair_Wood");
    }
}

// The positions the renderer places (instance matrix applied to the stored mesh) are the host's world positions
// with X and Y exchanged, also under a rotation; normals are exchanged, uvs kept.
TEST_F(WalkedSession, CoordinateOrderLandsPositionsWhereExpected) {
    Matrix4 world = translation(10, 20, 30);
    // A quarter turn about Z: x goes to y, y to -x.
    world[0] = 0, world[1] = 1, world[4] = -1, world[5] = 0;
    const std::vector<float> positions = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const std::vector<float> normals = {0, 0, 1, 1, 0, 0, 0, 1, 0};
    const std::vector<float> uvs = {0.25f, 0.5f, 1, 0, 0, 1};
    Scene scene;
    scene.nodes = {SceneNode{u"Box", world, meshOf({group(u"Paint", positions, normals, uvs)})}};

    describeScene(handle, scene);
    const ModelStream model = readBackModel(handle);
    ASSERT_EQ(model.instances.size(), 1u);
    const StreamInstance& instance = model.instances[0];
    const StreamMesh& stored = model.mesh(instance.mesh);
    EXPECT_EQ(stored.vertices, (std::vector<float>{2, 1, 3, 5, 4, 6, 8, 7, 9}));
    EXPECT_EQ(stored.normals, (std::vector<float>{0, 0, 1, 0, 1, 0, 1, 0, 0}));
    EXPECT_EQ(stored.uvs, uvs);
    for (size_t v = 0; v < 3; ++v) {
        const Point host = transformPoint(world.data(), &positions[3 * v]);
        EXPECT_EQ(transformPoint(instance.matrix.data(), &stored.vertices[3 * v]), exchangedXY(host)) << "vertex " << v;
    }
}

// Every material becomes one batch and one mesh, in the order the materials appear; arrays that are missing or do
// not match the positions are not sent.
TEST_F(WalkedSession, MaterialsBecomeBatchesInTheirOrder) {
    const std::vector<float> twoTriangles = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, 1};
    Scene scene;
    scene.nodes = {
        SceneNode{u"Lamp", identityMatrix(),
                  meshOf({group(u"Zinc", kTriangle, {0, 0, 1, 0, 0, 1, 0, 0, 1}),
                          group(u"Amber", twoTriangles, {0, 0, 1}, {0, 0}), group(u"Metal/Brushed", kTriangle)})}};

    const WalkSummary sent = describeScene(handle, scene);
    EXPECT_EQ(sent.batches, 3u);
    EXPECT_EQ(sent.triangles, 4u);
    const ModelStream model = readBackModel(handle);
    ASSERT_EQ(model.instances.size(), 3u);
    EXPECT_EQ(model.instances[0].mesh, u"Lamp_Zinc");
    EXPECT_EQ(model.instances[1].mesh, u"Lamp_Amber");
    EXPECT_EQ(model.instances[2].mesh, u"Lamp_Metal/Brushed");
    EXPECT_EQ(model.instances[2].material, u"Metal@Brushed");

    EXPECT_EQ(model.mesh(u"Lamp_Zinc").normals.size(), 9u);
    const StreamMesh& amber = model.mesh(u"Lamp_Amber");
    EXPECT_EQ(amber.vertices.size(), 18u);
    EXPECT_TRUE(amber.normals.empty());
    EXPECT_EQ(amber.uvs, std::vector<float>(12, 0.0f));
}

// Nodes whose names are empty, repeated, or equal once "_" is read as "@" keep their own geometry.
TEST_F(WalkedSession, ClashingNodeNamesKeepTheirOwnGeometry) {
    struct Case {
        std::u16string given;
        std::u16string sent; // the node name in the connector
        std::u16string mesh; // the mesh of its one material, "M"
    };
    const std::vector<Case> cases = {
        {u"Box", u"Box", u"Box_M"}, {u"Box", u"Box 2", u"Box 2_M"}, {u"", u"Node", u"Node_M"},
        {u"a_b", u"a_b", u"a@b_M"}, {u"a@b", u"a@b 2", u"a@b 2_M"}, {u"Box 2", u"Box 2 2", u"Box 2 2_M"},
    };
    Scene scene;
    std::vector<std::u16string> sentNames;
    for (size_t i = 0; i < cases.size(); ++i) {
        std::vector<float> positions = kTriangle;
        positions[0] = static_cast<float>(i); // each node's own first vertex
        scene.nodes.push_back(SceneNode{cases[i].given, identityMatrix(), meshOf({group(u"M", positions)})});
        sentNames.push_back(cases[i].sent);
    }

    const WalkSummary sent = describeScene(handle, scene);
    EXPECT_EQ(sent.nodes, cases.size());
    EXPECT_EQ(connectorNodeNames(scene), sentNames);
    const ModelStream model = readBackModel(handle);
    ASSERT_EQ(model.instances.size(), cases.size());
    EXPECT_EQ(model.meshes.size(), cases.size());
    const auto listed = readBackNodeInstances(handle, sentNames);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(listed[i].size(), 1u);
        EXPECT_EQ(listed[i][0].mesh, cases[i].mesh);
        EXPECT_EQ(model.mesh(cases[i].mesh).vertices[1], static_cast<float>(i)); // x and y exchanged
    }
}

TEST_F(WalkedSession, HorseReachesTheConnectorWhole) {
    const Scene scene = loadScene(std::string(VEXO_MODELS_DIR) + "/horse.3ds");
    describeScene(handle, scene);
    const ModelStream model = readBackModel(handle);
    ASSERT_EQ(model.meshes.size(), 1u);
    ASSERT_EQ(model.instances.size(), 1u);
    const StreamMesh& horse = model.mesh(u"3DSMesh@0_Material.001");
    EXPECT_EQ(horse.indices.size(), 7172u * 3);
    EXPECT_EQ(horse.vertices.size(), 7172u * 9);
    EXPECT_EQ(horse.normals.size(), 7172u * 9);
    EXPECT_EQ(horse.uvs.size(), 7172u * 6);
    EXPECT_EQ(model.instances[0].material, u"Material.001");
}

TEST(RendererAxes, ExchangeXAndYOfEveryMatrixPart) {
    Matrix4 host;
    for (int i = 0; i < 16; ++i)
        host[i] = static_cast<float>(i);
    // Element 4c + r of the result is element 4s(c) + s(r) of the host matrix, s exchanging 0 and 1.
    const Matrix4 expected = {5, 4, 6, 7, 1, 0, 2, 3, 9, 8, 10, 11, 13, 12, 14, 15};
    EXPECT_EQ(toRendererAxes(host), expected);
    EXPECT_EQ(toRendererAxes(toRendererAxes(host)), host);
    EXPECT_EQ(toRendererAxes(identityMatrix()), identityMatrix());
}
