/*
 * Converts text between UTF-8, UTF-16 and 32-bit wide strings. UTF-8 input goes through one
 * decoder, which hands each code point to a lambda that appends it in the target encoding. UTF-16
 * and wide input are walked one unit at a time. Ill-formed input never fails a call: each bad unit
 * or sequence becomes kReplacementCharacter, so every function returns text for any input.
 */
#include "platform/utf8.h"

namespace vexo::platform {
namespace {

// Decodes the bytes one code point at a time, handing each to `emit`: a scalar value, or U+FFFD for one maximal
// subpart of an ill-formed sequence.
template <class Emit> void decodeUtf8(std::string_view utf8, Emit emit) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* const end = p + utf8.size();
    while (p != end) {
        const unsigned char b = *p++;
        if (b < 0x80) {
            emit(b);
            continue;
        }
        int length;
        char32_t c;
        // Only the second byte gets a narrower range. For lead E0 it must be A0..BF, so E0 80 80,
        // an overlong form of U+0000, is rejected at its second byte.
        unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
        // C0 and C1 are left out because they could only begin overlong forms. For example, C3 A9
        // gives c = 0x03 and then (0x03 << 6) | 0x29 = 0xE9.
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
            emit(kReplacementCharacter);
            continue;
        }
        // On a break, p still points at the offending byte, which is decoded again as the next
        // lead. So E2 82 41 gives U+FFFD and then 'A', and a sequence cut short by the end gives
        // one U+FFFD.
        int taken = 1;
        for (; taken < length; ++taken, ++p) {
            const unsigned char min = taken == 1 ? lo : 0x80;
            const unsigned char max = taken == 1 ? hi : 0xBF;
            if (p == end || *p < min || *p > max)
                break;
            c = (c << 6) | (*p & 0x3F);
        }
        emit(taken == length ? c : kReplacementCharacter);
    }
}

} // namespace

std::u16string utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    // No code point needs more UTF-16 units than it has UTF-8 bytes, so this reserve is always
    // enough.
    out.reserve(utf8.size());
    decodeUtf8(utf8, [&out](char32_t c) { appendUtf16(out, c); });
    return out;
}

std::wstring utf8ToWide(std::string_view utf8) {
    static_assert(sizeof(wchar_t) == 4, "wide text holds one code point per character on this platform");
    std::wstring out;
    out.reserve(utf8.size());
    decodeUtf8(utf8, [&out](char32_t c) { out += static_cast<wchar_t>(c); });
    return out;
}

std::string utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        const char16_t u = utf16[i];
        // A high surrogate is joined only when a low one follows. D83D DE00 gives 0x10000 + (0x3D
        // << 10) + 0x200 = 0x1F600.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            appendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(utf16[i + 1]) - 0xDC00));
            ++i;
        } else {
            appendUtf8(out, isScalarValue(u) ? u : kReplacementCharacter);
        }
    }
    return out;
}

std::string wideToUtf8(std::wstring_view wide) {
    std::string out;
    out.reserve(wide.size());
    for (const wchar_t w : wide) {
        const auto c = static_cast<char32_t>(w);
        appendUtf8(out, isScalarValue(c) ? c : kReplacementCharacter);
    }
    return out;
}

std::u16string wideToUtf16(std::wstring_view wide) {
    std::u16string out;
    out.reserve(wide.size());
    for (const wchar_t w : wide) {
        const auto c = static_cast<char32_t>(w);
        // Only values above 0x10FFFF are replaced here; every other value goes to appendUtf16
        // unchanged.
        appendUtf16(out, c <= 0x10FFFF ? c : kReplacementCharacter);
    }
    return out;
}

} // namespace vexo::platform
