// The camera animation exports: the animation list of a session, its key frames and their properties.
#include "vexo_plugin.h"

#include "camera_animation.h"
#include "entity_messages.h"
#include "export_guard.h"
#include "scene_entity.h"
#include "session.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vexo;

namespace {

// Frame times closer than this (the double machine epsilon, taken as an absolute bound) are the same frame.
constexpr double kFrameTimeTolerance = 2.220446049250313e-16;

// Only the camera animation type (4) addresses an animation; any other type gives null. An unknown
// name also gives null, and each caller below then does nothing or returns -1.
VexoAnimationEntity* animationOf(Session& session, int32_t type, const char16_t* name) {
    if (type != static_cast<int32_t>(EntityType::CameraAnimation))
        return nullptr;
    return session.context->cameraAnimations().find(textArg(name));
}

// The negative test runs before the widening cast, so -1 cannot wrap into range. With 3 frames,
// index 2 is the last frame, and 3 or -1 give null. The pointer points into the frame vector, so
// adding or erasing frames makes it invalid.
VexoAnimationKeyFrame* frameOf(Session& session, int32_t type, const char16_t* name, int32_t index) {
    VexoAnimationEntity* animation = animationOf(session, type, name);
    if (!animation || index < 0 || static_cast<uint64_t>(index) >= animation->keyFrames.size())
        return nullptr;
    return &animation->keyFrames[static_cast<size_t>(index)];
}

// The five fields of each record, one record after the other, as the property stores them. Null values are none.
std::vector<double> animDoubles(const VexoAnimProperty* values, uint64_t count) {
    // A null array counts as zero records whatever count says, so the property is then set from an
    // empty vector.
    if (!values)
        count = 0;
    // Checks that count × 5 × 8 bytes fits in size_t before reserving. The length_error leaves
    // through sessionExport, which the header says turns it into the failure value and a line on
    // standard error.
    if (count > std::numeric_limits<size_t>::max() / (5 * sizeof(double)))
        throw std::length_error("too many animation values");
    std::vector<double> doubles;
    doubles.reserve(static_cast<size_t>(count) * 5);
    // Two records give ten doubles: V, LT, LV, RT and RV of the first, then of the second. The key
    // frame's toJson splits them back into groups of five.
    for (uint64_t i = 0; i < count; ++i) {
        const VexoAnimProperty& v = values[i];
        doubles.insert(doubles.end(),
                       {v.value, v.leftTangentTime, v.leftTangentValue, v.rightTangentTime, v.rightTangentValue});
    }
    return doubles;
}

} // namespace

extern "C" {

void VexoAddCameraAnims(VexoHandle h, const char16_t* name) {
    sessionExport(__func__, h, [&](Session& s) { s.context->addCameraAnimation(textArg(name)); });
}

void VexoDeleteCameraAnims(VexoHandle h, const char16_t* name) {
    sessionExport(__func__, h, [&](Session& s) { s.context->cameraAnimations().remove(textArg(name)); });
}

void VexoClearCameraAnims(VexoHandle h) {
    sessionExport(__func__, h, [](Session& s) { s.context->cameraAnimations().clear(); });
}

// The animations are forgotten only once the renderer has them all; a closed gate, a failed connect or a broken
// send keeps them for the next call.
void VexoSendCameraAnims(VexoHandle h) {
    sessionExport(__func__, h, [](Session& s) {
        SceneContext& context = *s.context;
        const bool sent = sendGatedMessage(
            [&] { return sendCommandText(SocketCommand::CameraAnimations, VexoSync::cameraAnimationsJson(context)); });
        if (sent)
            context.cameraAnimations().clear();
    });
}

int32_t VexoAddAnimEntityFrame(VexoHandle h, int32_t type, const char16_t* name, double time) {
    // -1 serves both as the null-handle result and as the result for a wrong type or an unknown
    // name.
    return sessionExport(__func__, h, int32_t(-1), [&](Session& s) {
        VexoAnimationEntity* animation = animationOf(s, type, name);
        if (!animation)
            return -1;
        // Frames are appended, not sorted by time, so the index is always the old frame count.
        // With two frames present, the new one is index 2 whatever its time.
        animation->keyFrames.emplace_back(time);
        return static_cast<int32_t>(animation->keyFrames.size() - 1);
    });
}

int32_t VexoFindAnimEntityFrame(VexoHandle h, int32_t type, const char16_t* name, double time) {
    return sessionExport(__func__, h, int32_t(-1), [&](Session& s) {
        VexoAnimationEntity* animation = animationOf(s, type, name);
        if (!animation)
            return -1;
        const auto& frames = animation->keyFrames;
        // The scan runs from the front, so when several frames share a time, the earliest one
        // added wins.
        for (size_t i = 0; i < frames.size(); ++i) {
            if (std::fabs(frames[i].time - time) < kFrameTimeTolerance)
                return static_cast<int32_t>(i);
        }
        return -1;
    });
}

void VexoDeleteAnimEntityFrame(VexoHandle h, int32_t type, const char16_t* name, int32_t index) {
    sessionExport(__func__, h, [&](Session& s) {
        // frameOf checks the index, and the animation is looked up again only to reach its vector.
        // The erase shifts later frames down by one, so indices a caller kept for them become one
        // too high.
        if (frameOf(s, type, name, index)) {
            auto& frames = animationOf(s, type, name)->keyFrames;
            frames.erase(frames.begin() + index);
        }
    });
}

void VexoClearAnimEntityFrames(VexoHandle h, int32_t type, const char16_t* name) {
    sessionExport(__func__, h, [&](Session& s) {
        if (VexoAnimationEntity* animation = animationOf(s, type, name))
            animation->keyFrames.clear();
    });
}

void VexoSetAnimProperty(VexoHandle h, int32_t type, const char16_t* name, const char16_t* property, int32_t index,
                         const VexoAnimProperty* value) {
    // A single record is an array of one; a null value becomes no records in animDoubles.
    VexoSetAnimArrayProperty(h, type, name, property, index, value, 1);
}

void VexoSetAnimArrayProperty(VexoHandle h, int32_t type, const char16_t* name, const char16_t* property, int32_t index,
                              const VexoAnimProperty* values, uint64_t count) {
    sessionExport(__func__, h, [&](Session& s) {
        if (VexoAnimationKeyFrame* frame = frameOf(s, type, name, index)) {
            // The doubles are built only after the frame is found, so a wrong name or index never
            // throws, even for a huge count.
            const std::vector<double> doubles = animDoubles(values, count);
            frame->setDoubleArrayProperty(textArg(property), doubles.data(), doubles.size());
        }
    });
}

void VexoResetAnimProperty(VexoHandle h, int32_t type, const char16_t* name, int32_t index) {
    sessionExport(__func__, h, [&](Session& s) {
        if (VexoAnimationKeyFrame* frame = frameOf(s, type, name, index))
            frame->resetProperties();
    });
}

void VexoDeleteAnimProperty(VexoHandle h, int32_t type, const char16_t* name, const char16_t* property, int32_t index) {
    sessionExport(__func__, h, [&](Session& s) {
        if (VexoAnimationKeyFrame* frame = frameOf(s, type, name, index))
            frame->removeProperty(textArg(property));
    });
}

void VexoResetAllAnimProperty(VexoHandle h, int32_t type, const char16_t* name) {
    sessionExport(__func__, h, [&](Session& s) {
        if (VexoAnimationEntity* animation = animationOf(s, type, name)) {
            for (auto& frame : animation->keyFrames)
                frame.resetProperties();
        }
    });
}

void VexoDeleteAllAnimProperty(VexoHandle h, int32_t type, const char16_t* name, const char16_t* property) {
    sessionExport(__func__, h, [&](Session& s) {
        if (VexoAnimationEntity* animation = animationOf(s, type, name)) {
            // The property name is converted once, outside the loop over every frame.
            const std::u16string key = textArg(property);
            for (auto& frame : animation->keyFrames)
                frame.removeProperty(key);
        }
    });
}

} // extern "C"
