#include "scenario.h"

#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>

namespace vexo::standin {
namespace {

// Only a whole word inside [minimum, maximum] passes. Base 0 lets stoll read decimal, 0x hex and
// leading-0 octal, so "0x10" gives 16 and "010" gives 8. For "12ab" it stops after 2 of 4
// characters and fails, and an out-of-range word makes stoll throw, which is caught as a failure.
bool parseNumber(const std::string& text, long long minimum, long long maximum, long long& value) {
    if (text.empty())
        return false;
    size_t used = 0;
    try {
        value = std::stoll(text, &used, 0);
    } catch (const std::exception&) {
        return false;
    }
    return used == text.size() && value >= minimum && value <= maximum;
}

// The cast runs only after the range check, so the bounds a caller passes must fit T.
template <typename T> bool readNumber(std::istringstream& in, long long minimum, long long maximum, T& target) {
    std::string word;
    long long value = 0;
    if (!(in >> word) || !parseNumber(word, minimum, maximum, value))
        return false;
    target = static_cast<T>(value);
    return true;
}

// The lowest byte comes first: 258 becomes 02 01 00 00.
std::string littleEndian32(uint32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// Each pair is parsed as "0x" plus the pair, so "0a" and "0A" both give a byte of 10. An odd
// length or a pair such as "zz" fails.
bool parseHex(const std::string& hex, std::string& bytes) {
    if (hex.size() % 2 != 0)
        return false;
    for (size_t i = 0; i < hex.size(); i += 2) {
        long long value = 0;
        if (!parseNumber("0x" + hex.substr(i, 2), 0, 255, value))
            return false;
        bytes += static_cast<char>(value);
    }
    return true;
}

bool parseReply(std::istringstream& in, Reply& reply) {
    std::string word;
    while (in >> word) {
        ReplyStep step;
        if (word == "close") {
            step.kind = ReplyStep::Kind::Close;
        } else if (word == "wait") {
            step.kind = ReplyStep::Kind::Wait;
            if (!readNumber(in, 0, 600000, step.waitMs))
                return false;
        } else if (word == "bytes") {
            std::string hex;
            if (!(in >> hex) || !parseHex(hex, step.bytes))
                return false;
        } else if (word == "text") {
            std::string text;
            // This takes the rest of the line, so a text step must be the last one. Any "#" was
            // already cut off by apply, so the text cannot contain one.
            std::getline(in, text);
            if (!text.empty() && text[0] == ' ')
                text.erase(0, 1);
            // The count is in bytes, not characters, and comes first: "text hi" gives 02 00 00 00
            // and then the two bytes.
            step.bytes = littleEndian32(static_cast<uint32_t>(text.size())) + text;
        } else {
            long long value = 0;
            // Negative values down to the int32 minimum are accepted and wrap on the cast, so -1
            // is written as FF FF FF FF.
            if (!parseNumber(word, std::numeric_limits<int32_t>::min(), std::numeric_limits<uint32_t>::max(), value))
                return false;
            step.bytes = littleEndian32(static_cast<uint32_t>(value));
        }
        reply.push_back(step);
    }
    return !reply.empty();
}

} // namespace

bool Scenario::apply(const std::string& rawLine, std::string& error) {
    // Everything from the first "#" on is dropped. A blank or comment-only line has no key and is
    // accepted with nothing changed.
    const std::string line = rawLine.substr(0, rawLine.find('#'));
    std::istringstream in(line);
    std::string key;
    if (!(in >> key))
        return true;
    bool ok = true;
    if (key == "status") {
        ok = readNumber(in, 0, 65535, status);
    } else if (key == "status-delay") {
        ok = readNumber(in, 0, 600000, statusDelayMs);
    } else if (key == "flag") {
        ok = readNumber(in, 0, 65535, flag);
    } else if (key == "port") {
        std::string mode;
        ok = static_cast<bool>(in >> mode);
        if (mode == "listen") {
            portMode = PortMode::Listen;
        } else if (mode == "dead") {
            portMode = PortMode::Dead;
        } else if (mode == "none") {
            portMode = PortMode::None;
        } else {
            long long value = 0;
            ok = ok && parseNumber(mode, 0, 65535, value);
            portMode = PortMode::Fixed;
            fixedPort = static_cast<uint16_t>(value);
        }
    } else if (key == "port-delay") {
        ok = readNumber(in, 0, 600000, portDelayMs);
    } else if (key == "link-status") {
        ok = readNumber(in, 0, 65535, linkStatus);
    } else if (key == "link-flag") {
        ok = readNumber(in, 0, 65535, linkFlag);
    } else if (key == "link-delay") {
        ok = readNumber(in, 0, 600000, linkDelayMs);
    } else if (key == "reply") {
        uint32_t command = 0;
        Reply reply;
        // The reply is stored only when every step parsed. A later line for the same command
        // replaces the earlier reply.
        ok = readNumber(in, 0, std::numeric_limits<uint32_t>::max(), command) && parseReply(in, reply);
        if (ok)
            replies[command] = reply;
    } else if (key == "drop") {
        uint32_t command = 0;
        size_t count = 0;
        ok = readNumber(in, 0, std::numeric_limits<uint32_t>::max(), command) &&
             readNumber(in, 0, std::numeric_limits<int32_t>::max(), count);
        if (ok)
            drops[command] = count;
    } else if (key == "transfer-close-after") {
        ok = readNumber(in, 0, std::numeric_limits<int32_t>::max(), transferCloseAfterAcks);
    } else {
        error = "unknown scenario line: " + rawLine;
        return false;
    }
    std::string rest;
    // parseReply consumes every word, so only the other keys are checked for leftovers: "status 1
    // 2" fails here.
    if (ok && key != "reply" && (in >> rest))
        ok = false;
    if (!ok)
        error = "bad scenario line: " + rawLine;
    return ok;
}

// Loading stops at the first bad line. Lines before it stay applied, and an empty file changes
// nothing.
bool Scenario::load(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read scenario " + path;
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (!apply(line, error))
            return false;
    }
    return true;
}

Reply Scenario::replyTo(uint32_t command) const {
    const auto it = replies.find(command);
    if (it != replies.end())
        return it->second;
    // Four zero bytes read both as the number 0 and as a text whose count is 0.
    return Reply{ReplyStep{ReplyStep::Kind::Bytes, littleEndian32(0), 0}};
}

// The byte steps are joined across waits, so the steps "bytes 00", "wait 10", "bytes 000000" still
// accept. A close step refuses wherever it stands.
bool acceptsConnection(const Reply& reply) {
    std::string bytes;
    for (const auto& step : reply) {
        if (step.kind == ReplyStep::Kind::Close)
            return false;
        bytes += step.bytes;
    }
    return bytes.size() >= 4 && bytes.compare(0, 4, std::string(4, '\0')) == 0;
}

// Steps are joined with spaces: waits and closes by name, bytes as uppercase hex of at most 64
// bytes. A 100-byte step shows 128 digits followed by "...".
std::string describe(const Reply& reply) {
    std::string text;
    for (const auto& step : reply) {
        if (!text.empty())
            text += ' ';
        if (step.kind == ReplyStep::Kind::Close) {
            text += "close";
        } else if (step.kind == ReplyStep::Kind::Wait) {
            text += "wait " + std::to_string(step.waitMs);
        } else {
            for (unsigned char c : step.bytes.substr(0, 64)) {
                char hex[3];
                std::snprintf(hex, sizeof hex, "%02X", c);
                text += hex;
            }
            if (step.bytes.size() > 64)
                text += "...";
        }
    }
    return text;
}

} // namespace vexo::standin
