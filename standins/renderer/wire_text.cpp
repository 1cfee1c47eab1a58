/*
 * Helpers that turn wire text into single log lines.
 */
#include "wire_text.h"

#include "platform/utf8.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace vexo::standin {

std::string utf16ToUtf8(const std::u16string& text) {
    return vexo::platform::utf16ToUtf8(text);
}

// Backslashes are doubled so an escaped control byte stays unambiguous, and bytes from 0x80 up
// pass through unchanged. The limit counts input bytes: 500 bytes at 400 give 400 bytes plus
// "...(500 bytes)".
std::string loggable(const std::string& text, size_t limit) {
    std::string out;
    for (size_t i = 0; i < text.size() && i < limit; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (text.size() > limit)
        out += "...(" + std::to_string(text.size()) + " bytes)";
    return out;
}

std::string jsonForLog(const std::string& text) {
    // Parses without throwing. dump(-1) gives one compact line and replaces invalid UTF-8 inside
    // strings.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded())
        return "invalid-json " + loggable(text);
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace vexo::standin
