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

// The text of a string record up to its first NUL (or the end of its data).
std::u16string propertyText(const PropertyValue& record);

class VexoMaterial final : public IVexoMaterial, public VexoEntity {
public:
    explicit VexoMaterial(std::u16string name) : materialName(std::move(name)) {}

    std::u16string name() const override { return materialName; }
    std::u16string content() const override { return toXml(); }

    // The material as one "Material_2" element: its id, its base asset path and one element per property.
    std::u16string toXml() const;
    // The distinct texts of the string properties that name readable files.
    std::unordered_set<std::u16string> collectTexturePaths() const;

    std::u16string materialName;
    uint32_t type = 0;
};

} // namespace vexo
