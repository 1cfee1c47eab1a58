#include "text_utilities.h"

#include "platform/path.h"
#include "platform/utf8.h"

#include <stdexcept>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isScalar(char32_t c) {
    return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF);
}

} // namespace

std::wstring Utf8ToWide(const char* text) {
    std::wstring out;
    if (!text)
        return out;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (bytes[i] != 0) {
        const unsigned char lead = bytes[i];
        int extra = 0;
        char32_t c = lead;
        char32_t minimum = 0;
        if (lead >= 0x80) {
            if (lead >= 0xC2 && lead <= 0xDF)
                extra = 1, c = lead & 0x1F, minimum = 0x80;
            else if (lead >= 0xE0 && lead <= 0xEF)
                extra = 2, c = lead & 0x0F, minimum = 0x800;
            else if (lead >= 0xF0 && lead <= 0xF4)
                extra = 3, c = lead & 0x07, minimum = 0x10000;
            else
                extra = -1;
        }
        size_t next = i + 1;
        bool valid = extra >= 0;
        for (int k = 0; valid && k < extra; ++k) {
            // A NUL is no continuation byte, so the scan never passes the end of the text.
            if ((bytes[next] & 0xC0) != 0x80) {
                valid = false;
            } else {
                c = (c << 6) | (bytes[next] & 0x3F);
                ++next;
            }
        }
        if (!valid) {
            // The lead and the continuation bytes before the fault become one replacement character.
            out += static_cast<wchar_t>(kReplacement);
            i = next;
            continue;
        }
        out += static_cast<wchar_t>(c >= minimum && isScalar(c) ? c : kReplacement);
        i = next;
    }
    return out;
}

std::string WideToUtf8(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    for (const wchar_t w : text) {
        char32_t c = static_cast<char32_t>(w);
        if (!isScalar(c))
            c = kReplacement;
        vexo::platform::appendUtf8(out, c);
    }
    return out;
}

std::wstring CannotOpenFileMessage(const std::wstring& path) {
    return L"Can not open file: " + path;
}

std::string ParentDirectoryOf(const std::string& path) {
    const size_t separator = path.find_last_of("/\\");
    if (separator == std::string::npos)
        throw std::runtime_error("Error file path !");
    return path.substr(0, separator);
}

std::string NativePath(const std::wstring& path) {
    return vexo::platform::nativePath(WideToUtf8(path));
}
