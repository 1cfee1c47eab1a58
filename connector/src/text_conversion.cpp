/*
 * Converts between UTF-8 and UTF-16 through the platform codec: the pointer overloads turn null
 * into an empty result, and the string overloads first cut the text at its first NUL with
 * untilNul.
 */
#include "text_conversion.h"

#include "platform/utf8.h"

namespace vexo {

std::string wideToUtf8(const char16_t* text) {
    return text ? platform::utf16ToUtf8(text) : std::string();
}

std::string wideToUtf8(const std::u16string& text) {
    return platform::utf16ToUtf8(platform::untilNul(text));
}

std::u16string utf8ToWide(const char* text) {
    return text ? platform::utf8ToUtf16(text) : std::u16string();
}

std::u16string utf8ToWide(const std::string& text) {
    return platform::utf8ToUtf16(platform::untilNul(text));
}

std::u16string ansiToWide(const std::string& text) {
    return utf8ToWide(text);
}

} // namespace vexo
