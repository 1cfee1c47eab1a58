#include "qt_slot_pool.h"

namespace maxlinker {

namespace {

QtSlotPool* g_qtSlotPool = nullptr;

} // namespace

void QtSlotPool::OnUpdateInfo(QString, QString) {}

QtSlotPool* EnsureQtSlotPool() {
    if (!g_qtSlotPool)
        g_qtSlotPool = new QtSlotPool;
    return g_qtSlotPool;
}

} // namespace maxlinker
