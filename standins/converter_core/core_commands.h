// The commands that the core performs inside a host export.
#pragma once

#include "core_state.h"

#include <string>

namespace standin {
struct Scene;
}

namespace vxr_core {

// Runs the command on the scene (null: the host holds none), whose model the renderer knows by `modelPath`, and
// returns InternalDoExport's result.
int runCommand(const PendingCommand& command, const standin::Scene* scene, const std::u16string& modelPath);

} // namespace vxr_core
