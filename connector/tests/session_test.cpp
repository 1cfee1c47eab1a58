// The session exports, driven through the exported interface and checked inside the session.
#include "vexo_plugin.h"

#include "connector_state.h"
#include "session.h"
#include "session_fixture.h"
#include "vexo_material.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

using namespace vexo;

namespace {

// The identity transform, passed wherever an instance's placement plays no part in the check.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

using SessionTest = SessionFixture;

// The version text is the same before any session exists and after one is destroyed.
TEST(PluginVersion, IsConstantWithOrWithoutSessions) {
    EXPECT_STREQ(VexoGetPluginVersion(), "0.5.7.0");
    VexoHandle h = CreateSession();
    DestroySession(h);
    EXPECT_STREQ(VexoGetPluginVersion(), "0.5.7.0");
}

TEST_F(SessionTest, StartsEmpty) {
    EXPECT_EQ(VexoInstanceCount(h), 0u);
    EXPECT_EQ(model().header, 11u);
    EXPECT_EQ(session().genMatInstances, 0);
    EXPECT_FALSE(context().connected());
    EXPECT_EQ(context().materialVersion(), 0u);
}

// SetModelFilePath also sets the process-wide path, while SetRelevantModelFilePath sets only this
// context's path, camera and metadata, so the process path keeps the first value.
TEST_F(SessionTest, ModelPathSettersAndTheProcessWidePath) {
    SetModelFilePath(h, u"C:\\first.max");
    SetRelevantModelFilePath(h, u"C:\\second.max");
    EXPECT_EQ(context().modelFilePath(), u"C:\\second.max");
    EXPECT_EQ(context().camera().model_file_path, u"C:\\second.max");
    EXPECT_EQ(context().metadata().model_file_path, u"C:\\second.max");
    EXPECT_EQ(connectorState().processModelPath, u"C:\\first.max");
    EXPECT_TRUE(context().relevant());
    // A later plain path set on the same session clears relevant().
    SetModelFilePath(h, u"C:\\third.max");
    EXPECT_FALSE(context().relevant());

    // The process-wide path follows whichever session set it last.
    VexoHandle other = CreateSession();
    SetModelFilePath(other, u"D:\\other.max");
    VexoSetDccPluginInfo(u"3ds Max 2024");
    EXPECT_EQ(connectorState().processModelPath, u"D:\\other.max");
    EXPECT_EQ(connectorState().dccPluginInfo, u"3ds Max 2024");
    DestroySession(other);
}

TEST_F(SessionTest, SimpleSetters) {
    SetTextureFolder(h, u"C:\\tex");
    SetGenMatInstances(h, 7);
    VexoSetMaterialVersion(h, 4294967295u);
    EXPECT_EQ(model().textureFolder, u"C:\\tex");
    // The count 7 is stored as 1.
    EXPECT_EQ(session().genMatInstances, 1);
    EXPECT_EQ(context().materialVersion(), 4294967295u);
}

// A null array with a nonzero count becomes an empty array; a new mesh without uvs is refused, but
// an existing name is replaced with any arrays.
TEST_F(SessionTest, AddMeshTreatsNullAsEmptyAndReplacesWithoutValidation) {
    const float v[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const float uv[6] = {};
    AddMesh(h, u"a/b", v, 9, nullptr, 9, uv, 6, nullptr, 0, nullptr, 0);
    const Mesh* mesh = model().findMesh(u"a/b");
    ASSERT_NE(mesh, nullptr) << "the mesh name keeps its slash";
    EXPECT_TRUE(mesh->normals.empty());

    AddMesh(h, u"new", v, 9, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0);
    EXPECT_FALSE(model().hasMesh(u"new")) << "no uvs fails validation on the add path";

    const float ten[10] = {};
    const int32_t indices[3] = {0, 1, 2};
    AddMesh(h, u"a/b", ten, 10, nullptr, 0, nullptr, 0, nullptr, 0, indices, 3);
    // The pointer taken before the replace sees the new arrays, so the replace changes the
    // existing Mesh in place rather than making a new one.
    EXPECT_EQ(mesh->vertices.size(), 10u) << "the replace path takes any arrays";
    EXPECT_TRUE(mesh->uvs.empty());
    EXPECT_EQ(mesh->indices.size(), 3u);
}

// A negative count with a non-null pointer throws std::length_error before the model changes, on
// both the replace and the add path.
TEST_F(SessionTest, AddMeshNegativeCountThrowsBeforeAnyChange) {
    const float v[9] = {};
    const float uv[6] = {};
    AddMesh(h, u"M", v, 9, nullptr, 0, uv, 6, nullptr, 0, nullptr, 0);
    const int32_t indices[3] = {0, 1, 2};
    EXPECT_THROW(AddMesh(h, u"M", v, 3, nullptr, 0, uv, 2, nullptr, 0, indices, -1), std::length_error);
    EXPECT_EQ(model().findMesh(u"M")->vertices.size(), 9u);
    EXPECT_THROW(AddMesh(h, u"N", v, -1, nullptr, 0, uv, 6, nullptr, 0, nullptr, 0), std::length_error);
    EXPECT_FALSE(model().hasMesh(u"N"));
    // A null pointer is empty whatever its count.
    AddMesh(h, u"N", nullptr, -1, nullptr, -5, nullptr, 0, nullptr, -2, nullptr, 0);
    EXPECT_TRUE(model().hasMesh(u"N"));
}

// An empty material name falls back to "No Material" with the default XML, created once and then
// reused. A slash in the name becomes "@".
TEST_F(SessionTest, AddInstanceCreatesTheMaterialByVersion) {
    AddMesh(h, u"Mesh", nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0);

    EXPECT_NE(context().addInstance(u"Mesh", u"", kIdentity, u""), 0u);
    EXPECT_NE(context().addInstance(u"Mesh", u"", kIdentity, u""), 0u);
    ASSERT_EQ(model().materials.size(), 1u);
    EXPECT_EQ(model().findMaterial(u"No Material")->content(), defaultMaterialXml);

    EXPECT_NE(context().addInstance(u"Mesh", u"a/b", kIdentity, u""), 0u);
    EXPECT_NE(model().findMaterial(u"a@b"), nullptr);
    EXPECT_EQ(model().instances().back()->material, model().findMaterial(u"a@b"));

    // At material version 1 a missing material is created as a VexoMaterial. At version 2 it is
    // not created and the instance call returns 0, yet a material that already exists is still
    // found.
    VexoSetMaterialVersion(h, 1);
    EXPECT_NE(context().addInstance(u"Mesh", u"v1", kIdentity, u""), 0u);
    EXPECT_NE(dynamic_cast<VexoMaterial*>(model().findMaterial(u"v1")), nullptr);

    VexoSetMaterialVersion(h, 2);
    EXPECT_EQ(context().addInstance(u"Mesh", u"v2", kIdentity, u""), 0u);
    EXPECT_EQ(model().findMaterial(u"v2"), nullptr);
    EXPECT_NE(context().addInstance(u"Mesh", u"v1", kIdentity, u""), 0u) << "an existing material is found";

    // An unknown mesh returns 0. Only the five earlier non-zero calls count as instances.
    EXPECT_EQ(context().addInstance(u"NoSuchMesh", u"v1", kIdentity, u""), 0u);
    EXPECT_EQ(VexoInstanceCount(h), 5u);
}

// Ids 0, 1 and the largest value match no instance, so no deletion is queued.
TEST_F(SessionTest, DeleteInstanceOfAnUnknownIdChangesNothing) {
    for (uint64_t id : {0ull, 1ull, ~0ull})
        VexoDeleteInstance(h, id);
    EXPECT_TRUE(context().pendingDeletions().empty());
}

} // namespace
