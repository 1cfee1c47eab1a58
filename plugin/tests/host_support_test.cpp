// What the plug-in's entry points share about the host: its folders, its language and the guard at its boundaries.
#include "host_support.h"

#include "plugin_test_support.h"

#include "core_interface.h"
#include "host.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

using namespace maxlinker;
using namespace plugin_test;

namespace {

// Saves the process-wide host settings before each test and restores them afterwards, since the
// tests overwrite them.
class HostSupport : public ::testing::Test {
protected:
    void SetUp() override { saved = maxhost::settings(); }
    void TearDown() override { maxhost::settings() = saved; }

    maxhost::HostSettings saved;
};

} // namespace

TEST_F(HostSupport, FoldersAndPicturesAsTheHostNamesThem) {
    maxhost::HostSettings& s = maxhost::settings();
    s.rootDir = L"C:\\Program Files\\Autodesk\\3ds Max 2024";
    s.uiDir = L"C:\\Program Files\\Autodesk\\3ds Max 2024\\UI_ln\\";
    s.plugCfgDir = L"C:\\Users\\me\\plugcfg";
    // The host directory and the plug-in config directory come back exactly as the settings hold
    // them.
    EXPECT_EQ(HostDirectory(APP_MAXROOT_DIR), s.rootDir);
    EXPECT_EQ(PluginConfigDirectory(), s.plugCfgDir);
    // uiDir already ends in a backslash, and "Icons\Icons\<theme>\vexoassets\" is appended to it.
    // The theme is Light when none is given.
    EXPECT_EQ(AssetFolder(), s.uiDir + L"Icons\\Icons\\Light\\vexoassets\\");
    EXPECT_EQ(AssetFolder(AssetTheme::Dark), s.uiDir + L"Icons\\Icons\\Dark\\vexoassets\\");
    const struct {
        const wchar_t* file;
        AssetTheme theme;
        const char* native;
    } pictures[] = {
        {L"hover.png", AssetTheme::Light,
         "C:/Program Files/Autodesk/3ds Max 2024/UI_ln/Icons/Icons/Light/vexoassets/hover.png"},
        {L"loading\\WaitPane", AssetTheme::Light,
         "C:/Program Files/Autodesk/3ds Max 2024/UI_ln/Icons/Icons/Light/vexoassets/loading/WaitPane"},
        {L"label_Group_Msg_one_cn.png", AssetTheme::Dark,
         "C:/Program Files/Autodesk/3ds Max 2024/UI_ln/Icons/Icons/Dark/vexoassets/label_Group_Msg_one_cn.png"},
    };
    // Every backslash becomes a forward slash, including those inside the file argument, so
    // "loading\WaitPane" becomes ".../loading/WaitPane".
    for (const auto& p : pictures)
        EXPECT_EQ(NativeAssetPath(p.file, p.theme), p.native);
    // The translation file is found under rootDir, not uiDir: rootDir plus
    // "/qt/translations/vxr_qt_zh_CN.qm".
    EXPECT_EQ(NativeTranslationPath(), "C:/Program Files/Autodesk/3ds Max 2024/qt/translations/vxr_qt_zh_CN.qm");
}

TEST_F(HostSupport, OnlySimplifiedChineseCountsAsChinese) {
    // Only 2052 gives true; the others, including 0, give false.
    for (const auto& [language, chinese] : {std::pair{2052, true}, std::pair{1033, false}, std::pair{1028, false},
                                            std::pair{1041, false}, std::pair{0, false}}) {
        maxhost::settings().languageId = language;
        EXPECT_EQ(HostIsChinese(), chinese) << language;
    }
}

// Whatever the body throws is caught. Box mode shows "Exception catched in <where>" followed by
// the message, and Log mode writes "maxLinker: <where>: <message>" to standard error. A
// non-standard exception reads as "unknown exception", and a body that does not throw gives
// neither.
TEST_F(HostSupport, TheGuardTellsOfEveryExceptionAndLetsNoneThrough) {
    const struct {
        const char* name;
        std::function<void()> body;
        FailureReport report;
        const char* box;  // null: no box
        const char* line; // the standard error stream's text
    } cases[] = {
        {"standard exception in the box", [] { throw std::runtime_error("disk full"); }, FailureReport::Box,
         "Exception catched in Where\ndisk full", ""},
        {"other exception in the box", [] { throw 42; }, FailureReport::Box,
         "Exception catched in Where\nunknown exception", ""},
        {"standard exception in the log", [] { throw std::runtime_error("disk full"); }, FailureReport::Log, nullptr,
         "maxLinker: Where: disk full\n"},
        {"other exception in the log", [] { throw 42; }, FailureReport::Log, nullptr,
         "maxLinker: Where: unknown exception\n"},
        {"no exception", [] {}, FailureReport::Box, nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogRecorder log;
        // Standard error is captured per case, so Log lines are compared exactly and Box cases
        // must print nothing.
        testing::internal::CaptureStderr();
        EXPECT_NO_THROW(GuardHostBoundary(L"Where", c.report, c.body));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        const auto boxes = log.events("MessageBoxW");
        ASSERT_EQ(boxes.size(), c.box ? 1u : 0u);
        if (c.box) {
            EXPECT_EQ(boxes[0]["text"], c.box);
            EXPECT_EQ(boxes[0]["caption"], "VXR Core");
            EXPECT_EQ(boxes[0]["type"], 16);
            // Here the box has the main window as owner, unlike the box from Start in the
            // first-use tests, which has none.
            EXPECT_EQ(boxes[0]["owner"], "main window");
        }
    }
}
