/*
 * Both conversions first cut the text at its first NUL, so anything after an embedded NUL is
 * dropped.
 */
#include "core_text.h"

#include "platform/utf8.h"

namespace vxr_core {

std::u16string utf16FromWide(const std::wstring& text) {
    return vexo::platform::wideToUtf16(vexo::platform::untilNul(text));
}

std::u16string utf16FromUtf8(const std::string& text) {
    return vexo::platform::utf8ToUtf16(vexo::platform::untilNul(text));
}

} // namespace vxr_core
