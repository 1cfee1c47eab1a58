// The plug-in's string table: the texts of its action rows, looked up by the host through the module handle.
#pragma once

#include "windows_api.h"

#include <cstddef>

namespace maxlinker {

const StringResource* PluginStrings();
size_t PluginStringCount();

} // namespace maxlinker
