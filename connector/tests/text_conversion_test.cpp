// The connector's names for the text codec, whose own cases are in the platform's tests: here only what the names
// add, the end at the first NUL and the null pointer.
#include "text_conversion.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

using vexo::ansiToWide;
using vexo::utf8ToWide;
using vexo::wideToUtf8;

TEST(Utf8ToWide, StopsAtTheFirstNul) {
    const struct {
        std::string in;
        std::u16string out;
    } cases[] = {
        {"plain", u"plain"},
        {"\xE0\x80\x41", u"\uFFFD\uFFFDA"},
        {std::string("a\0b", 3), u"a"},
        {std::string("\xE2\x82\0\xAC", 4), u"\uFFFD"}, // a NUL inside a sequence ends the text too
        {std::string("\0a", 2), u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8ToWide(c.in), c.out) << testing::PrintToString(c.in);
        EXPECT_EQ(utf8ToWide(c.in.c_str()), c.out) << testing::PrintToString(c.in);
        EXPECT_EQ(ansiToWide(c.in), c.out) << testing::PrintToString(c.in);
    }
}

TEST(WideToUtf8, StopsAtTheFirstNul) {
    const std::string r = "\xEF\xBF\xBD";
    const struct {
        std::u16string in;
        std::string out;
    } cases[] = {
        {u"plain", "plain"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {{u'a', 0, u'b'}, "a"},
        {{0xD800, 0, 0xDC00}, r},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wideToUtf8(c.in), c.out);
        EXPECT_EQ(wideToUtf8(c.in.c_str()), c.out);
    }
}

TEST(TextConversion, NullPointersGiveEmptyText) {
    EXPECT_EQ(wideToUtf8(static_cast<const char16_t*>(nullptr)), "");
    EXPECT_EQ(utf8ToWide(static_cast<const char*>(nullptr)), u"");
}

TEST(TextConversion, NamedBadInputsDumpAsReplacementCharacters) {
    const std::u16string loneHigh{0xD800};
    EXPECT_EQ(nlohmann::json(wideToUtf8(loneHigh)).dump(), "\"\xEF\xBF\xBD\"");
    EXPECT_EQ(nlohmann::json(wideToUtf8(utf8ToWide("\xFF"))).dump(), "\"\xEF\xBF\xBD\"");
    EXPECT_EQ(nlohmann::json(wideToUtf8(utf8ToWide("\xED\xA0\x80"))).dump(),
              "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"");
}

} // namespace
