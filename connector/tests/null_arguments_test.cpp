// The edge of the exported interface: null handles, null texts, matrices, blocks and arrays, and exceptions that
// must not cross into a caller that is not C++.
#include "vexo_plugin.h"

#include "connector_state.h"
#include "property_bag.h"
#include "session.h"
#include "session_fixture.h"
#include "temp_folder.h"
#include "text_conversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vexo;

namespace {

// One triangle of three xyz positions.
const float kTriangle[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
// The matrix that the tests expect wherever a null matrix is passed.
const Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// One export called with a null handle; its result as a number (0 for exports without one).
struct NullHandleCase {
    const char* name;
    std::function<int64_t(const char16_t* path)> call;
    int64_t failure;
};

// Adapts an export that returns nothing to the number-returning call, which then always yields 0.
template <typename F> std::function<int64_t(const char16_t*)> none(F f) {
    return [f](const char16_t* path) {
        f(path);
        return int64_t(0);
    };
}

// Every export that takes a session handle. Texts, pointers and arrays are null too, except the save paths, which
// name a real folder so that a save that ran would leave a file there.
std::vector<NullHandleCase> nullHandleCases() {
    // Every lambda captures this null handle by copy; value is the only non-null argument, passed
    // to VexoSetAnimProperty.
    VexoHandle n = nullptr;
    const VexoAnimProperty value(1, 2, 3, 4, 5);
    // Expected failures are ConnectFailed for the four connect exports, 0xFFFFFFFF for
    // VexoGetMetaData, -1 for adding and finding an animation frame, and 0 for all others.
    // VexoSaveExtToVxp receives the path twice.
    return {
        {"DestroySession", none([=](auto) { DestroySession(n); }), 0},
        {"SetModelFilePath", none([=](auto) { SetModelFilePath(n, nullptr); }), 0},
        {"SetRelevantModelFilePath", none([=](auto) { SetRelevantModelFilePath(n, nullptr); }), 0},
        {"SetTextureFolder", none([=](auto) { SetTextureFolder(n, nullptr); }), 0},
        {"SetGenMatInstances", none([=](auto) { SetGenMatInstances(n, 1); }), 0},
        {"VexoSetMaterialVersion", none([=](auto) { VexoSetMaterialVersion(n, 1); }), 0},
        {"VexoInstanceCount", [=](auto) { return int64_t(VexoInstanceCount(n)); }, 0},
        {"AddMesh",
         none([=](auto) { AddMesh(n, nullptr, kTriangle, 9, nullptr, 9, nullptr, 6, nullptr, 0, nullptr, 3); }), 0},
        {"VexoDeleteInstance", none([=](auto) { VexoDeleteInstance(n, 1); }), 0},
        {"MaxBeginNode", none([=](auto) { MaxBeginNode(n, nullptr, nullptr); }), 0},
        {"MaxBeginNodeHint", none([=](auto) { MaxBeginNodeHint(n, nullptr, nullptr, 4); }), 0},
        {"VexoBeginNode", none([=](auto) { VexoBeginNode(n, nullptr, nullptr, nullptr); }), 0},
        {"VexoBeginNodeHint", none([=](auto) { VexoBeginNodeHint(n, nullptr, nullptr, 4, nullptr); }), 0},
        {"MaxAddTriangle", none([=](auto) { MaxAddTriangle(n, nullptr, nullptr, nullptr, nullptr); }), 0},
        {"MaxAddTriangles", none([=](auto) { MaxAddTriangles(n, nullptr, 3, nullptr, nullptr, nullptr, 0); }), 0},
        {"MaxAddIndexTriangles",
         none([=](auto) { MaxAddIndexTriangles(n, nullptr, 3, nullptr, nullptr, nullptr, 9, nullptr, 0); }), 0},
        {"MaxEndNode", none([=](auto) { MaxEndNode(n); }), 0},
        {"VexoEndNode", none([=](auto) { VexoEndNode(n); }), 0},
        {"MaxDuplicateNode", none([=](auto) { MaxDuplicateNode(n, nullptr, nullptr, nullptr); }), 0},
        {"VexoDuplicateNode", none([=](auto) { VexoDuplicateNode(n, nullptr, nullptr, nullptr, nullptr); }), 0},
        {"MaxDeleteNode", none([=](auto) { MaxDeleteNode(n, nullptr); }), 0},
        {"VexoDeleteNode", none([=](auto) { VexoDeleteNode(n, nullptr); }), 0},
        {"AddMaterial", none([=](auto) { AddMaterial(n, nullptr, nullptr); }), 0},
        {"VexoAddMaterial", none([=](auto) { VexoAddMaterial(n, nullptr); }), 0},
        {"VexoResetMaterial", none([=](auto) { VexoResetMaterial(n, nullptr); }), 0},
        {"VexoSetMaterialType", none([=](auto) { VexoSetMaterialType(n, nullptr, 2); }), 0},
        {"VexoSetMaterialIntProperty", none([=](auto) { VexoSetMaterialIntProperty(n, nullptr, nullptr, 1); }), 0},
        {"VexoSetMaterialFloatProperty", none([=](auto) { VexoSetMaterialFloatProperty(n, nullptr, nullptr, 1); }), 0},
        {"VexoSetMaterialStringProperty",
         none([=](auto) { VexoSetMaterialStringProperty(n, nullptr, nullptr, nullptr); }), 0},
        {"VexoRemoveMaterialProperty", none([=](auto) { VexoRemoveMaterialProperty(n, nullptr, nullptr); }), 0},
        {"VexoSaveRawToFile", none([=](auto path) { VexoSaveRawToFile(n, path); }), 0},
        {"SaveToFile", none([=](auto path) { SaveToFile(n, path); }), 0},
        {"VexoSaveProcessedToFile", none([=](auto path) { VexoSaveProcessedToFile(n, path); }), 0},
        {"VexoSaveMaterialToFile", none([=](auto path) { VexoSaveMaterialToFile(n, path); }), 0},
        {"VexoSaveRawToVxp", [=](auto path) { return int64_t(VexoSaveRawToVxp(n, path)); }, 0},
        {"VexoSaveProcessedToVxp", [=](auto path) { return int64_t(VexoSaveProcessedToVxp(n, path)); }, 0},
        {"VexoSaveExtToVxp", [=](auto path) { return int64_t(VexoSaveExtToVxp(n, path, path)); }, 0},
        {"Connect", [=](auto) { return int64_t(Connect(n)); }, ConnectFailed},
        {"VexoRawSyncConnect", [=](auto) { return int64_t(VexoRawSyncConnect(n)); }, ConnectFailed},
        {"VexoProcessedSyncConnect", [=](auto) { return int64_t(VexoProcessedSyncConnect(n)); }, ConnectFailed},
        {"VexoGroupSyncConnect", [=](auto) { return int64_t(VexoGroupSyncConnect(n)); }, ConnectFailed},
        {"DisConnect", none([=](auto) { DisConnect(n); }), 0},
        {"HasConnected", [=](auto) { return int64_t(HasConnected(n)); }, 0},
        {"AddScene", none([=](auto) { AddScene(n, nullptr, nullptr, nullptr, 1); }), 0},
        {"SendScenes", none([=](auto) { SendScenes(n, nullptr); }), 0},
        {"SendCameraTransformFov", none([=](auto) { SendCameraTransformFov(n, nullptr, 1); }), 0},
        {"GetSendModelType", [=](auto) { return int64_t(GetSendModelType(n, u"m")); }, 0},
        {"VexoGetMetaData", [=](auto) { return int64_t(VexoGetMetaData(n, nullptr, 0)); }, 0xFFFFFFFF},
        {"VexoSendRaw", none([=](auto) { VexoSendRaw(n); }), 0},
        {"SendModel", none([=](auto) { SendModel(n); }), 0},
        {"VexoSendProcessed", none([=](auto) { VexoSendProcessed(n); }), 0},
        {"VexoAddScene", none([=](auto) { VexoAddScene(n, nullptr); }), 0},
        {"VexoDeleteScene", none([=](auto) { VexoDeleteScene(n, nullptr); }), 0},
        {"VexoClearScenes", none([=](auto) { VexoClearScenes(n); }), 0},
        {"VexoAddLight", none([=](auto) { VexoAddLight(n, nullptr); }), 0},
        {"VexoDeleteLight", none([=](auto) { VexoDeleteLight(n, nullptr); }), 0},
        {"VexoClearLights", none([=](auto) { VexoClearLights(n); }), 0},
        {"VexoSetPathElementName", none([=](auto) { VexoSetPathElementName(n, nullptr, nullptr); }), 0},
        {"VexoDeletePathElementName", none([=](auto) { VexoDeletePathElementName(n, nullptr); }), 0},
        {"VexoClearPathElementNames", none([=](auto) { VexoClearPathElementNames(n); }), 0},
        {"VexoSetEntityIntProperty", none([=](auto) { VexoSetEntityIntProperty(n, 0, nullptr, nullptr, 1); }), 0},
        {"VexoSetEntityFloatProperty", none([=](auto) { VexoSetEntityFloatProperty(n, 0, nullptr, nullptr, 1); }), 0},
        {"VexoSetEntityFloatArrayProperty",
         none([=](auto) { VexoSetEntityFloatArrayProperty(n, 0, nullptr, nullptr, nullptr, 4); }), 0},
        {"VexoSetEntityStringProperty",
         none([=](auto) { VexoSetEntityStringProperty(n, 0, nullptr, nullptr, nullptr); }), 0},
        {"VexoResetEntityProperty", none([=](auto) { VexoResetEntityProperty(n, 0, nullptr); }), 0},
        {"VexoDeleteEntityProperty", none([=](auto) { VexoDeleteEntityProperty(n, 0, nullptr, nullptr); }), 0},
        {"VexoSendCamera", none([=](auto) { VexoSendCamera(n); }), 0},
        {"VexoSendScenes", none([=](auto) { VexoSendScenes(n); }), 0},
        {"VexoSendLights", none([=](auto) { VexoSendLights(n); }), 0},
        {"VexoSendMetaData", none([=](auto) { VexoSendMetaData(n); }), 0},
        {"VexoAddCameraAnims", none([=](auto) { VexoAddCameraAnims(n, nullptr); }), 0},
        {"VexoDeleteCameraAnims", none([=](auto) { VexoDeleteCameraAnims(n, nullptr); }), 0},
        {"VexoClearCameraAnims", none([=](auto) { VexoClearCameraAnims(n); }), 0},
        {"VexoSendCameraAnims", none([=](auto) { VexoSendCameraAnims(n); }), 0},
        {"VexoAddAnimEntityFrame", [=](auto) { return int64_t(VexoAddAnimEntityFrame(n, 4, nullptr, 0)); }, -1},
        {"VexoFindAnimEntityFrame", [=](auto) { return int64_t(VexoFindAnimEntityFrame(n, 4, nullptr, 0)); }, -1},
        {"VexoDeleteAnimEntityFrame", none([=](auto) { VexoDeleteAnimEntityFrame(n, 4, nullptr, 0); }), 0},
        {"VexoClearAnimEntityFrames", none([=](auto) { VexoClearAnimEntityFrames(n, 4, nullptr); }), 0},
        {"VexoSetAnimProperty", none([=](auto) { VexoSetAnimProperty(n, 4, nullptr, nullptr, 0, &value); }), 0},
        {"VexoSetAnimArrayProperty",
         none([=](auto) { VexoSetAnimArrayProperty(n, 4, nullptr, nullptr, 0, nullptr, 2); }), 0},
        {"VexoResetAnimProperty", none([=](auto) { VexoResetAnimProperty(n, 4, nullptr, 0); }), 0},
        {"VexoDeleteAnimProperty", none([=](auto) { VexoDeleteAnimProperty(n, 4, nullptr, nullptr, 0); }), 0},
        {"VexoResetAllAnimProperty", none([=](auto) { VexoResetAllAnimProperty(n, 4, nullptr); }), 0},
        {"VexoDeleteAllAnimProperty", none([=](auto) { VexoDeleteAllAnimProperty(n, 4, nullptr, nullptr); }), 0},
    };
}

// For each case the export must return its failure value, print nothing to standard error, and
// leave the folder empty; the folder is checked after each case, so a save that wrote a file is
// reported under that export's name.
TEST(NullHandle, EveryExportDoesNothingAndReturnsItsFailureValue) {
    TempFolder folder;
    // A path inside the temporary folder, converted to the UTF-16 text the exports take.
    const std::u16string path = widePath(folder / "out.file");
    for (const auto& c : nullHandleCases()) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.call(path.c_str()), c.failure) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
        EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << c.name;
    }
}

using NullArgumentsTest = SessionFixture;

// A null text acts as an empty one: the model file path is cleared in both the context and the
// connector state, and the plugin info becomes empty.
TEST_F(NullArgumentsTest, NullTextsAreEmptyTexts) {
    SetModelFilePath(h, u"before");
    SetModelFilePath(h, nullptr);
    EXPECT_EQ(context().modelFilePath(), u"");
    EXPECT_EQ(connectorState().processModelPath, u"");
    SetRelevantModelFilePath(h, nullptr);
    // A null relevant path still leaves the context relevant.
    EXPECT_TRUE(context().relevant());
    SetTextureFolder(h, nullptr);
    VexoSetDccPluginInfo(nullptr);
    EXPECT_EQ(connectorState().dccPluginInfo, u"");

    // A null name and content create a material named "" with empty content, and the following
    // material calls take null names without failing.
    AddMaterial(h, nullptr, nullptr);
    ASSERT_NE(model().findMaterial(u""), nullptr);
    EXPECT_EQ(model().findMaterial(u"")->content(), u"");
    VexoAddMaterial(h, u"V");
    VexoSetMaterialStringProperty(h, u"V", nullptr, nullptr);
    VexoSetMaterialIntProperty(h, u"V", nullptr, 1);
    VexoRemoveMaterialProperty(h, nullptr, nullptr);
    VexoSetMaterialType(h, nullptr, 1);
    VexoResetMaterial(h, nullptr);

    // Null names create a scene and a light named "" and map the path element "" to "".
    VexoAddScene(h, nullptr);
    VexoAddLight(h, nullptr);
    VexoSetPathElementName(h, nullptr, nullptr);
    EXPECT_NE(context().scenes().find(u""), nullptr);
    EXPECT_NE(context().lights().find(u""), nullptr);
    EXPECT_EQ(context().pathElementNames().at(u""), u"");
    VexoSetEntityStringProperty(h, 2, nullptr, nullptr, nullptr);
    VexoSetEntityIntProperty(h, 1, nullptr, nullptr, 3);
    VexoSetEntityFloatProperty(h, 0, nullptr, nullptr, 3);
    VexoDeleteEntityProperty(h, 1, nullptr, nullptr);
    // After the four entity calls, the scene named "" holds one property and the light named ""
    // none.
    EXPECT_EQ(context().scenes().find(u"")->properties.size(), 1u);
    EXPECT_EQ(context().lights().find(u"")->properties.size(), 0u);
    // Deleting with null names removes the "" entries created above.
    VexoDeleteScene(h, nullptr);
    VexoDeleteLight(h, nullptr);
    VexoDeletePathElementName(h, nullptr);
    EXPECT_TRUE(context().scenes().empty() && context().lights().empty() && context().pathElementNames().empty());

    // A null animation name acts as "": the first frame at time 1.0 gets index 0 and is found
    // there, and deleting the animation empties the list.
    VexoAddCameraAnims(h, nullptr);
    ASSERT_EQ(VexoAddAnimEntityFrame(h, 4, nullptr, 1.0), 0);
    EXPECT_EQ(VexoFindAnimEntityFrame(h, 4, nullptr, 1.0), 0);
    VexoDeleteAllAnimProperty(h, 4, nullptr, nullptr);
    VexoDeleteAnimProperty(h, 4, nullptr, nullptr, 0);
    VexoDeleteCameraAnims(h, nullptr);
    EXPECT_TRUE(context().cameraAnimations().empty());

    // A null name and block store a legacy scene with an empty name and a zeroed 36-byte block.
    AddScene(h, nullptr, nullptr, nullptr, 2.5f);
    ASSERT_EQ(context().legacyScenes().size(), 1u);
    EXPECT_EQ(context().legacyScenes()[0].name, u"");
    EXPECT_EQ(context().legacyScenes()[0].block, (std::array<uint8_t, 36>{}));
    SendScenes(h, nullptr);
    SendCameraTransformFov(h, nullptr, 1);
    SendLightsDataXml(h, nullptr, nullptr);
    // A null material name gives send type 0.
    EXPECT_EQ(GetSendModelType(h, nullptr), 0);
}

TEST_F(NullArgumentsTest, NullMatricesAreTheIdentityAndNullArraysAreEmpty) {
    // A null matrix becomes the identity, both here and in the two duplicates below.
    MaxBeginNode(h, u"N", nullptr);
    MaxAddTriangle(h, u"M", kTriangle, nullptr, nullptr);
    // Batches with null positions add nothing, which leaves the first instance's mesh with just
    // the nine floats of the first triangle.
    MaxAddTriangle(h, u"M", nullptr, nullptr, nullptr);
    MaxAddTriangles(h, u"M", 5, nullptr, kTriangle, nullptr, 0);
    MaxAddIndexTriangles(h, u"M", 5, nullptr, nullptr, nullptr, 9, nullptr, 1);
    MaxEndNode(h);
    MaxDuplicateNode(h, u"N", u"D", nullptr);
    VexoDuplicateNode(h, u"N", u"E", nullptr, nullptr);
    VexoBeginNode(h, u"V", nullptr, nullptr);
    // A null material name gives the mesh "V_", as an empty one did in SubmeshAndMaterialNames.
    MaxAddTriangle(h, nullptr, kTriangle, nullptr, nullptr);
    VexoEndNode(h);
    // Four instances: the one of N, its two copies, and V's.
    ASSERT_EQ(VexoInstanceCount(h), 4u);
    for (const auto& instance : model().instances())
        EXPECT_EQ(instance->matrix, kIdentity);
    EXPECT_EQ(model().instances()[0]->mesh->vertices.size(), 9u);
    EXPECT_EQ(model().instances()[3]->mesh->name, u"V_");

    AddMesh(h, nullptr, kTriangle, 9, nullptr, 9, nullptr, 0, nullptr, 5, nullptr, 3);
    EXPECT_EQ(model().meshes().count(u""), 0u); // no uvs: rejected, as any such mesh
    MaxDeleteNode(h, nullptr);
    VexoDeleteNode(h, nullptr);

    // A null array is stored as a property without values, whatever the count.
    VexoSetEntityFloatArrayProperty(h, 0, nullptr, u"p", nullptr, 4);
    // The camera gets a Float property "p" with no values although the count was 4.
    const auto& camera = context().camera().properties;
    ASSERT_EQ(camera.size(), 1u);
    ASSERT_EQ(camera.count(propertyKey(u"p")), 1u);
    EXPECT_EQ(camera.at(propertyKey(u"p")).type, PropertyType::Float);
    EXPECT_EQ(camera.at(propertyKey(u"p")).data.size(), 0u);
    // In animation frames, both a null single value and a null array are stored as Double
    // properties without values.
    VexoAddCameraAnims(h, u"A");
    ASSERT_EQ(VexoAddAnimEntityFrame(h, 4, u"A", 0), 0);
    VexoSetAnimProperty(h, 4, u"A", u"p", 0, nullptr);
    VexoSetAnimArrayProperty(h, 4, u"A", u"q", 0, nullptr, 3);
    const auto& frame = context().cameraAnimations().find(u"A")->keyFrames[0].properties;
    EXPECT_EQ(frame.size(), 2u);
    for (const char16_t* name : {u"p", u"q"}) {
        ASSERT_EQ(frame.count(propertyKey(name)), 1u) << wideToUtf8(name) << " is not stored";
        EXPECT_EQ(frame.at(propertyKey(name)).type, PropertyType::Double) << wideToUtf8(name);
        EXPECT_EQ(frame.at(propertyKey(name)).data.size(), 0u) << wideToUtf8(name);
    }
}

// A save to a null path is a save to the empty path: it fails and says why, and nothing is created.
TEST_F(NullArgumentsTest, SavesToNullPathsFailAndSaySo) {
    // The expected texts use strerror(ENOENT), so they follow the platform's wording: three plain
    // saves print "cannot save" and the three archive saves print "compress file fail!" and return
    // false.
    const std::string cannot = "cannot save \"\": " + std::string(std::strerror(ENOENT)) + "\n";
    const std::string archive = "compress file fail!\n\"\": " + std::string(std::strerror(ENOENT)) + "\n";
    testing::internal::CaptureStderr();
    VexoSaveRawToFile(h, nullptr);
    VexoSaveProcessedToFile(h, nullptr);
    VexoSaveMaterialToFile(h, nullptr);
    EXPECT_FALSE(VexoSaveRawToVxp(h, nullptr));
    EXPECT_FALSE(VexoSaveProcessedToVxp(h, nullptr));
    EXPECT_FALSE(VexoSaveExtToVxp(h, nullptr, nullptr));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), cannot + cannot + cannot + archive + archive + archive);
}

// An exception inside a plain export becomes its failure value and a line naming the export.
TEST_F(NullArgumentsTest, ExceptionsStopAtTheExportedInterface) {
    // A material whose name() throws, so any export that reads material names fails inside the
    // session.
    struct FailingMaterial : IVexoMaterial {
        std::u16string name() const override { throw std::runtime_error("no name"); }
        std::u16string content() const override { return u""; }
    };
    TempFolder folder;
    // Inserted straight into the model's map, since no export can create a material that throws.
    model().materials.emplace(u"failing", std::make_shared<FailingMaterial>());
    testing::internal::CaptureStderr();
    // Each throwing export prints "<export> failed: <message>" and returns its failure value.
    EXPECT_FALSE(VexoSaveRawToVxp(h, widePath(folder / "a.vxp").c_str()));
    VexoSaveRawToFile(h, widePath(folder / "a.vexomesh").c_str());
    // A count of half the uint64_t range is refused as "property too large", so no camera property
    // is stored.
    VexoSetEntityFloatArrayProperty(h, 0, nullptr, u"p", kTriangle, std::numeric_limits<uint64_t>::max() / 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "VexoSaveRawToVxp failed: no name\n"
                                                      "VexoSaveRawToFile failed: no name\n"
                                                      "VexoSetEntityFloatArrayProperty failed: property too large\n");
    // Neither the archive's work folder nor a temporary file stays.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    EXPECT_TRUE(context().camera().properties.empty());
}

} // namespace
