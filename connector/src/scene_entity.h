// A describable scene object: a property bag plus the model file path it belongs to.
#pragma once

#include "property_bag.h"

#include <string>

namespace vexo {

struct SceneEntity : VexoEntity {
    std::u16string model_file_path;
};

} // namespace vexo
