// The XML printer's layout, escaping and number formats.
#include "xml_printer.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

using namespace vexo;

namespace {

// Default layout puts each element on its own line, indents children four spaces per level and
// keeps text on its element's line. An element with no content closes as <A/>. Pushing even empty
// text, as D gets, forces the open-and-close pair instead.
TEST(XMLPrinter, LaysOutElements) {
    {
        XMLPrinter printer;
        printer.OpenElement(u"A");
        printer.CloseElement();
        EXPECT_EQ(std::u16string(printer.CStr()), u"<A/>\n");
    }
    {
        XMLPrinter printer;
        printer.OpenElement(u"A");
        printer.OpenElement(u"B");
        printer.CloseElement();
        printer.CloseElement();
        EXPECT_EQ(std::u16string(printer.CStr()), u"<A>\n    <B/>\n</A>\n");
    }
    {
        XMLPrinter printer;
        printer.OpenElement(u"A");
        printer.OpenElement(u"B");
        printer.OpenElement(u"C");
        printer.PushText(u"x");
        printer.CloseElement();
        printer.OpenElement(u"D");
        printer.PushText(u"");
        printer.CloseElement();
        printer.CloseElement();
        printer.CloseElement();
        EXPECT_EQ(std::u16string(printer.CStr()), u"<A>\n    <B>\n        <C>x</C>\n        <D></D>\n    </B>\n</A>\n");
    }
}

TEST(XMLPrinter, CompactModeHasNoLineBreaksOrIndentation) {
    // With a null stream the output stays in the buffer read through CStr; the true second
    // argument selects compact mode, so no newline follows even the outermost element.
    XMLPrinter printer(nullptr, true, 0);
    printer.OpenElement(u"A");
    printer.OpenElement(u"B");
    printer.CloseElement();
    printer.OpenElement(u"C");
    printer.PushText(u"t");
    printer.CloseElement();
    printer.CloseElement();
    EXPECT_EQ(std::u16string(printer.CStr()), u"<A><B/><C>t</C></A>");
}

// The element name is written exactly as given, with no escaping. Pushed text escapes &, < and >
// but leaves both quote kinds and non-ASCII characters as they are.
TEST(XMLPrinter, ElementTextEscapesOnlyAmpersandAndAngleBrackets) {
    XMLPrinter printer;
    printer.OpenElement(u"a&<b");
    printer.PushText(u"1 & 2 < 3 > 0 \"q\" 'a' \u00e9\u4e2d");
    printer.CloseElement();
    EXPECT_EQ(std::u16string(printer.CStr()), u"<a&<b>1 &amp; 2 &lt; 3 &gt; 0 \"q\" 'a' \u00e9\u4e2d</a&<b>\n");
}

TEST(XMLPrinter, AttributeStyleEscapingCoversQuotes) {
    XMLPrinter printer;
    // PrintString with false for its flag also escapes both quote kinds, which pushed element text
    // does not.
    printer.PrintString(u"\"'&<>x", false);
    EXPECT_EQ(std::u16string(printer.CStr()), u"&quot;&apos;&amp;&lt;&gt;x");
}

// Text that XML 1.0 cannot hold becomes U+FFFD and a carriage return a character reference, in element text and
// attribute values alike, and in the buffer and a stream alike; everything else is printed as before.
TEST(XMLPrinter, TextStaysWellFormed) {
    // Unpaired surrogate halves: two high, then two low.
    const char16_t lone[] = {0xD800, 0xDBFF, 0xDC00, 0xDFFF};
    struct Case {
        std::u16string text;
        std::u16string printed;
    };
    // Tab, newline and space pass through, while other C0 controls and the noncharacters U+FFFE
    // and U+FFFF become U+FFFD. Valid pairs pass through. In the last case the first high half is
    // unpaired and the second pairs with the low one, giving U+FFFD then U+10000.
    const Case cases[] = {
        {u"a\u0001b\u0008\u000b\u000c\u001f", u"a\ufffdb\ufffd\ufffd\ufffd\ufffd"},
        {u"1\r\n2\r", u"1&#13;\n2&#13;"},
        {u"\t\n \u007f\u0080\ud7ff\ue000\ufffd", u"\t\n \u007f\u0080\ud7ff\ue000\ufffd"},
        {u"\ufffe\uffff", u"\ufffd\ufffd"},
        {u"\U00010000\U0010FFFF", u"\U00010000\U0010FFFF"},
        {std::u16string{lone[0], u'x', lone[1]}, u"\ufffdx\ufffd"},
        {std::u16string{lone[2], lone[3], lone[0]}, u"\ufffd\ufffd\ufffd"},
        {std::u16string{lone[0], lone[0], lone[2]}, u"\ufffd\U00010000"},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        // None of these inputs holds a quote, & or <, so both flag values must print the same
        // text.
        for (bool restricted : {true, false}) {
            XMLPrinter printer;
            printer.PrintString(c.text, restricted);
            EXPECT_EQ(std::u16string(printer.CStr()), c.printed) << wideToUtf8(c.printed) << restricted;
        }
        const std::string path = folder / "text.xml";
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        // Streaming must apply the same replacements, with the file's bytes equal to the UTF-8
        // form of the expected text.
        XMLPrinter(file, false, 0).PrintString(c.text, true);
        std::fclose(file);
        EXPECT_EQ(readFile(path), wideToUtf8(c.printed));
    }
    XMLPrinter printer;
    printer.PrintString(u"\r<\u0001", false);
    // Once processEntities is cleared, \r and < pass through unescaped, yet U+0001 is still
    // replaced. So the replacement of characters XML cannot hold does not depend on entity
    // processing.
    printer.processEntities = false;
    printer.PrintString(u"|\r<\u0001", false);
    EXPECT_EQ(std::u16string(printer.CStr()), u"&#13;&lt;\ufffd|\r<\ufffd");
}

TEST(XMLPrinter, TextEndsAtItsFirstNul) {
    XMLPrinter printer;
    // The length-6 constructor keeps the embedded NUL; printing stops there, so &cd never appears.
    printer.PrintString(std::u16string(u"ab\0&cd", 6), true);
    EXPECT_EQ(std::u16string(printer.CStr()), u"ab");
}

TEST(XMLPrinter, LongPrintFitsWhole) {
    XMLPrinter printer;
    const std::u16string text(5000, u'x');
    // One formatted call must deliver all 5000 characters to the buffer.
    printer.Print(u"%s", text);
    EXPECT_EQ(std::u16string(printer.CStr()), text);
}

TEST(XMLPrinter, KeepsItsOwnCopyOfOpenElementNames) {
    XMLPrinter printer;
    {
        std::u16string name = u"Transient";
        // The caller's string is overwritten before CloseElement, which must still write
        // Transient, so the printer cannot rely on the caller's storage.
        printer.OpenElement(name);
        name.assign(40, u'z');
    }
    printer.PushText(u"v");
    printer.CloseElement();
    EXPECT_EQ(std::u16string(printer.CStr()), u"<Transient>v</Transient>\n");
}

TEST(XMLPrinter, PrintFormatsItsConversions) {
    XMLPrinter printer;
    // %d takes an int32_t, %g a double and %s a UTF-16 string, and %% yields one percent sign.
    printer.Print(u"%d|%g|%s|100%%", int32_t(-42), 0.25, u"t");
    EXPECT_EQ(std::u16string(printer.CStr()), u"-42|0.25|t|100%");
}

TEST(XMLPrinter, TrailingLonePercentIsPrintedAsItStands) {
    struct Case {
        const char16_t* format;
        const char16_t* printed;
    };
    // A % with nothing after it is printed literally. In %%% the pair gives one %, then the lone
    // trailing % another, so the result is %%. Formats without %d leave the extra argument unused.
    const Case cases[] = {{u"%", u"%"}, {u"100%", u"100%"}, {u"%d%", u"7%"}, {u"%%%", u"%%"}, {u"a%%", u"a%"}};
    for (const auto& c : cases) {
        XMLPrinter printer;
        printer.Print(c.format, int32_t(7));
        // Printing | afterwards shows that a trailing % neither swallows nor holds back later
        // output.
        printer.Print(u"|");
        EXPECT_EQ(std::u16string(printer.CStr()), std::u16string(c.printed) + u"|") << wideToUtf8(c.format);
    }
}

TEST(XMLPrinter, WritesUtf8ToAStreamInsteadOfTheBuffer) {
    TempFolder folder;
    const std::string path = folder / "out.xml";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    {
        XMLPrinter printer(file, false, 0);
        printer.OpenElement(u"A");
        printer.PushText(u"\u00e9&");
        printer.CloseElement();
        // With a stream set, nothing reaches the buffer.
        EXPECT_EQ(std::u16string(printer.CStr()), u"");
    }
    std::fclose(file);
    EXPECT_EQ(readFile(path), "<A>\xc3\xa9&amp;</A>\n");
}

// The rules are those of printf %g: six significant digits, with exponent form when the exponent
// is below -4 or at least 6, and trailing zeros dropped. So 100000 stays fixed, 1e6 becomes 1e+06,
// 123456.5 rounds to even as 123456, and 0.1f widened to double still shows 0.1.
TEST(NumberFormat, MatchesPrintf) {
    struct Case {
        double value;
        const char16_t* text;
    };
    const Case cases[] = {
        {0.5, u"0.5"},
        {0.0001, u"0.0001"},
        {0.00001, u"1e-05"},
        {1234567, u"1.23457e+06"},
        {-3, u"-3"},
        {1e6, u"1e+06"},
        {100000, u"100000"},
        {-0.0, u"-0"},
        {0, u"0"},
        {double(0.1f), u"0.1"},
        {123456.5, u"123456"},
        {1e-300, u"1e-300"},
        {std::numeric_limits<double>::infinity(), u"inf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatGeneral(c.value), c.text) << c.value;
    // The minimum int is written as -2147483647 - 1 because 2147483648 does not fit an int;
    // formatDecimal must still print it correctly.
    EXPECT_EQ(formatDecimal(-2147483647 - 1), u"-2147483648");
    EXPECT_EQ(formatDecimal(0), u"0");
}

// The test process runs in the "C" locale, where snprintf is the reference.
TEST(NumberFormat, AgreesWithSnprintfOnRandomFloats) {
    // The fixed seed repeats the same 200000 bit patterns on every run, reaching subnormals,
    // infinities and extreme exponents; NaNs are skipped.
    std::mt19937 random(7);
    for (int i = 0; i < 200000; ++i) {
        const uint32_t bits = random();
        float value;
        // memcpy reinterprets the 32 random bits as a float without breaking aliasing rules.
        std::memcpy(&value, &bits, sizeof value);
        if (std::isnan(value))
            continue;
        char expected[64];
        std::snprintf(expected, sizeof expected, "%g", double(value));
        const std::string text(expected);
        // The bits are reported on failure so the failing value can be rebuilt.
        ASSERT_EQ(formatGeneral(double(value)), std::u16string(text.begin(), text.end())) << bits;
    }
}

} // namespace
