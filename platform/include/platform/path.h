// Path separators. Callers build paths the Windows way, with "\" between components; both "\" and "/" separate
// components here, and a path is turned native ("/" only) at the one place where it meets the operating system.
#pragma once

#include <string>
#include <string_view>

namespace vexo::platform {

constexpr bool isPathSeparator(char32_t c) noexcept {
    return c == U'\\' || c == U'/';
}

// The path as the operating system takes it: every "\" becomes "/".
std::string nativePath(std::string_view path);

} // namespace vexo::platform
