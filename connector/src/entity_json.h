// The JSON rules shared by every entity the connector describes to the renderer.
#pragma once

#include "property_bag.h"

#include <nlohmann/json.hpp>

#include <string>

namespace vexo {

class SceneContext;
struct SceneEntity;

// Writes every property of the bag into `out` as a member named after it: a number property with one element as
// that number, with more as an array, with none not at all (floats widened to doubles); a string property as its
// text up to the first NUL. `out` is an object already: a null value that its first member turned into one would be
// left broken by a failed allocation.
void writeEntityProperties(const VexoEntity& entity, nlohmann::json& out);

// The compact dump (sorted keys, raw UTF-8) of a value, as UTF-16. Every key and string of the connector comes
// from the UTF-16 to UTF-8 conversion, which always yields valid UTF-8, so the dump cannot throw on text.
std::u16string jsonText(const nlohmann::json& value);

namespace VexoSync {

// An entity is its properties and, when not empty, its "model_file_path"; one with neither is null. The scenes and
// lights payloads always carry the session's model path.
nlohmann::json entityJson(const SceneEntity& entity);
std::u16string entityJsonText(const SceneEntity& entity);
std::u16string scenesJsonText(const SceneContext& context);
std::u16string lightsJsonText(const SceneContext& context);

} // namespace VexoSync
} // namespace vexo
