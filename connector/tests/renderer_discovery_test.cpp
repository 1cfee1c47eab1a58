// Finding the installed renderer, its version, the launch checks, the client id and the log folder, with the
// registry and the application-data folder under a scratch home.
#include "renderer_discovery.h"

#include "connector_state.h"
#include "ini_file.h"
#include "temp_folder.h"
#include "text_conversion.h"
#include "vexo_plugin.h"

#include "platform/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace vexo;
using platform::RegistryHive;

// Points HOME and the XDG folders into a scratch folder for the test's life, and starts with no install folder.
class DiscoveryTest : public ::testing::Test {
protected:
    void SetUp() override { connectorState().reset(); }
    void TearDown() override { connectorState().reset(); }

    // The files that make a folder an installation, with the version in its config.ini.
    std::string makeInstallation(const std::string& name, const std::string& version) {
        const std::string folder = scratch / name;
        fs::create_directories(folder + "/vexo_drift/Binaries/Win64");
        for (const char* file : {"vexo_launcher.exe", "vexo_view.exe", "vexo_drift/Binaries/Win64/vexo_drift.exe"})
            writeFile(folder + "/" + file, "program");
        writeFile(folder + "/config.ini", "[Version]\r\nInstallerVersion=" + version + "\r\n");
        return folder;
    }

    void registerDisplayIcon(RegistryHive hive, const std::string& bytes) {
        ASSERT_TRUE(platform::writeRegistryValue(hive, rendererUninstallKey, "DisplayIcon", bytes));
    }

    void registerInstallation(RegistryHive hive, const std::string& folder) {
        registerDisplayIcon(hive, folder + "/vexo_launcher.exe");
    }

    test::ScratchHome home{"discovery"};
    const fs::path& scratch = home.root();
};

TEST_F(DiscoveryTest, IniValueIsFoundAsProfileReadsFindIt) {
    const std::string file = scratch / "config.ini";
    writeFile(file, "\xEF\xBB\xBF; installer\r\n[Other]\r\nInstallerVersion=9.9\r\n"
                    "[ version ]\r\n  installerversion =  2.5.10  \r\nInstallerVersion=3.0\r\n");
    EXPECT_EQ(readIniString(widePath(file), u"Version", u"InstallerVersion", 259), u"2.5.10");
    EXPECT_EQ(readIniString(widePath(file), u"Version", u"Missing", 259), u"");
    EXPECT_EQ(readIniString(widePath(file), u"Version", u"InstallerVersion", 3), u"2.5");
    EXPECT_EQ(readIniString(widePath(scratch / "missing.ini"), u"Version", u"InstallerVersion", 259), u"");
}

TEST_F(DiscoveryTest, DisplayIconNamesTheFolder) {
    struct Case {
        std::string value;
        std::u16string folder;
    };
    const std::string full(260, 'a');
    const Case cases[] = {
        {"C:\\Apps\\Renderer\\vexo_launcher.exe", u"C:\\Apps\\Renderer"},
        {"/opt/vexo render/vexo_launcher.exe", u"/opt/vexo render"},
        {"vexo_launcher.exe", u"vexo_launcher.exe"},
        {std::string("/opt/a\0/b/c", 11), u"/opt"},                   // the text ends at the first NUL
        {full.substr(0, 259) + "/", utf8ToWide(full.substr(0, 259))}, // 260 bytes, no NUL: read within them
        {full + "/x", u""},                                           // does not fit the value buffer
        {"/opt/\xE6\xB8\xB2\xE6\x9F\x93/vexo_launcher.exe", u"/opt/\u6E32\u67D3"},
    };
    for (const auto& c : cases) {
        registerDisplayIcon(RegistryHive::CurrentUser, c.value);
        EXPECT_EQ(readDisplayIcon(RegistryHive::CurrentUser), c.folder) << c.value;
    }
    EXPECT_EQ(readDisplayIcon(RegistryHive::LocalMachine), u"");
}

TEST_F(DiscoveryTest, CurrentUserEntryComesFirst) {
    EXPECT_EQ(findInstallDir(), u"");
    registerDisplayIcon(RegistryHive::LocalMachine, "/machine/vexo_launcher.exe");
    EXPECT_EQ(findInstallDir(), u"/machine");
    registerDisplayIcon(RegistryHive::CurrentUser, "/user/vexo_launcher.exe");
    EXPECT_EQ(findInstallDir(), u"/user");
}

TEST_F(DiscoveryTest, RenderPathMustBeAnInstallation) {
    const std::string registered = makeInstallation("registered", "2.5.10");
    const std::string chosen = makeInstallation("chosen", "2.6.0");
    const std::string incomplete = makeInstallation("incomplete", "2.6.0");
    fs::remove(incomplete + "/vexo_view.exe");

    EXPECT_FALSE(SetVexoRenderPath(widePath(incomplete).c_str())); // nothing registered yet
    EXPECT_EQ(connectorState().installDir, u"");
    EXPECT_FALSE(SetVexoRenderPath(nullptr));

    registerInstallation(RegistryHive::CurrentUser, registered);
    EXPECT_TRUE(SetVexoRenderPath(widePath(chosen).c_str()));
    EXPECT_EQ(connectorState().installDir, widePath(chosen));
    EXPECT_TRUE(SetVexoRenderPath(widePath(incomplete).c_str()));
    EXPECT_EQ(connectorState().installDir, widePath(registered));

    // The version reported is the registered installation's, whichever folder is in use.
    EXPECT_TRUE(SetVexoRenderPath(widePath(chosen).c_str()));
    EXPECT_EQ(readInstallerVersion(), u"2.5.10");
}

TEST_F(DiscoveryTest, RenderVersionFollowsTheBufferRule) {
    EXPECT_EQ(VexoGetRenderVersion(nullptr, 0), 1u); // nothing registered: the empty version
    char16_t buffer[16];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(VexoGetRenderVersion(buffer, 1), 1u);
    EXPECT_EQ(buffer[0], u'\0');

    registerInstallation(RegistryHive::CurrentUser, makeInstallation("inst", "2.5.10"));
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(VexoGetRenderVersion(buffer, 6), 7u);
    EXPECT_EQ(buffer[0], u'#'); // too small: untouched
    EXPECT_EQ(VexoGetRenderVersion(buffer, 7), 7u);
    EXPECT_EQ(std::u16string(buffer), u"2.5.10");
    EXPECT_EQ(VexoGetRenderVersion(nullptr, 100), 7u);
}

TEST_F(DiscoveryTest, LaunchChecksTheInstallationInUse) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(launchRenderer(), LaunchResult::NoInstallDir);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // Too old: refused before anything is started or announced.
    registerInstallation(RegistryHive::CurrentUser, makeInstallation("old", "1.7.1"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(launchRenderer(), LaunchResult::TooOld);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "1.7.1\n");
    EXPECT_EQ(connectorState().installDir, widePath(scratch / "old"));

    // A folder set by the caller is judged by its own config.ini, and 1.10.0 is newer than 1.7.1.
    const std::string newer = makeInstallation("newer", "1.10.0");
    ASSERT_TRUE(SetVexoRenderPath(widePath(newer).c_str()));
    testing::internal::CaptureStdout();
    EXPECT_TRUE(checkRendererVersion());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "1.10.0\n");

    // A launcher that cannot be started.
    fs::remove(newer + "/vexo_launcher.exe");
    testing::internal::CaptureStdout();
    EXPECT_EQ(launchRenderer(), LaunchResult::StartFailed);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "1.10.0\nStartVexoRender\n\n");
}

TEST_F(DiscoveryTest, ClientIdIsReadOrMadeOnce) {
    const std::string file = scratch / "data/vexo_launcher/cid.dat";
    const std::string made = loadOrCreateClientId();
    ASSERT_EQ(made.size(), 32u);
    EXPECT_EQ(made.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(readFile(file), made); // no line end

    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ABC", "ABC"}, {"ABC\r\nsecond line\n", "ABC"}, {"ABC\nDEF", "ABC"}, {"", ""}, {"\n", ""},
    };
    for (const auto& [content, id] : cases) {
        writeFile(file, content);
        EXPECT_EQ(loadOrCreateClientId(), id);
    }

    // The export keeps the first answer for the life of the process.
    const uint32_t size = VexoGetCid(nullptr, 0);
    std::string first(size, '#');
    EXPECT_EQ(VexoGetCid(first.data(), size - 1), size);
    EXPECT_EQ(first, std::string(size, '#'));
    EXPECT_EQ(VexoGetCid(first.data(), size), size);
    writeFile(file, "CHANGED");
    std::string second(size, '#');
    EXPECT_EQ(VexoGetCid(second.data(), size), size);
    EXPECT_EQ(first, second);
}

TEST_F(DiscoveryTest, NoDataFolderMeansNoIdAndNoLogFolder) {
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    EXPECT_EQ(loadOrCreateClientId(), "");
    EXPECT_EQ(rendererLogDir(), u"");
    EXPECT_EQ(VexoGetLogDir(nullptr, 0), 1u);
    EXPECT_FALSE(fs::exists("/vexo_launcher/cid.dat"));
}

TEST_F(DiscoveryTest, LogFolderIsMadeWhenMissing) {
    const std::u16string expected = widePath(scratch / "data") + u"\\vexo_drift\\Saved\\Logs\\";
    const uint32_t size = VexoGetLogDir(nullptr, 0);
    EXPECT_EQ(size, expected.size() + 1);
    EXPECT_TRUE(fs::is_directory(scratch / "data/vexo_drift/Saved/Logs"));
    std::u16string buffer(size, u'#');
    EXPECT_EQ(VexoGetLogDir(buffer.data(), size), size);
    EXPECT_EQ(buffer, expected + u'\0');

    // A file where the folder should be is no log folder.
    fs::remove_all(scratch / "data/vexo_drift/Saved/Logs");
    writeFile(scratch / "data/vexo_drift/Saved/Logs", "not a folder");
    EXPECT_EQ(rendererLogDir(), u"");
    EXPECT_EQ(VexoGetLogDir(nullptr, 0), 1u);
}

} // namespace
