// Scene exporters: plug-in classes that the host runs to write the scene to a file of their extension.
#pragma once

#include "max_heap.h"
#include "max_types.h"

class Interface;

namespace standin {
struct Scene;
}

// The scene as an exporter sees it.
class MAXSDK_API IScene {
public:
    virtual ~IScene();
    // The host's scene contents; null when the host holds no scene.
    virtual const standin::Scene* Contents() = 0;
};

class MAXSDK_API ExpInterface : public MaxHeapOperators {
public:
    IScene* theScene = nullptr;
};

// Option bits of DoExport.
constexpr DWORD SCENE_EXPORT_SELECTED = 0x1;

class MAXSDK_API SceneExport : public MaxHeapOperators {
public:
    SceneExport();
    virtual ~SceneExport();
    virtual int ExtCount() = 0;
    // Extension without the dot.
    virtual const MCHAR* Ext(int n) = 0;
    virtual const MCHAR* LongDesc() = 0;
    virtual const MCHAR* ShortDesc() = 0;
    virtual const MCHAR* AuthorName() = 0;
    virtual const MCHAR* CopyrightMessage() = 0;
    virtual const MCHAR* OtherMessage1() = 0;
    virtual const MCHAR* OtherMessage2() = 0;
    virtual unsigned int Version() = 0;
    virtual void ShowAbout(HWND owner) = 0;
    virtual int DoExport(const MCHAR* name, ExpInterface* ei, Interface* i, BOOL suppressPrompts = FALSE,
                         DWORD options = 0) = 0;
    virtual BOOL SupportsOptions(int ext, DWORD options);
};
