// The entity exports: scenes, lights, path element names, entity properties and the four entity messages.
#include "vexo_plugin.h"

#include "entity_messages.h"
#include "scene_entity.h"
#include "session.h"
#include "vexo_sync.h"

#include <memory>
#include <string>

using namespace vexo;

namespace {

SceneContext& contextOf(VexoHandle h) {
    return *static_cast<Session*>(h)->context;
}

template <typename Map> VexoEntity* findIn(Map& map, const char16_t* name) {
    auto found = map.find(std::u16string(name));
    return found == map.end() ? nullptr : found->second.get();
}

// The entity that a property call addresses, or null. Camera and metadata ignore the name; lights, scenes and
// camera animations are looked up and never created here.
VexoEntity* addressedEntity(SceneContext& context, uint32_t type, const char16_t* name) {
    switch (static_cast<EntityType>(type)) {
    case EntityType::Camera:
        return context.camera.get();
    case EntityType::Light:
        return findIn(context.lights, name);
    case EntityType::Scene:
        return findIn(context.scenes, name);
    case EntityType::MetaData:
        return context.metadata.get();
    case EntityType::CameraAnimation:
        return findIn(context.cameraAnimations, name);
    }
    return nullptr;
}

// Reset and delete reach the four scene entities only.
VexoEntity* resettableEntity(SceneContext& context, uint32_t type, const char16_t* name) {
    return type <= static_cast<uint32_t>(EntityType::MetaData) ? addressedEntity(context, type, name) : nullptr;
}

} // namespace

extern "C" {

void VexoAddScene(VexoHandle h, const char16_t* name) {
    contextOf(h).scenes[name] = std::make_unique<SceneEntity>();
}

void VexoDeleteScene(VexoHandle h, const char16_t* name) {
    contextOf(h).scenes.erase(name);
}

void VexoClearScenes(VexoHandle h) {
    contextOf(h).scenes.clear();
}

void VexoAddLight(VexoHandle h, const char16_t* name) {
    contextOf(h).lights[name] = std::make_unique<SceneEntity>();
}

void VexoDeleteLight(VexoHandle h, const char16_t* name) {
    contextOf(h).lights.erase(name);
}

void VexoClearLights(VexoHandle h) {
    contextOf(h).lights.clear();
}

void VexoSetPathElementName(VexoHandle h, const char16_t* id, const char16_t* name) {
    contextOf(h).pathElementNames[id] = name;
}

void VexoDeletePathElementName(VexoHandle h, const char16_t* id) {
    contextOf(h).pathElementNames.erase(id);
}

void VexoClearPathElementNames(VexoHandle h) {
    contextOf(h).pathElementNames.clear();
}

void VexoSetEntityIntProperty(VexoHandle h, uint32_t type, const char16_t* entity, const char16_t* property,
                              int32_t value) {
    if (VexoEntity* target = addressedEntity(contextOf(h), type, entity))
        target->setIntProperty(property, value);
}

void VexoSetEntityFloatProperty(VexoHandle h, uint32_t type, const char16_t* entity, const char16_t* property,
                                float value) {
    if (VexoEntity* target = addressedEntity(contextOf(h), type, entity))
        target->setFloatProperty(property, value);
}

void VexoSetEntityFloatArrayProperty(VexoHandle h, uint32_t type, const char16_t* entity, const char16_t* property,
                                     const float* values, uint64_t count) {
    if (VexoEntity* target = addressedEntity(contextOf(h), type, entity))
        target->setFloatArrayProperty(property, values, count);
}

void VexoSetEntityStringProperty(VexoHandle h, uint32_t type, const char16_t* entity, const char16_t* property,
                                 const char16_t* value) {
    if (VexoEntity* target = addressedEntity(contextOf(h), type, entity))
        target->setStringProperty(property, value, std::char_traits<char16_t>::length(value) + 1);
}

void VexoResetEntityProperty(VexoHandle h, uint32_t type, const char16_t* entity) {
    if (VexoEntity* target = resettableEntity(contextOf(h), type, entity))
        target->resetProperties();
}

void VexoDeleteEntityProperty(VexoHandle h, uint32_t type, const char16_t* entity, const char16_t* property) {
    if (VexoEntity* target = resettableEntity(contextOf(h), type, entity))
        target->removeProperty(property);
}

void VexoSendCamera(VexoHandle h) {
    const SceneContext& context = contextOf(h);
    sendGatedMessage([&] { return sendCommandText(SocketCommand::Camera, VexoSync::entityJsonText(*context.camera)); });
}

void VexoSendScenes(VexoHandle h) {
    const SceneContext& context = contextOf(h);
    sendGatedMessage([&] { return VexoSync::sendScenes(context); });
}

void VexoSendLights(VexoHandle h) {
    const SceneContext& context = contextOf(h);
    sendGatedMessage([&] { return VexoSync::sendLights(context); });
}

void VexoSendMetaData(VexoHandle h) {
    const SceneContext& context = contextOf(h);
    sendGatedMessage(
        [&] { return sendCommandText(SocketCommand::MetaDataEntity, VexoSync::entityJsonText(*context.metadata)); });
}

} // extern "C"
