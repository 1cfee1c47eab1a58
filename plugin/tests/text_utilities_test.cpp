/*
 * Checks the plug-in's text helpers at their edges: an ill-formed UTF-8 sequence, an embedded NUL,
 * a lone surrogate, a null pointer, the cannot-open message, and the rules for splitting off a
 * parent directory and for native paths.
 */
#include "text_utilities.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace maxlinker;

// The codec's own cases are in the platform's tests; here what the plug-in's names add.
TEST(PluginText, Utf8ToWideStopsAtNul) {
    const struct {
        std::string utf8;
        std::wstring wide;
    } cases[] = {
        {"Can not open", L"Can not open"},
        {"\xE8\xAE\xBE\xE7\xBD\xAE", L"\u8bbe\u7f6e"},
        {"\xE0\x80\x41", L"\uFFFD\uFFFDA"},
        {std::string("ab\0cd", 5), L"ab"},
    };
    // Each case goes through c_str(), so the last one reaches Utf8ToWide as just "ab": the
    // converter stops at the NUL.
    for (const auto& c : cases)
        EXPECT_EQ(Utf8ToWide(c.utf8.c_str()), c.wide) << testing::PrintToString(c.utf8);
    EXPECT_EQ(Utf8ToWide(nullptr), L"");
}

TEST(PluginText, WideToUtf8ConvertsTheWholeString) {
    EXPECT_EQ(WideToUtf8(L"C:\\work\\\u8bbe\u7f6e.toml"), "C:\\work\\\xE8\xAE\xBE\xE7\xBD\xAE.toml");
    // The wide string is built with a length of 3, so it keeps its NUL. The 5-byte result shows
    // that WideToUtf8 converts past the NUL, unlike Utf8ToWide.
    EXPECT_EQ(WideToUtf8(std::wstring(L"a\0\u8bbe", 3)), std::string("a\0\xE8\xAE\xBE", 5));
    // 0xDC00 is a lone low surrogate and no Unicode scalar, so it comes out as U+FFFD in UTF-8.
    EXPECT_EQ(WideToUtf8(std::wstring(1, static_cast<wchar_t>(0xDC00))), "\xEF\xBF\xBD");
    EXPECT_EQ(CannotOpenFileMessage(L"C:\\a.toml"), L"Can not open file: C:\\a.toml");
}

TEST(PluginText, ParentDirectoryNeedsASeparator) {
    EXPECT_EQ(ParentDirectoryOf("C:\\work\\a.vxp"), "C:\\work");
    EXPECT_EQ(ParentDirectoryOf("/work/out/a.vxp"), "/work/out");
    EXPECT_EQ(ParentDirectoryOf("C:\\mixed/dir\\a.vxp"), "C:\\mixed/dir");
    // A separator at position 0 gives an empty parent, not an error.
    EXPECT_EQ(ParentDirectoryOf("/a.vxp"), "");
    for (const char* path : {"a.vxp", ""})
        EXPECT_THROW(ParentDirectoryOf(path), std::runtime_error) << path;
    EXPECT_EQ(NativePath(L"C:\\work/a b\\c"), "C:/work/a b/c");
}
