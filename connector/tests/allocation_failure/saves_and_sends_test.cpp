// Saving and sending a session when memory runs out: every allocation of a save of the model file, of the archive's
// "info.json", of the entity payloads or of a send (its preparation, the instance paths, the undo) is made to fail in
// turn. Nothing crashes,
// a failed save leaves the earlier file as it was, and a failed send leaves the model as it was: no carrier, no
// baked instance.
#include "vexo_plugin.h"

#include "test_support/files.h"
#include "test_support/model_stream_reader.h"
#include "test_support/scratch.h"
#include "camera_animation.h"
#include "entity_json.h"
#include "export_guard.h"
#include "failing_allocation.h"
#include "model_bytes.h"
#include "model_stream.h"
#include "scene_archive.h"
#include "scene_entity.h"
#include "session.h"
#include "text_conversion.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

using namespace allocation_failure;
using namespace vexo;

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// A shear: the send bakes it into a mesh of its own for the time of the transfer.
const float kShear[16] = {1, 0, 0, 0, 0.5f, 1, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1};

class SavesAndSendsTest : public ::testing::Test {
protected:
    // Two materials, a mesh placed twice (once sheared), material carriers on; the earlier files in place.
    void prepare(VexoHandle h) const {
        AddMaterial(h, u"A", u"<A/>");
        AddMaterial(h, u"B with a name long enough to be kept outside the string", u"<B/>");
        const float vertices[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        const float normals[9] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
        const float uvs[6] = {0, 0, 1, 0, 0, 1};
        const int32_t indices[3] = {0, 1, 2};
        AddMesh(h, u"m", vertices, 9, normals, 9, uvs, 6, nullptr, 0, indices, 3);
        SceneContext& context = *sessionOf(h)->context;
        context.addInstance(u"m", u"A", kIdentity, u"n1");
        context.addInstance(u"m", u"B with a name long enough to be kept outside the string", kShear, u"n2");
        SetGenMatInstances(h, 1);
        // Entities for the payloads of the entity messages.
        VexoAddLight(h, u"sun");
        VexoSetEntityIntProperty(h, uint32_t(EntityType::Light), u"sun", u"power", 3);
        VexoAddScene(h, u"day");
        VexoSetEntityIntProperty(h, uint32_t(EntityType::Scene), u"day", u"hour", 12);
        VexoSetEntityIntProperty(h, uint32_t(EntityType::Camera), u"", u"fov", 45);
        VexoAddCameraAnims(h, u"cam");
        VexoAddAnimEntityFrame(h, int32_t(EntityType::CameraAnimation), u"cam", 1.0);
        for (const char* name : {"scene.vexomesh", "info.json"})
            test::writeFile(folder / name, std::string("earlier ") + name);
    }
    // The model, what the session keeps between the steps of a send, and the files (a product id as X).
    std::string state(VexoHandle h) const {
        const SceneContext& context = *sessionOf(h)->context;
        std::string files;
        for (const char* name : {"scene.vexomesh", "info.json"})
            files += "|" + test::readFile(folder / name);
        return modelBytes(h) + "|generated " + std::to_string(context.generatedInstances().size()) + "|backups " +
               std::to_string(context.instanceBackups().size()) +
               std::regex_replace(files, std::regex("[0-9A-F]{32}"), "X");
    }
    std::u16string path(const char* name) const { return utf8ToWide(folder / name); }

    test::ScratchFolder folder{"allocation-saves"};
};

TEST_F(SavesAndSendsTest, AFailedSaveOrSendChangesNothing) {
    struct Case {
        const char* what;
        SessionStep call;
    };
    const Case cases[] = {
        {"the model file", [&](VexoHandle h) { VexoSaveRawToFile(h, path("scene.vexomesh").c_str()); }},
        {"the processed model file", [&](VexoHandle h) { VexoSaveProcessedToFile(h, path("scene.vexomesh").c_str()); }},
        {"the archive's info.json",
         [&](VexoHandle h) { VexoSync::writeInfoJson(*sessionOf(h)->context, path("info.json")); }},
        {"the entity payloads",
         [](VexoHandle h) {
             const SceneContext& context = *sessionOf(h)->context;
             VexoSync::entityJsonText(context.camera());
             VexoSync::scenesJsonText(context);
             VexoSync::lightsJsonText(context);
             VexoSync::cameraAnimationsJson(context);
         }},
        {"a raw send", [](VexoHandle h) { VexoSendRaw(h); }},
        {"a processed send", [](VexoHandle h) { VexoSendProcessed(h); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStderr();
        failEachAllocation([&](VexoHandle h) { prepare(h); }, c.call, [&](VexoHandle h) { return state(h); });
        testing::internal::GetCapturedStderr();
    }
}

} // namespace
