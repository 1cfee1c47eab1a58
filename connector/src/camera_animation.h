// Camera animations: named animation entities with typed properties and an ordered list of key frames whose
// properties hold value-and-tangent records, written as JSON for the renderer.
#pragma once

#include "property_bag.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace vexo {

class SceneContext;

// An object that can describe itself as a JSON value.
class IJsonable {
public:
    virtual ~IJsonable() = default;
    virtual nlohmann::json toJson() const = 0;
};

// One key frame: its time and animated properties of five doubles per value (value, left tangent time and value,
// right tangent time and value). Frames live by value in their animation's vector, so moves must be cheap: a move
// takes the whole property bag and leaves the source with an empty one.
class VexoAnimationKeyFrame : public IJsonable, public VexoEntity {
public:
    explicit VexoAnimationKeyFrame(double time = 0) : time(time) {}
    ~VexoAnimationKeyFrame() override = default;
    VexoAnimationKeyFrame(const VexoAnimationKeyFrame&) = default;
    VexoAnimationKeyFrame& operator=(const VexoAnimationKeyFrame&) = default;
    VexoAnimationKeyFrame(VexoAnimationKeyFrame&& other) noexcept;
    VexoAnimationKeyFrame& operator=(VexoAnimationKeyFrame&& other) noexcept;

    // {"T": time, name: [{"V", "LT", "LV", "RT", "RV"}, ...] per non-empty Double property}.
    nlohmann::json toJson() const override;

    double time = 0;
};

// A named camera animation: its own properties (set like any entity's) and its key frames in the order added.
class VexoAnimationEntity : public IJsonable, public VexoEntity {
public:
    // The own properties as an entity writes them, and "FrameData" with every key frame.
    nlohmann::json toJson() const override;

    std::vector<VexoAnimationKeyFrame> keyFrames;
};

namespace VexoSync {

// {"CameraAnimations": [...]} with every animation of the session, as UTF-16.
std::u16string cameraAnimationsJson(const SceneContext& context);

} // namespace VexoSync
} // namespace vexo
