// The plug-in's message box, owned by the host's main window.
#pragma once

#include "max_types.h"

namespace maxlinker {

// A null caption means "VXR Core". The answer is not used.
void ShowCoreMessageBox(const wchar_t* text, const wchar_t* caption, UINT type);

// The error box of an exception that reached one of the plug-in's entry points: "Exception catched in ", the
// entry point's name, a line feed and the exception's text.
void ShowExceptionMessage(const wchar_t* where, const char* what);

} // namespace maxlinker
