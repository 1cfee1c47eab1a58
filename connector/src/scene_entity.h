// A describable scene object: a property bag plus the model file path it belongs to.
#pragma once

#include "property_bag.h"

#include <cstdint>
#include <string>

namespace vexo {

struct SceneEntity : VexoEntity {
    std::u16string model_file_path;
};

// Which entity an entity property call addresses.
enum class EntityType : uint32_t {
    Camera = 0,
    Light = 1,
    Scene = 2,
    MetaData = 3,
    CameraAnimation = 4,
};

} // namespace vexo
