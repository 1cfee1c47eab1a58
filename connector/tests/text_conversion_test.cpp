#include "text_conversion.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <random>
#include <string>

namespace {

using vexo::ansiToWide;
using vexo::utf8ToWide;
using vexo::wideToUtf8;

std::string hex(const std::string& bytes) {
    std::string out;
    char digits[4];
    for (unsigned char b : bytes) {
        std::snprintf(digits, sizeof digits, "%02X ", b);
        out += digits;
    }
    return out;
}

std::string hex(const std::u16string& units) {
    std::string out;
    char digits[6];
    for (char16_t u : units) {
        std::snprintf(digits, sizeof digits, "%04X ", static_cast<unsigned>(u));
        out += digits;
    }
    return out;
}

const char16_t R = 0xFFFD;

TEST(Utf8ToWide, ValidAndInvalidSequences) {
    const struct {
        std::string in;
        std::u16string out;
    } cases[] = {
        {"", u""},
        {"plain", u"plain"},
        {"\xC2\x80", u"\u0080"},
        {"\xDF\xBF", u"\u07FF"},
        {"\xE0\xA0\x80", u"\u0800"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xED\x9F\xBF", u"\uD7FF"},
        {"\xEE\x80\x80", u"\uE000"},
        {"\xEF\xBF\xBD", {R}},
        {"\xEF\xBF\xBF", u"\uFFFF"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"\xFF", {R}},
        {"a\xFF"
         "b",
         {u'a', R, u'b'}},
        {"\x80", {R}},
        {"\xBF\x80", {R, R}},
        {"\xC0\x80", {R, R}},               // overlong NUL
        {"\xC1\xBF", {R, R}},               // overlong
        {"\xE0\x80\x80", {R, R, R}},        // overlong
        {"\xE0\x9F\xBF", {R, R, R}},        // overlong
        {"\xF0\x80\x80\x80", {R, R, R, R}}, // overlong
        {"\xF0\x8F\xBF\xBF", {R, R, R, R}}, // overlong
        {"\xED\xA0\x80", {R, R, R}},        // an encoded surrogate is not half a pair
        {"\xED\xBF\xBF", {R, R, R}},        // encoded low surrogate
        {"\xF4\x90\x80\x80", {R, R, R, R}}, // above U+10FFFF
        {"\xF5\x80\x80\x80", {R, R, R, R}},
        {"\xC2", {R}},     // truncated at the end
        {"\xE2\x82", {R}}, // one U+FFFD per truncated sequence
        {"\xF0\x9F\x98", {R}},
        {"\xF0\x9F\x98"
         "A",
         {R, u'A'}}, // the byte that breaks a sequence starts afresh
        {"\xE2\x82\xE2\x82\xAC", {R, u'\u20AC'}},
        {"\xC2\xC2\x80", {R, u'\u0080'}},
        {std::string("a\0b", 3), u"a"},          // stops at the first NUL
        {std::string("\xE2\x82\0\xAC", 4), {R}}, // a NUL inside a sequence ends the text too
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hex(utf8ToWide(c.in)), hex(c.out)) << hex(c.in);
        EXPECT_EQ(hex(utf8ToWide(c.in.c_str())), hex(c.out)) << hex(c.in);
        EXPECT_EQ(hex(ansiToWide(c.in)), hex(c.out)) << hex(c.in);
    }
}

TEST(WideToUtf8, ValidAndUnpairedUnits) {
    const std::string r = "\xEF\xBF\xBD";
    const struct {
        std::u16string in;
        std::string out;
    } cases[] = {
        {u"", ""},
        {u"plain", "plain"},
        {u"\u0080", "\xC2\x80"},
        {u"\u07FF", "\xDF\xBF"},
        {u"\u0800", "\xE0\xA0\x80"},
        {u"\uFFFF", "\xEF\xBF\xBF"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
        {u"Vexo渲染器", "Vexo\xE6\xB8\xB2\xE6\x9F\x93\xE5\x99\xA8"},
        {{0xD800}, r},
        {{0xDC00}, r},
        {{0xD800, u'A'}, r + "A"},
        {{0xDC00, 0xD800}, r + r}, // the wrong order is no pair
        {{0xD83D, 0xD83D, 0xDE00}, r + "\xF0\x9F\x98\x80"},
        {{u'a', 0, u'b'}, "a"},
        {{0xD800, 0, 0xDC00}, r},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hex(wideToUtf8(c.in)), hex(c.out)) << hex(c.in);
        EXPECT_EQ(hex(wideToUtf8(c.in.c_str())), hex(c.out)) << hex(c.in);
    }
}

TEST(TextConversion, NullPointersGiveEmptyText) {
    EXPECT_EQ(wideToUtf8(static_cast<const char16_t*>(nullptr)), "");
    EXPECT_EQ(utf8ToWide(static_cast<const char*>(nullptr)), u"");
}

TEST(TextConversion, EveryScalarValueRoundTrips) {
    std::u16string all;
    for (char32_t c = 1; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        if (c < 0x10000) {
            all += static_cast<char16_t>(c);
        } else {
            all += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            all += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    const std::string utf8 = wideToUtf8(all);
    // 127 one-byte, 1,920 two-byte, 61,440 three-byte and 1,048,576 four-byte sequences.
    EXPECT_EQ(utf8.size(), 127u + 1920u * 2 + 61440u * 3 + 1048576u * 4);
    EXPECT_TRUE(utf8ToWide(utf8) == all);
}

// Whatever comes in, the result is valid Unicode: it goes into JSON without an exception, and it converts back and
// forth unchanged.
TEST(TextConversion, AnyInputMakesSafeJson) {
    std::mt19937 random(2024);
    for (int i = 0; i < 3000; ++i) {
        std::string bytes(random() % 24, '\0');
        for (char& b : bytes)
            b = static_cast<char>(random() % 3 == 0 ? 0x80 + random() % 0x80 : random() % 0x100);
        std::u16string units(random() % 24, u'\0');
        for (char16_t& u : units)
            u = static_cast<char16_t>(random() % 2 ? 0xD800 + random() % 0x800 : random() % 0x10000);

        const std::string fromWide = wideToUtf8(units);
        const std::string fromBytes = wideToUtf8(utf8ToWide(bytes));
        EXPECT_NO_THROW(nlohmann::json(fromWide).dump()) << hex(units);
        EXPECT_NO_THROW(nlohmann::json(fromBytes).dump()) << hex(bytes);
        EXPECT_NO_THROW(nlohmann::json({{"name", fromWide}, {"path", fromBytes}}).dump());
        EXPECT_EQ(wideToUtf8(utf8ToWide(fromWide)), fromWide) << hex(units);
        EXPECT_EQ(wideToUtf8(utf8ToWide(fromBytes)), fromBytes) << hex(bytes);
    }
}

TEST(TextConversion, NamedBadInputsDumpAsReplacementCharacters) {
    const std::u16string loneHigh{0xD800};
    EXPECT_EQ(nlohmann::json(wideToUtf8(loneHigh)).dump(), "\"\xEF\xBF\xBD\"");
    EXPECT_EQ(nlohmann::json(wideToUtf8(utf8ToWide("\xFF"))).dump(), "\"\xEF\xBF\xBD\"");
    EXPECT_EQ(nlohmann::json(wideToUtf8(utf8ToWide("\xED\xA0\x80"))).dump(),
              "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"");
}

} // namespace
