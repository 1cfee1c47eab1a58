// Switches of the converter core's stand-in that the host program and tests set: how the core reports its events
// and how the next command ends.
#pragma once

#include "vxr_core.h"

namespace vxr_core_switches {

// When on, a command runs on a worker thread while the calling thread waits in InternalDoExport, so every event
// of the command reaches the callback from that worker, as the real core may do.
VXR_CORE_API void SetEventsFromWorker(bool on);
// When on, the next model build stops after "SYNC_START" as if the user had cancelled it, and returns 2.
VXR_CORE_API void CancelNextBuild(bool on);

} // namespace vxr_core_switches
