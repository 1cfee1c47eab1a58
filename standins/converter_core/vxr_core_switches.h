// Switches of the converter core's stand-in that the host program and tests set: how the core reports its events
// and how the next command ends. They live in a small library of their own, so that the host program can set them
// without loading the core (and with it a connector library) before the plug-in that links the core.
#pragma once

#ifndef VXR_CORE_API
#define VXR_CORE_API __attribute__((visibility("default")))
#endif

namespace vxr_core_switches {

// When on, a command runs on a worker thread while the calling thread waits in InternalDoExport, so every event
// of the command reaches the callback from that worker, as the real core may do.
VXR_CORE_API void SetEventsFromWorker(bool on);
// When on, the next model build stops after "SYNC_START" as if the user had cancelled it, and returns 2.
VXR_CORE_API void CancelNextBuild(bool on);

// What the core reads: the worker switch, and the cancel switch, which reading turns off.
VXR_CORE_API bool EventsFromWorker();
VXR_CORE_API bool TakeCancelNextBuild();

} // namespace vxr_core_switches
