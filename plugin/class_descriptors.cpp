/*
 * Holds the descriptors the host queries to list and create the plug-in's two classes. Each
 * descriptor is a function-local static returned by Instance, answers fixed names and ids, and
 * makes a new object in Create. The maxLinker descriptor also owns the action table: it is built
 * on the first GetActionTable call and deleted with the descriptor.
 */
#include "class_descriptors.h"

#include "max_linker.h"
#include "plugin_entry.h"
#include "vexo_action_table.h"
#include "vexo_export.h"

#include "core_interface.h"

#include <cstring>

namespace maxlinker {

maxLinkerClassDesc* maxLinkerClassDesc::Instance() {
    static maxLinkerClassDesc descriptor;
    return &descriptor;
}

maxLinkerClassDesc::~maxLinkerClassDesc() {
    delete actionTable_;
}

int maxLinkerClassDesc::IsPublic() {
    return 1;
}

void* maxLinkerClassDesc::Create(BOOL) {
    // maxLinker's own nothrow operator new gives null instead of throwing, so a lack of memory
    // returns null to the host.
    void* memory = maxLinker::operator new(sizeof(maxLinker), std::nothrow);
    if (!memory)
        return nullptr;
    // Members that the constructor does not set therefore read as zero.
    std::memset(memory, 0, sizeof(maxLinker));
    maxLinker* plugin = nullptr;
    try {
        plugin = ::new (memory) maxLinker();
    } catch (...) {
        // A throwing constructor frees the memory through the matching operator delete and lets
        // the exception reach the caller.
        maxLinker::operator delete(memory);
        throw;
    }
    // The pointer is cast to GUP* before it becomes void*, so the host gets the address of the GUP
    // base.
    return static_cast<GUP*>(plugin);
}

const MCHAR* maxLinkerClassDesc::ClassName() {
    return L"maxLinker";
}

const MCHAR* maxLinkerClassDesc::NonLocalizedClassName() {
    return L"maxLinker";
}

SClass_ID maxLinkerClassDesc::SuperClassID() {
    return 0x10E0;
}

Class_ID maxLinkerClassDesc::ClassID() {
    return Class_ID(0x5FA54BCD, 0x912A04AB);
}

const MCHAR* maxLinkerClassDesc::Category() {
    return L"Vexo_Converter";
}

int maxLinkerClassDesc::NumActionTables() {
    return 1;
}

ActionTable* maxLinkerClassDesc::GetActionTable(int) {
    if (actionTable_)
        return actionTable_;
    // The action context is registered only with this first build, since later calls return early;
    // without an action manager the context is skipped.
    actionTable_ = BuildVexoActionTable(PluginModuleHandle());
    if (IActionManager* actions = GetCOREInterface()->GetActionManager())
        actions->RegisterActionContext(kVexoActionContextId, L"Vexo");
    return actionTable_;
}

HINSTANCE maxLinkerClassDesc::HInstance() {
    return PluginModuleHandle();
}

const MCHAR* maxLinkerClassDesc::InternalName() {
    return L"maxLinker";
}

VexoExportClassDesc* VexoExportClassDesc::Instance() {
    static VexoExportClassDesc descriptor;
    return &descriptor;
}

int VexoExportClassDesc::IsPublic() {
    return 1;
}

void* VexoExportClassDesc::Create(BOOL) {
    try {
        // A constructor exception also becomes null.
        return static_cast<SceneExport*>(new (std::nothrow) VexoExport);
    } catch (...) {
        return nullptr;
    }
}

const MCHAR* VexoExportClassDesc::ClassName() {
    return L"_VEXO_CONVERTER";
}

const MCHAR* VexoExportClassDesc::NonLocalizedClassName() {
    return L"_VEXO_CONVERTER";
}

SClass_ID VexoExportClassDesc::SuperClassID() {
    return 0xA20;
}

Class_ID VexoExportClassDesc::ClassID() {
    return Class_ID(0x4F151866, 0x32B573F7);
}

const MCHAR* VexoExportClassDesc::Category() {
    return L"_Scene Export";
}

} // namespace maxlinker
