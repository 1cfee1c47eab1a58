// The link: make sure the renderer runs (starting it through its launcher when it does not), wait until it is
// ready, tell it the caller's plug-in file and wait until it reports the link.
#pragma once

#include "vexo_plugin.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace vexo {

// The link's pauses and limits, kept in the process-wide state (connector_state.h). A test may shorten them or
// replace the clock; nothing else changes them.
struct LinkTiming {
    std::chrono::milliseconds pause{300};
    std::chrono::milliseconds retryDelay{3000};
    // A single run of the link gives up with NotReachable once this much time has passed, whatever it waits for.
    std::chrono::milliseconds deadline{60000};
    // Consecutive polls that find no status mapping while waiting for the renderer to become ready.
    int absentStatusPolls = 16;
    std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
    std::function<void(std::chrono::milliseconds)> sleep = [](std::chrono::milliseconds d) {
        std::this_thread::sleep_for(d);
    };
};

// True when the renderer's updater runs while its launcher does not.
bool isUpdaterRunning();

// One run of the link.
LinkResult linkRenderer();

// Stores the plug-in file and runs the link, once more after the retry delay when the renderer was not reachable.
LinkResult startLink(const std::u16string& pluginFile);

} // namespace vexo
