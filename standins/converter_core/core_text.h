// Text conversions of the converter core: UTF-8 and host wide text to the connector's UTF-16, ending at the first
// NUL, by the project's text codec.
#pragma once

#include <string>

namespace vxr_core {

std::u16string utf16FromWide(const std::wstring& text);
std::u16string utf16FromUtf8(const std::string& text);

} // namespace vxr_core
