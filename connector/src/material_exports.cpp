// The material exports: each converts its arguments and forwards to the session's scene context.
#include "vexo_plugin.h"

#include "export_guard.h"
#include "session.h"

#include <string>

using namespace vexo;

extern "C" {

// The name is first mapped through storedMaterialName. The XML of an existing material is
// replaced; otherwise a new material is added through the model.
void AddMaterial(VexoHandle h, const char16_t* name, const char16_t* xml) {
    sessionExport(__func__, h, [&](Session& s) {
        auto& scene = *s.context;
        // The reset, type and property exports below look names up exactly as passed, without this
        // mapping.
        const std::u16string stored = storedMaterialName(textArg(name));
        if (scene.hasMaterial(stored))
            scene.setMaterialXml(stored, textArg(xml));
        else
            scene.model().addMaterial(stored, textArg(xml));
    });
}

// An existing material of that stored name is left unchanged.
void VexoAddMaterial(VexoHandle h, const char16_t* name) {
    sessionExport(__func__, h, [&](Session& s) {
        auto& scene = *s.context;
        const std::u16string stored = storedMaterialName(textArg(name));
        if (!scene.hasMaterial(stored))
            scene.model().addVexoMaterial(stored);
    });
}

void VexoResetMaterial(VexoHandle h, const char16_t* name) {
    sessionExport(__func__, h, [&](Session& s) {
        auto& scene = *s.context;
        // A name that is not a material makes this call do nothing; the same holds for the type
        // and property setters below.
        if (scene.hasMaterial(textArg(name)))
            scene.resetMaterial(textArg(name));
    });
}

void VexoSetMaterialType(VexoHandle h, const char16_t* name, uint32_t type) {
    sessionExport(__func__, h, [&](Session& s) {
        auto& scene = *s.context;
        if (scene.hasMaterial(textArg(name)))
            scene.setMaterialType(textArg(name), type);
    });
}

void VexoSetMaterialIntProperty(VexoHandle h, const char16_t* name, const char16_t* property, int32_t value) {
    sessionExport(__func__, h, [&](Session& s) {
        auto& scene = *s.context;
        if (scene.hasMaterial(textArg(name)))
            scene.setMaterialIntProperty(textArg(name), textArg(property), value);
    });
}

void VexoSetMaterialFloatProperty(VexoHandle h, const char16_t* name, const char16_t* property, float value) {
    sessionExport(__func__, h, [&](Session& s) {
        auto& scene = *s.context;
        if (scene.hasMaterial(textArg(name)))
            scene.setMaterialFloatProperty(textArg(name), textArg(property), value);
    });
}

void VexoSetMaterialStringProperty(VexoHandle h, const char16_t* name, const char16_t* property,
                                   const char16_t* value) {
    sessionExport(__func__, h, [&](Session& s) {
        auto& scene = *s.context;
        const char16_t* text = textArg(value);
        if (scene.hasMaterial(textArg(name)))
            scene.setMaterialStringProperty(textArg(name), textArg(property), text,
                                            std::char_traits<char16_t>::length(text) + 1);
    });
}

void VexoRemoveMaterialProperty(VexoHandle h, const char16_t* name, const char16_t* property) {
    // Unlike the setters, this export does not check hasMaterial and forwards the call directly.
    sessionExport(__func__, h,
                  [&](Session& s) { s.context->removeMaterialProperty(textArg(name), textArg(property)); });
}

} // extern "C"
