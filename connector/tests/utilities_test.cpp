/*
 * Tests the connector's file, folder, path, id and process helpers, which take UTF-16 paths in
 * Windows or POSIX spelling and act on the local POSIX file system. Paths are built with
 * std::filesystem under a scratch home and turned into UTF-16 by wide or backslashed. Each is
 * passed to a helper, and the outcome is checked through std::filesystem or by reading files back.
 * UtilitiesTest gives each test its own scratch root with HOME and the XDG folders inside it.
 * LaunchProgramTest adds a shell script whose output file records what a launched program
 * received.
 */
#include "utilities.h"

#include "test_support/files.h"
#include "test_support/scratch.h"

#include "platform/process.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace vexo;

// The narrow form of the path is converted, so non-ASCII names arrive as their UTF-16 units.
std::u16string wide(const fs::path& path) {
    return utf8ToWide(path.string());
}

// The Windows spelling of a path under the scratch folder: "\" between the components.
std::u16string backslashed(const fs::path& path) {
    // Only forward slashes are replaced, so "/tmp/s/a" becomes "\tmp\s\a".
    std::u16string text = wide(path);
    for (char16_t& c : text) {
        if (c == u'/')
            c = u'\\';
    }
    return text;
}

using test::eventually;
using test::readFile;
using test::writeFile;

// Each test gets a scratch folder of its own, and HOME and the XDG folders point into it.
class UtilitiesTest : public ::testing::Test {
protected:
    test::ScratchHome home{"utilities"};
    // root binds to home's path, so home must stay declared before it, since members are built in
    // declaration order.
    const fs::path& root = home.root();
};

TEST(ParentDirectory, DropsTheLastComponent) {
    // Both separators count, and trailing ones are dropped first: "C:\a\b\" loses "\" and then
    // "b". A name with no separator comes back unchanged. A single leading separator leaves
    // nothing, so "/a" and "/" give "".
    const struct {
        std::u16string in;
        std::u16string out;
    } cases[] = {
        {u"C:\\a\\b\\", u"C:\\a"},
        {u"C:\\a\\b.txt", u"C:\\a"},
        {u"C:\\", u"C:"},
        {u"name.txt", u"name.txt"},
        {u"", u""},
        {u"/a", u""},
        {u"/", u""},
        {u"/home/u/x/", u"/home/u"},
        {u"C:/a\\b", u"C:/a"},
        {u"C:\\a\\\\", u"C:\\a"},
        {u"\\", u""},
        {u"a\\", u"a"},
    };
    // The values are compared as UTF-8 so that a failure prints readable text.
    for (const auto& c : cases)
        EXPECT_EQ(wideToUtf8(parentDirectory(c.in)), wideToUtf8(c.out)) << wideToUtf8(c.in);
}

TEST(NativePath, SeparatorsAndUnpairedSurrogates) {
    EXPECT_EQ(nativePath(u"C:\\a\\b.txt"), "C:/a/b.txt");
    // Backslashes become slashes and UTF-16 is written as UTF-8, with a surrogate pair becoming
    // one four-byte sequence.
    EXPECT_EQ(nativePath(u"/tmp\\渲染\\\U0001F600"), "/tmp/\xE6\xB8\xB2\xE6\x9F\x93/\xF0\x9F\x98\x80");
    // The explicit length 9 keeps the NUL inside the string; conversion stops there and drops
    // "/b".
    EXPECT_EQ(nativePath(std::u16string(u"/tmp/a\0/b", 9)), "/tmp/a");
    // An unpaired high or low surrogate makes the whole result empty.
    EXPECT_EQ(nativePath(std::u16string{u'/', 0xD800, u'x'}), "");
    EXPECT_EQ(nativePath(std::u16string{u'/', 0xDE00}), "");
}

TEST(NewGuidHex, ThirtyTwoUpperCaseHexDigitsEachTimeNew) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string id = newGuidHex();
        ASSERT_EQ(id.size(), 32u) << id;
        EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos) << id;
        seen.insert(id);
    }
    // A hundred ids are drawn and all of them differ.
    EXPECT_EQ(seen.size(), 100u);
}

TEST_F(UtilitiesTest, LocalAppDataFollowsTheEnvironment) {
    // The fixture points XDG_DATA_HOME at root/data, which comes first. Without it,
    // HOME/.local/share is used, and with neither the result is empty.
    EXPECT_EQ(localAppDataDir(), wide(root / "data"));
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(localAppDataDir(), wide(root / "home/.local/share"));
    unsetenv("HOME");
    EXPECT_EQ(localAppDataDir(), u"");
}

TEST_F(UtilitiesTest, FileReadable) {
    writeFile(root / "file.txt", "x");
    writeFile(root / "empty", "");
    // A real file is named x followed by U+FFFD. A conversion that replaced the lone surrogate in
    // the case below with U+FFFD would find this file and report it readable.
    writeFile(root / "x\xEF\xBF\xBD", "named with U+FFFD");
    fs::create_directories(root / "folder");
    // A symlink to a readable file counts as readable, and a folder does not.
    fs::create_symlink(root / "file.txt", root / "link");
    // A FIFO with no writer must be reported unreadable without blocking.
    ASSERT_EQ(mkfifo((root / "fifo").c_str(), 0600), 0);
    const struct {
        std::u16string path;
        bool readable;
    } cases[] = {
        {wide(root / "file.txt"), true},
        {backslashed(root / "file.txt"), true},
        {wide(root / "empty"), true},
        {wide(root / "link"), true},
        {wide(root / "folder"), false},
        {wide(root / "missing"), false},
        {wide(root / "fifo"), false}, // and the open must not wait for a writer
        {wide(root) + std::u16string{u'/', u'x', 0xD800}, false},
        {u"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isFileReadable(c.path), c.readable) << wideToUtf8(c.path);
}

TEST_F(UtilitiesTest, CreateDirectoriesMakesEveryLevelOnce) {
    // The path mixes separators, and each level x, y and z is created in turn.
    const std::u16string path = wide(root) + u"/x\\y/z";
    EXPECT_TRUE(createDirectories(path));
    EXPECT_TRUE(fs::is_directory(root / "x/y/z"));
    EXPECT_TRUE(createDirectories(path)); // again: everything exists
    EXPECT_TRUE(createDirectories(path + u"\\"));
    // A trailing separator and the empty path also count as success.
    EXPECT_TRUE(createDirectories(u""));
}

TEST_F(UtilitiesTest, CreateDirectoriesStopsAtAFile) {
    writeFile(root / "file", "content");
    EXPECT_FALSE(createDirectories(wide(root / "file"))); // the last level exists as a file
    // A file in the middle of the path also stops creation, and the file's content is left as it
    // was.
    EXPECT_FALSE(createDirectories(wide(root / "file/sub")));
    EXPECT_EQ(readFile(root / "file"), "content");
}

TEST_F(UtilitiesTest, CreateDirectoriesKeepsToTheLengthLimit) {
    // Builds a path of exactly `length` units below the scratch folder, in components of at most 100.
    auto pathOfLength = [&](const char* tag, size_t length) {
        std::u16string path = wide(root / tag);
        // remaining counts the units still to add after the tag folder.
        size_t remaining = length - path.size();
        while (remaining > 0) {
            // Each pass adds a separator and up to 100 'd's, 101 units. With 102 left, taking 101
            // would leave 1, a lone separator with no name. So 100 are taken, and the last pass
            // adds "\d".
            size_t take = std::min<size_t>(101, remaining);
            if (remaining - take == 1)
                --take; // leave room for one more separator and name
            path += u'\\';
            path += std::u16string(take - 1, u'd');
            remaining -= take;
        }
        return path;
    };
    const std::u16string fits = pathOfLength("fits", 258); // with its final "\" and a NUL: 260
    ASSERT_EQ(fits.size(), 258u);
    EXPECT_TRUE(createDirectories(fits));
    EXPECT_TRUE(fs::is_directory(nativePath(fits)));

    const std::u16string tooLong = pathOfLength("long", 259);
    ASSERT_EQ(tooLong.size(), 259u);
    // One unit over the limit fails for the last level only.
    EXPECT_FALSE(createDirectories(tooLong));
    EXPECT_FALSE(fs::exists(nativePath(tooLong)));
    EXPECT_TRUE(fs::is_directory(nativePath(parentDirectory(tooLong)))); // the levels before it were made
}

TEST_F(UtilitiesTest, CopyFileCopiesEveryByte) {
    std::string content(200000, '\0');
    // Byte i is i*7 plus i/256, so the data starts with a NUL and does not repeat every 256 bytes.
    // A copy that stops early or shifts bytes shows.
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7 + i / 256);
    writeFile(root / "source.bin", content);
    writeFile(root / "target.bin", std::string(300000, 'x'));
    EXPECT_TRUE(copyFile(backslashed(root / "source.bin"), wide(root / "target.bin")));
    EXPECT_EQ(readFile(root / "target.bin"), content); // truncated to the source's length
    EXPECT_TRUE(copyFile(wide(root / "source.bin"), wide(root / "new.bin")));
    EXPECT_EQ(readFile(root / "new.bin"), content);
}

TEST_F(UtilitiesTest, CopyFileFailures) {
    writeFile(root / "source", "data");
    fs::create_directories(root / "folder");
    EXPECT_FALSE(copyFile(wide(root / "missing"), wide(root / "target")));
    EXPECT_FALSE(fs::exists(root / "target")); // no target left behind
    EXPECT_FALSE(copyFile(wide(root / "source"), wide(root / "no/such/folder/target")));
    // A folder as source fails and again leaves no target.
    EXPECT_FALSE(copyFile(wide(root / "folder"), wide(root / "target")));
    EXPECT_FALSE(fs::exists(root / "target"));
    // A folder as target fails; copyFile does not copy into it the way copyFileToFolder does.
    EXPECT_FALSE(copyFile(wide(root / "source"), wide(root / "folder")));
    EXPECT_FALSE(copyFile(wide(root / "source"), u""));
}

TEST_F(UtilitiesTest, CopyFileOntoItselfKeepsTheContent) {
    writeFile(root / "texture.png", "pixels");
    fs::create_symlink(root / "texture.png", root / "alias.png");
    // Copying a file onto itself, directly or through a symlink and the other spelling, succeeds.
    // The target must not be truncated first, since that would empty the source.
    EXPECT_TRUE(copyFile(wide(root / "texture.png"), wide(root / "texture.png")));
    EXPECT_TRUE(copyFile(wide(root / "alias.png"), backslashed(root / "texture.png")));
    EXPECT_EQ(readFile(root / "texture.png"), "pixels");
}

TEST_F(UtilitiesTest, CopyFileToFolderUsesTheSourceName) {
    fs::create_directories(root / "src");
    fs::create_directories(root / "textures");
    writeFile(root / "src/wood.jpg", "wood");
    writeFile(root / "textures/wood.jpg", "old content, longer");
    // The source's name is taken after its last backslash, and the existing, longer wood.jpg is
    // replaced whole.
    EXPECT_TRUE(copyFileToFolder(backslashed(root / "src/wood.jpg"), backslashed(root / "textures")));
    EXPECT_EQ(readFile(root / "textures/wood.jpg"), "wood");

    writeFile(root / "src/stone.jpg", "stone");
    EXPECT_TRUE(copyFileToFolder(wide(root / "src/stone.jpg"), wide(root / "textures") + u"/"));
    EXPECT_EQ(readFile(root / "textures/stone.jpg"), "stone"); // "/" separates the source's name too

    // A texture that already lives in the folder stays whole.
    EXPECT_TRUE(copyFileToFolder(wide(root / "textures/stone.jpg"), wide(root / "textures")));
    EXPECT_EQ(readFile(root / "textures/stone.jpg"), "stone");
}

TEST_F(UtilitiesTest, CopyFileToFolderNeedsAFileAndAFolder) {
    writeFile(root / "file", "x");
    fs::create_directories(root / "folder");
    EXPECT_FALSE(copyFileToFolder(wide(root / "missing"), wide(root / "folder")));
    // The source must be a regular file and the target an existing folder, and "no folder" is not
    // created for it.
    EXPECT_FALSE(copyFileToFolder(wide(root / "folder"), wide(root / "folder")));
    EXPECT_FALSE(copyFileToFolder(wide(root / "file"), wide(root / "no folder")));
    EXPECT_FALSE(copyFileToFolder(wide(root / "file"), wide(root / "file")));
    EXPECT_FALSE(copyFileToFolder(wide(root / "file"), u""));
    EXPECT_FALSE(fs::exists(root / "no folder"));
}

TEST_F(UtilitiesTest, DeleteFolderRemovesEverythingForGood) {
    fs::create_directories(root / "export/sub/deeper");
    writeFile(root / "export/a.txt", "a");
    writeFile(root / "export/sub/deeper/b.txt", "b");
    fs::create_directories(root / "outside");
    writeFile(root / "outside/keep.txt", "keep");
    // This directory link inside the tree points at outside.
    fs::create_directory_symlink(root / "outside", root / "export/sub/link");
    EXPECT_TRUE(deleteFolder(backslashed(root / "export")));
    EXPECT_FALSE(fs::exists(root / "export"));
    EXPECT_EQ(readFile(root / "outside/keep.txt"), "keep"); // links are removed, not followed

    fs::create_directories(root / "trailing/x");
    // A trailing backslash is accepted.
    EXPECT_TRUE(deleteFolder(wide(root / "trailing") + u"\\"));
    EXPECT_FALSE(fs::exists(root / "trailing"));

    fs::create_directory_symlink(root / "outside", root / "folder link");
    // A link to a folder given with a trailing slash removes the link itself. symlink_status is
    // needed because fs::exists would follow the link to outside, which still exists.
    EXPECT_TRUE(deleteFolder(wide(root / "folder link") + u"/"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "folder link")));
    EXPECT_EQ(readFile(root / "outside/keep.txt"), "keep");
}

TEST_F(UtilitiesTest, DeleteFolderRefusals) {
    fs::create_directories(root / "a/b");
    writeFile(root / "a/b/f", "f");
    // Refused are a missing folder, the empty path, "/", two backslashes, paths ending in "." or
    // ".." and a path with an unpaired surrogate. None of them may touch a/b/f.
    const std::u16string refused[] = {
        wide(root / "missing"),
        u"",
        u"/",
        u"\\\\",
        wide(root / "a/b/."),
        wide(root / "a/b/..") + u"\\",
        wide(root / "a") + std::u16string{u'/', 0xD800},
    };
    for (const auto& path : refused)
        EXPECT_FALSE(deleteFolder(path)) << wideToUtf8(path);
    EXPECT_EQ(readFile(root / "a/b/f"), "f");
}

TEST_F(UtilitiesTest, DeleteFolderTakesPathsOfAnyLength) {
    fs::path deep = root / "long";
    // Components of 100 units are added until the path passes 600, well beyond the 260-unit limit
    // that createDirectories keeps. Only the deepest folder is removed, and its parent long stays.
    while (deep.string().size() < 600)
        deep /= std::string(100, 'd');
    fs::create_directories(deep / "inner");
    writeFile(deep / "inner/f", "f");
    const std::u16string path = wide(deep);
    ASSERT_GE(path.size(), 600u);
    EXPECT_TRUE(deleteFolder(path));
    EXPECT_FALSE(fs::exists(deep));
    EXPECT_TRUE(fs::exists(root / "long"));
}

TEST_F(UtilitiesTest, ProcessFoundByExactExecutableName) {
    // An ELF copy: a script's executable would be its interpreter.
    const fs::path program = root / "vexo_launcher.exe";
    fs::copy_file(fs::canonical("/bin/sleep"), program);
    const pid_t pid = platform::startProcess(program.string(), {"30"}, "", false);
    ASSERT_GT(pid, 0);
    // Only the exact file name matches: case matters, and neither the bare stem nor the full path
    // is found.
    EXPECT_TRUE(isProcessRunning("vexo_launcher.exe"));
    EXPECT_FALSE(isProcessRunning("Vexo_Launcher.exe"));
    EXPECT_FALSE(isProcessRunning("vexo_launcher.e")); // the 15-byte command name is not the file name
    EXPECT_FALSE(isProcessRunning("vexo_launcher"));
    EXPECT_FALSE(isProcessRunning(program.string()));
    // The process is killed so it does not outlive the test.
    EXPECT_TRUE(platform::killProcess(pid));
}

class LaunchProgramTest : public UtilitiesTest {
protected:
    // A script, in a folder with blanks, that records its working folder and arguments once started.
    void SetUp() override {
        UtilitiesTest::SetUp();
        folder = root / "Vexo Render";
        fs::create_directories(folder);
        script = folder / "vexo launcher.sh";
        // The script writes "$0.tmp" and then renames it to "$0.out", so the .out file appears
        // only when complete. recorded() waits just for it to exist, and would otherwise read
        // half-written output.
        std::ofstream(script) << "#!/bin/sh\n{ pwd; echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > "
                                 "\"$0.tmp\" && mv \"$0.tmp\" \"$0.out\"\n";
        // owner_all makes the script executable.
        fs::permissions(script, fs::perms::owner_all);
    }
    std::string recorded() {
        const fs::path out = script.string() + ".out";
        // The launched script runs apart from the test, so its output is waited for before
        // reading.
        EXPECT_TRUE(eventually([&] { return fs::exists(out); }));
        return readFile(out);
    }

    fs::path folder;
    fs::path script;
};

TEST_F(LaunchProgramTest, StartsTheFileWithParametersAsOneArgument) {
    fs::create_directories(root / "work");
    // The parameters reach the program as one argument, with spaces and backslashes untouched. The
    // backslashed program and folder paths are converted, so pwd shows root/work and the count is
    // 1.
    EXPECT_TRUE(
        launchProgram(backslashed(script), u"-pluginFile=C:\\Program Files\\p.gup", backslashed(root / "work")));
    EXPECT_EQ(recorded(), (root / "work").string() + "\n1\n-pluginFile=C:\\Program Files\\p.gup\n");
}

TEST_F(LaunchProgramTest, EmptyParametersAndFolder) {
    // With no parameters the script sees 0 arguments, and with no folder it runs in the test's
    // current folder.
    EXPECT_TRUE(launchProgram(wide(script), u"", u""));
    EXPECT_EQ(recorded(), fs::current_path().string() + "\n0\n");
}

TEST_F(LaunchProgramTest, Failures) {
    EXPECT_FALSE(launchProgram(wide(folder / "missing.exe"), u"", wide(folder)));
    EXPECT_FALSE(launchProgram(wide(script), u"", wide(root / "no such folder")));
    // A folder as program, the empty path and an unpaired surrogate fail as well.
    EXPECT_FALSE(launchProgram(wide(folder), u"", u""));
    EXPECT_FALSE(launchProgram(u"", u"", u""));
    EXPECT_FALSE(launchProgram(wide(folder) + std::u16string{u'/', 0xDC00}, u"", u""));
    // No .out file exists, so the script never ran, not even for the missing working folder.
    EXPECT_FALSE(fs::exists(script.string() + ".out"));
}

} // namespace
