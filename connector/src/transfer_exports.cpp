// The scene transfer exports: the session's model, or a merged copy, to the renderer on the open sync connection.
#include "vexo_plugin.h"

#include "export_guard.h"
#include "scene_transfer.h"
#include "session.h"

using namespace vexo;

extern "C" {

void VexoSendRaw(VexoHandle h) {
    sessionExport(__func__, h, [](Session& s) { VexoSync::sendRaw(*s.context, s.genMatInstances != 0); });
}

void SendModel(VexoHandle h) {
    VexoSendRaw(h);
}

void VexoSendProcessed(VexoHandle h) {
    sessionExport(__func__, h, [](Session& s) { VexoSync::sendProcessed(*s.context, s.genMatInstances != 0); });
}

} // extern "C"
