// The camera animation exports: the animation list of a session, its key frames and their properties.
#include "vexo_plugin.h"

#include "camera_animation.h"
#include "entity_messages.h"
#include "scene_entity.h"
#include "session.h"
#include "vexo_sync.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vexo;

namespace {

SceneContext& contextOf(VexoHandle h) {
    return *static_cast<Session*>(h)->context;
}

// Frame times closer than this (the double machine epsilon, taken as an absolute bound) are the same frame.
constexpr double kFrameTimeTolerance = 2.220446049250313e-16;

VexoAnimationEntity* animationOf(VexoHandle h, int32_t type, const char16_t* name) {
    if (type != static_cast<int32_t>(EntityType::CameraAnimation))
        return nullptr;
    auto& animations = contextOf(h).cameraAnimations;
    auto found = animations.find(std::u16string(name));
    return found == animations.end() ? nullptr : found->second.get();
}

VexoAnimationKeyFrame* frameOf(VexoHandle h, int32_t type, const char16_t* name, int32_t index) {
    VexoAnimationEntity* animation = animationOf(h, type, name);
    if (!animation || index < 0 || static_cast<uint64_t>(index) >= animation->keyFrames.size())
        return nullptr;
    return &animation->keyFrames[static_cast<size_t>(index)];
}

// The five fields of each record, one record after the other, as the property stores them.
std::vector<double> animDoubles(const VexoAnimProperty* values, uint64_t count) {
    if (count > std::numeric_limits<size_t>::max() / (5 * sizeof(double)))
        throw std::length_error("too many animation values");
    std::vector<double> doubles;
    doubles.reserve(static_cast<size_t>(count) * 5);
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
    if (h)
        contextOf(h).addCameraAnimation(name);
}

void VexoDeleteCameraAnims(VexoHandle h, const char16_t* name) {
    if (h)
        contextOf(h).cameraAnimations.erase(name);
}

void VexoClearCameraAnims(VexoHandle h) {
    if (h)
        contextOf(h).cameraAnimations.clear();
}

// The animations are forgotten only once the renderer has them all; a closed gate, a failed connect or a broken
// send keeps them for the next call.
void VexoSendCameraAnims(VexoHandle h) {
    if (!h)
        return;
    SceneContext& context = contextOf(h);
    const bool sent = sendGatedMessage(
        [&] { return sendCommandText(SocketCommand::CameraAnimations, VexoSync::cameraAnimationsJson(context)); });
    if (sent)
        context.cameraAnimations.clear();
}

int32_t VexoAddAnimEntityFrame(VexoHandle h, int32_t type, const char16_t* name, double time) {
    VexoAnimationEntity* animation = animationOf(h, type, name);
    if (!animation)
        return -1;
    animation->keyFrames.emplace_back(time);
    return static_cast<int32_t>(animation->keyFrames.size() - 1);
}

int32_t VexoFindAnimEntityFrame(VexoHandle h, int32_t type, const char16_t* name, double time) {
    VexoAnimationEntity* animation = animationOf(h, type, name);
    if (!animation)
        return -1;
    const auto& frames = animation->keyFrames;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (std::fabs(frames[i].time - time) < kFrameTimeTolerance)
            return static_cast<int32_t>(i);
    }
    return -1;
}

void VexoDeleteAnimEntityFrame(VexoHandle h, int32_t type, const char16_t* name, int32_t index) {
    if (frameOf(h, type, name, index)) {
        auto& frames = animationOf(h, type, name)->keyFrames;
        frames.erase(frames.begin() + index);
    }
}

void VexoClearAnimEntityFrames(VexoHandle h, int32_t type, const char16_t* name) {
    if (VexoAnimationEntity* animation = animationOf(h, type, name))
        animation->keyFrames.clear();
}

void VexoSetAnimProperty(VexoHandle h, int32_t type, const char16_t* name, const char16_t* property, int32_t index,
                         const VexoAnimProperty* value) {
    VexoSetAnimArrayProperty(h, type, name, property, index, value, 1);
}

void VexoSetAnimArrayProperty(VexoHandle h, int32_t type, const char16_t* name, const char16_t* property, int32_t index,
                              const VexoAnimProperty* values, uint64_t count) {
    if (VexoAnimationKeyFrame* frame = frameOf(h, type, name, index)) {
        const std::vector<double> doubles = animDoubles(values, count);
        frame->setDoubleArrayProperty(property, doubles.data(), doubles.size());
    }
}

void VexoResetAnimProperty(VexoHandle h, int32_t type, const char16_t* name, int32_t index) {
    if (VexoAnimationKeyFrame* frame = frameOf(h, type, name, index))
        frame->resetProperties();
}

void VexoDeleteAnimProperty(VexoHandle h, int32_t type, const char16_t* name, const char16_t* property, int32_t index) {
    if (VexoAnimationKeyFrame* frame = frameOf(h, type, name, index))
        frame->removeProperty(property);
}

void VexoResetAllAnimProperty(VexoHandle h, int32_t type, const char16_t* name) {
    if (VexoAnimationEntity* animation = animationOf(h, type, name)) {
        for (auto& frame : animation->keyFrames)
            frame.resetProperties();
    }
}

void VexoDeleteAllAnimProperty(VexoHandle h, int32_t type, const char16_t* name, const char16_t* property) {
    if (VexoAnimationEntity* animation = animationOf(h, type, name)) {
        const std::u16string key = property;
        for (auto& frame : animation->keyFrames)
            frame.removeProperty(key);
    }
}

} // extern "C"
