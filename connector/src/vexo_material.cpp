#include "vexo_material.h"

namespace vexo {

const char16_t* const materialPathList[10] = {
    u"/Game/MatLib2/Base/Base/Base_9/m.m",  u"/Game/MatLib2/Base/Base/Base_2/m.m",
    u"/Game/MatLib2/Base/Base/Base_5/m.m",  u"/Game/MatLib2/Base/Base/Base_11/m.m",
    u"/Game/MatLib2/Base/Base/Base_6/m.m",  u"/Game/MatLib2/Base/Base/Base_12/m.m",
    u"/Game/MatLib2/Base/Base/Base_13/m.m", u"/Game/MatLib2/Base/Base/Base_15/m.m",
    u"/Game/MatLib2/Base/Base/Base_17/m.m", u"/Game/MatLib2/Base/Base/Base_18/m.m",
};

const char16_t* const noMaterialName = u"No Material";

// The XML element is written by the material file code; until then a material describes itself by name only.
std::u16string VexoMaterial::toXml() const { return u"<Material_2>\n    <id>" + materialName + u"</id>\n</Material_2>\n"; }

} // namespace vexo
