// Test helper: acts on a modal window from inside the nested event loop that shows it.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs action on the next active modal window of type T as soon as one is up. Arm it before the call that opens
// the window: that call blocks in its own event loop, where the polling timer fires.
template <typename T> void onNextModal(std::function<void(T*)> action, int attempts = 1000) {
    QTimer::singleShot(5, [action, attempts] {
        if (T* window = qobject_cast<T*>(QApplication::activeModalWidget())) {
            action(window);
            return;
        }
        if (attempts > 0)
            onNextModal<T>(action, attempts - 1);
    });
}
