// The save exports: the model stream, the material file and the scene archive of a session.
#include "vexo_plugin.h"

#include "session.h"
#include "vexo_sync.h"

using namespace vexo;

namespace {

SceneContext& context(VexoHandle h) {
    return *static_cast<Session*>(h)->context;
}

} // namespace

extern "C" {

void VexoSaveRawToFile(VexoHandle h, const char16_t* path) {
    VexoSync::saveRawToFile(context(h), path);
}

// One function under both names.
void SaveToFile(VexoHandle h, const char16_t* path) __attribute__((alias("VexoSaveRawToFile")));

void VexoSaveProcessedToFile(VexoHandle h, const char16_t* path) {
    VexoSync::saveProcessedToFile(context(h), path);
}

void VexoSaveMaterialToFile(VexoHandle h, const char16_t* path) {
    VexoSync::saveMaterialXml(context(h), path);
}

bool VexoSaveRawToVxp(VexoHandle h, const char16_t* path) {
    return VexoSync::saveToArchive(context(h), path, false);
}

bool VexoSaveProcessedToVxp(VexoHandle h, const char16_t* path) {
    return VexoSync::saveToArchive(context(h), path, true);
}

bool VexoSaveExtToVxp(VexoHandle h, const char16_t* external, const char16_t* path) {
    return VexoSync::saveExternalToArchive(context(h), external, path);
}

} // extern "C"
