// The entity exports: scenes, lights, path element names, entity properties and the four entity messages.
#include "vexo_plugin.h"

#include "entity_json.h"
#include "entity_messages.h"
#include "export_guard.h"
#include "scene_entity.h"
#include "session.h"

#include <string>

using namespace vexo;

namespace {

// The entity that a property call addresses, or null. Camera and metadata ignore the name; lights, scenes and
// camera animations are looked up and never created here.
VexoEntity* addressedEntity(SceneContext& context, uint32_t type, const char16_t* name) {
    // The type is cast to the enum without a range check, so a value that none of the five cases
    // names falls out of the switch to null, and the property exports then ignore the call.
    switch (static_cast<EntityType>(type)) {
    case EntityType::Camera:
        // These two cases take the address of a reference, so they never give null, whatever the
        // name.
        return &context.camera();
    case EntityType::Light:
        return context.lights().find(textArg(name));
    case EntityType::Scene:
        return context.scenes().find(textArg(name));
    case EntityType::MetaData:
        return &context.metadata();
    case EntityType::CameraAnimation:
        return context.cameraAnimations().find(textArg(name));
    }
    return nullptr;
}

// Reset and delete reach the four scene entities only.
VexoEntity* resettableEntity(SceneContext& context, uint32_t type, const char16_t* name) {
    // An unsigned comparison: any type above MetaData's value, a large unknown one included, gives
    // null without entering the switch; values at or below it still go through addressedEntity.
    return type <= static_cast<uint32_t>(EntityType::MetaData) ? addressedEntity(context, type, name) : nullptr;
}

} // namespace

extern "C" {

void VexoAddScene(VexoHandle h, const char16_t* name) {
    // A null name is added under the empty text; with a null handle sessionExport returns before
    // the lambda runs, so nothing is added.
    sessionExport(__func__, h, [&](Session& s) { s.context->scenes().add(textArg(name)); });
}

void VexoDeleteScene(VexoHandle h, const char16_t* name) {
    sessionExport(__func__, h, [&](Session& s) { s.context->scenes().remove(textArg(name)); });
}

void VexoClearScenes(VexoHandle h) {
    // Clears only the session's scene list; the change reaches the scenes payload at the next
    // VexoSendScenes.
    sessionExport(__func__, h, [](Session& s) { s.context->scenes().clear(); });
}

void VexoAddLight(VexoHandle h, const char16_t* name) {
    sessionExport(__func__, h, [&](Session& s) { s.context->lights().add(textArg(name)); });
}

void VexoDeleteLight(VexoHandle h, const char16_t* name) {
    sessionExport(__func__, h, [&](Session& s) { s.context->lights().remove(textArg(name)); });
}

void VexoClearLights(VexoHandle h) {
    sessionExport(__func__, h, [](Session& s) { s.context->lights().clear(); });
}

void VexoSetPathElementName(VexoHandle h, const char16_t* id, const char16_t* name) {
    // These id-to-name pairs are written as the "groups" array of the lights payload, each as an
    // object with "id" and "name".
    sessionExport(__func__, h, [&](Session& s) { s.context->setPathElementName(textArg(id), textArg(name)); });
}

void VexoDeletePathElementName(VexoHandle h, const char16_t* id) {
    sessionExport(__func__, h, [&](Session& s) { s.context->removePathElementName(textArg(id)); });
}

void VexoClearPathElementNames(VexoHandle h) {
    sessionExport(__func__, h, [](Session& s) { s.context->clearPathElementNames(); });
}

void VexoSetEntityIntProperty(VexoHandle h, uint32_t type, const char16_t* entity, const char16_t* property,
                              int32_t value) {
    sessionExport(__func__, h, [&](Session& s) {
        // When addressedEntity finds nothing, such as a light name never added, the value is
        // dropped without a report.
        if (VexoEntity* target = addressedEntity(*s.context, type, entity))
            target->setIntProperty(textArg(property), value);
    });
}

void VexoSetEntityFloatProperty(VexoHandle h, uint32_t type, const char16_t* entity, const char16_t* property,
                                float value) {
    sessionExport(__func__, h, [&](Session& s) {
        if (VexoEntity* target = addressedEntity(*s.context, type, entity))
            target->setFloatProperty(textArg(property), value);
    });
}

// Null values are none, whatever the count.
void VexoSetEntityFloatArrayProperty(VexoHandle h, uint32_t type, const char16_t* entity, const char16_t* property,
                                     const float* values, uint64_t count) {
    sessionExport(__func__, h, [&](Session& s) {
        // Example: null values with count 4 pass count 0, so setFloatArrayProperty is never asked
        // to read four floats through a null pointer.
        if (VexoEntity* target = addressedEntity(*s.context, type, entity))
            target->setFloatArrayProperty(textArg(property), values, values ? count : 0);
    });
}

void VexoSetEntityStringProperty(VexoHandle h, uint32_t type, const char16_t* entity, const char16_t* property,
                                 const char16_t* value) {
    sessionExport(__func__, h, [&](Session& s) {
        if (VexoEntity* target = addressedEntity(*s.context, type, entity)) {
            // textArg turns a null value into the empty text, so the length below is taken on a
            // valid string.
            const char16_t* text = textArg(value);
            // The size counts the terminating NUL: u"ab" gives 3 and u"" gives 1, so the
            // terminator is passed along with the text.
            target->setStringProperty(textArg(property), text, std::char_traits<char16_t>::length(text) + 1);
        }
    });
}

void VexoResetEntityProperty(VexoHandle h, uint32_t type, const char16_t* entity) {
    sessionExport(__func__, h, [&](Session& s) {
        // Camera animations and other types past MetaData are filtered out by resettableEntity, so
        // this does nothing for them.
        if (VexoEntity* target = resettableEntity(*s.context, type, entity))
            target->resetProperties();
    });
}

void VexoDeleteEntityProperty(VexoHandle h, uint32_t type, const char16_t* entity, const char16_t* property) {
    sessionExport(__func__, h, [&](Session& s) {
        if (VexoEntity* target = resettableEntity(*s.context, type, entity))
            target->removeProperty(textArg(property));
    });
}

void VexoSendCamera(VexoHandle h) {
    sessionExport(__func__, h, [](Session& s) {
        // sendGatedMessage runs the writer before it returns, so the lambdas below may capture
        // this reference.
        const SceneContext& context = *s.context;
        // A camera with no property and no model path has a null JSON value, so the message text
        // is the dump of null.
        sendGatedMessage(
            [&] { return sendCommandText(SocketCommand::Camera, VexoSync::entityJsonText(context.camera())); });
    });
}

void VexoSendScenes(VexoHandle h) {
    sessionExport(__func__, h, [](Session& s) {
        const SceneContext& context = *s.context;
        // The Scenes command goes out with the session's model path and each scene's JSON; the
        // Boolean result is dropped because the export returns nothing.
        sendGatedMessage([&] { return VexoSync::sendScenes(context); });
    });
}

void VexoSendLights(VexoHandle h) {
    sessionExport(__func__, h, [](Session& s) {
        const SceneContext& context = *s.context;
        sendGatedMessage([&] { return VexoSync::sendLights(context); });
    });
}

void VexoSendMetaData(VexoHandle h) {
    sessionExport(__func__, h, [](Session& s) {
        const SceneContext& context = *s.context;
        sendGatedMessage([&] {
            // Metadata goes out under the MetaDataEntity command as a single entity JSON, like the
            // camera and unlike the scenes and lights payloads.
            return sendCommandText(SocketCommand::MetaDataEntity, VexoSync::entityJsonText(context.metadata()));
        });
    });
}

} // extern "C"
