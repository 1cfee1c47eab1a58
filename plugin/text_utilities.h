// Text conversions between UTF-8 and the host's wide text (by the project's text codec, platform/utf8.h), and the
// small path texts of the configuration files.
#pragma once

#include <string>

namespace maxlinker {

// UTF-8 to wide text, ending at the first NUL; each maximal invalid subpart becomes one U+FFFD.
std::wstring Utf8ToWide(const char* text);
// The whole wide string as UTF-8; values that are no Unicode scalar become U+FFFD.
std::string WideToUtf8(const std::wstring& text);
// "Can not open file: " followed by the path.
std::wstring CannotOpenFileMessage(const std::wstring& path);
// The part of the path before its last '/' or '\'. Throws std::runtime_error "Error file path !" for a path with
// neither.
std::string ParentDirectoryOf(const std::string& path);
// The path as this file system takes it: UTF-8, every '\' turned into '/'.
std::string NativePath(const std::wstring& path);

} // namespace maxlinker
