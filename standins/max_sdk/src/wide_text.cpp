// UTF-8 and the host's wide text (UTF-32 code points in wchar_t here).
#include "host.h"

#include "platform/utf8.h"

namespace maxhost {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isScalar(char32_t c) {
    return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF);
}

void appendUtf8(std::string& out, char32_t c) {
    if (!isScalar(c))
        c = kReplacement;
    vexo::platform::appendUtf8(out, c);
}

} // namespace

std::string toUtf8(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    for (const wchar_t w : text) {
        if (w == 0)
            break;
        appendUtf8(out, static_cast<char32_t>(w));
    }
    return out;
}

std::wstring toWide(const std::string& text) {
    std::wstring out;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.c_str());
    const size_t size = text.size();
    size_t i = 0;
    while (i < size && bytes[i] != 0) {
        const unsigned char lead = bytes[i];
        int extra = 0;
        char32_t c = 0;
        char32_t minimum = 0;
        if (lead < 0x80) {
            c = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1, c = lead & 0x1F, minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2, c = lead & 0x0F, minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3, c = lead & 0x07, minimum = 0x10000;
        } else {
            out += static_cast<wchar_t>(kReplacement);
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool valid = true;
        for (int k = 0; k < extra; ++k, ++j) {
            if (j >= size || (bytes[j] & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            c = (c << 6) | (bytes[j] & 0x3F);
        }
        if (!valid || c < minimum || !isScalar(c)) {
            // The lead and the continuation bytes read so far become one replacement character.
            out += static_cast<wchar_t>(kReplacement);
            i = j;
            continue;
        }
        out += static_cast<wchar_t>(c);
        i = j;
    }
    return out;
}

} // namespace maxhost
