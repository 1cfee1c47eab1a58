/*
 * Thin wrappers over the platform's UTF-8 codec and path helper, plus the separator search that
 * splits the parent directory off a configuration path.
 */
#include "text_utilities.h"

#include "platform/path.h"
#include "platform/utf8.h"

#include <stdexcept>

namespace maxlinker {

std::wstring Utf8ToWide(const char* text) {
    // A null pointer yields an empty string and never reaches the codec.
    return text ? vexo::platform::utf8ToWide(text) : std::wstring();
}

std::string WideToUtf8(const std::wstring& text) {
    return vexo::platform::wideToUtf8(text);
}

std::wstring CannotOpenFileMessage(const std::wstring& path) {
    return L"Can not open file: " + path;
}

std::string ParentDirectoryOf(const std::string& path) {
    // Either separator counts, so a mixed path splits at whichever comes last.
    const size_t separator = path.find_last_of("/\\");
    if (separator == std::string::npos)
        throw std::runtime_error("Error file path !");
    return path.substr(0, separator);
}

std::string NativePath(const std::wstring& path) {
    return vexo::platform::nativePath(WideToUtf8(path));
}

} // namespace maxlinker
