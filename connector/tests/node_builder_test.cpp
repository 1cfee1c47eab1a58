// Nodes described through the exported interface, checked in the session's model.
#include "vexo_plugin.h"

#include "export_guard.h"
#include "session.h"
#include "vexo_material.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace vexo;

namespace {

// One triangle as three xyz positions in nine floats; kNormals gives each vertex the +z normal and
// kUvs gives three uv pairs in six floats.
const float kTriangle[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
const float kNormals[9] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
const float kUvs[6] = {0, 0, 1, 0, 0, 1};

// Builds a 16-float Matrix with the offset at indices 12, 13 and 14, which is why the first test
// changes m[12] to move the node along x.
Matrix translation(float x, float y, float z) {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

// Every test gets a fresh session from CreateSession and loses it in TearDown, so names, meshes
// and pending deletions never carry over between tests; the accessors reach the session's context,
// model and node builder through sessionOf.
class NodeBuilderTest : public ::testing::Test {
protected:
    void SetUp() override { h = CreateSession(); }
    void TearDown() override { DestroySession(h); }
    SceneContext& context() { return *sessionOf(h)->context; }
    Model& model() { return context().model(); }
    NodeBuilder& builder() { return *sessionOf(h)->nodeBuilder; }
    // Copies the builder's id list for a name and throws when the builder has no list at all, so a
    // name without a list fails loudly while a name with an empty list returns an empty vector.
    std::vector<InstanceId> idsOf(const std::u16string& node) {
        const NodeIds* ids = builder().idsOf(node);
        if (!ids)
            throw std::out_of_range("the node name has no list");
        return {ids->begin(), ids->end()};
    }
    // The mesh name of every instance, in the model's instance order.
    std::vector<std::u16string> instanceMeshes() {
        std::vector<std::u16string> names;
        for (const auto& instance : model().instances())
            names.push_back(instance->mesh->name);
        return names;
    }
    // Null until SetUp; m is translation(1, 2, 3), and tests hand its buffer to the builder and
    // sometimes change it after the call.
    VexoHandle h = nullptr;
    Matrix m = translation(1, 2, 3);
};

// The builder keeps the matrix pointer and reads it only at MaxEndNode, so setting m[12] to 42
// after MaxBeginNode shows in the instance. The mesh is named node_material ("A_M"); without
// normals or uvs, normals stay empty while uvs are filled with two zeros per vertex, six in all.
TEST_F(NodeBuilderTest, OneTriangleNodeReadsItsTransformAtTheEnd) {
    MaxBeginNode(h, u"A", m.data());
    MaxAddTriangle(h, u"M", kTriangle, nullptr, nullptr);
    m[12] = 42; // the caller changes its buffer before the end
    MaxEndNode(h);

    const Mesh* mesh = model().findMesh(u"A_M");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->vertices, std::vector<float>(kTriangle, kTriangle + 9));
    EXPECT_TRUE(mesh->normals.empty());
    EXPECT_EQ(mesh->uvs, std::vector<float>(6, 0.0f));
    EXPECT_EQ(mesh->indices, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_TRUE(mesh->faceBytes.empty());

    ASSERT_EQ(model().instances().size(), 1u);
    const Instance& instance = *model().instances()[0];
    EXPECT_EQ(instance.matrix[12], 42);
    EXPECT_EQ(instance.mesh, mesh);
    EXPECT_EQ(instance.material->name(), u"M");
    EXPECT_EQ(instance.material->content(), defaultMaterialXml);
    // MaxBeginNode gives no id text, so the instance carries an empty one.
    EXPECT_EQ(instance.idText, u"");
    EXPECT_EQ(idsOf(u"A"), std::vector<InstanceId>{instanceIdOf(&instance)});
}

// The node part of a mesh name has its underscores turned into '@' ("my_node" gives "my@node")
// while the material part keeps a '/'. The stored material turns '/' into '@' instead, and an
// empty material gives the mesh "A_" and the material "No Material".
TEST_F(NodeBuilderTest, SubmeshAndMaterialNames) {
    struct Case {
        std::u16string node, material, mesh, storedMaterial;
    };
    const Case cases[] = {
        {u"my_node", u"glass", u"my@node_glass", u"glass"},
        {u"chair_01", u"wood/oak", u"chair@01_wood/oak", u"wood@oak"},
        {u"A", u"", u"A_", u"No Material"},
    };
    for (const auto& c : cases) {
        MaxBeginNode(h, c.node.c_str(), m.data());
        MaxAddTriangle(h, c.material.c_str(), kTriangle, nullptr, nullptr);
        MaxEndNode(h);
        // The narrowing copy into std::string only prints readably because every case name is
        // ASCII.
        ASSERT_NE(model().findMesh(c.mesh), nullptr) << std::string(c.mesh.begin(), c.mesh.end());
        EXPECT_EQ(model().instances().back()->material->name(), c.storedMaterial);
    }
}

// Batches of one material within one node append to one mesh. With MaxAddTriangles each batch's
// indices continue past the earlier vertices (0..5), and one batch without normals leaves the
// whole mesh without them; with MaxAddIndexTriangles the given indices are stored as they come, so
// the second 0, 1, 2 names the first batch's vertices.
TEST_F(NodeBuilderTest, BatchesOfOneMaterialShareOneMesh) {
    MaxBeginNode(h, u"N", m.data());
    MaxAddTriangles(h, u"M", 1, kTriangle, kNormals, kUvs, 0);
    MaxAddTriangles(h, u"M", 1, kTriangle, nullptr, kUvs, 0); // no normals this time
    const int32_t indices[3] = {0, 1, 2};
    MaxAddIndexTriangles(h, u"I", 1, kTriangle, kNormals, kUvs, 3, indices, 0);
    MaxAddIndexTriangles(h, u"I", 1, kTriangle, kNormals, kUvs, 3, indices, 0);
    MaxEndNode(h);

    const Mesh* mixed = model().findMesh(u"N_M");
    ASSERT_NE(mixed, nullptr);
    EXPECT_EQ(mixed->vertices.size(), 18u);
    EXPECT_TRUE(mixed->normals.empty()) << "a batch without normals drops them all";
    EXPECT_EQ(mixed->indices, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));

    const Mesh* indexed = model().findMesh(u"N_I");
    ASSERT_NE(indexed, nullptr);
    EXPECT_EQ(indexed->vertices.size(), 18u);
    EXPECT_EQ(indexed->normals.size(), 18u);
    EXPECT_EQ(indexed->indices, (std::vector<int32_t>{0, 1, 2, 0, 1, 2})) << "batch indices are not offset";
}

// Order 1 swaps the second and third value of every position and normal triple, so (1, 2, 3)
// becomes (1, 3, 2); uvs are copied unchanged.
TEST_F(NodeBuilderTest, CoordinateOrderMovesPositionsAndNormalsButNotUvs) {
    const float positions[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const float uvs[6] = {1, 2, 3, 4, 5, 6};
    MaxBeginNode(h, u"N", m.data());
    MaxAddTriangles(h, u"M", 1, positions, positions, uvs, 1); // xzy
    MaxEndNode(h);
    const Mesh* mesh = model().findMesh(u"N_M");
    const std::vector<float> expected = {1, 3, 2, 4, 6, 5, 7, 9, 8};
    EXPECT_EQ(mesh->vertices, expected);
    EXPECT_EQ(mesh->normals, expected);
    EXPECT_EQ(mesh->uvs, std::vector<float>(uvs, uvs + 6));
}

// However a node's triangles are split into batches, with or without a hint, with their material alternating with
// another one or not, each mesh holds the triangles in their order: checked against every triangle placed by hand.
TEST_F(NodeBuilderTest, BatchSplitsDoNotChangeTheMeshes) {
    // Every position, normal and uv value differs from all the others (i + 0.25, -i and i * 0.5),
    // so any float placed in the wrong slot changes the comparison.
    const size_t triangles = 1500;
    std::vector<float> positions(triangles * 9), normals(triangles * 9), uvs(triangles * 6);
    for (size_t i = 0; i < positions.size(); ++i) {
        positions[i] = float(i) + 0.25f;
        normals[i] = -float(i);
    }
    for (size_t i = 0; i < uvs.size(); ++i)
        uvs[i] = float(i) * 0.5f;
    // For each order value 0..5, the source component read for output x, y and z; row 1, {0, 2,
    // 1}, is the xzy order of the previous test.
    const int slots[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};

    // batch is the number of triangles per call, with the last call taking the remainder; order
    // selects a row of slots; hint opens the node with MaxBeginNodeHint and the full count of
    // 1500.
    struct Case {
        size_t batch;
        int order;
        bool hint;
        bool alternate;   // batches go to two materials in turn
        // Compared with the number of batches the material has received so far, so with batch 1
        // and no alternation batch 99 really is bare, while with 64 in alternation each material
        // gets only 12 batches and none is.
        size_t bareBatch; // this batch (counted per material) comes without normals and uvs; none when too large
    };
    const Case cases[] = {
        {1, 0, false, false, 99}, {1, 2, true, true, 99},      {3, 5, false, true, 99},  {8, 1, true, false, 99},
        {9, 3, false, false, 99}, {64, 4, true, true, 99},     {65, 2, false, false, 2}, {700, 2, true, false, 99},
        {700, 5, false, true, 0}, {1500, 2, false, false, 99}, {7, 2, false, false, 0},
    };
    int node = 0;
    for (const Case& c : cases) {
        // Each case opens its own node ("Na", "Nb", ...) so its meshes are new; node is counted up
        // here, so the "case" messages print a 1-based number.
        const std::u16string name = u"N" + std::u16string(1, char16_t(u'a' + node++));
        if (c.hint)
            MaxBeginNodeHint(h, name.c_str(), m.data(), uint32_t(triangles));
        else
            MaxBeginNode(h, name.c_str(), m.data());
        const char16_t* materials[2] = {u"First", u"Second"};
        std::vector<size_t> firsts[2]; // first triangle of each batch, per material
        // With batch 700 the calls start at triangles 0, 700 and 1400, and the last one sends
        // min(700, 100) = 100 triangles.
        for (size_t first = 0, batch = 0; first < triangles; first += c.batch, ++batch) {
            // When alternating, even batches go to "First" and odd batches to "Second", so each
            // material receives every other slice.
            const size_t material = c.alternate ? batch % 2 : 0;
            const bool bare = firsts[material].size() == c.bareBatch;
            firsts[material].push_back(first);
            const size_t count = std::min(c.batch, triangles - first);
            MaxAddTriangles(h, materials[material], uint32_t(count), &positions[9 * first],
                            bare ? nullptr : &normals[9 * first], bare ? nullptr : &uvs[6 * first], c.order);
        }
        MaxEndNode(h);

        // Rebuilds each mesh by hand: positions and normals are reordered through slots, uvs are
        // copied with zeros in the bare batch, and a bare batch empties the expected normals, as
        // one batch without normals did in BatchesOfOneMaterialShareOneMesh.
        for (size_t material = 0; material < (c.alternate ? 2u : 1u); ++material) {
            std::vector<float> vertices, expectedNormals, expectedUvs;
            for (size_t b = 0; b < firsts[material].size(); ++b) {
                const size_t first = firsts[material][b], count = std::min(c.batch, triangles - first);
                // t counts vertices, three per triangle, and 3 * t is where a vertex's triple
                // starts.
                for (size_t t = 3 * first; t < 3 * (first + count); ++t)
                    for (int k = 0; k < 3; ++k) {
                        vertices.push_back(positions[3 * t + slots[c.order][k]]);
                        expectedNormals.push_back(normals[3 * t + slots[c.order][k]]);
                    }
                // Six uv floats per triangle, so a bare batch contributes 6 * count zeros.
                for (size_t u = 6 * first; u < 6 * (first + count); ++u)
                    expectedUvs.push_back(b == c.bareBatch ? 0.0f : uvs[u]);
            }
            // Only true when the material actually received a bare batch.
            if (c.bareBatch < firsts[material].size())
                expectedNormals.clear();
            const std::u16string meshName = name + u"_" + materials[material];
            const Mesh* mesh = model().findMesh(meshName);
            ASSERT_NE(mesh, nullptr) << "case " << node;
            EXPECT_EQ(mesh->vertices, vertices) << "case " << node;
            EXPECT_EQ(mesh->normals, expectedNormals) << "case " << node;
            EXPECT_EQ(mesh->uvs, expectedUvs) << "case " << node;
            // One index per vertex, numbered consecutively, because MaxAddTriangles offsets each
            // batch's indices.
            std::vector<int32_t> indices(vertices.size() / 3);
            for (size_t i = 0; i < indices.size(); ++i)
                indices[i] = int32_t(i);
            EXPECT_EQ(mesh->indices, indices) << "case " << node;
        }
    }
}

// Nodes of many materials find each material's submesh again, in whatever order the materials return.
TEST_F(NodeBuilderTest, ManyMaterialsEachKeepTheirTriangles) {
    // Three rounds over 20 materials, the middle round in reverse, so materials come back in an
    // order different from the one they first appeared in.
    MaxBeginNode(h, u"N", m.data());
    const size_t kMaterials = 20;
    for (size_t round = 0; round < 3; ++round)
        for (size_t i = 0; i < kMaterials; ++i) {
            const size_t material = round == 1 ? kMaterials - 1 - i : i;
            const std::u16string name = u"Material " + std::u16string(1, char16_t(u'A' + material));
            float positions[9];
            for (int k = 0; k < 9; ++k)
                positions[k] = float(100 * material + 10 * round + k);
            MaxAddTriangle(h, name.c_str(), positions, nullptr, nullptr);
        }
    MaxEndNode(h);
    // One instance per material; round 0 introduces the materials A to T in order, so instance i
    // belongs to material i.
    ASSERT_EQ(model().instances().size(), kMaterials);
    for (size_t material = 0; material < kMaterials; ++material) {
        const Mesh* mesh = model().findMesh(u"N_Material " + std::u16string(1, char16_t(u'A' + material)));
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->vertices.size(), 27u);
        for (size_t round = 0; round < 3; ++round)
            EXPECT_EQ(mesh->vertices[9 * round], float(100 * material + 10 * round)) << material;
        EXPECT_EQ(model().instances()[material]->mesh, mesh) << "instances follow the materials' first batches";
    }
}

// A batch of zero triangles with null arrays still creates the submesh and its instance.
TEST_F(NodeBuilderTest, ZeroTrianglesStillMakeAnEmptyMeshAndInstance) {
    MaxBeginNode(h, u"N", m.data());
    MaxAddTriangles(h, u"M", 0, nullptr, nullptr, nullptr, 0);
    MaxEndNode(h);
    const Mesh* mesh = model().findMesh(u"N_M");
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(mesh->vertices.empty());
    EXPECT_TRUE(mesh->indices.empty());
    EXPECT_EQ(VexoInstanceCount(h), 1u);
}

// Within a node, instances follow the material's first appearance, so Z, A, M, A, Z gives Z, A, M;
// three nodes give that sequence three times.
TEST_F(NodeBuilderTest, InstancesFollowTheOrderMaterialsFirstAppeared) {
    for (int run = 0; run < 3; ++run) {
        const std::u16string node = u"N" + std::u16string(1, u'0' + run);
        MaxBeginNode(h, node.c_str(), m.data());
        for (const char16_t* material : {u"Z", u"A", u"M", u"A", u"Z"})
            MaxAddTriangle(h, material, kTriangle, nullptr, nullptr);
        MaxEndNode(h);
    }
    std::vector<std::u16string> materials;
    for (const auto& instance : model().instances())
        materials.push_back(instance->material->name());
    EXPECT_EQ(materials, (std::vector<std::u16string>{u"Z", u"A", u"M", u"Z", u"A", u"M", u"Z", u"A", u"M"}));
}

// Beginning an existing name again keeps the same Mesh object but replaces its contents with the
// new batch, including normals and uvs, and appends a second instance id to the name's list.
TEST_F(NodeBuilderTest, BeginningANameAgainReplacesItsMeshAndCollectsBothInstances) {
    MaxBeginNode(h, u"N", m.data());
    MaxAddTriangle(h, u"M", kTriangle, nullptr, nullptr);
    MaxEndNode(h);
    const Mesh* mesh = model().findMesh(u"N_M");
    MaxBeginNode(h, u"N", m.data());
    MaxAddTriangles(h, u"M", 1, kTriangle, kNormals, kUvs, 0);
    MaxEndNode(h);
    EXPECT_EQ(model().findMesh(u"N_M"), mesh) << "the mesh object stays";
    EXPECT_EQ(mesh->normals.size(), 9u);
    EXPECT_EQ(mesh->uvs, std::vector<float>(kUvs, kUvs + 6));
    const std::vector<InstanceId> ids = idsOf(u"N");
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(VexoInstanceCount(h), 2u);

    // Deleting the name marks both of its instances pending.
    MaxDeleteNode(h, u"N");
    EXPECT_EQ(context().pendingDeletions(), std::unordered_set<InstanceId>(ids.begin(), ids.end()));
}

// Beginning B while A is still open keeps A's gathered triangles: their submesh keeps the name
// "A_M", but both instances take B's matrix and land in B's list, leaving A with an empty list
// rather than none.
TEST_F(NodeBuilderTest, SubmeshNamesAreFixedWhenFirstCreated) {
    const Matrix b = translation(9, 9, 9);
    MaxBeginNode(h, u"A", m.data());
    MaxAddTriangle(h, u"M", kTriangle, nullptr, nullptr);
    MaxBeginNode(h, u"B", b.data());
    MaxAddTriangle(h, u"N", kTriangle, nullptr, nullptr);
    MaxEndNode(h);
    EXPECT_EQ(instanceMeshes(), (std::vector<std::u16string>{u"A_M", u"B_N"}));
    for (const auto& instance : model().instances())
        EXPECT_EQ(instance->matrix, b);
    EXPECT_EQ(idsOf(u"B").size(), 2u);
    EXPECT_TRUE(idsOf(u"A").empty());
}

// A begin with an empty name leaves the open node as it was, yet its hint of 1000 is kept; the
// later hint of five triangles reserves at least 45 floats, nine per triangle.
TEST_F(NodeBuilderTest, EmptyNameBeginIsIgnoredButItsHintIsKept) {
    MaxBeginNode(h, u"A", m.data());
    MaxBeginNodeHint(h, u"", m.data(), 1000);
    EXPECT_EQ(builder().nodeName(), u"A");
    EXPECT_EQ(builder().hint(), 1000u);
    VexoBeginNodeHint(h, u"B", m.data(), 5, u"id-b");
    EXPECT_EQ(builder().nodeIdText(), u"id-b");
    MaxAddTriangle(h, u"M", kTriangle, nullptr, nullptr);
    EXPECT_GE(builder().gathered().at(0).mesh.vertices.capacity(), 45u);
    MaxEndNode(h);
    // Ending the node resets the hint to zero, and the id text passed to VexoBeginNodeHint reaches
    // the instance.
    EXPECT_EQ(builder().hint(), 0u);
    EXPECT_EQ(model().instances().at(0)->idText, u"id-b");
}

// Triangles with no open node have no transform to be placed with: they are dropped, and nothing reads the
// buffer of an earlier node, which the caller may have freed.
TEST_F(NodeBuilderTest, EndingWithNoOpenNodeDropsTheTriangles) {
    MaxAddTriangle(h, u"M", kTriangle, nullptr, nullptr);
    MaxEndNode(h);
    EXPECT_TRUE(model().meshes().empty());
    EXPECT_TRUE(model().instances().empty());
    EXPECT_EQ(builder().nodeCount(), 0u);

    // A heap copy of m, freed just after the node ends; the builder's transform is then null, so
    // it keeps no pointer into the freed buffer.
    auto heap = std::make_unique<Matrix>(m);
    MaxBeginNode(h, u"A", heap->data());
    MaxAddTriangle(h, u"M", kTriangle, nullptr, nullptr);
    MaxEndNode(h);
    heap.reset();
    EXPECT_EQ(builder().transform(), nullptr);

    // A is already ended, so after this ignored begin no node is open, and the triangle is
    // discarded at VexoEndNode and the gathered batches are cleared.
    MaxBeginNode(h, u"", m.data()); // ignored
    MaxAddTriangle(h, u"M", kTriangle, nullptr, nullptr);
    VexoEndNode(h);
    EXPECT_EQ(VexoInstanceCount(h), 1u);
    EXPECT_EQ(model().meshes().size(), 1u);
    EXPECT_TRUE(builder().gathered().empty());
}

// The name table probes past other names: deleting many names must leave every other name's list reachable, and a
// deleted name begun again starts a list of its own.
TEST_F(NodeBuilderTest, DeletingManyNamesKeepsTheOthersReachable) {
    // 1500 distinct names: a shared prefix, a letter from i % 26 and a character 0x100 + i, so
    // many names differ only near the end.
    const auto name = [](int i) { return u"Part_" + std::u16string(1, char16_t(u'a' + i % 26)) + char16_t(0x100 + i); };
    std::vector<InstanceId> firstIds;
    for (int i = 0; i < 1500; ++i) {
        MaxBeginNode(h, name(i).c_str(), m.data());
        MaxAddTriangle(h, u"M", kTriangle, nullptr, nullptr);
        MaxEndNode(h);
        firstIds.push_back(idsOf(name(i)).at(0));
    }
    for (int i = 0; i < 1500; i += 2)
        MaxDeleteNode(h, name(i).c_str());
    EXPECT_EQ(builder().nodeCount(), 750u);
    for (int i = 0; i < 1500; ++i) {
        if (i % 2 == 0) {
            EXPECT_EQ(builder().idsOf(name(i)), nullptr) << i;
            EXPECT_EQ(context().pendingDeletions().count(firstIds[i]), 1u) << i;
        } else {
            EXPECT_EQ(idsOf(name(i)), std::vector<InstanceId>{firstIds[i]}) << i;
        }
    }
    // A deleted name begun again gets a new list with a fresh id, not the one that is pending.
    MaxBeginNode(h, name(0).c_str(), m.data());
    MaxAddTriangle(h, u"M", kTriangle, nullptr, nullptr);
    MaxEndNode(h);
    ASSERT_EQ(idsOf(name(0)).size(), 1u);
    EXPECT_NE(idsOf(name(0))[0], firstIds[0]);
}

// The length error stops at the exported interface: the call reports it on standard error and does nothing.
TEST_F(NodeBuilderTest, TriangleCountsPastTheSignedLimitAreReportedAndChangeNothing) {
    MaxBeginNode(h, u"A", m.data());
    MaxAddTriangle(h, u"M", kTriangle, nullptr, nullptr);
    for (uint32_t count : {0x80000000u, 0xFFFFFFFFu}) {
        testing::internal::CaptureStderr();
        MaxAddTriangles(h, u"M", count, kTriangle, nullptr, nullptr, 0);
        MaxAddIndexTriangles(h, u"X", count, kTriangle, nullptr, nullptr, 0, nullptr, 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "MaxAddTriangles failed: triangle count out of range\n"
                                                          "MaxAddIndexTriangles failed: triangle count out of range\n");
    }
    ASSERT_EQ(builder().gathered().size(), 1u);
    EXPECT_EQ(builder().gathered()[0].mesh.vertices.size(), 9u);
    MaxEndNode(h);
    EXPECT_EQ(VexoInstanceCount(h), 1u);
}

// Duplicating copies each instance of the source under the new name with the given matrix, sharing
// its mesh and material, so no mesh is added.
TEST_F(NodeBuilderTest, DuplicatesShareMeshesAndMaterials) {
    MaxBeginNode(h, u"Src", m.data());
    MaxAddTriangle(h, u"Wood", kTriangle, nullptr, nullptr);
    MaxAddTriangle(h, u"Glass", kTriangle, nullptr, nullptr);
    MaxEndNode(h);

    const Matrix d = translation(5, 0, 0);
    MaxDuplicateNode(h, u"Src", u"Copy", d.data());
    VexoDuplicateNode(h, u"Src", u"Tagged", d.data(), u"tag");
    ASSERT_EQ(model().instances().size(), 6u);
    // Instances 2 to 5 are the copies; i % 2 maps each to its source, 0 for Wood and 1 for Glass.
    // MaxDuplicateNode gives the id text "/" and VexoDuplicateNode the given "tag".
    for (size_t i = 2; i < 6; ++i) {
        EXPECT_EQ(model().instances()[i]->mesh, model().instances()[i % 2]->mesh);
        EXPECT_EQ(model().instances()[i]->material, model().instances()[i % 2]->material);
        EXPECT_EQ(model().instances()[i]->matrix, d);
        EXPECT_EQ(model().instances()[i]->idText, i < 4 ? u"/" : u"tag");
    }
    EXPECT_EQ(model().meshes().size(), 2u);
    EXPECT_EQ(idsOf(u"Copy").size(), 2u);

    // An unknown source adds no instances but still leaves the target name with an empty list.
    MaxDuplicateNode(h, u"Never", u"Registered", d.data());
    EXPECT_TRUE(idsOf(u"Registered").empty());
    EXPECT_EQ(model().instances().size(), 6u);
}

// Copies are made from the list as it stood before the call, so duplicating onto the same name
// turns two ids into four, not more.
TEST_F(NodeBuilderTest, DuplicatingOntoItsOwnNameDoublesOnce) {
    MaxBeginNode(h, u"N", m.data());
    MaxAddTriangle(h, u"M", kTriangle, nullptr, nullptr);
    MaxAddTriangle(h, u"K", kTriangle, nullptr, nullptr);
    MaxEndNode(h);
    MaxDuplicateNode(h, u"N", u"N", m.data());
    EXPECT_EQ(idsOf(u"N").size(), 4u);
    EXPECT_EQ(VexoInstanceCount(h), 4u);
}

// Deleting an unknown name marks nothing pending.
TEST_F(NodeBuilderTest, DeletingMarksInstancesPendingAndForgetsTheName) {
    MaxDeleteNode(h, u"Never");
    EXPECT_TRUE(context().pendingDeletions().empty());

    VexoBeginNode(h, u"N", m.data(), u"id");
    MaxAddTriangle(h, u"M", kTriangle, nullptr, nullptr);
    VexoEndNode(h);
    const InstanceId first = idsOf(u"N").at(0);
    // Deleting forgets the name at once, while its instance stays counted until the next send.
    VexoDeleteNode(h, u"N");
    EXPECT_EQ(context().pendingDeletions(), std::unordered_set<InstanceId>{first});
    EXPECT_EQ(builder().idsOf(u"N"), nullptr);
    EXPECT_EQ(VexoInstanceCount(h), 1u) << "instances stay until the next send";

    // Deleting the open name, then ending, starts a new list whose ids are not pending.
    MaxBeginNode(h, u"N", m.data());
    MaxAddTriangle(h, u"M", kTriangle, nullptr, nullptr);
    MaxDeleteNode(h, u"N");
    MaxEndNode(h);
    ASSERT_EQ(idsOf(u"N").size(), 1u);
    EXPECT_EQ(context().pendingDeletions().count(idsOf(u"N")[0]), 0u);
}

// Arrays replaced without validation must not make later node work step past them.
TEST_F(NodeBuilderTest, MeshesReplacedWithPartialTriplesStayUsable) {
    MaxBeginNode(h, u"A", m.data());
    MaxAddTriangle(h, u"M", kTriangle, nullptr, nullptr);
    MaxEndNode(h);
    const float ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const float four[4] = {1, 2, 3, 4};
    AddMesh(h, u"A_M", ten, 10, four, 4, nullptr, 0, nullptr, 0, nullptr, 0);
    MaxDuplicateNode(h, u"A", u"B", m.data());
    EXPECT_EQ(VexoInstanceCount(h), 2u);
    MaxBeginNode(h, u"A", m.data());
    MaxAddTriangle(h, u"M", kTriangle, nullptr, nullptr);
    MaxEndNode(h);
    EXPECT_EQ(model().findMesh(u"A_M")->vertices.size(), 9u);
}

} // namespace
