/*
 * Shows the plug-in's message boxes, owned by the host's main window; exception reports are built
 * from English texts and use the default caption.
 */
#include "core_message_box.h"

#include "string_table.h"
#include "text_utilities.h"

#include "core_interface.h"
#include "windows_api.h"

#include <string>

namespace maxlinker {

void ShowCoreMessageBox(const wchar_t* text, const wchar_t* caption, UINT type) {
    MessageBoxW(GetCOREInterface()->GetMAXHWnd(), text, caption ? caption : EnglishText(TextId::CoreCaption), type);
}

void ShowExceptionMessage(const wchar_t* where, const char* what) {
    // The exception's text arrives as UTF-8 and is widened before it is joined to the entry
    // point's name.
    const std::wstring message = EnglishText(TextId::ExceptionIntro) + std::wstring(where) + L"\n" + Utf8ToWide(what);
    ShowCoreMessageBox(message.c_str(), nullptr, MB_ICONERROR);
}

} // namespace maxlinker
