// The model adjustments around a transfer: deletions, baked matrices, carrier triangle and material carriers, and
// their undoing.
#include "vexo_plugin.h"

#include "session.h"
#include "session_fixture.h"
#include "transfer_preparation.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

using namespace vexo;

namespace {

constexpr Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

Matrix scaled(float sx, float sy, float sz) {
    Matrix m = kIdentity;
    m[0] = sx;
    m[5] = sy;
    m[10] = sz;
    return m;
}

class PreparationTest : public SessionFixture {
protected:
    // A mesh of one triangle starting at `at`, with normals unless told otherwise.
    Mesh* triangle(const std::u16string& name, std::array<float, 3> at = {0, 0, 0}, bool normals = true) {
        const float x = at[0], y = at[1], z = at[2];
        // The triangle has corners (x,y,z), (x+1,y,z) and (x,y+1,z), so at = {2, 3, 4} gives
        // 2,3,4, 3,3,4, 2,4,4. The +z normals are optional, and the uvs, face bytes {7, 8} and
        // indices stay fixed so that a baked copy can be compared array by array.
        return model().addMesh(name, {x, y, z, x + 1, y, z, x, y + 1, z},
                               normals ? std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1} : std::vector<float>{},
                               {0, 0, 1, 0, 0, 1}, {7, 8}, {0, 1, 2});
    }
    // The material is added before each placement, so a test can give every instance a material of
    // its own. The instance is looked up again by the id that addInstanceOf returns, and each one
    // carries the id text "id".
    Instance* place(const std::u16string& mesh, const Matrix& m, const std::u16string& material = u"M") {
        model().addMaterial(material, u"<x/>");
        return model().findInstance(model().addInstanceOf(mesh, material, m, u"id"));
    }
};

TEST_F(PreparationTest, PendingDeletionsAreAppliedOnceAndStaleIdsVanish) {
    triangle(u"t");
    Instance* a = place(u"t", kIdentity);
    Instance* b = place(u"t", kIdentity);
    Instance* c = place(u"t", kIdentity);
    VexoSync::prepareTransfer(context());
    EXPECT_EQ(model().instances().size(), 3u);

    // One id is real and one names no instance. The unknown id does nothing. The known one removes
    // b, while a and c keep their order. The pending list is then emptied, so a later call deletes
    // nothing more.
    context().markForDeletion(instanceIdOf(b));
    context().markForDeletion(12345);
    VexoSync::prepareTransfer(context());
    ASSERT_EQ(model().instances().size(), 2u);
    EXPECT_EQ(model().instances()[0], a);
    EXPECT_EQ(model().instances()[1], c);
    EXPECT_TRUE(context().pendingDeletions().empty());
}

TEST_F(PreparationTest, WhichMatricesAreBaked) {
    struct Case {
        const char* what;
        Matrix m;
        bool baked;
    };
    Matrix translated = kIdentity;
    translated[12] = 1e30f;
    translated[13] = kNaN;
    Matrix shear = kIdentity;
    shear[4] = 0.5f;
    Matrix tilted = kIdentity; // axes 0 and 1 just off perpendicular
    tilted[4] = 1.1e-5f;
    Matrix nearlyPerpendicular = kIdentity;
    nearlyPerpendicular[4] = 0.9e-5f;
    Matrix nanAxis = kIdentity;
    nanAxis[9] = kNaN;
    Matrix infAxis = kIdentity;
    infAxis[2] = kInf;
    Matrix negativeZero = kIdentity;
    negativeZero[1] = -0.0f;
    // Axis lengths of 100 and 0.001 stay, while 100.00001 and 0.00099 bake. A dot product of
    // 0.9e-5 between two axes stays and 1.1e-5 bakes. Mirror, uniform scale and -0.0 stay, while
    // shear or a NaN or infinity in an axis bakes. A NaN or huge translation alone does not bake.
    const Case cases[] = {
        {"identity", kIdentity, false},
        {"negative zero counts as identity", negativeZero, false},
        {"translation, even huge or NaN, is not read", translated, false},
        {"uniform scale 100", scaled(100, 100, 100), false},
        {"uniform scale 0.001", scaled(0.001f, 0.001f, 0.001f), false},
        {"mirror", scaled(-1, 1, 1), false},
        {"dot product 0.9e-5", nearlyPerpendicular, false},
        {"scale 100.00001", scaled(100.00001f, 1, 1), true},
        {"scale 0.00099", scaled(1, 0.00099f, 1), true},
        {"scale 100.00001 on z", scaled(1, 1, 100.00001f), true},
        {"shear", shear, true},
        {"dot product 1.1e-5", tilted, true},
        {"NaN in an axis", nanAxis, true},
        {"infinity in an axis", infAxis, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh model per case keeps earlier baked meshes and their names out of the next case.
        // The fixture's context still collects the backups, and restoreInstances at the end
        // empties them, so every case counts from zero.
        Model fresh;
        fresh.addMesh(u"t", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {}, {0, 0, 0, 0, 0, 0}, {}, {0, 1, 2});
        fresh.addMaterial(u"M", u"<x/>");
        Instance* instance = fresh.findInstance(fresh.addInstanceOf(u"t", u"M", c.m, u""));
        VexoSync::fixInstanceTransforms(context(), fresh);
        // A bake shows as the instance pointing at a mesh with another name. It leaves exactly one
        // backup behind.
        EXPECT_EQ(instance->mesh->name != u"t", c.baked);
        EXPECT_EQ(context().instanceBackups().size(), c.baked ? 1u : 0u);
        context().restoreInstances();
    }
}

TEST_F(PreparationTest, BakedMeshesAreNumberedPerCallAndCarryTheWorldArrays) {
    triangle(u"a");
    triangle(u"b", {0, 0, 0}, false);
    Matrix moved = scaled(2, 2, 200);
    moved[12] = 10;
    Instance* first = place(u"a", moved);
    place(u"a", kIdentity);
    Instance* second = place(u"b", moved);
    Instance* third = place(u"a", scaled(1, 1, 200));

    // Each baked instance takes the call's next number, whatever its mesh. The identity placement
    // in between takes none, so first, second and third get 0, 1 and 2, each put before the source
    // mesh's name.
    VexoSync::fixInstanceTransforms(context(), model());
    EXPECT_EQ(first->mesh->name, u"@vexofix@0a");
    EXPECT_EQ(second->mesh->name, u"@vexofix@1b");
    EXPECT_EQ(third->mesh->name, u"@vexofix@2a");
    // The whole matrix goes into the vertices. With scale (2, 2, 200) and x translation 10, the
    // corners (0,0,0), (1,0,0) and (0,1,0) become (10,0,0), (12,0,0) and (10,2,0), and the
    // instance is left with the identity.
    EXPECT_EQ(first->matrix, kIdentity);
    EXPECT_EQ(first->mesh->vertices, (std::vector<float>{10, 0, 0, 12, 0, 0, 10, 2, 0}));
    // The +z normals come out as +z again. A mesh without normals stays without, and its indices,
    // face bytes and uvs are copied unchanged.
    EXPECT_EQ(first->mesh->normals, (std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1}));
    EXPECT_TRUE(second->mesh->normals.empty());
    EXPECT_EQ(second->mesh->indices, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(second->mesh->faceBytes, (std::vector<uint8_t>{7, 8}));
    EXPECT_EQ(second->mesh->uvs, (std::vector<float>{0, 0, 1, 0, 0, 1}));
    // There is one backup per baked instance, three here; the unbaked identity placement has none.
    EXPECT_EQ(context().instanceBackups().size(), 3u);

    context().restoreInstances();
    EXPECT_EQ(first->mesh->name, u"a");
    // The numbers start again at 0 in the next call, once the last call's meshes are gone as after a send.
    model().removeUnusedMeshes();
    VexoSync::fixInstanceTransforms(context(), model());
    EXPECT_EQ(first->mesh->name, u"@vexofix@0a");
    context().restoreInstances();
}

TEST_F(PreparationTest, RestoreGivesBackMeshesAndMatricesBitForBit) {
    triangle(u"t");
    // -0.0, a tiny 1e-30 and a NaN with a payload check that the matrix comes back as raw bytes.
    // memcmp is used below because NaN never compares equal and -0.0 equals 0.0 under ==.
    Matrix odd = scaled(-0.0f, 3, 1e-30f);
    const uint32_t payload = 0x7FC00123; // a NaN with a payload, which a float assignment might not keep
    std::memcpy(&odd[9], &payload, sizeof payload);
    odd[14] = -0.0f;
    Instance* instance = place(u"t", odd);
    Mesh* mesh = instance->mesh;

    VexoSync::fixInstanceTransforms(context(), model());
    // The matrix forces a bake, so the instance must hold another mesh before the restore can be
    // checked.
    ASSERT_NE(instance->mesh, mesh);
    context().restoreInstances();
    EXPECT_EQ(instance->mesh, mesh);
    EXPECT_EQ(std::memcmp(instance->matrix.data(), odd.data(), sizeof odd), 0);
    EXPECT_TRUE(context().instanceBackups().empty());
    // Restore also gives back the backup list's memory, not only its elements.
    EXPECT_EQ(context().instanceBackups().capacity(), 0u);
}

// Arrays replaced without validation (AddMesh on an existing name) cannot be baked: such an instance goes as it is.
TEST_F(PreparationTest, AnUnsoundMeshOrATakenNameIsNotBaked) {
    const float v10[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    triangle(u"ragged");
    // Ten vertex floats make no whole number of vertices, and three normal floats replace the
    // triangle's arrays. The instance keeps its mesh and its 1000 x scale.
    AddMesh(h, u"ragged", v10, 10, v10, 3, nullptr, 0, nullptr, 0, nullptr, 0);
    Instance* ragged = place(u"ragged", scaled(1000, 1, 1));

    triangle(u"taken");
    // This mesh already holds the name that the first bake of "taken" would get.
    triangle(u"@vexofix@0taken");
    Instance* clashing = place(u"taken", scaled(1000, 1, 1));
    Instance* fine = place(u"taken", scaled(1000, 1, 1));

    // clashing would take number 0 but finds the name taken, so it stays as it is. Number 0 is not
    // handed out again: fine becomes @vexofix@1taken and is the only instance with a backup.
    VexoSync::fixInstanceTransforms(context(), model());
    EXPECT_EQ(ragged->mesh->name, u"ragged");
    EXPECT_EQ(ragged->matrix, scaled(1000, 1, 1));
    EXPECT_EQ(clashing->mesh->name, u"taken") << "the name @vexofix@0taken was taken";
    EXPECT_EQ(fine->mesh->name, u"@vexofix@1taken");
    ASSERT_EQ(context().instanceBackups().size(), 1u);
    EXPECT_EQ(context().instanceBackups()[0].instance, fine);
    context().restoreInstances();
}

TEST(CarrierOffset, ReachesTheSmallestGapWhateverTheSpacing) {
    struct Case {
        float x;
        float expected;
    };
    // Each expected value is the anchor plus the offset as float rounds it. Near 0 the full
    // 0.00512052 shows. At 1e6 the float step is 0.0625 and at 1e7 it is 1, so in every case here
    // the sum lands one step off the anchor, not on it. -0.0 anchors like 0.
    const Case cases[] = {
        {0, 0.00512052f},       {2, 2.00512052f},    {1e6f, 1000000.0625f},
        {-1e6f, -999999.9375f}, {1e7f, 10000001.0f}, {-0.0f, 0.00512052f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        // Each case gets a session of its own, used only for its context; the model is a local
        // one.
        VexoHandle h = CreateSession();
        SceneContext& context = *sessionOf(h)->context;
        Model model;
        // The mesh has one vertex and no faces or indices, and its three floats are the anchor.
        model.addMesh(u"m", {c.x, c.x, 5}, {}, {0, 0}, {}, {});
        model.addMaterial(u"M", u"<x/>");
        model.addInstanceOf(u"m", u"M", kIdentity, u"");
        const Mesh* carrier = VexoSync::addCarrierTriangle(context, model);
        ASSERT_NE(carrier, nullptr);
        // The layout is the anchor, the anchor moved by the offset on x, and the anchor moved by
        // it on y, all at the anchor's z.
        EXPECT_EQ(carrier->vertices, (std::vector<float>{c.x, c.x, 5, c.expected, c.x, 5, c.x, c.expected, 5}));
        DestroySession(h);
    }
}

TEST_F(PreparationTest, CarrierTriangleAnchorAndArrays) {
    Mesh* first = triangle(u"first", {2, 3, 4});
    place(u"first", kIdentity);
    // The carrier is built from the first three floats of "first", which lies at (2, 3, 4), with
    // fixed normals along +x, uvs of (1, 0), no face bytes and indices 0, 1, 2.
    const Mesh* carrier = VexoSync::addCarrierTriangle(context(), model());
    ASSERT_NE(carrier, nullptr);
    EXPECT_EQ(carrier->name, u"@g@m@vexo_");
    EXPECT_EQ(carrier->vertices, (std::vector<float>{2, 3, 4, 2.00512052f, 3, 4, 2, 3.00512052f, 4}));
    EXPECT_EQ(carrier->normals, (std::vector<float>{1, 0, 0, 1, 0, 0, 1, 0, 0}));
    EXPECT_EQ(carrier->uvs, (std::vector<float>{1, 0, 1, 0, 1, 0}));
    EXPECT_TRUE(carrier->faceBytes.empty());
    EXPECT_EQ(carrier->indices, (std::vector<int32_t>{0, 1, 2}));

    // A carrier left from before is replaced in place; a first mesh with fewer than 3 floats anchors at 0.
    const float one = 9;
    AddMesh(h, u"first", &one, 1, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0);
    ASSERT_EQ(first->vertices.size(), 1u);
    const size_t meshes = model().meshes().size();
    // Same pointer and same mesh count, so the existing carrier mesh is overwritten rather than
    // added again.
    EXPECT_EQ(VexoSync::addCarrierTriangle(context(), model()), carrier);
    EXPECT_EQ(model().meshes().size(), meshes);
    EXPECT_EQ(carrier->vertices, (std::vector<float>{0, 0, 0, 0.00512052f, 0, 0, 0, 0.00512052f, 0}));
}

TEST_F(PreparationTest, CarrierTriangleOfAnEmptyModelOrNonFiniteAnchor) {
    // With no meshes and no instances at all, the anchor is the origin.
    const Mesh* carrier = VexoSync::addCarrierTriangle(context(), model());
    ASSERT_NE(carrier, nullptr);
    EXPECT_EQ(carrier->vertices, (std::vector<float>{0, 0, 0, 0.00512052f, 0, 0, 0, 0.00512052f, 0}));

    model().addMesh(u"far", {kInf, kNaN, 1}, {}, {0, 0}, {}, {});
    model().addMaterial(u"M", u"<x/>");
    // The new instance of "far" is the only one, so the anchor comes from "far" even though the
    // first call's carrier mesh is already in the model.
    ASSERT_TRUE(model().instances().empty());
    model().addInstanceOf(u"far", u"M", kIdentity, u"");
    carrier = VexoSync::addCarrierTriangle(context(), model());
    // Infinity plus the offset stays infinite and NaN stays NaN, so non-finite anchors come out as
    // they are.
    EXPECT_TRUE(std::isinf(carrier->vertices[3]));
    EXPECT_TRUE(std::isnan(carrier->vertices[7]));
}

TEST_F(PreparationTest, OneCarrierPerMaterialRemovedAgainInOrder) {
    triangle(u"t", {1, 1, 1});
    Matrix m = scaled(2, 2, 2);
    m[12] = 5;
    Instance* a = place(u"t", m, u"A");
    Instance* b = place(u"t", kIdentity, u"B");
    model().addMaterial(u"C", u"<c/>");
    // One carrier instance is added per material in the model, for A, B and C; C has no instance
    // of its own.
    const Mesh* carrier = VexoSync::addCarrierTriangle(context(), model());
    for (const auto& entry : model().materials)
        VexoSync::addMaterialCarrier(context(), model(), entry.second, *carrier);

    // The two placed instances come first, then the three carriers appended in call order.
    ASSERT_EQ(model().instances().size(), 5u);
    ASSERT_EQ(context().generatedInstances().size(), 3u);
    std::set<std::u16string> materials;
    for (size_t i = 2; i < 5; ++i) {
        const Instance& carrierInstance = *model().instances()[i];
        // Each carrier shares the carrier mesh, takes the generated id text and copies m, the
        // matrix of a, the first instance.
        EXPECT_EQ(carrierInstance.idText, u"@vexo@gen@");
        EXPECT_EQ(carrierInstance.mesh, carrier);
        EXPECT_EQ(carrierInstance.matrix, m);
        materials.insert(carrierInstance.material->name());
        EXPECT_EQ(context().generatedInstances()[i - 2], instanceIdOf(&carrierInstance));
    }
    // A set is used because the order of the materials map is not checked.
    EXPECT_EQ(materials, (std::set<std::u16string>{u"A", u"B", u"C"}));

    const std::vector<InstanceId> carriers = context().generatedInstances();
    // Removal takes out exactly the recorded ids, keeps a and b in order and clears the record.
    // Each removed id no longer resolves.
    VexoSync::removeGeneratedInstances(context(), model());
    ASSERT_EQ(model().instances().size(), 2u);
    EXPECT_EQ(model().instances()[0], a);
    EXPECT_EQ(model().instances()[1], b);
    EXPECT_TRUE(context().generatedInstances().empty());
    for (InstanceId id : carriers)
        EXPECT_EQ(model().findInstance(id), nullptr);
}

TEST_F(PreparationTest, ACarrierOfAnUnknownMaterialRecordsZero) {
    triangle(u"t");
    place(u"t", kIdentity);
    const Mesh* carrier = VexoSync::addCarrierTriangle(context(), model());
    // A material the model does not hold gets no instance, yet the record still grows by one
    // entry, 0. Removing by that id deletes nothing and leaves the one placed instance.
    VexoSync::addMaterialCarrier(context(), model(), std::make_shared<Material>(u"elsewhere", u""), *carrier);
    EXPECT_EQ(context().generatedInstances(), (std::vector<InstanceId>{0}));
    EXPECT_EQ(model().instances().size(), 1u);
    VexoSync::removeGeneratedInstances(context(), model());
    EXPECT_EQ(model().instances().size(), 1u);
}

} // namespace
