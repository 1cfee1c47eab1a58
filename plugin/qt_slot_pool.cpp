/*
 * Creates, on first request, the single QtSlotPool held in PluginState, which receives the
 * dialogs' signals, and gives its update slot an empty body.
 */
#include "qt_slot_pool.h"

#include "plugin_state.h"

namespace maxlinker {

void QtSlotPool::OnUpdateInfo(QString, QString) {}

QtSlotPool* EnsureQtSlotPool() {
    PluginState& state = PluginState::Get();
    if (!state.slotPool)
        state.slotPool = std::make_unique<QtSlotPool>();
    return state.slotPool.get();
}

} // namespace maxlinker
