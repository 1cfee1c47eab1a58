// A small streaming XML writer for UTF-16 text: indentation, entity escaping and the rules for opening, filling and
// closing elements. Materials serialise themselves with it; no XML library is needed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace vexo {

// "%d" and "%g" as C's printf writes them in the "C" locale, whatever the process locale is.
std::u16string formatDecimal(int32_t value);
std::u16string formatGeneral(double value);

// Walks an XML document tree. The connector builds no tree, so the interface carries no visit operations.
class XMLVisitor {
public:
    virtual ~XMLVisitor() = default;
};

// Prints elements into a growing UTF-16 buffer, or as UTF-8 into an open C stream when one is given. Not compact,
// every start tag stands on its own line indented four blanks per open element; an element with text keeps start
// tag, text and end tag on one line; an element with neither text nor children is one empty-element tag.
class XMLPrinter : public XMLVisitor {
public:
    explicit XMLPrinter(FILE* file = nullptr, bool compact = false, int32_t depth = 0);

    // printf-style output with the conversions %s (UTF-16 text), %d (int32_t), %g (double) and %%.
    template <typename... Args> void Print(const char16_t* format, const Args&... args) {
        const PrintArg list[] = {PrintArg(args)..., PrintArg()};
        print(format, list, sizeof...(Args));
    }
    // The text up to its first NUL, escaping the characters flagged in the restricted (element text) or the full
    // (attribute value) entity set and carriage returns, and with U+FFFD for each character XML cannot hold.
    void PrintString(std::u16string_view text, bool restricted);
    void OpenElement(std::u16string_view name);
    void PushText(std::u16string_view text);
    void CloseElement();
    // The printed text, NUL-terminated; valid until the next print or the printer's end.
    const char16_t* CStr() const { return buffer.c_str(); }

    bool elementJustOpened = false;
    bool firstElement = true;
    FILE* file = nullptr;
    int32_t depth = 0;
    int32_t textDepth = -1;
    bool processEntities = true;
    bool compactMode = false;
    // The names of the open elements. They are copies, so a caller's name need not outlive its element.
    std::vector<std::u16string> stack;
    std::u16string buffer;

private:
    struct PrintArg {
        enum class Kind { None, Text, Int, Double };
        PrintArg() = default;
        PrintArg(std::u16string_view t) : kind(Kind::Text), text(t) {}
        PrintArg(const std::u16string& t) : kind(Kind::Text), text(t) {}
        PrintArg(const char16_t* t) : kind(Kind::Text), text(t) {}
        PrintArg(int32_t v) : kind(Kind::Int), integer(v) {}
        PrintArg(double v) : kind(Kind::Double), real(v) {}
        Kind kind = Kind::None;
        std::u16string_view text;
        int32_t integer = 0;
        double real = 0;
    };

    void print(const char16_t* format, const PrintArg* args, size_t count);
    void append(std::u16string_view text);
    void seal();
    void lineBreakAndIndent();
};

} // namespace vexo
