#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using namespace vexo::platform;

template <class Text> std::string hex(const Text& text) {
    std::string out;
    char digits[12];
    for (const auto c : text) {
        std::snprintf(digits, sizeof digits, sizeof c == 1 ? "%02X " : "%04X ",
                      static_cast<unsigned>(static_cast<std::make_unsigned_t<decltype(c)>>(c)));
        out += digits;
    }
    return out;
}

std::u16string utf16Of(const std::u32string& codePoints) {
    std::u16string out;
    for (const char32_t c : codePoints)
        appendUtf16(out, c);
    return out;
}

std::wstring wideOf(const std::u32string& codePoints) {
    return std::wstring(codePoints.begin(), codePoints.end());
}

constexpr char32_t R = kReplacementCharacter;

// Both decoders give the same code points: UTF-16 units and wide characters.
TEST(Utf8Decoding, EachMaximalInvalidSubpartBecomesOneReplacement) {
    const struct {
        std::string in;
        std::u32string out;
    } cases[] = {
        {"", U""},
        {"plain", U"plain"},
        {"\xC2\x80", U"\u0080"},
        {"\xDF\xBF", U"\u07FF"},
        {"\xE0\xA0\x80", U"\u0800"},
        {"\xE2\x82\xAC", U"\u20AC"},
        {"\xE8\xAE\xBE\xE7\xBD\xAE", U"\u8BBE\u7F6E"},
        {"\xED\x9F\xBF", U"\uD7FF"},
        {"\xEE\x80\x80", U"\uE000"},
        {"\xEF\xBF\xBD", {R}},
        {"\xEF\xBF\xBF", U"\uFFFF"},
        {"\xF0\x9F\x98\x80", U"\U0001F600"},
        {"\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
        {"\xFF", {R}},
        {"a\xFF"
         "b",
         {U'a', R, U'b'}},
        {"\x80", {R}},
        {"\xBF\x80", {R, R}},               // lone continuation bytes, one each
        {"\xC0\x80", {R, R}},               // overlong NUL: C0 is never a lead byte
        {"\xC1\xBF", {R, R}},               // overlong
        {"\xC0\xAF", {R, R}},               // overlong '/'
        {"\xE0\x80\x80", {R, R, R}},        // overlong: 80 may not follow E0
        {"\xE0\x80\xAF", {R, R, R}},        // overlong
        {"\xE0\x80\x41", {R, R, U'A'}},     // the same cut short by a letter
        {"\xE0\x9F\xBF", {R, R, R}},        // overlong
        {"\xF0\x80\x80\x80", {R, R, R, R}}, // overlong
        {"\xF0\x8F\xBF\xBF", {R, R, R, R}}, // overlong
        {"\xED\xA0\x80", {R, R, R}},        // an encoded surrogate is not half a pair
        {"\xED\xA0\x80x", {R, R, R, U'x'}},
        {"\xED\xBF\xBF", {R, R, R}},        // encoded low surrogate
        {"\xF4\x90\x80\x80", {R, R, R, R}}, // above U+10FFFF
        {"\xF5\x80\x80\x80", {R, R, R, R}}, // F5 is never a lead byte
        {"\xC2", {R}},                      // truncated at the end
        {"\xE2\x82", {R}},                  // one U+FFFD per truncated sequence
        {"\xE2\x82\x41", {R, U'A'}},
        {"\xE8\xAEz", {R, U'z'}},
        {"\xF0\x9F\x98", {R}},
        {"\xF0\x9F\x98"
         "A",
         {R, U'A'}}, // the byte that breaks a sequence starts afresh
        {"\xE2\x82\xE2\x82\xAC", {R, U'\u20AC'}},
        {"\xC2\xC2\x80", {R, U'\u0080'}},
        {std::string("a\0b", 3), {U'a', 0, U'b'}},     // a NUL is a character like any other
        {std::string("\xE2\x82\0\xAC", 4), {R, 0, R}}, // that breaks a sequence
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hex(utf8ToUtf16(c.in)), hex(utf16Of(c.out))) << hex(c.in);
        EXPECT_EQ(hex(utf8ToWide(c.in)), hex(wideOf(c.out))) << hex(c.in);
    }
}

TEST(Utf16ToUtf8, PairsJoinAndUnpairedUnitsAreReplaced) {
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
        {{u'a', 0, u'b'}, std::string("a\0b", 3)},
        {{0xD800, 0, 0xDC00}, r + std::string(1, '\0') + r}, // a NUL parts a pair
    };
    for (const auto& c : cases)
        EXPECT_EQ(hex(utf16ToUtf8(c.in)), hex(c.out)) << hex(c.in);
}

TEST(WideText, ValuesThatAreNoScalarValuesAreReplaced) {
    const std::string r = "\xEF\xBF\xBD";
    const struct {
        std::wstring in;
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {L"", "", u""},
        {L"C:\\work\\\u8BBE\u7F6E.toml", "C:\\work\\\xE8\xAE\xBE\xE7\xBD\xAE.toml", u"C:\\work\\\u8BBE\u7F6E.toml"},
        {{static_cast<wchar_t>(0x1F600)}, "\xF0\x9F\x98\x80", u"\U0001F600"},
        {{static_cast<wchar_t>(0x10FFFF)}, "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        // A surrogate is no character in wide text; UTF-16 takes it as it stands.
        {{static_cast<wchar_t>(0xDC00)}, r, {0xDC00}},
        {{static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)}, r + r, {0xD83D, 0xDE00}},
        {{static_cast<wchar_t>(0x110000)}, r, {0xFFFD}},
        {{static_cast<wchar_t>(-1)}, r, {0xFFFD}},
        {std::wstring(L"a\0b", 3), std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hex(wideToUtf8(c.in)), hex(c.utf8)) << hex(c.in);
        EXPECT_EQ(hex(wideToUtf16(c.in)), hex(c.utf16)) << hex(c.in);
    }
}

TEST(UntilNul, CutsAtTheFirstNulOnly) {
    EXPECT_EQ(untilNul(std::string_view("ab\0cd\0", 6)), "ab");
    EXPECT_EQ(untilNul(std::string_view("abc")), "abc");
    EXPECT_EQ(untilNul(std::string_view("\0a", 2)), "");
    EXPECT_EQ(untilNul(std::u16string_view(u"ab\0cd", 5)), u"ab");
    EXPECT_EQ(untilNul(std::wstring_view(L"ab\0cd", 5)), L"ab");
    EXPECT_EQ(untilNul(std::wstring_view()), L"");
}

TEST(TextCodec, EveryScalarValueRoundTrips) {
    std::u32string all;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (isScalarValue(c))
            all += c;
    }
    const std::u16string utf16 = utf16Of(all);
    const std::string utf8 = utf16ToUtf8(utf16);
    // 128 one-byte, 1,920 two-byte, 61,440 three-byte and 1,048,576 four-byte sequences.
    EXPECT_EQ(utf8.size(), 128u + 1920u * 2 + 61440u * 3 + 1048576u * 4);
    EXPECT_TRUE(utf8ToUtf16(utf8) == utf16);
    EXPECT_TRUE(wideToUtf8(wideOf(all)) == utf8);
    EXPECT_TRUE(utf8ToWide(utf8) == wideOf(all));
    EXPECT_TRUE(wideToUtf16(wideOf(all)) == utf16);
}

// Whatever comes in, what comes out is well-formed: decoded and encoded again it stays as it is (an ill-formed byte
// would come back as U+FFFD). Both decoders agree.
TEST(TextCodec, AnyInputGivesWellFormedText) {
    std::mt19937 random(2024);
    for (int i = 0; i < 3000; ++i) {
        std::string bytes(random() % 24, '\0');
        for (char& b : bytes)
            b = static_cast<char>(random() % 3 == 0 ? 0x80 + random() % 0x80 : random() % 0x100);
        std::u16string units(random() % 24, u'\0');
        for (char16_t& u : units)
            u = static_cast<char16_t>(random() % 2 ? 0xD800 + random() % 0x800 : random() % 0x10000);

        const std::string fromUnits = utf16ToUtf8(units);
        const std::string fromBytes = utf16ToUtf8(utf8ToUtf16(bytes));
        EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(fromUnits)), fromUnits) << hex(units);
        EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(fromBytes)), fromBytes) << hex(bytes);
        EXPECT_EQ(wideToUtf8(utf8ToWide(bytes)), fromBytes) << hex(bytes);
    }
}

} // namespace
