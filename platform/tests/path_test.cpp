/*
 * Checks that nativePath turns every backslash into a slash and keeps every other byte, and that
 * isPathSeparator accepts both slashes and rejects other characters.
 */
#include "platform/path.h"

#include <gtest/gtest.h>

namespace {

using vexo::platform::isPathSeparator;
using vexo::platform::nativePath;

// Runs of backslashes are not merged: a leading pair gives two slashes, and empty input stays
// empty.
TEST(NativePath, EveryBackslashBecomesSlash) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"C:\\a\\b.txt", "C:/a/b.txt"},
        {"/home/u\\vexo_launcher\\cid.dat", "/home/u/vexo_launcher/cid.dat"},
        {"\\\\server\\share\\", "//server/share/"},
        {"mixed/and\\back", "mixed/and/back"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nativePath(c.in), c.out) << c.in;
}

TEST(NativePath, BytesOtherThanBackslashAreKept) {
    // Every byte but the backslash is above 0x7F, so only byte 0x5C may change.
    const std::string utf8 = "\xE6\xB8\xB2\\\xF0\x9F\x98\x80";
    EXPECT_EQ(nativePath(utf8), "\xE6\xB8\xB2/\xF0\x9F\x98\x80");
}

TEST(PathSeparator, BothSlashesAndNothingElse) {
    EXPECT_TRUE(isPathSeparator(u'\\'));
    EXPECT_TRUE(isPathSeparator(u'/'));
    EXPECT_FALSE(isPathSeparator(u':'));
    EXPECT_FALSE(isPathSeparator(U'\uFF0F')); // full-width solidus
}

} // namespace
