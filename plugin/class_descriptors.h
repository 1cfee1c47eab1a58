// The descriptors of the plug-in's two classes: the plug-in object and the ".vxp" scene exporter.
#pragma once

#include "class_desc.h"

namespace maxlinker {

class VexoActionTable;

class maxLinkerClassDesc : public ClassDesc2 {
public:
    // The one descriptor, built on the first call and destroyed when the library is unloaded (with its table).
    static maxLinkerClassDesc* Instance();
    ~maxLinkerClassDesc() override;

    int IsPublic() override;
    // A new plug-in object on the host's heap, zero-filled before it is constructed; null when no memory.
    void* Create(BOOL loading = FALSE) override;
    const MCHAR* ClassName() override;
    const MCHAR* NonLocalizedClassName() override;
    SClass_ID SuperClassID() override;
    Class_ID ClassID() override;
    const MCHAR* Category() override;
    int NumActionTables() override;
    // The action table, built on the first call whatever the index.
    ActionTable* GetActionTable(int index) override;
    HINSTANCE HInstance() override;
    const MCHAR* InternalName() override;

private:
    VexoActionTable* actionTable_ = nullptr;
};

class VexoExportClassDesc : public ClassDesc {
public:
    static VexoExportClassDesc* Instance();

    int IsPublic() override;
    // A new exporter on the host's heap; null when it cannot be made.
    void* Create(BOOL loading = FALSE) override;
    const MCHAR* ClassName() override;
    const MCHAR* NonLocalizedClassName() override;
    SClass_ID SuperClassID() override;
    Class_ID ClassID() override;
    const MCHAR* Category() override;
};

} // namespace maxlinker
