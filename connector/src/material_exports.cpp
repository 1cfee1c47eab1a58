// The material exports: each converts its arguments and forwards to the session's scene context.
#include "vexo_plugin.h"

#include "session.h"

#include <string>

using namespace vexo;

namespace {

SceneContext& context(VexoHandle h) {
    return *static_cast<Session*>(h)->context;
}

} // namespace

extern "C" {

void AddMaterial(VexoHandle h, const char16_t* name, const char16_t* xml) {
    auto& scene = context(h);
    const std::u16string stored = storedMaterialName(name);
    if (scene.hasMaterial(stored))
        scene.setMaterialXml(stored, xml);
    else
        scene.model->addMaterial(stored, xml);
}

void VexoAddMaterial(VexoHandle h, const char16_t* name) {
    auto& scene = context(h);
    const std::u16string stored = storedMaterialName(name);
    if (!scene.hasMaterial(stored))
        scene.model->addVexoMaterial(stored);
}

void VexoResetMaterial(VexoHandle h, const char16_t* name) {
    auto& scene = context(h);
    if (scene.hasMaterial(name))
        scene.resetMaterial(name);
}

void VexoSetMaterialType(VexoHandle h, const char16_t* name, uint32_t type) {
    auto& scene = context(h);
    if (scene.hasMaterial(name))
        scene.setMaterialType(name, type);
}

void VexoSetMaterialIntProperty(VexoHandle h, const char16_t* name, const char16_t* property, int32_t value) {
    auto& scene = context(h);
    if (scene.hasMaterial(name))
        scene.setMaterialIntProperty(name, property, value);
}

void VexoSetMaterialFloatProperty(VexoHandle h, const char16_t* name, const char16_t* property, float value) {
    auto& scene = context(h);
    if (scene.hasMaterial(name))
        scene.setMaterialFloatProperty(name, property, value);
}

void VexoSetMaterialStringProperty(VexoHandle h, const char16_t* name, const char16_t* property,
                                   const char16_t* value) {
    auto& scene = context(h);
    if (scene.hasMaterial(name))
        scene.setMaterialStringProperty(name, property, value, std::char_traits<char16_t>::length(value) + 1);
}

void VexoRemoveMaterialProperty(VexoHandle h, const char16_t* name, const char16_t* property) {
    context(h).removeMaterialProperty(name, property);
}

} // extern "C"
