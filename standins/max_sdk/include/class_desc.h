// Class descriptors: what a plug-in library tells the host about each class it provides.
#pragma once

#include "max_types.h"

class ActionTable;

class MAXSDK_API ClassDesc {
public:
    virtual ~ClassDesc();
    virtual int IsPublic() = 0;
    // A new object of the class, owned by the caller, as a pointer to the base of its super class (GUP*,
    // SceneExport*); null when none could be made.
    virtual void* Create(BOOL loading = FALSE) = 0;
    virtual const MCHAR* ClassName() = 0;
    virtual const MCHAR* NonLocalizedClassName() = 0;
    virtual SClass_ID SuperClassID() = 0;
    virtual Class_ID ClassID() = 0;
    virtual const MCHAR* Category() = 0;
    virtual int NumActionTables();
    virtual ActionTable* GetActionTable(int index);
    virtual HINSTANCE HInstance();
    virtual const MCHAR* InternalName();
};

class MAXSDK_API ClassDesc2 : public ClassDesc {
public:
    ~ClassDesc2() override;
};
