// Allocation failure on demand: this program replaces the global operator new so that a chosen allocation throws
// std::bad_alloc.
#pragma once

#include "vexo_plugin.h"

#include <functional>
#include <string>

namespace allocation_failure {

// Makes the index-th allocation from now on fail, counted from 0.
void arm(long index);
// Lets every allocation succeed again.
void disarm();
// Whether the armed allocation was reached and failed: the exports turn the exception into their failure value.
bool failureMet();

using SessionStep = std::function<void(VexoHandle)>;

// Runs `call` on fresh sessions made ready by `prefix`, with each of the call's allocations failing in turn, until a
// run meets no failure. After a failed call `state` must describe the session as after `prefix` alone; after the
// call that succeeds, as after `prefix` and a call that never failed (which a call that got over its failed
// allocation may leave too). `state` runs with allocations allowed.
void failEachAllocation(const SessionStep& prefix, const SessionStep& call,
                        const std::function<std::string(VexoHandle)>& state);

} // namespace allocation_failure
