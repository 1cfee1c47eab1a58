#include "text_conversion.h"

#include "platform/utf8.h"

#include <cstdint>

namespace vexo {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void appendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

// Encodes UTF-16 units [p, end) until the first NUL.
std::string encode(const char16_t* p, const char16_t* end) {
    std::string out;
    out.reserve(static_cast<size_t>(end - p));
    for (; p != end && *p != 0; ++p) {
        const char16_t u = *p;
        if (u >= 0xD800 && u <= 0xDBFF && p + 1 != end && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            vexo::platform::appendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(p[1]) - 0xDC00));
            ++p;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            vexo::platform::appendUtf8(out, kReplacement);
        } else {
            vexo::platform::appendUtf8(out, u);
        }
    }
    return out;
}

// Decodes UTF-8 bytes [p, end) until the first NUL. Each maximal invalid subpart becomes one U+FFFD.
std::u16string decode(const unsigned char* p, const unsigned char* end) {
    std::u16string out;
    out.reserve(static_cast<size_t>(end - p));
    while (p != end && *p != 0) {
        const unsigned char b = *p;
        if (b < 0x80) {
            out += static_cast<char16_t>(b);
            ++p;
            continue;
        }
        int length;
        char32_t c;
        unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            c = b & 0x0F;
            if (b == 0xE0)
                lo = 0xA0; // overlong
            if (b == 0xED)
                hi = 0x9F; // encoded surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            c = b & 0x07;
            if (b == 0xF0)
                lo = 0x90; // overlong
            if (b == 0xF4)
                hi = 0x8F; // above U+10FFFF
        } else {
            out += static_cast<char16_t>(kReplacement);
            ++p;
            continue;
        }
        ++p;
        int taken = 1;
        for (; taken < length; ++taken, ++p) {
            const unsigned char min = taken == 1 ? lo : 0x80;
            const unsigned char max = taken == 1 ? hi : 0xBF;
            if (p == end || *p < min || *p > max)
                break;
            c = (c << 6) | (*p & 0x3F);
        }
        appendUtf16(out, taken == length ? c : kReplacement);
    }
    return out;
}

const char16_t* endOf(const char16_t* s) {
    while (*s)
        ++s;
    return s;
}

} // namespace

std::string wideToUtf8(const char16_t* text) { return text ? encode(text, endOf(text)) : std::string(); }

std::string wideToUtf8(const std::u16string& text) { return encode(text.data(), text.data() + text.size()); }

std::u16string utf8ToWide(const char* text) {
    if (!text)
        return {};
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const auto* end = p;
    while (*end)
        ++end;
    return decode(p, end);
}

std::u16string utf8ToWide(const std::string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    return decode(p, p + text.size());
}

std::u16string ansiToWide(const std::string& text) { return utf8ToWide(text); }

} // namespace vexo
