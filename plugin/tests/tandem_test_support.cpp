#include "tandem_test_support.h"

#include "toolbar_entries.h"

#include "core_interface.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace plugin_test {

using maxlinker::ForEachTandemAction;

void ensureToolbar() {
    // Added once per plug-in state; a test's fresh state adds it again.
    maxlinker::AddVexoToolbar(GetCOREInterface()->GetQmaxMainWindow());
}

ActionState actionState(TandemAction row) {
    ActionState state;
    bool found = false;
    ForEachTandemAction(row, [&](QAction* a) {
        if (found)
            return;
        found = true;
        state = {a->isEnabled(), a->isCheckable(), a->isChecked()};
    });
    return state;
}

void setActionState(TandemAction row, ActionState state) {
    ForEachTandemAction(row, [&](QAction* a) {
        a->setEnabled(state.enabled);
        a->setCheckable(state.checkable);
        a->setChecked(state.checked);
    });
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Deferred deletions wait for an event loop that this one is not.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(5);
    }
    return true;
}

} // namespace plugin_test
