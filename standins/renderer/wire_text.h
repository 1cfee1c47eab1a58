// Text as the renderer sees it on the wire: UTF-16 units from the connector, UTF-8 in its replies and its log.
#pragma once

#include <string>

namespace vexo::standin {

// UTF-16 to UTF-8, NULs included; a lone surrogate becomes U+FFFD.
std::string utf16ToUtf8(const std::u16string& text);

// A text made fit for one log line: control characters escaped, cut after `limit` bytes with the full size noted.
std::string loggable(const std::string& text, size_t limit = 400);

// A JSON text as one compact line; text that is not JSON is logged as "invalid-json" and the text.
std::string jsonForLog(const std::string& text);

} // namespace vexo::standin
