// Helpers of the Tandem tests: the plug-in's toolbar in the test host, the states of its actions and waiting for
// work queued to the main thread.
#pragma once

#include "tandem_control.h"

#include <functional>

namespace plugin_test {

using maxlinker::TandemAction;

// Adds the plug-in's toolbar to the test host's main window (once per process).
void ensureToolbar();

// Enabled, checkable and checked state of the first action of the row.
struct ActionState {
    bool enabled = false;
    bool checkable = false;
    bool checked = false;
    bool operator==(const ActionState& other) const {
        return enabled == other.enabled && checkable == other.checkable && checked == other.checked;
    }
};
ActionState actionState(TandemAction row);
void setActionState(TandemAction row, ActionState state);

// Runs the event loop until `done` holds or `timeoutMs` passed; whether it holds.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

} // namespace plugin_test
