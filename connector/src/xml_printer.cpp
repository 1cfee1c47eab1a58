#include "xml_printer.h"

#include "text_conversion.h"

#include <algorithm>
#include <charconv>

namespace vexo {

namespace {

struct Entity {
    const char16_t* pattern;
    char16_t value;
};

constexpr Entity kEntities[] = {{u"quot", u'"'}, {u"amp", u'&'}, {u"apos", u'\''}, {u"lt", u'<'}, {u"gt", u'>'}};

constexpr bool isEntity(char16_t c) {
    return c == u'"' || c == u'&' || c == u'\'' || c == u'<' || c == u'>';
}
constexpr bool isRestrictedEntity(char16_t c) {
    return c == u'&' || c == u'<' || c == u'>';
}

constexpr bool isHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
constexpr bool isLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// A code unit outside a surrogate pair that XML 1.0 can hold: tab, line feed, carriage return, and U+0020 to U+FFFD
// without the surrogates.
constexpr bool isXmlUnit(char16_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD);
}

// The length of a surrogate pair at the start of `text`: 2 for a whole pair, 0 for anything else.
size_t pairLength(std::u16string_view text) {
    return text.size() >= 2 && isHighSurrogate(text[0]) && isLowSurrogate(text[1]) ? 2 : 0;
}

constexpr char16_t kReplacement = 0xFFFD;

std::u16string widenAscii(const char* first, const char* last) {
    return std::u16string(first, last);
}

} // namespace

std::u16string formatDecimal(int32_t value) {
    char text[16];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return widenAscii(text, result.ptr);
}

std::u16string formatGeneral(double value) {
    // to_chars with the general format and precision 6 is defined as printf's "%g" in the "C" locale.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    return widenAscii(text, result.ptr);
}

XMLPrinter::XMLPrinter(FILE* file, bool compact, int32_t depth) : file(file), depth(depth), compactMode(compact) {}

void XMLPrinter::append(std::u16string_view text) {
    if (text.empty())
        return;
    if (file) {
        const std::string utf8 = wideToUtf8(std::u16string(text));
        std::fwrite(utf8.data(), 1, utf8.size(), file);
        return;
    }
    buffer.append(text);
}

void XMLPrinter::print(const char16_t* format, const PrintArg* args, size_t count) {
    size_t next = 0;
    const char16_t* literal = format;
    const char16_t* p = format;
    for (; *p; ++p) {
        if (*p != u'%')
            continue;
        append(std::u16string_view(literal, p - literal));
        const char16_t conversion = p[1];
        if (conversion == 0) {
            // A lone "%" at the end stands for itself.
            literal = p++;
            break;
        }
        ++p;
        literal = p + 1;
        if (conversion == u'%') {
            append(u"%");
            continue;
        }
        const PrintArg arg = next < count ? args[next] : PrintArg();
        ++next;
        if (conversion == u's' && arg.kind == PrintArg::Kind::Text)
            append(arg.text);
        else if (conversion == u'd' && arg.kind == PrintArg::Kind::Int)
            append(formatDecimal(arg.integer));
        else if (conversion == u'g' && arg.kind == PrintArg::Kind::Double)
            append(formatGeneral(arg.real));
    }
    append(std::u16string_view(literal, p - literal));
}

// Besides the entities, a character that XML 1.0 cannot hold (a control character, U+FFFE, U+FFFF, a lone surrogate)
// is written as U+FFFD, so that the document stays well-formed; and with entities a carriage return is written as a
// character reference, because a reader turns a raw one into a line feed.
void XMLPrinter::PrintString(std::u16string_view text, bool restricted) {
    const size_t end = std::min(text.find(u'\0'), text.size());
    text = text.substr(0, end);
    size_t pending = 0;
    for (size_t q = 0; q < text.size(); ++q) {
        const char16_t c = text[q];
        if (const size_t pair = pairLength(text.substr(q))) {
            q += pair - 1;
            continue;
        }
        const bool valid = isXmlUnit(c);
        const bool reference = processEntities && (c == u'\r' || (restricted ? isRestrictedEntity(c) : isEntity(c)));
        if (valid && !reference)
            continue;
        append(text.substr(pending, q - pending));
        if (!valid) {
            append(std::u16string_view(&kReplacement, 1));
        } else if (c == u'\r') {
            Print(u"&#13;");
        } else {
            for (const auto& entity : kEntities) {
                if (entity.value == c) {
                    Print(u"&%s;", entity.pattern);
                    break;
                }
            }
        }
        pending = q + 1;
    }
    if (pending < text.size())
        Print(u"%s", text.substr(pending));
}

void XMLPrinter::seal() {
    if (elementJustOpened) {
        elementJustOpened = false;
        Print(u">");
    }
}

void XMLPrinter::lineBreakAndIndent() {
    Print(u"\n");
    for (int32_t level = 0; level < depth; ++level)
        Print(u"    ");
}

void XMLPrinter::OpenElement(std::u16string_view name) {
    seal();
    stack.emplace_back(name);
    if (textDepth < 0 && !firstElement && !compactMode)
        lineBreakAndIndent();
    Print(u"<%s", name);
    ++depth;
    elementJustOpened = true;
    firstElement = false;
}

void XMLPrinter::PushText(std::u16string_view text) {
    textDepth = depth - 1;
    seal();
    PrintString(text, true);
}

void XMLPrinter::CloseElement() {
    --depth;
    std::u16string name;
    if (!stack.empty()) {
        name = std::move(stack.back());
        stack.pop_back();
    }
    if (elementJustOpened) {
        Print(u"/>");
    } else {
        if (textDepth < 0 && !compactMode)
            lineBreakAndIndent();
        Print(u"</%s>", name);
    }
    if (textDepth == depth)
        textDepth = -1;
    if (depth == 0 && !compactMode)
        Print(u"\n");
    elementJustOpened = false;
}

} // namespace vexo
