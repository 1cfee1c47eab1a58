// World transforms of positions and normals, and the merge of single-instanced meshes.
#include "geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using namespace vexo;

namespace {

using Floats = std::vector<float>;

// Starts from the identity and overwrites the listed element indices. Elements 12, 13 and 14 act
// as the translation, and element 1 is the y that x feeds, as the position cases show.
Matrix matrix(std::initializer_list<std::pair<int, float>> changes) {
    Matrix m = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (auto [index, value] : changes)
        m[index] = value;
    return m;
}

const Matrix kIdentity = matrix({});

TEST(WorldTransform, EmptyInputGivesEmptyOutput) {
    EXPECT_TRUE(VexoModelUtils::calcWorldVertex({}, kIdentity.data()).empty());
    EXPECT_TRUE(VexoModelUtils::calcWorldNormal({}, kIdentity.data()).empty());
}

TEST(WorldTransform, Positions) {
    struct Case {
        Matrix m;
        Floats in, out;
    };
    // Second case: m[1]=1 and m[4]=-1 turn x into y, so (1,0,0) goes to (0,1,0). Third case:
    // (-1,0,2) scales to (-2,0,8), then m[12]=1 moves x to -1.
    const Case cases[] = {
        {matrix({{12, 10}, {13, 20}, {14, 30}}), {1, 2, 3}, {11, 22, 33}},
        {matrix({{0, 0}, {1, 1}, {4, -1}, {5, 0}}), {1, 0, 0}, {0, 1, 0}},
        {matrix({{0, 2}, {5, 3}, {10, 4}, {12, 1}}), {1, 1, 1, -1, 0, 2}, {3, 3, 4, -1, 0, 8}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VexoModelUtils::calcWorldVertex(c.in, c.m.data()), c.out);
}

TEST(WorldTransform, NormalsUseTheCofactorMatrix) {
    const float s5 = std::sqrt(5.0f);
    struct Case {
        const char* what;
        Matrix m;
        Floats in, out;
    };
    // Scale 2,1,1 gives the cofactor diagonal (1,2,2), so (1,1,0) becomes (1,2,0), of length √5.
    // Mirroring in x gives (1,-1,-1), so (1,0,0) keeps its sign. A zero z scale zeroes every entry
    // that multiplies x, and a zero-length result is left unnormalised. Translation elements never
    // enter the cofactor.
    const Case cases[] = {
        {"translation", matrix({{12, 10}, {13, 20}, {14, 30}}), {0, 0, 1}, {0, 0, 1}},
        {"scale 2,1,1", matrix({{0, 2}}), {1, 1, 0}, {1 / s5, 2 / s5, 0}},
        {"mirror in x", matrix({{0, -1}}), {1, 0, 0}, {1, 0, 0}},
        {"zero scale in z", matrix({{10, 0}}), {1, 0, 0}, {0, 0, 0}},
        {"zero normal", matrix({{0, 3}}), {0, 0, 0}, {0, 0, 0}},
        {"rotation about z", matrix({{0, 0}, {1, 1}, {4, -1}, {5, 0}}), {1, 0, 0}, {0, 1, 0}},
        {"scale is normalised", kIdentity, {0, 0, 2}, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        const Floats out = VexoModelUtils::calcWorldNormal(c.in, c.m.data());
        EXPECT_EQ(out, c.out) << c.what;
    }
    // A NaN component spreads to all three outputs rather than being zeroed.
    const Floats nan =
        VexoModelUtils::calcWorldNormal({std::numeric_limits<float>::quiet_NaN(), 0, 0}, kIdentity.data());
    EXPECT_TRUE(std::isnan(nan[0]) && std::isnan(nan[1]) && std::isnan(nan[2]));
}

// Arrays replaced without validation may hold an incomplete last triple: it is not read and comes out as 0.
TEST(WorldTransform, OnlyWholeTriplesAreTransformed) {
    // Only m[12]=5 differs from the identity, so each whole triple's x grows by 5: (1,1,1) becomes
    // (6,1,1). The leftover tenth float comes out as 0, and the output keeps the input's length.
    const Matrix m = matrix({{12, 5}});
    EXPECT_EQ(VexoModelUtils::calcWorldVertex({1, 1, 1, 2, 2, 2, 3, 3, 3, 9}, m.data()),
              (Floats{6, 1, 1, 7, 2, 2, 8, 3, 3, 0}));
    EXPECT_EQ(VexoModelUtils::calcWorldVertex({1, 2}, m.data()), (Floats{0, 0}));
    EXPECT_EQ(VexoModelUtils::calcWorldNormal({0, 0, 1, 7, 7}, m.data()), (Floats{0, 0, 1, 0, 0}));
}

// The parallel loops give exactly what one thread computing the written formulas gives.
TEST(WorldTransform, LargeInputsMatchTheSerialFormulasBitForBit) {
    // The fixed seed gives the same inputs every run, so a reported failing index can be
    // reproduced.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(-100, 100);
    Floats in(3 * 200001);
    for (float& f : in)
        f = value(random);
    // Every element is random, including m[3], m[7], m[11] and m[15], which neither reference
    // formula reads.
    Matrix m;
    for (float& f : m)
        f = value(random);
    const Floats positions = VexoModelUtils::calcWorldVertex(in, m.data());
    const Floats normals = VexoModelUtils::calcWorldNormal(in, m.data());
    volatile float guard = 0; // keeps the reference from being fused or reordered
    // These are the cofactors of the upper 3x3: c[0..2] multiply x, c[3..5] multiply y and c[6..8]
    // multiply z. They are not divided by the determinant, so only the direction survives the
    // normalising.
    const float c[9] = {m[10] * m[5] - m[9] * m[6], m[8] * m[6] - m[4] * m[10], m[4] * m[9] - m[8] * m[5],
                        m[2] * m[9] - m[1] * m[10], m[0] * m[10] - m[2] * m[8], m[1] * m[8] - m[0] * m[9],
                        m[1] * m[6] - m[2] * m[5],  m[2] * m[4] - m[0] * m[6],  m[0] * m[5] - m[1] * m[4]};
    for (size_t i = 0; i < in.size(); i += 3) {
        const float x = in[i] + guard, y = in[i + 1], z = in[i + 2];
        // The parentheses fix the order of the sums, because floats added in another order can
        // differ in the last bit and memcmp compares bits.
        const float p[3] = {((m[0] * x + m[4] * y) + m[8] * z) + m[12], ((m[1] * x + m[5] * y) + m[9] * z) + m[13],
                            ((m[2] * x + m[6] * y) + m[10] * z) + m[14]};
        float n[3] = {(c[0] * x + c[3] * y) + c[6] * z, (c[1] * x + c[4] * y) + c[7] * z,
                      (c[2] * x + c[5] * y) + c[8] * z};
        // A zero length skips the division, as in the zero-scale case, so no 0/0 NaN appears.
        const float length = std::sqrt((n[0] * n[0] + n[1] * n[1]) + n[2] * n[2]);
        if (length != 0)
            for (float& f : n)
                f = f / length;
        // Twelve bytes are the three floats, compared bit for bit, so +0 against -0 counts as a
        // mismatch. ASSERT stops at the first bad index and prints it.
        ASSERT_EQ(std::memcmp(p, &positions[i], 12), 0) << i;
        ASSERT_EQ(std::memcmp(n, &normals[i], 12), 0) << i;
    }
}

// A model built directly, one material per name, meshes validated as the model does.
class MergeTest : public ::testing::Test {
protected:
    // Each vertex gets two uv floats valued index/8. The one face byte is the name's length, so
    // the merged faceBytes show which meshes went in. The ASSERT returns only from this helper.
    void mesh(const std::u16string& name, Floats vertices, Floats normals, std::vector<int32_t> indices = {}) {
        Floats uvs(vertices.size() / 3 * 2);
        for (size_t i = 0; i < uvs.size(); ++i)
            uvs[i] = float(i) / 8;
        ASSERT_NE(model.addMesh(name, vertices, normals, uvs, {uint8_t(name.size())}, std::move(indices)), nullptr);
    }
    // A material is added once per name. Every instance gets the id text "id" and must receive a
    // nonzero id.
    InstanceId place(const std::u16string& meshName, const std::u16string& material, const Matrix& m = kIdentity) {
        if (!model.findMaterial(material))
            model.addMaterial(material, u"<m/>");
        const InstanceId id = model.addInstanceOf(meshName, material, m, u"id");
        EXPECT_NE(id, 0u);
        return id;
    }
    // The mesh names follow instance order, which shows both which instances remain and where the
    // merged one goes.
    std::vector<std::u16string> instanceMeshes() const {
        std::vector<std::u16string> names;
        for (const auto& instance : model.instances())
            names.push_back(instance->mesh->name);
        return names;
    }
    using Names = std::vector<std::u16string>;

    Model model;
    const Floats tri = {0, 0, 0, 1, 0, 0, 0, 1, 0};
};

TEST_F(MergeTest, SingleInstancedMeshesOfAMaterialBecomeOneWorldSpaceMesh) {
    mesh(u"a", tri, {0, 0, 1, 0, 0, 1, 0, 0, 1}, {0, 1, 2});
    mesh(u"b", tri, {1, 0, 0, 1, 0, 0, 1, 0, 0}, {0, 1, 2});
    mesh(u"shared", tri, {}, {0, 1, 2});
    // "shared" gets two instances, so it is not single-instanced. Its instances keep their places,
    // and the merged instance comes after them.
    place(u"shared", u"M");
    place(u"a", u"M");
    place(u"shared", u"M");
    // b's matrix turns a quarter about z and moves x by 10, so its vertex (0,1,0) becomes (9,0,0)
    // and its normal (1,0,0) becomes (0,1,0).
    place(u"b", u"M", matrix({{0, 0}, {1, 1}, {4, -1}, {5, 0}, {12, 10}}));
    VexoModelUtils::MergeSingleInstancedMesh(model);

    EXPECT_EQ(instanceMeshes(), (Names{u"shared", u"shared", u"M_vexo_merged"}));
    const Instance& merged = *model.instances().back();
    EXPECT_TRUE(VexoModelUtils::isIdentity(merged.matrix));
    EXPECT_EQ(merged.idText, u"");
    EXPECT_EQ(merged.material, model.findMaterial(u"M"));
    const Mesh& m = *merged.mesh;
    EXPECT_EQ(m.vertices, (Floats{0, 0, 0, 1, 0, 0, 0, 1, 0, 10, 0, 0, 10, 1, 0, 9, 0, 0}));
    EXPECT_EQ(m.normals, (Floats{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 1, 0}));
    EXPECT_EQ(m.uvs.size(), 12u);
    // b's indices are offset by a's three vertices.
    EXPECT_EQ(m.indices, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(m.faceBytes, (std::vector<uint8_t>{1, 1}));
    EXPECT_EQ(model.meshes().size(), 4u); // the merged meshes stay, unused
}

TEST_F(MergeTest, EachMeshKeepsItsOwnTriangles) {
    mesh(u"quad", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {}, {0, 1, 2, 0, 2, 3});
    mesh(u"noIndices", tri, {});
    mesh(u"tri", tri, {}, {2, 1, 0});
    place(u"quad", u"M");
    place(u"noIndices", u"M");
    place(u"tri", u"M");
    VexoModelUtils::MergeSingleInstancedMesh(model);
    ASSERT_EQ(instanceMeshes(), (Names{u"M_vexo_merged"}));
    // noIndices adds vertices 4 to 6 but no triangles, so tri's {2,1,0} is offset by 4+3=7 to
    // {9,8,7}.
    EXPECT_EQ(model.instances()[0]->mesh->indices, (std::vector<int32_t>{0, 1, 2, 0, 2, 3, 9, 8, 7}));
    // None of the merged meshes had normals, so the merged mesh has none either.
    EXPECT_TRUE(model.instances()[0]->mesh->normals.empty());
}

TEST_F(MergeTest, IdentityInstancesAreCopiedRaw) {
    mesh(u"a", tri, {0, 0, 2, 0, 0, 2, 0, 0, 2});
    mesh(u"b", tri, {0, 3, 0, 0, 3, 0, 0, 3, 0});
    place(u"a", u"M");
    place(u"b", u"M", matrix({{13, 1}}));
    VexoModelUtils::MergeSingleInstancedMesh(model);
    // a sits under the identity, so its length-2 normals are copied as they are. b's translation
    // sends its normals through the transform, which normalises (0,3,0) to (0,1,0).
    EXPECT_EQ(model.instances()[0]->mesh->normals, (Floats{0, 0, 2, 0, 0, 2, 0, 0, 2, 0, 1, 0, 0, 1, 0, 0, 1, 0}));
}

TEST_F(MergeTest, MaterialsMergeSeparatelyInOrderOfFirstAppearance) {
    for (const char16_t* name : {u"z1", u"a1", u"z2", u"a2", u"lone"})
        mesh(name, tri, {});
    place(u"z1", u"Z");
    place(u"a1", u"A");
    place(u"lone", u"L");
    place(u"z2", u"Z");
    place(u"a2", u"A");
    VexoModelUtils::MergeSingleInstancedMesh(model);
    // Material L has a single instance, and a group of one is not merged. The merged instances
    // follow the unmerged one, Z before A, because z1 was placed before a1.
    EXPECT_EQ(instanceMeshes(), (Names{u"lone", u"Z_vexo_merged", u"A_vexo_merged"}));
}

TEST_F(MergeTest, NothingToMergeLeavesTheModel) {
    mesh(u"a", tri, {});
    mesh(u"b", tri, {});
    place(u"a", u"M");
    place(u"a", u"M");
    // M's only mesh has two instances, and N's group holds one instance, so neither material
    // yields a merge.
    place(u"b", u"N");
    const auto before = model.instances();
    VexoModelUtils::MergeSingleInstancedMesh(model);
    EXPECT_EQ(model.instances(), before);
    EXPECT_EQ(model.meshes().size(), 2u);
}

TEST_F(MergeTest, EmptyMeshesMergeIntoOneEmptyMesh) {
    mesh(u"e1", {}, {});
    mesh(u"e2", {}, {});
    place(u"e1", u"M");
    // The scale on an empty mesh changes nothing, and the two still become one instance.
    place(u"e2", u"M", matrix({{0, 5}}));
    VexoModelUtils::MergeSingleInstancedMesh(model);
    ASSERT_EQ(instanceMeshes(), (Names{u"M_vexo_merged"}));
    EXPECT_TRUE(model.instances()[0]->mesh->vertices.empty());
    EXPECT_TRUE(model.instances()[0]->mesh->indices.empty());
}

// A group that cannot become one valid mesh keeps all of its instances and meshes.
TEST_F(MergeTest, GroupsThatCannotMergeStayAsTheyAre) {
    struct Case {
        const char* what;
        void (*spoil)(Model&);
    };
    const Case cases[] = {
        {"normals in one mesh only", [](Model& m) { m.findMesh(u"b")->normals.clear(); }},
        {"a mesh without uvs", [](Model& m) { m.findMesh(u"b")->uvs.clear(); }},
        {"merged name taken", [](Model& m) { m.addMesh(u"M_vexo_merged", {}, {}, {}, {}, {}); }},
        {"10 and 11 position floats",
         [](Model& m) {
             // Together the meshes would hold 21 position floats and 14 uv floats, which looks
             // like 7 whole vertices. Yet neither mesh holds whole triples on its own, and the
             // group must stay as it is.
             m.findMesh(u"a")->vertices.resize(10);
             m.findMesh(u"b")->vertices.resize(11);
             m.findMesh(u"a")->normals.clear();
             m.findMesh(u"b")->normals.clear();
             m.findMesh(u"a")->uvs.resize(7);
             m.findMesh(u"b")->uvs.resize(7);
         }},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh model so that an earlier case's spoilt arrays do not carry over.
        // The spoiling runs after place, so it changes arrays the model had already validated.
        model = Model();
        mesh(u"a", tri, {0, 0, 1, 0, 0, 1, 0, 0, 1}, {0, 1, 2});
        mesh(u"b", tri, {0, 0, 1, 0, 0, 1, 0, 0, 1}, {0, 1, 2});
        place(u"a", u"M");
        place(u"b", u"M", matrix({{12, 1}}));
        c.spoil(model);
        const auto before = model.instances();
        const size_t meshes = model.meshes().size();
        VexoModelUtils::MergeSingleInstancedMesh(model);
        EXPECT_EQ(model.instances(), before) << c.what;
        EXPECT_EQ(model.meshes().size(), meshes) << c.what;
    }
}

TEST_F(MergeTest, MergingACopyLeavesTheSourceModel) {
    mesh(u"a", tri, {});
    mesh(u"b", tri, {});
    place(u"a", u"M");
    place(u"b", u"M", matrix({{12, 1}}));
    // Merging the copy translates b into world space, so the source keeping the raw triangle for b
    // shows the two models do not share meshes.
    Model copy(model);
    VexoModelUtils::MergeSingleInstancedMesh(copy);
    EXPECT_EQ(copy.instances().size(), 1u);
    EXPECT_EQ(model.instances().size(), 2u);
    EXPECT_EQ(model.meshes().size(), 2u);
    EXPECT_EQ(model.findMesh(u"b")->vertices, tri);
    EXPECT_NE(model.findInstance(instanceIdOf(model.instances()[1])), nullptr);
}

} // namespace
