// UTF-8 and UTF-16 conversions of the connector, by the project's text codec (platform/utf8.h). They never throw on
// bad input: invalid UTF-8 sequences and lone surrogates become U+FFFD, and conversion stops at the first NUL, so any
// result can go into JSON safely.
#pragma once

#include <string>

namespace vexo {

std::string wideToUtf8(const char16_t* text);
std::string wideToUtf8(const std::u16string& text);
std::u16string utf8ToWide(const char* text);
std::u16string utf8ToWide(const std::string& text);
// Narrow text on this platform is UTF-8.
std::u16string ansiToWide(const std::string& text);

} // namespace vexo
