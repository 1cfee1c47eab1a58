// The plug-in library's entry points: the functions the host looks up by name when it loads the library, and the
// module handle.
#pragma once

#include "plugin_export.h"

#include "class_desc.h"
#include "max_types.h"

namespace maxlinker {

// The library's own handle (its load address), set when the library is loaded.
HINSTANCE PluginModuleHandle();

} // namespace maxlinker

extern "C" {

MAXLINKER_EXPORT const MCHAR* LibDescription();
MAXLINKER_EXPORT int LibNumberClasses();
// 0: the plug-in object's descriptor; 1: the exporter's descriptor; any other index: null.
MAXLINKER_EXPORT ClassDesc* LibClassDesc(int i);
// The SDK version the library was built for.
MAXLINKER_EXPORT DWORD LibVersion();
MAXLINKER_EXPORT DWORD CanAutoDefer();

} // extern "C"
