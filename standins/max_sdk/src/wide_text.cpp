// UTF-8 and the host's wide text (UTF-32 code points in wchar_t here), by the project's text codec.
#include "host.h"

#include "platform/utf8.h"

namespace maxhost {

std::string toUtf8(const std::wstring& text) {
    return vexo::platform::wideToUtf8(vexo::platform::untilNul(text));
}

std::wstring toWide(const std::string& text) {
    return vexo::platform::utf8ToWide(vexo::platform::untilNul(text));
}

} // namespace maxhost
