/*
 * Implements the exported animation value record and the JSON form of camera animations. Each key
 * frame keeps its animated properties as Double arrays of five numbers per value. Its toJson
 * regroups them into V, LT, LV, RT and RV objects and adds the frame time as T. An animation
 * writes its own entity properties, then a FrameData array of its frames in the order they were
 * added. addCameraAnimation creates an animation carrying a Name string property, and
 * cameraAnimationsJson gathers every animation of the session under CameraAnimations as UTF-16
 * text.
 */
#include "camera_animation.h"

#include "entity_json.h"
#include "json_teardown.h"
#include "session.h"
#include "text_conversion.h"

#include "vexo_plugin.h"

#include <cstring>
#include <utility>

// The exported value record. Its constructor is exported under the complete-object name alone: the base-object
// twin that the compiler emits beside it is kept inside the library.
VexoAnimProperty::VexoAnimProperty(double value, double leftTangentTime, double leftTangentValue,
                                   double rightTangentTime, double rightTangentValue)
    : value(value), leftTangentTime(leftTangentTime), leftTangentValue(leftTangentValue),
      rightTangentTime(rightTangentTime), rightTangentValue(rightTangentValue) {}
asm(".hidden _ZN16VexoAnimPropertyC2Eddddd");

VexoAnimProperty& VexoAnimProperty::operator=(const VexoAnimProperty& other) {
    value = other.value;
    leftTangentTime = other.leftTangentTime;
    leftTangentValue = other.leftTangentValue;
    rightTangentTime = other.rightTangentTime;
    rightTangentValue = other.rightTangentValue;
    return *this;
}

// A move copies like the copy assignment: the source keeps its values.
VexoAnimProperty& VexoAnimProperty::operator=(VexoAnimProperty&& other) {
    // The cast to a const reference selects the copy assignment above instead of calling this move
    // assignment again.
    return *this = static_cast<const VexoAnimProperty&>(other);
}

namespace vexo {
namespace {

constexpr size_t kDoublesPerValue = 5;

// Reads the double at element `index` from the record's raw bytes. memcpy avoids reading the byte
// buffer through a pointer of another type. The caller keeps index below the element count.
double doubleAt(const PropertyValue& record, size_t index) {
    double value;
    std::memcpy(&value, record.data.data() + index * sizeof(double), sizeof value);
    return value;
}

} // namespace

VexoAnimationKeyFrame::VexoAnimationKeyFrame(VexoAnimationKeyFrame&& other) noexcept
    : IJsonable(), VexoEntity(), time(other.time) {
    // Swapping leaves the source with the empty bag this frame started with; the source's time is
    // unchanged.
    properties.swap(other.properties);
}

VexoAnimationKeyFrame& VexoAnimationKeyFrame::operator=(VexoAnimationKeyFrame&& other) noexcept {
    if (this != &other) {
        // The clear ensures the source ends empty, since a moved-from map is only guaranteed to be
        // valid, not empty.
        properties = std::move(other.properties);
        other.properties.clear();
        time = other.time;
    }
    return *this;
}

nlohmann::json VexoAnimationKeyFrame::toJson() const {
    nlohmann::json frame = nlohmann::json::object();
    for (const auto& entry : properties) {
        const PropertyValue& record = entry.second;
        // Doubles past the last whole group are dropped. A property of 12 doubles gives 2 entries
        // and its last 2 values are not written; fewer than 5 gives no entry at all.
        const size_t groups = propertyElementCount(record) / kDoublesPerValue;
        if (record.type != PropertyType::Double || groups == 0)
            continue;
        nlohmann::json values = nlohmann::json::array();
        for (size_t g = 0; g < groups; ++g) {
            const size_t at = g * kDoublesPerValue;
            values.push_back({{"V", doubleAt(record, at)},
                              {"LT", doubleAt(record, at + 1)},
                              {"LV", doubleAt(record, at + 2)},
                              {"RT", doubleAt(record, at + 3)},
                              {"RV", doubleAt(record, at + 4)}});
        }
        frame[wideToUtf8(record.name)] = std::move(values);
    }
    // Written last, so a property that happens to be named "T" can never take the frame's time away.
    frame["T"] = time;
    return frame;
}

nlohmann::json VexoAnimationEntity::toJson() const {
    nlohmann::json entity = nlohmann::json::object();
    writeEntityProperties(*this, entity);
    nlohmann::json frames = nlohmann::json::array();
    for (const auto& frame : keyFrames)
        frames.push_back(frame.toJson());
    entity["FrameData"] = std::move(frames);
    return entity;
}

VexoAnimationEntity& SceneContext::addCameraAnimation(const std::u16string& name) {
    auto animation = std::make_unique<VexoAnimationEntity>();
    // The length includes the terminating NUL of c_str, so the stored text keeps it.
    animation->setStringProperty(u"Name", name.c_str(), name.size() + 1);
    // An existing name is replaced, as the header states; the list keeps ownership of the returned
    // animation.
    return cameraAnimations_.add(name, std::move(animation));
}

std::u16string VexoSync::cameraAnimationsJson(const SceneContext& context) {
    nlohmann::json animations = nlohmann::json::array();
    // Animations are written in the order the list iterates them.
    for (const auto& entry : context.cameraAnimations())
        animations.push_back(entry.second->toJson());
    nlohmann::json payload = nlohmann::json::object();
    const JsonTeardown teardown(payload);
    payload["CameraAnimations"] = std::move(animations);
    return jsonText(payload);
}

} // namespace vexo
