// The material operations of a session's scene context.
#include "session.h"

#include "vexo_material.h"

namespace vexo {

namespace {

// Looks a material up under its stored name, with each '/' turned to '@'. Null when no material
// has that name or when it is not a VexoMaterial, so every setter below that uses it silently does
// nothing in either case.
VexoMaterial* findVexoMaterial(const Model& model, const std::u16string& name) {
    return dynamic_cast<VexoMaterial*>(model.findMaterial(storedMaterialName(name)));
}

} // namespace

// Any kind of material counts here, since there is no cast, while the setters below act only on
// the kinds they cast to.
bool SceneContext::hasMaterial(const std::u16string& name) const {
    return model_.findMaterial(storedMaterialName(name)) != nullptr;
}

// Only a material that is a Material takes the text. An unknown name or another kind is ignored.
void SceneContext::setMaterialXml(const std::u16string& name, const std::u16string& xml) {
    if (auto* material = dynamic_cast<Material*>(model_.findMaterial(storedMaterialName(name))))
        material->xml = xml;
}

void SceneContext::setMaterialType(const std::u16string& name, uint32_t type) {
    if (auto* material = findVexoMaterial(model_, name))
        material->type = type;
}

void SceneContext::resetMaterial(const std::u16string& name) {
    if (auto* material = findVexoMaterial(model_, name))
        material->resetProperties();
}

void SceneContext::removeMaterialProperty(const std::u16string& name, const std::u16string& property) {
    if (auto* material = findVexoMaterial(model_, name))
        material->removeProperty(property);
}

void SceneContext::setMaterialIntProperty(const std::u16string& name, const std::u16string& property, int32_t value) {
    if (auto* material = findVexoMaterial(model_, name))
        material->setIntProperty(property, value);
}

void SceneContext::setMaterialFloatProperty(const std::u16string& name, const std::u16string& property, float value) {
    if (auto* material = findVexoMaterial(model_, name))
        material->setFloatProperty(property, value);
}

// The text arrives as a pointer and a count of UTF-16 units, not as a string.
void SceneContext::setMaterialStringProperty(const std::u16string& name, const std::u16string& property,
                                             const char16_t* value, uint64_t count) {
    if (auto* material = findVexoMaterial(model_, name))
        material->setStringProperty(property, value, count);
}

} // namespace vexo
