// What the SDK library keeps for the host: its settings, main window, scene, plug-in classes and managers.
#pragma once

#include "action_table.h"
#include "class_desc.h"
#include "host.h"
#include "menu_manager.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

class QMainWindow;

namespace maxhost {

class MenuManager;
class ActionManager;

struct HostState {
    HostSettings settings;
    QMainWindow* mainWindow = nullptr;
    std::shared_ptr<const standin::Scene> scene;
    std::vector<ClassDesc*> exporters;
    bool answerMessageBoxes = false;
};

HostState& hostState();
MenuManager& menuManager();
ActionManager& actionManager();

} // namespace maxhost
