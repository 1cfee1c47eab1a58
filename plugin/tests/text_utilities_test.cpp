#include "text_utilities.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(PluginText, Utf8ToWideReplacesInvalidInputAndStopsAtNul) {
    const struct {
        std::string utf8;
        std::wstring wide;
    } cases[] = {
        {"Can not open", L"Can not open"},
        {"\xE8\xAE\xBE\xE7\xBD\xAE", L"\u8bbe\u7f6e"},
        {"\xF0\x9F\x98\x80!", std::wstring(1, static_cast<wchar_t>(0x1F600)) + L"!"},
        {"a\x80z", L"a\uFFFDz"},
        {"\xE8\xAEz", L"\uFFFDz"},
        {"\xE8\xAE", L"\uFFFD"},
        {"\xED\xA0\x80x", L"\uFFFDx"},
        {"\xE0\x80\xAF", L"\uFFFD"},
        {std::string("ab\0cd", 5), L"ab"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8ToWide(c.utf8.c_str()), c.wide) << testing::PrintToString(c.utf8);
    EXPECT_EQ(Utf8ToWide(nullptr), L"");
}

TEST(PluginText, WideToUtf8IsTheReverse) {
    EXPECT_EQ(WideToUtf8(L"C:\\work\\\u8bbe\u7f6e.toml"), "C:\\work\\\xE8\xAE\xBE\xE7\xBD\xAE.toml");
    EXPECT_EQ(WideToUtf8(std::wstring(1, static_cast<wchar_t>(0x1F600))), "\xF0\x9F\x98\x80");
    EXPECT_EQ(WideToUtf8(std::wstring(1, static_cast<wchar_t>(0xDC00))), "\xEF\xBF\xBD");
    EXPECT_EQ(WideToUtf8(std::wstring(1, static_cast<wchar_t>(0x110000))), "\xEF\xBF\xBD");
    EXPECT_EQ(CannotOpenFileMessage(L"C:\\a.toml"), L"Can not open file: C:\\a.toml");
}

TEST(PluginText, ParentDirectoryNeedsASeparator) {
    EXPECT_EQ(ParentDirectoryOf("C:\\work\\a.vxp"), "C:\\work");
    EXPECT_EQ(ParentDirectoryOf("/work/out/a.vxp"), "/work/out");
    EXPECT_EQ(ParentDirectoryOf("C:\\mixed/dir\\a.vxp"), "C:\\mixed/dir");
    EXPECT_EQ(ParentDirectoryOf("/a.vxp"), "");
    for (const char* path : {"a.vxp", ""})
        EXPECT_THROW(ParentDirectoryOf(path), std::runtime_error) << path;
    EXPECT_EQ(NativePath(L"C:\\work/a b\\c"), "C:/work/a b/c");
}
