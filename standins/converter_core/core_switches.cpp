/*
 * Process-wide atomic switches. One says whether export commands run on a worker thread. The other
 * is a one-shot request that cancels the next build and is cleared by the read that finds it.
 */
#include "vxr_core_switches.h"

#include <atomic>

namespace vxr_core_switches {

namespace {

std::atomic<bool> g_eventsFromWorker{false};
std::atomic<bool> g_cancelNextBuild{false};

} // namespace

void SetEventsFromWorker(bool on) {
    g_eventsFromWorker = on;
}

void CancelNextBuild(bool on) {
    g_cancelNextBuild = on;
}

bool EventsFromWorker() {
    return g_eventsFromWorker;
}

// exchange reads and clears in one step, so only one caller sees a set request.
bool TakeCancelNextBuild() {
    return g_cancelNextBuild.exchange(false);
}

} // namespace vxr_core_switches
