// A material built property by property; it writes its own XML element.
#pragma once

#include "model.h"
#include "property_bag.h"

#include <string>
#include <unordered_set>

namespace vexo {

// The renderer's built-in base material assets; a VexoMaterial's `type` indexes this list.
extern const char16_t* const materialPathList[10];
// The material of instances added without a material name.
extern const char16_t* const noMaterialName;

class VexoMaterial final : public IVexoMaterial, public VexoEntity {
public:
    explicit VexoMaterial(std::u16string name) : materialName(std::move(name)) {}

    std::u16string name() const override { return materialName; }
    std::u16string content() const override { return toXml(); }

    std::u16string toXml() const;

    std::u16string materialName;
    uint32_t type = 0;
};

} // namespace vexo
