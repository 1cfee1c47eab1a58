// Text conversions of the converter core: UTF-8 and host wide text to the connector's UTF-16.
#pragma once

#include <string>

namespace vxr_core {

std::u16string utf16FromWide(const std::wstring& text);
std::u16string utf16FromUtf8(const std::string& text);

} // namespace vxr_core
