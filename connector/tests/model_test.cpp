/*
 * Tests the in-memory Model: which mesh arrays it accepts, that an existing mesh or material name
 * is never replaced, replacement of the carrier mesh's data, and instances that need both a mesh
 * and a material. Removing instances keeps the rest in order, and removing unused meshes drops
 * only meshes no instance refers to. A copied or assigned model shares its mesh and instance
 * objects with the source but keeps lists of its own, so an instance lives while any model lists
 * it.
 */
#include "model.h"
#include "vexo_material.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace vexo;

namespace {

const Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// n floats of value 1; only the counts matter to the validation.
std::vector<float> floats(size_t n) {
    return std::vector<float>(n, 1.0f);
}

TEST(ModelMesh, ValidationRulesInOrder) {
    struct Case {
        const char* what;
        size_t vertices, normals, uvs;
        bool accepted;
    };
    // By these cases, vertex floats come in threes, uvs are two floats per vertex, and normals are
    // either absent or as many as the vertex floats: nine vertex floats are three vertices and
    // need six uv floats. The indices {7, 8} pass though they are fewer than three and point past
    // the vertices.
    const Case cases[] = {
        {"empty mesh", 0, 0, 0, true},          {"no normals", 9, 0, 6, true}, {"with normals", 9, 9, 6, true},
        {"too few uvs", 9, 0, 4, false},        {"no uvs", 9, 0, 0, false},    {"one normal triple", 9, 3, 6, false},
        {"ten vertex floats", 10, 0, 6, false},
    };
    for (const auto& c : cases) {
        Model model;
        Mesh* mesh = model.addMesh(u"M", floats(c.vertices), floats(c.normals), floats(c.uvs), {1, 2, 3}, {7, 8});
        EXPECT_EQ(mesh != nullptr, c.accepted) << c.what;
        EXPECT_EQ(model.hasMesh(u"M"), c.accepted) << c.what;
    }
}

TEST(ModelMesh, AnExistingNameIsNeverOverwritten) {
    Model model;
    ASSERT_NE(model.addMesh(u"M", floats(3), {}, floats(2), {}, {0}), nullptr);
    EXPECT_EQ(model.addMesh(u"M", floats(9), {}, floats(6), {}, {}), nullptr);
    EXPECT_EQ(model.addMeshArrays(u"M", floats(9), {}, floats(6), {}, {}), nullptr);
    std::vector<float> vertices = floats(9), normals = floats(9);
    EXPECT_EQ(model.addFixedMesh(u"M", std::move(vertices), std::move(normals), floats(6), {}, {}), nullptr);
    EXPECT_EQ(vertices.size(), 9u) << "a rejected mesh leaves the caller's arrays alone";
    EXPECT_EQ(model.findMesh(u"M")->vertices.size(), 3u);
    EXPECT_EQ(model.findMesh(u"M")->indices, std::vector<int32_t>{0});
}

TEST(ModelMesh, CarrierReplacementNeedsTheCarrierAndValidArrays) {
    Model model;
    // Without a mesh named carrierMeshName the call does nothing and adds no mesh.
    model.replaceMeshData(floats(9), {}, floats(6), {}, {0, 1, 2});
    EXPECT_TRUE(model.meshes().empty());

    Mesh* carrier = model.addMesh(Model::carrierMeshName, {}, {}, {}, {}, {});
    ASSERT_NE(carrier, nullptr);
    // Three normal floats for nine vertex floats are rejected, leaving the carrier as it was.
    model.replaceMeshData(floats(9), floats(3), floats(6), {}, {0, 1, 2});
    EXPECT_TRUE(carrier->vertices.empty()) << "invalid arrays change nothing";
    // Valid arrays replace the carrier's data, face bytes included, but not its name.
    model.replaceMeshData(floats(9), {}, floats(6), {5}, {0, 1, 2});
    EXPECT_EQ(carrier->vertices.size(), 9u);
    EXPECT_EQ(carrier->faceBytes, std::vector<uint8_t>{5});
    EXPECT_EQ(carrier->name, Model::carrierMeshName);
}

TEST(ModelMaterial, DefaultMaterialKeepsItsTextUnderAnyName) {
    Model model;
    IVexoMaterial* wall = model.addDefaultMaterial(u"Wall");
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->name(), u"Wall");
    EXPECT_EQ(wall->content(), defaultMaterialXml);
    // The default text is 473 UTF-16 units whatever the material is named.
    EXPECT_EQ(std::u16string(defaultMaterialXml).size(), 473u);
    EXPECT_NE(wall->content().find(u"<Name>DEFAULT</Name>"), std::u16string::npos);
}

TEST(ModelMaterial, AnExistingNameOfEitherKindIsKept) {
    Model model;
    ASSERT_NE(model.addMaterial(u"A", u"<a/>"), nullptr);
    // Materials added by text and Vexo materials share one set of names: the first one added keeps
    // the name, whichever call the second one uses.
    EXPECT_EQ(model.addMaterial(u"A", u"<b/>"), nullptr);
    EXPECT_EQ(model.addVexoMaterial(u"A"), nullptr);
    EXPECT_EQ(model.findMaterial(u"A")->content(), u"<a/>");
    ASSERT_NE(model.addVexoMaterial(u"B"), nullptr);
    EXPECT_EQ(model.addDefaultMaterial(u"B"), nullptr);
    // B is still the Vexo material that was added first.
    EXPECT_NE(dynamic_cast<VexoMaterial*>(model.findMaterial(u"B")), nullptr);
}

class ModelInstances : public ::testing::Test {
protected:
    void SetUp() override {
        model.addMesh(u"A", {}, {}, {}, {}, {});
        model.addMesh(u"B", {}, {}, {}, {}, {});
        model.addDefaultMaterial(u"M");
    }
    Model model;
};

TEST_F(ModelInstances, NeedBothMeshAndMaterial) {
    EXPECT_EQ(model.addInstanceOf(u"A", u"Missing", kIdentity, u""), 0u);
    EXPECT_EQ(model.addInstanceOf(u"Missing", u"M", kIdentity, u""), 0u);
    EXPECT_TRUE(model.instances().empty());
    // A failed add does not create the missing material either.
    EXPECT_EQ(model.materials.size(), 1u);

    // A failed add returns the id 0, so a valid instance gets a nonzero id.
    const InstanceId id = model.addInstanceOf(u"A", u"M", kIdentity, u"node/7");
    ASSERT_NE(id, 0u);
    const Instance* instance = model.findInstance(id);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->mesh, model.findMesh(u"A"));
    EXPECT_EQ(instance->material, model.findMaterial(u"M"));
    EXPECT_EQ(instance->matrix, kIdentity);
    EXPECT_EQ(instance->idText, u"node/7");
}

TEST_F(ModelInstances, RemovalKeepsTheOrderOfTheRest) {
    std::vector<InstanceId> ids;
    for (int i = 0; i < 5; ++i)
        ids.push_back(model.addInstanceOf(i % 2 ? u"B" : u"A", u"M", kIdentity, std::u16string(1, u'0' + i)));

    // An empty set and an id that was never given change nothing.
    model.removeInstances({});
    model.removeInstances({12345});
    EXPECT_EQ(model.instances().size(), 5u);

    // The instances carry id texts 0 to 4; removing the second and fourth leaves 0, 2, 4 in their
    // first order.
    model.removeInstances({ids[1], ids[3]});
    std::u16string order;
    for (const auto& instance : model.instances())
        order += instance->idText;
    EXPECT_EQ(order, u"024");
    EXPECT_EQ(model.findInstance(ids[1]), nullptr);
    EXPECT_NE(model.findInstance(ids[2]), nullptr);
}

TEST_F(ModelInstances, UnusedMeshesGoOnlyWhenNoInstanceRefersToThem) {
    const InstanceId a = model.addInstanceOf(u"A", u"M", kIdentity, u"");
    model.addInstanceOf(u"B", u"M", kIdentity, u"");
    // Both meshes have an instance, so nothing is removed.
    model.removeUnusedMeshes();
    EXPECT_EQ(model.meshes().size(), 2u);
    EXPECT_EQ(model.usedMeshes().size(), 2u);

    model.removeInstances({a});
    model.removeUnusedMeshes();
    EXPECT_FALSE(model.hasMesh(u"A"));
    EXPECT_TRUE(model.hasMesh(u"B"));
}

TEST_F(ModelInstances, CopiesShareObjectsButNotTheirLists) {
    model.textureFolder = u"tex";
    const InstanceId id = model.addInstanceOf(u"A", u"M", kIdentity, u"");
    // The copy has header 11 and the source's texture folder.
    Model copy(model);
    EXPECT_EQ(copy.header, 11u);
    EXPECT_EQ(copy.textureFolder, u"tex");
    EXPECT_EQ(copy.findInstance(id), model.findInstance(id));

    // Changes to the copy's lists leave the source's instance and mesh lists alone.
    copy.addInstanceOf(u"B", u"M", kIdentity, u"");
    copy.addMesh(u"C", {}, {}, {}, {}, {});
    copy.removeInstances({id});
    EXPECT_EQ(model.instances().size(), 1u);
    EXPECT_FALSE(model.hasMesh(u"C"));
    EXPECT_NE(model.findInstance(id), nullptr);

    // The mesh objects are shared, so a change made through the copy shows in the source.
    copy.findMesh(u"B")->vertices = floats(3);
    EXPECT_EQ(model.findMesh(u"B")->vertices.size(), 3u);
}

// The mesh table probes past other names; removing many meshes at once must leave every other name reachable.
TEST_F(ModelInstances, RemovingManyUnusedMeshesKeepsEveryUsedOneReachable) {
    std::vector<InstanceId> unused;
    for (int i = 0; i < 2000; ++i) {
        // The character 0x100 + i makes each of the 2000 names distinct, and the leading letter
        // spreads them over 26 prefixes.
        const std::u16string name = u"mesh " + std::u16string(1, char16_t(u'a' + i % 26)) + char16_t(0x100 + i);
        ASSERT_NE(model.addMesh(name, {}, {}, {}, {}, {}), nullptr);
        const InstanceId id = model.addInstanceOf(name, u"M", kIdentity, name);
        if (i % 3 != 0)
            unused.push_back(id);
    }
    // Two of every three instances go, leaving the 667 whose i is a multiple of 3 from 0 to 1998.
    model.removeInstances({unused.begin(), unused.end()});
    model.removeUnusedMeshes();

    size_t listed = 0;
    for (const auto& [name, mesh] : model.meshes()) {
        EXPECT_EQ(name, mesh->name);
        ++listed;
    }
    EXPECT_EQ(listed, model.meshes().size());
    EXPECT_EQ(model.meshes().size(), model.instances().size()) << "one mesh per kept instance; A and B had none";
    for (const Instance* instance : model.instances())
        EXPECT_EQ(model.findMesh(instance->idText), instance->mesh) << "a used mesh is reachable by its name";
    for (InstanceId id : unused)
        EXPECT_EQ(model.findInstance(id), nullptr);
}

// An instance lives as long as some model lists it: one removed from the source stays whole in a copy, and one only a
// copy listed goes with the copy.
TEST_F(ModelInstances, AnInstanceLivesWhileAModelListsIt) {
    const InstanceId shared = model.addInstanceOf(u"A", u"M", kIdentity, u"shared");
    auto copy = std::make_unique<Model>(model);
    const InstanceId own = copy->addInstanceOf(u"B", u"M", kIdentity, u"own");
    // The copy still lists the shared instance, so it outlives its removal from the source.
    model.removeInstances({shared});
    ASSERT_NE(copy->findInstance(shared), nullptr);
    EXPECT_EQ(copy->findInstance(shared)->idText, u"shared");
    EXPECT_EQ(model.findInstance(own), nullptr);

    Model assigned;
    assigned = *copy;
    // Destroying the copy leaves both instances alive in the assigned model, which lists them.
    copy.reset();
    ASSERT_EQ(assigned.instances().size(), 2u);
    EXPECT_EQ(assigned.instances()[0]->idText, u"shared");
    EXPECT_EQ(assigned.findInstance(own)->idText, u"own");
    // Assigning an empty model clears its lists, so own is no longer found.
    assigned = Model();
    EXPECT_TRUE(assigned.instances().empty());
    EXPECT_EQ(assigned.findInstance(own), nullptr);
}

} // namespace
