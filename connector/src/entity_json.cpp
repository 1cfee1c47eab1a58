/*
 * Builds the JSON that describes a session's entities to the renderer and dumps it to UTF-16 text.
 * writeEntityProperties turns each property record into a member according to its type. entityJson
 * adds the entity's model path and turns an object with no member into null. The scenes and lights
 * texts gather those entity values into arrays under a payload that carries the session's model
 * path; the lights payload also holds the path element names as groups.
 */
#include "entity_json.h"

#include "json_teardown.h"
#include "scene_entity.h"
#include "session.h"
#include "text_conversion.h"
#include "vexo_material.h"

#include <cstring>

namespace vexo {
namespace {

// Elements of a record's data, read with memcpy because the byte vector gives no alignment.
template <typename T> T element(const PropertyValue& record, size_t index) {
    T value;
    // Record data holds the elements back to back, so element 2 of an int record starts at byte 8.
    std::memcpy(&value, record.data.data() + index * sizeof(T), sizeof(T));
    return value;
}

template <typename T, typename Json = T>
void writeNumbers(const PropertyValue& record, size_t count, nlohmann::json& member) {
    // A single element is a bare number, not a one-element array: one int 5 writes 5, while two
    // ints 5 and 7 write [5,7].
    if (count == 1) {
        member = static_cast<Json>(element<T>(record, 0));
        return;
    }
    member = nlohmann::json::array();
    // The reference to the underlying vector lets reserve size the array once for all count
    // elements.
    auto& array = member.get_ref<nlohmann::json::array_t&>();
    array.reserve(count);
    for (size_t i = 0; i < count; ++i)
        array.emplace_back(static_cast<Json>(element<T>(record, i)));
}

} // namespace

void writeEntityProperties(const VexoEntity& entity, nlohmann::json& out) {
    for (const auto& entry : entity.properties) {
        const PropertyValue& record = entry.second;
        const size_t count = propertyElementCount(record);
        switch (record.type) {
        case PropertyType::Int:
            // The count test comes before out[...], because that subscript would create a null
            // member even for a record with no element.
            if (count)
                writeNumbers<int32_t>(record, count, out[wideToUtf8(record.name)]);
            break;
        case PropertyType::Float:
            if (count)
                writeNumbers<float, double>(record, count, out[wideToUtf8(record.name)]);
            break;
        case PropertyType::Double:
            if (count)
                writeNumbers<double>(record, count, out[wideToUtf8(record.name)]);
            break;
        case PropertyType::String:
            // String records are written whatever their length, so an empty text still gives its
            // key with "".
            out[wideToUtf8(record.name)] = wideToUtf8(propertyText(record));
            break;
        }
    }
}

std::u16string jsonText(const nlohmann::json& value) {
    return utf8ToWide(value.dump());
}

nlohmann::json VexoSync::entityJson(const SceneEntity& entity) {
    // An object from the start, so that a failed allocation of a member leaves a valid value; an entity that wrote
    // no member is null.
    nlohmann::json json = nlohmann::json::object();
    writeEntityProperties(entity, json);
    if (!entity.model_file_path.empty())
        json["model_file_path"] = wideToUtf8(entity.model_file_path);
    // Example: an entity with no property and an empty model path leaves {} here, which becomes
    // null.
    if (json.empty())
        json = nullptr;
    return json;
}

std::u16string VexoSync::entityJsonText(const SceneEntity& entity) {
    nlohmann::json json = entityJson(entity);
    const JsonTeardown teardown(json);
    return jsonText(json);
}

std::u16string VexoSync::scenesJsonText(const SceneContext& context) {
    nlohmann::json payload = nlohmann::json::object();
    const JsonTeardown teardown(payload);
    // The model path is written even when empty, while the scenes key is written only when the
    // list has at least one entry.
    payload["model_file_path"] = wideToUtf8(context.modelFilePath());
    if (!context.scenes().empty()) {
        nlohmann::json scenes = nlohmann::json::array();
        for (const auto& entry : context.scenes())
            scenes.push_back(entityJson(*entry.second));
        payload["scenes"] = std::move(scenes);
    }
    return jsonText(payload);
}

std::u16string VexoSync::lightsJsonText(const SceneContext& context) {
    nlohmann::json payload = nlohmann::json::object();
    const JsonTeardown teardown(payload);
    payload["model_file_path"] = wideToUtf8(context.modelFilePath());
    if (!context.pathElementNames().empty()) {
        nlohmann::json groups = nlohmann::json::array();
        for (const auto& entry : context.pathElementNames())
            groups.push_back({{"id", wideToUtf8(entry.first)}, {"name", wideToUtf8(entry.second)}});
        payload["groups"] = std::move(groups);
    }
    if (!context.lights().empty()) {
        nlohmann::json lights = nlohmann::json::array();
        for (const auto& entry : context.lights())
            lights.push_back(entityJson(*entry.second));
        payload["lights"] = std::move(lights);
    }
    return jsonText(payload);
}

} // namespace vexo
