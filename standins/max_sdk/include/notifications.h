// Host notifications: functions that the host calls, with the parameter they were registered with, when an event
// of their code happens.
#pragma once

#include "max_types.h"

struct NotifyInfo {
    int intcode;
    void* callParam;
};

typedef void (*NOTIFYPROC)(void* param, NotifyInfo* info);

// A registration is the triple (function, parameter, code); registering a triple twice keeps one (and gives 0).
MAXSDK_API int RegisterNotification(NOTIFYPROC proc, void* param, int code);
// 0 when the triple was not registered.
MAXSDK_API int UnRegisterNotification(NOTIFYPROC proc, void* param, int code);
// Calls every registration of the code, oldest first; one removed meanwhile is skipped.
MAXSDK_API void BroadcastNotification(int code, void* callParam = nullptr);
