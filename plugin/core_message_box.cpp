#include "core_message_box.h"

#include "text_utilities.h"

#include "core_interface.h"
#include "windows_api.h"

#include <string>

namespace maxlinker {

void ShowCoreMessageBox(const wchar_t* text, const wchar_t* caption, UINT type) {
    MessageBoxW(GetCOREInterface()->GetMAXHWnd(), text, caption ? caption : L"VXR Core", type);
}

void ShowExceptionMessage(const wchar_t* where, const char* what) {
    const std::wstring message = std::wstring(L"Exception catched in ") + where + L"\n" + Utf8ToWide(what);
    ShowCoreMessageBox(message.c_str(), nullptr, MB_ICONERROR);
}

} // namespace maxlinker
