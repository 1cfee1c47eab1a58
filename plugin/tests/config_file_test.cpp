/*
 * Tests the plug-in's TOML configuration files and the per-scene flag file against real files in
 * the host's configuration folder. The fixtures clear those files before and after each test, so
 * every case starts with no file. GetConfigFile hands out shared per-kind objects whose paths come
 * from the host folder, while GetSceneConfig caches one object for the open scene and rebuilds it
 * only when asked. Reads fill a ConfigOptions record or scene flags and return false when no file
 * exists. Writes merge into the existing table, back up a damaged file once, and report failure
 * without leaving temporary files behind.
 */
#include "config_file.h"

#include "plugin_test_support.h"

#include "export_options.h"
#include "host.h"
#include "windows_api.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace maxlinker;
using namespace plugin_test;
namespace fs = std::filesystem;

namespace {

class ConfigFiles : public ::testing::Test {
protected:
    // Clearing on both sides keeps each test independent of files that an earlier test wrote.
    void SetUp() override { removeConfigFiles(); }
    void TearDown() override { removeConfigFiles(); }

    // Forward-slash paths are for the test's own file access; the plug-in joins folder and name
    // with a backslash, as PathsFollowTheHostFolder checks.
    static std::string settingsPath() { return configFolder() + "/MaxToSettings.toml"; }
    static std::string vxpPath() { return configFolder() + "/MaxToVxp.toml"; }
    // Dereferenced without a check; PathsFollowTheHostFolder shows this kind always has a shared
    // object.
    static ConfigFile& settings() { return *GetConfigFile(ConfigKind::Settings); }

    // Every file name in the configuration folder.
    static std::vector<std::string> folderContents() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(configFolder()))
            names.push_back(entry.path().filename().string());
        // Sorted so the expected lists compare the same whatever the directory iteration order.
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Distinct values for each field let a round trip show which keys are written and read back.
// single_main_des_dir names a file, so the test can see that only its folder is kept.
ConfigOptions sampleOptions() {
    ConfigOptions o;
    o.auto_collapse = false;
    o.auto_save = true;
    o.show_Solution = false;
    o.batch_main_src_dir = "C:\\src";
    o.batch_main_des_dir = "C:\\work\\a.vxp";
    o.single_main_des_dir = "C:\\work\\a.vxp";
    o.image_size = 3;
    o.sync_Light = true;
    o.group_export = true;
    o.num_of_layers = 4;
    return o;
}

} // namespace

// Paths follow the host's configuration folder setting. Scene has no shared object, and the kind
// value 4 has no named file, so its path is empty.
TEST_F(ConfigFiles, PathsFollowTheHostFolder) {
    EXPECT_EQ(GetConfigFile(ConfigKind::VxpExport)->path, maxhost::toWide(configFolder()) + L"\\MaxToVxp.toml");
    EXPECT_EQ(GetConfigFile(ConfigKind::SkpExport)->path, maxhost::toWide(configFolder()) + L"\\MaxToSkp.toml");
    EXPECT_EQ(settings().path, maxhost::toWide(configFolder()) + L"\\MaxToSettings.toml");
    EXPECT_EQ(GetConfigFile(ConfigKind::Settings), &settings());
    EXPECT_EQ(GetConfigFile(ConfigKind::Scene), nullptr);
    EXPECT_TRUE(ConfigFile(static_cast<ConfigKind>(4)).path.empty());
}

TEST_F(ConfigFiles, EveryOptionKeyRoundTrips) {
    ConfigFile& vxp = *GetConfigFile(ConfigKind::VxpExport);
    ConfigOptions untouched;
    // With no file, ReadOptions returns false and leaves the record alone; the sentinel 42
    // surviving proves this.
    untouched.image_size = 42;
    EXPECT_FALSE(vxp.ReadOptions(untouched));
    EXPECT_EQ(untouched.image_size, 42);

    ASSERT_TRUE(vxp.WriteOptions(sampleOptions(), false));
    ConfigOptions read;
    ASSERT_TRUE(vxp.ReadOptions(read));
    const ConfigOptions expected = sampleOptions();
    EXPECT_EQ(read.auto_collapse, expected.auto_collapse);
    EXPECT_EQ(read.auto_save, expected.auto_save);
    EXPECT_EQ(read.show_Solution, expected.show_Solution);
    EXPECT_EQ(read.batch_main_src_dir, expected.batch_main_src_dir);
    EXPECT_EQ(read.batch_main_des_dir, expected.batch_main_des_dir);
    // The folder of the chosen file is stored.
    EXPECT_EQ(read.single_main_des_dir, "C:\\work");
    EXPECT_EQ(read.image_size, expected.image_size);
    EXPECT_EQ(read.group_export, expected.group_export);
    EXPECT_EQ(read.num_of_layers, expected.num_of_layers);
    // Written, never read back into the record.
    EXPECT_FALSE(read.sync_Light);
    EXPECT_NE(readFile(vxpPath()).find("sync_Light = true"), std::string::npos);

    // useOld and showV31 start opposite to what is written, so those two reads prove they replaced
    // the values.
    bool useOld = true, showV31 = false, showV4 = false;
    ASSERT_TRUE(settings().WriteSolutionOptions(false, true));
    ASSERT_TRUE(settings().WriteSolutionV4(false));
    ASSERT_TRUE(settings().ReadSolutionOptions(useOld, showV31));
    ASSERT_TRUE(settings().ReadSolutionV4(showV4));
    EXPECT_FALSE(useOld);
    EXPECT_TRUE(showV31);
    EXPECT_FALSE(showV4);
}

// Each writer loads the existing table, sets only its own keys and writes the whole table back, so
// keys of other writers and unknown keys survive.
TEST_F(ConfigFiles, EachWriterKeepsTheKeysOfOthers) {
    writeFile(settingsPath(), "useOldSolution = true\n'show_SolutionV3.1' = false\nshow_SolutionV4 = false\n"
                              "foreign = 'kept'\n");
    ConfigOptions options;
    options.image_size = 2;
    // The true flag limits the write to the settings keys (auto_save, image_size, show_Solution,
    // sync_Light, as SettingsFileText shows), so the export keys stay absent.
    ASSERT_TRUE(settings().WriteOptions(options, true));
    ASSERT_TRUE(settings().WriteSolutionV4(true));
    const toml::table table = settings().Load();
    EXPECT_EQ(table["useOldSolution"].value<bool>(), true);
    EXPECT_EQ(table["show_SolutionV3.1"].value<bool>(), false);
    EXPECT_EQ(table["show_SolutionV4"].value<bool>(), true);
    EXPECT_EQ(table["foreign"].value<std::string>(), "kept");
    EXPECT_EQ(table["image_size"].value<int64_t>(), 2);
    // Only the settings keys were written.
    EXPECT_FALSE(table.contains("group_export"));
    EXPECT_FALSE(table.contains("single_main_des_dir"));

    // A later write of the solution pair must keep image_size and the V4 key written before it.
    ASSERT_TRUE(settings().WriteSolutionOptions(true, true));
    const toml::table after = settings().Load();
    EXPECT_EQ(after["image_size"].value<int64_t>(), 2);
    EXPECT_EQ(after["show_SolutionV4"].value<bool>(), true);
    EXPECT_EQ(after["foreign"].value<std::string>(), "kept");
}

// The text is pinned byte for byte: keys sorted, the dotted key quoted, no trailing newline, and
// defaults of image_size 1 and show_Solution true; V4 is absent because it was never written.
TEST_F(ConfigFiles, SettingsFileText) {
    ConfigOptions options;
    ASSERT_TRUE(settings().WriteOptions(options, true));
    ASSERT_TRUE(settings().WriteSolutionOptions(false, false));
    EXPECT_EQ(readFile(settingsPath()), "auto_save = false\n"
                                        "image_size = 1\n"
                                        "show_Solution = true\n"
                                        "'show_SolutionV3.1' = false\n"
                                        "sync_Light = false\n"
                                        "useOldSolution = false");
}

TEST_F(ConfigFiles, ReadConversions) {
    // The conversion rules the table shows. image_size takes integers in int32 range and floats
    // with no fraction; 2.5, a string or 3000000000 leave the default 1, and true or false become
    // 1 or 0. auto_save is true for true or the integer 1, but not for a string or 1.0.
    const struct {
        const char* toml;
        int32_t imageSize;
        bool autoSave;
    } cases[] = {
        {"image_size = 2\nauto_save = true", 2, true},
        {"image_size = 2.0\nauto_save = 1", 2, true},
        {"image_size = 2.5\nauto_save = 0", 1, false},
        {"image_size = '2'\nauto_save = 'true'", 1, false},
        {"image_size = 3000000000\nauto_save = 1.0", 1, false},
        {"image_size = true", 1, false},
        {"image_size = false", 0, false},
        {"image_size = -1", -1, false},
        {"image_size = 7", 7, false},
        {"", 1, false},
    };
    for (const auto& c : cases) {
        writeFile(settingsPath(), c.toml);
        ConfigOptions options;
        // Even the empty file reads as success, because the file exists.
        ASSERT_TRUE(settings().ReadOptions(options)) << c.toml;
        EXPECT_EQ(options.image_size, c.imageSize) << c.toml;
        EXPECT_EQ(options.auto_save, c.autoSave) << c.toml;
    }
    // The dotted key only reads back quoted; written bare it is a table "show_SolutionV3" with a key "1".
    for (const auto& [text, expected] : {std::pair<const char*, bool>{"'show_SolutionV3.1' = false", false},
                                         std::pair<const char*, bool>{"show_SolutionV3.1 = false", true}}) {
        writeFile(settingsPath(), text);
        // showV31 starts opposite to the expected value, so the check shows that the read set it.
        // useOld is absent from the text and reads as false.
        bool useOld = true, showV31 = !expected;
        ASSERT_TRUE(settings().ReadSolutionOptions(useOld, showV31));
        EXPECT_EQ(showV31, expected) << text;
        EXPECT_FALSE(useOld);
    }
}

TEST_F(ConfigFiles, DamagedFileReadsAsDefaultsAndIsKeptAtTheFirstWrite) {
    // Unparseable TOML: reads fall back to defaults instead of failing, both in ReadOptions and in
    // ReadImageSizeSetting.
    const std::string damaged = "image_size = = 3\n[[broken";
    writeFile(settingsPath(), damaged);
    ConfigOptions options;
    options.image_size = 9;
    ASSERT_TRUE(settings().ReadOptions(options));
    EXPECT_EQ(options.image_size, 1);
    EXPECT_TRUE(options.show_Solution);
    EXPECT_FALSE(options.auto_save);
    EXPECT_EQ(ReadImageSizeSetting(), 1);

    options.image_size = 2;
    // The first write replaces the damaged text and saves the old bytes beside it as .bak.
    ASSERT_TRUE(settings().WriteOptions(options, true));
    EXPECT_EQ(readFile(settingsPath() + ".bak"), damaged);
    EXPECT_EQ(ReadImageSizeSetting(), 2);
    // Only the first write over the damaged file makes a backup.
    ASSERT_TRUE(settings().WriteSolutionV4(false));
    EXPECT_EQ(readFile(settingsPath() + ".bak"), damaged);
    // Exactly the file and one backup remain, with no temporary file from either write.
    EXPECT_EQ(folderContents(), (std::vector<std::string>{"MaxToSettings.toml", "MaxToSettings.toml.bak"}));
}

TEST_F(ConfigFiles, FailedWritesReportFalseAndLeaveNoTemporaryFile) {
    // A folder where the file should be: the new file cannot be renamed over it.
    fs::create_directory(vxpPath());
    EXPECT_FALSE(GetConfigFile(ConfigKind::VxpExport)->WriteOptions(sampleOptions(), false));
    // The directory is still the only entry, so the failed write removed its temporary file.
    EXPECT_EQ(folderContents(), (std::vector<std::string>{"MaxToVxp.toml"}));
    EXPECT_TRUE(fs::is_directory(vxpPath()));

    // A missing folder is not created.
    const std::wstring saved = maxhost::settings().plugCfgDir;
    maxhost::settings().plugCfgDir = maxhost::toWide(configFolder() + "/missing");
    ConfigFile elsewhere(ConfigKind::Settings);
    maxhost::settings().plugCfgDir = saved;
    EXPECT_FALSE(elsewhere.WriteSolutionV4(true));
    EXPECT_FALSE(fs::exists(configFolder() + "/missing"));
}

TEST_F(ConfigFiles, UnreadableFileRaisesTheOpenError) {
    const std::string unreadable = unreadableFile();
    if (unreadable.empty())
        GTEST_SKIP() << "no unreadable file on this system";
    // The settings path becomes a link to a file this process cannot open.
    fs::create_symlink(unreadable, settingsPath());
    ConfigOptions options;
    try {
        settings().ReadOptions(options);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        // The message joins folder and name with a backslash, unlike the test's own paths.
        EXPECT_EQ(std::string(error.what()), "Can not open file: " + configFolder() + "\\MaxToSettings.toml");
    }
    EXPECT_THROW(settings().WriteSolutionV4(false), std::runtime_error);
    EXPECT_THROW(ReadImageSizeSetting(), std::runtime_error);
    // The failed write leaves the link in place instead of replacing it.
    EXPECT_TRUE(fs::is_symlink(settingsPath()));
}

TEST_F(ConfigFiles, StatusErrorsOtherThanNotFoundAreRaised) {
    // A relative link to its own name loops, so the status check fails; Exists raises that error
    // instead of treating it as a missing file.
    fs::create_symlink("MaxToSettings.toml", settingsPath());
    EXPECT_THROW(settings().Exists(), fs::filesystem_error);
    fs::remove(settingsPath());
    EXPECT_FALSE(settings().Exists());
    // A directory at the path does not count as the file.
    fs::create_directory(settingsPath());
    EXPECT_FALSE(settings().Exists());
}

TEST_F(ConfigFiles, ExportChoicesBecomeOptions) {
    QExportOptions o;
    o.notCollapse = true;
    o.includeHidden = true;
    o.filePath = "/work/out/a.vxp";
    o.bitmapIndex = 2;
    o.keepGroup = true;
    o.groupTiers = 3;
    // notCollapse inverts into auto_collapse, filePath fills batch_main_des_dir, bitmapIndex
    // becomes image_size and groupTiers becomes num_of_layers; auto_save comes out true and
    // show_Solution false.
    const ConfigOptions options = ConfigOptionsFromExport(o);
    EXPECT_FALSE(options.auto_collapse);
    EXPECT_TRUE(options.auto_save);
    EXPECT_FALSE(options.show_Solution);
    EXPECT_EQ(options.batch_main_src_dir, "");
    EXPECT_EQ(options.batch_main_des_dir, "/work/out/a.vxp");
    EXPECT_EQ(options.image_size, 2);
    EXPECT_TRUE(options.group_export);
    EXPECT_EQ(options.num_of_layers, 3);
    ASSERT_TRUE(GetConfigFile(ConfigKind::VxpExport)->WriteOptions(options, false));
    ConfigOptions read;
    ASSERT_TRUE(GetConfigFile(ConfigKind::VxpExport)->ReadOptions(read));
    // single_main_des_dir reads back as the folder of the file path, while batch_main_des_dir
    // keeps the full path.
    EXPECT_EQ(read.single_main_des_dir, "/work/out");
    EXPECT_EQ(read.batch_main_des_dir, "/work/out/a.vxp");

    // A destination with no folder part makes WriteOptions throw instead of returning false.
    ConfigOptions noFolder;
    noFolder.single_main_des_dir = "a.vxp";
    try {
        GetConfigFile(ConfigKind::VxpExport)->WriteOptions(noFolder, false);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Error file path !");
    }
}

// Unlike ReadOptions, which passes 7 and -1 through, ReadImageSizeSetting keeps 0, 2 and 3 and
// gives 1 for a missing file or any value outside 0 to 3.
TEST_F(ConfigFiles, ImageSizeSettingIsClamped) {
    const struct {
        const char* toml;
        int expected;
    } cases[] = {{nullptr, 1},          {"image_size = 0", 0}, {"image_size = 2", 2}, {"image_size = 3", 3},
                 {"image_size = 7", 1}, {"image_size = 9", 1}, {"image_size = -1", 1}};
    for (const auto& c : cases) {
        // Each case starts from no file, so the nullptr case really sees none.
        removeConfigFiles();
        if (c.toml)
            writeFile(settingsPath(), c.toml);
        EXPECT_EQ(ReadImageSizeSetting(), c.expected) << (c.toml ? c.toml : "no file");
    }
}

// The result is the scene path's folder with backslashes turned to slashes, then the name's stem
// up to its last dot, then a fixed suffix. A path with no separator serves whole as the folder,
// and empty input gives a name at the root.
TEST(SceneConfigPath, FolderOfThePathAndStemOfTheName) {
    const struct {
        std::wstring path, name, expected;
    } cases[] = {
        {L"", L"", L"/_VexoConfig_2.6.txt"},
        {L"C:\\work\\a.b.max", L"a.b.max", L"C:/work/a.b_VexoConfig_2.6.txt"},
        {L"/home/u/scene.max", L"scene.max", L"/home/u/scene_VexoConfig_2.6.txt"},
        {L"C:\\work/mixed\\s", L"s", L"C:/work/mixed/s_VexoConfig_2.6.txt"},
        {L"plain", L"plain", L"plain/plain_VexoConfig_2.6.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SceneConfigPath(c.path, c.name), c.expected) << maxhost::toUtf8(c.path);
}

class SceneFiles : public ::testing::Test {
protected:
    void SetUp() override {
        folder = newFolder("scene-files");
        openScene(folder + "/robot.max");
        flagsPath = folder + "/robot_VexoConfig_2.6.txt";
    }
    void TearDown() override {
        // Closing the scene clears the host's scene path for the tests that follow.
        openScene("");
        fs::remove_all(folder);
    }

    std::string folder;
    std::string flagsPath;
};

TEST_F(SceneFiles, FlagsAreWrittenAsTwoLinesAndKeptHidden) {
    ConfigFile* scene = GetSceneConfig(false);
    EXPECT_EQ(scene->path, maxhost::toWide(flagsPath));
    ASSERT_TRUE(scene->WriteSceneFlags({true, false}));
    // One line per flag, 1 or 0, each ended by CRLF.
    EXPECT_EQ(readFile(flagsPath), "1\r\n0\r\n");
    // Equality means hidden is the only attribute bit set.
    EXPECT_EQ(GetFileAttributesW(scene->path.c_str()), FILE_ATTRIBUTE_HIDDEN);
    // Rewriting a hidden file works and leaves it hidden.
    ASSERT_TRUE(scene->WriteSceneFlags({false, true}));
    EXPECT_EQ(readFile(flagsPath), "0\r\n1\r\n");
    EXPECT_EQ(GetFileAttributesW(scene->path.c_str()), FILE_ATTRIBUTE_HIDDEN);
}

TEST_F(SceneFiles, FlagsReadAsTrueUnlessTheLineIsZero) {
    // A flag reads false only when its line is exactly 0 after one CRLF or LF is removed. A
    // missing line, "00", "0\r" or a 0 with spaces reads true.
    const struct {
        const char* bytes;
        bool coordinateXY, syncLightStructure;
    } cases[] = {
        {"1\r\n0\r\n", true, false}, {"0\r\n00\r\n", false, true},  {"0", false, true},           {"", true, true},
        {"0\n0\n", false, false},    {"0\r\r\n0\r\n", true, false}, {" 0\r\n0 \r\n", true, true},
    };
    for (const auto& c : cases) {
        writeFile(flagsPath, c.bytes);
        // Flags start opposite to the expected values, so each case shows that the read set them.
        SceneFlags flags{!c.coordinateXY, !c.syncLightStructure};
        ASSERT_TRUE(GetSceneConfig(false)->ReadSceneFlags(flags));
        EXPECT_EQ(flags.coordinateXY, c.coordinateXY) << testing::PrintToString(std::string(c.bytes));
        EXPECT_EQ(flags.syncLightStructure, c.syncLightStructure) << testing::PrintToString(std::string(c.bytes));
    }
}

TEST_F(SceneFiles, MissingOrUnreadableFileIsNotRead) {
    SceneFlags flags{false, true};
    EXPECT_FALSE(GetSceneConfig(false)->ReadSceneFlags(flags));
    const std::string unreadable = unreadableFile();
    if (unreadable.empty())
        GTEST_SKIP() << "no unreadable file on this system";
    fs::create_symlink(unreadable, flagsPath);
    EXPECT_FALSE(GetSceneConfig(false)->ReadSceneFlags(flags));
    // A failed open leaves the flags as they were.
    EXPECT_FALSE(flags.coordinateXY);
    EXPECT_TRUE(flags.syncLightStructure);
}

TEST_F(SceneFiles, UnsavedSceneHasNoFile) {
    openScene("");
    ConfigFile* scene = GetSceneConfig(false);
    EXPECT_TRUE(scene->path.empty());
    EXPECT_FALSE(scene->Exists());
    // With an empty path the write must not create the root-level name; comparing before and after
    // makes an existing file there harmless.
    const bool rootFileBefore = fs::exists("/_VexoConfig_2.6.txt");
    EXPECT_FALSE(scene->WriteSceneFlags({true, true}));
    EXPECT_EQ(fs::exists("/_VexoConfig_2.6.txt"), rootFileBefore);
    SceneFlags flags{false, false};
    EXPECT_FALSE(scene->ReadSceneFlags(flags));
}

TEST_F(SceneFiles, ReloadFollowsTheOpenScene) {
    ConfigFile* first = GetSceneConfig(false);
    // The same object comes back while no reload is asked for.
    EXPECT_EQ(GetSceneConfig(false), first);
    maxhost::settings().scenePath = maxhost::toWide(folder + "/other.max");
    maxhost::settings().sceneName = L"other.max";
    // Without a reload, the cached path stays the old scene's even after the host's scene changes.
    EXPECT_EQ(GetSceneConfig(false)->path, maxhost::toWide(flagsPath));
    // A reload rebuilds the path from the current scene path and name.
    EXPECT_EQ(GetSceneConfig(true)->path, maxhost::toWide(folder + "/other_VexoConfig_2.6.txt"));
}
