// The host's core interface: its managers, folders, current scene, views, main window and file export.
#pragma once

#include "max_types.h"
#include "scene_nodes.h"

class IActionManager;
class IMenuManager;
class QMainWindow;

// Directory ids of GetDir.
constexpr int APP_MAXROOT_DIR = 20;
constexpr int APP_PLUGCFG_DIR = 38;
constexpr int APP_UI_DIR = 39;

// The identity under which GetCOREInterface hands out the full core interface.
constexpr Interface_ID CORE_INTERFACE_ID(0x64854123, 0x7B9E551C);

class MAXSDK_API FPInterface {
public:
    virtual ~FPInterface();
};

class MAXSDK_API ViewExp {
public:
    virtual ~ViewExp();
    virtual BOOL IsPerspView() = 0;
};

class MAXSDK_API Interface : public FPInterface {
public:
    virtual IMenuManager* GetMenuManager() = 0;
    virtual IActionManager* GetActionManager() = 0;
    virtual HWND GetMAXHWnd() = 0;
    virtual QMainWindow* GetQmaxMainWindow() = 0;
    // A host folder; 39 ends with a separator. Empty for an unknown id.
    virtual const MCHAR* GetDir(int which) = 0;
    // The open scene file's full path and file name; both empty while the scene was never saved.
    virtual const MCHAR* GetCurFilePath() = 0;
    virtual const MCHAR* GetCurFileName() = 0;
    virtual ViewExp& GetActiveViewExp() = 0;
    // Exports the scene to `name` with the exporter that takes its extension (or the given exporter class) and
    // returns that exporter's result; 0 when no exporter takes it.
    virtual int ExportToFile(const MCHAR* name, BOOL suppressPrompts = FALSE, DWORD options = 0,
                             const Class_ID* exporterID = nullptr) = 0;
    // The current time, the selection, creation of objects by class and view redraws (kept with the scene nodes).
    virtual TimeValue GetTime();
    virtual int GetSelNodeCount();
    // Null for an index outside the selection.
    virtual INode* GetSelNode(int index);
    // A new object of the class, owned by the host's scene; null for a class the host does not know.
    virtual void* CreateInstance(SClass_ID superID, Class_ID classID);
    virtual void RedrawViews(TimeValue t, DWORD vpFlags = REDRAW_NORMAL, void* byWho = nullptr);
};

class MAXSDK_API Interface14 : public Interface {};

MAXSDK_API Interface* GetCOREInterface();
MAXSDK_API Interface14* GetCOREInterface14();
// The interface of that identity, or null.
MAXSDK_API FPInterface* GetCOREInterface(const Interface_ID& id);

// Colour themes of the host's user interface.
constexpr int kColorThemeDark = 0;
constexpr int kColorThemeLight = 1;

class MAXSDK_API IColorManager {
public:
    virtual ~IColorManager();
    virtual int GetColorTheme() = 0;
};

MAXSDK_API IColorManager* GetColorManager();

// The host's configured folders.
class MAXSDK_API IPathConfigMgr {
public:
    virtual ~IPathConfigMgr();
    static IPathConfigMgr* GetPathConfigMgr();
    virtual const MCHAR* GetDir(int which) = 0;
};

namespace MaxSDK {
namespace Util {
// Makes the module's texts follow the host's language pack.
MAXSDK_API void UseLanguagePackLocale(HINSTANCE module);
// The host's language id: 1033 English, 2052 Chinese.
MAXSDK_API int GetLanguageID();
} // namespace Util
} // namespace MaxSDK
