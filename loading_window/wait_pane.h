#pragma once

#include <functional>

class MainWindow;

// Called once from the event loop after the window is shown; lets a test look at the live window.
using AfterShowHook = std::function<void(MainWindow&)>;

// The whole loading-window program. The command line holds exactly four arguments: the picture path, the language
// code ("CN" selects the translation), the translation file path and the parent's process id. Returns -1 for any
// other argument count before a Qt object exists, otherwise the event loop's result; ends the process with 0 from
// the watcher thread once the parent is gone.
int runWaitPane(int argc, char** argv, const AfterShowHook& afterShow = {});
