// Global utility plug-ins: objects that the host creates at start-up, starts, and stops at shutdown.
#pragma once

#include "max_heap.h"
#include "max_types.h"

class ISave;
class ILoad;

constexpr DWORD GUPRESULT_KEEP = 0;
constexpr DWORD GUPRESULT_NOKEEP = 1;

class MAXSDK_API GUP : public MaxHeapOperators {
public:
    GUP();
    virtual ~GUP();
    // GUPRESULT_KEEP keeps the plug-in loaded.
    virtual DWORD Start() = 0;
    virtual void Stop() = 0;
    virtual void DeleteThis() = 0;
    virtual DWORD_PTR Control(DWORD parameter);
    virtual int Save(ISave* save);
    virtual int Load(ILoad* load);
};
