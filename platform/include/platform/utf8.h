// The project's one text codec: UTF-8, UTF-16 and the wide text of this platform (one code point per wchar_t).
// Nothing here throws on bad input: every invalid UTF-8 sequence and every value that is no Unicode scalar value
// comes out as U+FFFD, so any result can go into JSON safely.
//
// The conversions take their input whole, NULs included. Callers whose text ends at its first NUL pass
// untilNul(text); a NUL-terminated pointer becomes a view that ends there by itself.
#pragma once

#include <string>
#include <string_view>

namespace vexo::platform {

// U+FFFD REPLACEMENT CHARACTER.
constexpr char32_t kReplacementCharacter = 0xFFFD;

// A code point that is no surrogate.
constexpr bool isScalarValue(char32_t c) {
    return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF);
}

// Appends one scalar value as UTF-8. Callers replace surrogates and values past U+10FFFF first.
inline void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Appends one code point up to U+10FFFF as UTF-16: a surrogate pair past U+FFFF, else the one unit as it is.
inline void appendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

// The text before its first NUL, or all of it.
inline std::string_view untilNul(std::string_view text) {
    return text.substr(0, text.find('\0'));
}
inline std::u16string_view untilNul(std::u16string_view text) {
    return text.substr(0, text.find(u'\0'));
}
inline std::wstring_view untilNul(std::wstring_view text) {
    return text.substr(0, text.find(L'\0'));
}

// UTF-8 decoding. Each maximal subpart of an ill-formed sequence becomes one U+FFFD, as Unicode recommends: a lead
// byte with the continuation bytes that may follow it, up to the first byte that may not. So E0 80 41 (the 80 is
// no second byte of an E0 sequence) gives U+FFFD U+FFFD 'A', and E2 82 41 gives U+FFFD 'A'. Overlong forms,
// encoded surrogates and values past U+10FFFF are ill-formed.
std::u16string utf8ToUtf16(std::string_view utf8);
std::wstring utf8ToWide(std::string_view utf8);

// UTF-16 to UTF-8: a surrogate pair becomes its code point, a surrogate outside a pair U+FFFD.
std::string utf16ToUtf8(std::u16string_view utf16);
// Wide text to UTF-8: a value that is no scalar value (a surrogate, or past U+10FFFF) becomes U+FFFD.
std::string wideToUtf8(std::wstring_view wide);
// Wide text to UTF-16: values past U+10FFFF become U+FFFD; the rest are copied as code points, surrogates
// included, as between two UTF-16 texts.
std::u16string wideToUtf16(std::wstring_view wide);

} // namespace vexo::platform
