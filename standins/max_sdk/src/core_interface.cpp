// The host's core interface, its folders, views, colour theme and language, and the routing of file exports to
// the exporter classes of the loaded plug-ins.
#include "core_interface.h"

#include "action_manager.h"
#include "host_state.h"
#include "menus.h"
#include "scene_export.h"

#include <QApplication>
#include <QFont>
#include <QMainWindow>

#include <cwctype>
#include <memory>

namespace maxhost {
namespace {

class HostView : public ViewExp {
public:
    // Read at each call, so changing the settings later changes the answer for a view already
    // handed out.
    BOOL IsPerspView() override { return hostState().settings.perspectiveView ? TRUE : FALSE; }
};

class HostScene : public IScene {
public:
    // Null until setScene; the shared_ptr held in the host state keeps the pointer valid until the
    // next setScene.
    const standin::Scene* Contents() override { return hostState().scene.get(); }
};

class HostColorManager : public IColorManager {
public:
    int GetColorTheme() override { return hostState().settings.colorTheme; }
};

class HostPaths : public IPathConfigMgr {
public:
    // Same three ids and the same empty text for others as the core interface.
    const MCHAR* GetDir(int which) override { return GetCOREInterface()->GetDir(which); }
};

// Unequal lengths never match; otherwise each character is lowered with towlower, so "FBX" matches
// "fbx".
bool sameTextIgnoringCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i])))
            return false;
    return true;
}

// The text after the last dot of the file name, empty when the name has none.
std::wstring extensionOf(const std::wstring& name) {
    const size_t dot = name.find_last_of(L'.');
    const size_t separator = name.find_last_of(L"/\\");
    // A dot before the last separator belongs to a folder: "C:\\a.b\\scene" gives empty,
    // "scene.FBX" gives "FBX", and "scene." gives empty.
    if (dot == std::wstring::npos || (separator != std::wstring::npos && dot < separator))
        return {};
    return name.substr(dot + 1);
}

struct ExporterDeleter {
    // Plain delete through the virtual destructor, so the memory goes back through
    // MaxHeapOperators' operator delete.
    void operator()(SceneExport* exporter) const { delete exporter; }
};

class HostInterface : public Interface14 {
public:
    IMenuManager* GetMenuManager() override { return &menuManager(); }
    IActionManager* GetActionManager() override { return &actionManager(); }
    // The main window pointer is handed out as the window handle; null until setMainWindow.
    HWND GetMAXHWnd() override { return reinterpret_cast<HWND>(hostState().mainWindow); }
    QMainWindow* GetQmaxMainWindow() override { return hostState().mainWindow; }

    // The pointers point into the settings strings and stay valid only until those strings are
    // changed.
    const MCHAR* GetDir(int which) override {
        const HostSettings& s = hostState().settings;
        switch (which) {
        case APP_MAXROOT_DIR:
            return s.rootDir.c_str();
        case APP_PLUGCFG_DIR:
            return s.plugCfgDir.c_str();
        case APP_UI_DIR:
            return s.uiDir.c_str();
        default:
            return L"";
        }
    }

    const MCHAR* GetCurFilePath() override { return hostState().settings.scenePath.c_str(); }
    const MCHAR* GetCurFileName() override { return hostState().settings.sceneName.c_str(); }
    ViewExp& GetActiveViewExp() override { return view_; }

    // Exporters are tried in registration order. Each is created, and the first that takes the
    // file runs; the others are deleted when the loop continues. For "out.FBX" and an exporter
    // whose ExtCount is 1 and Ext(0) is "fbx", that exporter runs.
    int ExportToFile(const MCHAR* name, BOOL suppressPrompts, DWORD options, const Class_ID* exporterID) override {
        const std::wstring file = name ? name : L"";
        const std::wstring extension = extensionOf(file);
        // Copied: an export may load further classes.
        const std::vector<ClassDesc*> exporters = hostState().exporters;
        for (ClassDesc* descriptor : exporters) {
            if (exporterID && descriptor->ClassID() != *exporterID)
                continue;
            std::unique_ptr<SceneExport, ExporterDeleter> exporter(
                static_cast<SceneExport*>(descriptor->Create(FALSE)));
            // A class whose Create gives null is skipped, so a later class may still take the
            // file.
            if (!exporter)
                continue;
            // With an explicit class, the extension is not checked at all.
            bool takes = exporterID != nullptr;
            for (int i = 0; !takes && i < exporter->ExtCount(); ++i)
                takes = sameTextIgnoringCase(exporter->Ext(i) ? exporter->Ext(i) : L"", extension);
            if (!takes)
                continue;
            writeLog(
                {{"event", "ExportToFile"}, {"file", toUtf8(file)}, {"exporter", toUtf8(descriptor->ClassName())}});
            ExpInterface expInterface;
            // The exporter sees the scene only through this stack object, which lasts just for the
            // DoExport call.
            expInterface.theScene = &scene_;
            const int result = exporter->DoExport(file.c_str(), &expInterface, this, suppressPrompts, options);
            writeLog({{"event", "ExportToFile done"}, {"file", toUtf8(file)}, {"result", result}});
            return result;
        }
        // Reached when no class matched or created an exporter that took the extension; the
        // exporter is logged as null.
        writeLog({{"event", "ExportToFile"}, {"file", toUtf8(file)}, {"exporter", nullptr}});
        return 0;
    }

private:
    HostView view_;
    HostScene scene_;
};

HostInterface& hostInterface() {
    static HostInterface* instance = new HostInterface;
    return *instance;
}

} // namespace

HostState& hostState() {
    static HostState* state = new HostState;
    return *state;
}

HostSettings& settings() {
    return hostState().settings;
}

void setMainWindow(QMainWindow* window) {
    hostState().mainWindow = window;
}

void useInterfaceFont() {
    // Keeps the current family and style and changes only the size, so QApplication must already
    // exist.
    QFont font = QApplication::font();
    font.setPointSize(8);
    QApplication::setFont(font);
}

void setScene(std::shared_ptr<const standin::Scene> scene) {
    hostState().scene = std::move(scene);
}

void addClassDesc(ClassDesc* descriptor) {
    // Tables are added in index order, and a later table with the same id replaces an earlier one.
    // Exporters are appended, so earlier classes are tried first, and adding a descriptor twice
    // lists it twice.
    if (!descriptor)
        return;
    for (int i = 0; i < descriptor->NumActionTables(); ++i)
        actionManager().AddTable(descriptor->GetActionTable(i));
    if (descriptor->SuperClassID() == SCENE_EXPORT_SUPER_CLASS_ID)
        hostState().exporters.push_back(descriptor);
}

} // namespace maxhost

Interface* GetCOREInterface() {
    return &maxhost::hostInterface();
}

Interface14* GetCOREInterface14() {
    return &maxhost::hostInterface();
}

FPInterface* GetCOREInterface(const Interface_ID& id) {
    // Any other id gives null.
    return id == CORE_INTERFACE_ID ? &maxhost::hostInterface() : nullptr;
}

IColorManager* GetColorManager() {
    static maxhost::HostColorManager* manager = new maxhost::HostColorManager;
    return manager;
}

IPathConfigMgr* IPathConfigMgr::GetPathConfigMgr() {
    static maxhost::HostPaths* paths = new maxhost::HostPaths;
    return paths;
}

namespace MaxSDK {
namespace Util {

void UseLanguagePackLocale(HINSTANCE module) {
    // Only logs whether a module was passed; texts stay as they are.
    maxhost::writeLog({{"event", "UseLanguagePackLocale"}, {"module", module != nullptr}});
}

int GetLanguageID() {
    // Defaults to 1033 unless the host changed the settings.
    return maxhost::hostState().settings.languageId;
}

} // namespace Util
} // namespace MaxSDK
