// Dotted versions read part by part and compared.
#include "platform/version.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using namespace vexo::platform;

namespace {

std::string printable(std::u16string_view text) {
    std::string out;
    for (const char16_t c : text)
        out += c < 0x80 ? std::string(1, char(c)) : "\\u" + std::to_string(unsigned(c));
    return out;
}

// parseVersion splits on '.' and never fails. A part that is empty, "-" or "+" gives 0 and is not
// a number. Digits after optional ASCII blanks and a sign make a number even when text follows
// ("4b" gives 4). A value out of range clamps to INT32_MAX or INT32_MIN and is marked not a
// number. An empty part after the last dot is dropped, but empty inner parts stay ("2..4" has
// three parts).
TEST(VersionTest, PartsAreNumbersThatNeverFail) {
    struct Part {
        int32_t number;
        bool isNumber;
        // This compares the expected pair with a VersionPart field by field.
        bool operator==(const VersionPart& part) const { return part.number == number && part.isNumber == isNumber; }
    };
    const std::vector<std::pair<std::u16string, std::vector<Part>>> cases = {
        {u"2.5.10", {{2, true}, {5, true}, {10, true}}},
        {u"2..4", {{2, true}, {0, false}, {4, true}}},
        {u"2.4.", {{2, true}, {4, true}}},
        {u"", {}},
        {u".", {{0, false}}},
        {u"7", {{7, true}}},
        {u" +7.-3", {{7, true}, {-3, true}}},
        {u"\t\r\n\v\f 5", {{5, true}}},
        {u"4b.x", {{4, true}, {0, false}}},
        {u"- 3.+.-", {{0, false}, {0, false}, {0, false}}},
        {u"2147483647.2147483648", {{INT32_MAX, true}, {INT32_MAX, false}}},
        {u"-2147483648.-2147483649", {{INT32_MIN, true}, {INT32_MIN, false}}},
        {u"99999999999999999999999", {{INT32_MAX, false}}},
        // Only the ASCII blanks lead a number, whatever the locale says of other spaces.
        {u"\u30005", {{0, false}}},
    };
    for (const auto& [text, expected] : cases) {
        const std::vector<VersionPart> parts = parseVersion(text);
        ASSERT_EQ(parts.size(), expected.size()) << printable(text);
        for (size_t i = 0; i < parts.size(); ++i) {
            EXPECT_TRUE(expected[i] == parts[i])
                << printable(text) << " part " << i << ": " << parts[i].number << " " << parts[i].isNumber;
        }
    }
}

// isVersionAtLeast looks only at the positions both versions have, so "2" and "" both pass against
// "2.4". A part that is not a number ("2.x", or the empty middle of "2..4") fails against a number
// in the same place.
TEST(VersionTest, AtLeastComparesTheCommonParts) {
    struct Case {
        const char16_t* a;
        const char16_t* b;
        bool atLeast;
    };
    const Case cases[] = {
        {u"2.5.10", u"2.4", true}, {u"2.4", u"2.4", true},   {u"2", u"2.4", true},
        {u"2.3.9", u"2.4", false}, {u"", u"2.4", true},      {u"3.0", u"2.4", true},
        {u"2.x", u"2.4", false},   {u"2..4", u"2.4", false}, {u"1.10", u"1.9", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isVersionAtLeast(c.a, c.b), c.atLeast) << printable(c.a) << " vs " << printable(c.b);
}

TEST(VersionTest, CompareCountsMissingPartsAsZero) {
    struct Case {
        const char16_t* version;
        int order; // against 1.7.1
    };
    const Case cases[] = {
        {u"1.7.1", 0}, {u"1.7.1.0", 0}, {u"", -1},    {u"1.7", -1},   {u"1.7.2", 1},
        {u"1.8", 1},   {u"1.10.0", 1},  {u"10.0", 1}, {u"2.5.10", 1}, {u"1.6.99", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(compareVersions(c.version, u"1.7.1"), c.order) << printable(c.version);
}

} // namespace
