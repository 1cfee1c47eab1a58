#include "core_text.h"

#include "host.h"

namespace vxr_core {

std::u16string utf16FromWide(const std::wstring& text) {
    std::u16string out;
    for (const wchar_t c : text) {
        const char32_t code = static_cast<char32_t>(c);
        if (code == 0)
            break;
        if (code < 0x10000) {
            out += static_cast<char16_t>(code);
        } else if (code <= 0x10FFFF) {
            out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            out += u'\uFFFD';
        }
    }
    return out;
}

std::u16string utf16FromUtf8(const std::string& text) {
    // The host's decoder replaces invalid input; its wide text holds whole code points.
    return utf16FromWide(maxhost::toWide(text));
}

} // namespace vxr_core
