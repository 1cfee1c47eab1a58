// The host's own side of the SDK library: what the host program (or a test standing in for it) sets up before it
// loads plug-ins, and the host log. Plug-ins never use this header.
#pragma once

#include "max_types.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>

class ClassDesc;
class IMenu;
class QMainWindow;

namespace standin {
struct Scene;
}

namespace maxhost {

// Values the host answers with. Set before a plug-in is loaded: plug-ins may read them once and keep them.
struct HostSettings {
    std::wstring rootDir;    // directory 20
    std::wstring plugCfgDir; // directory 38
    std::wstring uiDir;      // directory 39, ends with a separator
    int languageId = 1033;
    int colorTheme = 1;     // kColorThemeLight
    std::wstring scenePath; // full path of the open scene file, empty while it was never saved
    std::wstring sceneName; // its file name
    bool perspectiveView = true;
};

MAXSDK_API HostSettings& settings();

MAXSDK_API void setMainWindow(QMainWindow* window);
// The host's interface font: 3ds Max on Windows runs Qt with the system's default GUI font of 8 points, the size
// the plug-in's forms were drawn at. Sets the application font to that size; call once the application exists.
MAXSDK_API void useInterfaceFont();
MAXSDK_API void setScene(std::shared_ptr<const standin::Scene> scene);

// Takes a plug-in class: its action tables become known to the action manager, and a scene exporter class takes
// part in ExportToFile. The descriptor must live as long as the host uses it.
MAXSDK_API void addClassDesc(ClassDesc* descriptor);

// Runs command `id` through the callback of the activated table that holds it, or, when no table holds it,
// through each activated table's callback until one takes it. False when none does.
MAXSDK_API bool executeAction(int id);

// The menu of the main menu bar context, and the function that shows it whenever UpdateMenuBar is called.
MAXSDK_API IMenu* mainMenuBar();
MAXSDK_API void setMenuBarListener(std::function<void()> listener);

// How many registrations the notification code has.
MAXSDK_API int registeredNotifications(int code);

// When set, message boxes are not shown: each is logged and answered with OK at once.
MAXSDK_API void setAnswerMessageBoxes(bool answer);
MAXSDK_API bool answersMessageBoxes();

// The host log: one JSON object per line, with the event's fields and the writing thread's id under "thread".
// Lines go to the log file when one is set, else to standard error; a sink, when set, receives every line too.
// Safe to use from any thread.
MAXSDK_API bool setLogFile(const std::string& path);
MAXSDK_API void setLogSink(std::function<void(const std::string& line)> sink);
MAXSDK_API void writeLog(nlohmann::json record);
// The kernel's id of the calling thread (the process id on the main thread).
MAXSDK_API long threadId();

// UTF-8 and host wide text. Invalid input becomes U+FFFD (one per maximal invalid subpart of UTF-8); conversion
// stops at the first NUL.
MAXSDK_API std::string toUtf8(const std::wstring& text);
MAXSDK_API std::wstring toWide(const std::string& text);

} // namespace maxhost
