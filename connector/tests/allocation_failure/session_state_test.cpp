// Changing a session's entities and model path when memory runs out: every allocation of the call is made to fail
// in turn, and a failed call leaves the session as it was.
#include "vexo_plugin.h"

#include "camera_animation.h"
#include "entity_json.h"
#include "export_guard.h"
#include "failing_allocation.h"
#include "session.h"
#include "text_conversion.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace allocation_failure;
using namespace vexo;

// A name too long for a string's inline buffer, and a path over twice as long as those the session holds before, so
// that taking them allocates.
constexpr const char16_t* kLongName = u"a name too long to be kept inside the string itself";
constexpr const char16_t* kLongPath = u"D:\\scenes\\a path over twice as long as any of those the session held before, "
                                      u"so that taking it needs more room than a string keeps in reserve.max";

// What the entity messages would carry, and the model paths of the session and its entities.
std::string sessionState(VexoHandle h) {
    const SceneContext& context = *sessionOf(h)->context;
    return wideToUtf8(VexoSync::cameraAnimationsJson(context) + u"|" + VexoSync::lightsJsonText(context) + u"|" +
                      VexoSync::scenesJsonText(context) + u"|" + context.modelFilePath() + u"|" +
                      context.camera().model_file_path + u"|" + context.metadata().model_file_path) +
           (context.relevant() ? "|relevant" : "|not relevant");
}

TEST(SessionStateAllocationFailure, AFailedCallChangesNothing) {
    // A session with a relevant model path, an animation "cam" with a frame and a property, a light and a scene.
    const SessionStep prefix = [](VexoHandle h) {
        SetModelFilePath(h, u"C:\\process model path that is long enough to allocate.max");
        SetRelevantModelFilePath(h, u"C:\\scenes\\the relevant model path, long enough to allocate.max");
        VexoAddCameraAnims(h, u"cam");
        VexoAddAnimEntityFrame(h, int32_t(EntityType::CameraAnimation), u"cam", 1.0);
        VexoSetEntityIntProperty(h, uint32_t(EntityType::CameraAnimation), u"cam", u"p", 1);
        VexoAddLight(h, u"sun");
        VexoAddScene(h, u"day");
    };
    struct Case {
        const char* what;
        SessionStep call;
    };
    const Case cases[] = {
        {"a new camera animation", [](VexoHandle h) { VexoAddCameraAnims(h, kLongName); }},
        {"a camera animation replaced", [](VexoHandle h) { VexoAddCameraAnims(h, u"cam"); }},
        {"a new light", [](VexoHandle h) { VexoAddLight(h, kLongName); }},
        {"a new scene", [](VexoHandle h) { VexoAddScene(h, kLongName); }},
        {"the model path", [](VexoHandle h) { SetModelFilePath(h, kLongPath); }},
        {"the relevant model path", [](VexoHandle h) { SetRelevantModelFilePath(h, kLongPath); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        failEachAllocation(prefix, c.call, sessionState);
    }
}

} // namespace
