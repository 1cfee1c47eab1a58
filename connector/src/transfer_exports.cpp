// The scene transfer exports: the session's model, or a merged copy, to the renderer on the open sync connection.
#include "vexo_plugin.h"

#include "session.h"
#include "vexo_sync.h"

using namespace vexo;

namespace {

Session& session(VexoHandle h) {
    return *static_cast<Session*>(h);
}

} // namespace

extern "C" {

void VexoSendRaw(VexoHandle h) {
    Session& s = session(h);
    VexoSync::sendRaw(*s.context, s.genMatInstances != 0);
}

void SendModel(VexoHandle h) {
    VexoSendRaw(h);
}

void VexoSendProcessed(VexoHandle h) {
    Session& s = session(h);
    VexoSync::sendProcessed(*s.context, s.genMatInstances != 0);
}

} // extern "C"
