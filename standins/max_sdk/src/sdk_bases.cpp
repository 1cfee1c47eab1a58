// Out-of-line members of the SDK's base classes, so that their vtables live in the SDK library.
#include "action_table.h"
#include "class_desc.h"
#include "core_interface.h"
#include "gup.h"
#include "menu_manager.h"
#include "scene_export.h"

#include <cstdlib>

// A zero-size request is rounded up to 1 byte so it still gets a unique non-null pointer; failure
// throws bad_alloc, as the standard operator new does.
void* MaxHeapOperators::operator new(std::size_t size) {
    if (void* memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}

// Returns null on failure instead of throwing.
void* MaxHeapOperators::operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size ? size : 1);
}

// Frees with std::free to match the malloc in both forms of new.
void MaxHeapOperators::operator delete(void* memory) noexcept {
    std::free(memory);
}

void MaxHeapOperators::operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}

ClassDesc::~ClassDesc() = default;
// Defaults give no action tables and a null instance and internal name.
int ClassDesc::NumActionTables() {
    return 0;
}
ActionTable* ClassDesc::GetActionTable(int) {
    return nullptr;
}
HINSTANCE ClassDesc::HInstance() {
    return nullptr;
}
const MCHAR* ClassDesc::InternalName() {
    return nullptr;
}

ClassDesc2::~ClassDesc2() = default;

GUP::GUP() = default;
GUP::~GUP() = default;
// GUP's defaults do nothing and return 0.
DWORD_PTR GUP::Control(DWORD) {
    return 0;
}
int GUP::Save(ISave*) {
    return 0;
}
int GUP::Load(ILoad*) {
    return 0;
}

SceneExport::SceneExport() = default;
SceneExport::~SceneExport() = default;
// By default no export option is supported.
BOOL SceneExport::SupportsOptions(int, DWORD) {
    return FALSE;
}

IScene::~IScene() = default;
ActionCallback::~ActionCallback() = default;
IActionManager::~IActionManager() = default;
IMenuItem::~IMenuItem() = default;
IMenu::~IMenu() = default;
IMenuContext::~IMenuContext() = default;
IMenuManager::~IMenuManager() = default;
FPInterface::~FPInterface() = default;
ViewExp::~ViewExp() = default;
IColorManager::~IColorManager() = default;
IPathConfigMgr::~IPathConfigMgr() = default;
