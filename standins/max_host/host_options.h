// The host program's command line.
#pragma once

#include <map>
#include <string>
#include <vector>

// One step of the list that the host runs after the plug-in has started.
struct HostStep {
    enum class Kind {
        Action,     // run an action id through the action system
        Notify,     // broadcast a notification code
        Export,     // export the scene to a file, the exporter chosen by its extension
        Toolbar,    // trigger the toolbar button with that text
        Menu,       // trigger the menu item "Menu/Item"
        Press,      // click the button with that text in a window of the plug-ins (an export dialog's "Export")
        Stop,       // stop the plug-ins once more
        PrintUi,    // print the menu bar and the toolbars
        Screenshot, // save a picture of the main window with the plug-in's menu opened
    };
    Kind kind;
    std::string value;
};

struct HostOptions {
    std::string pluginPath;
    std::string modelPath;
    std::string rootDir;
    std::map<int, std::string> dirs; // overrides of directories 20, 38, 39
    int languageId = 1033;
    bool darkTheme = false;
    std::string scenePath; // empty: the scene was never saved
    bool perspectiveView = true;
    bool answerMessageBoxes = false;
    bool pressOk = false; // press the one button of every modal dialog that a step opens
    std::string saveAs;   // the file that every save picker a step opens is answered with; empty: left open
    std::string logFile;
    std::string consoleFile; // empty: the plug-ins' console stays on the standard output
    bool coreEventsFromWorker = false;
    std::vector<HostStep> steps;
};

// Throws std::invalid_argument with a message for an unknown option or a missing or bad value.
HostOptions parseHostOptions(int argc, char** argv, const HostOptions& defaults);

// The text that --help prints.
const char* hostUsage();
