/*
 * Tests a registry kept as plain files under the config folder, with one folder for each hive and
 * each backslash-separated key segment and one file for each value. Every test runs inside a
 * ScratchHome, so XDG_CONFIG_HOME points into a fresh temporary tree. The tests cover byte-exact
 * storage, separate hives, overwriting with shorter and empty values without leaving temporary
 * files, refusing names that are malformed or would leave the key, a missing home, and a folder
 * standing where a value file should be.
 */
#include "platform/registry.h"

#include "test_support/files.h"
#include "test_support/scratch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

using namespace vexo::platform;

// Most tests use this key; each of its backslash-separated segments becomes one nested folder
// under the hive's folder.
const char* const kKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vexo Render";

using vexo::test::ScratchHome;

// Because the ScratchHome member is built before each test body and destroyed after it, every
// registry path resolves under scratch.root() and the real variables come back afterwards.
class RegistryTest : public ::testing::Test {
protected:
    ScratchHome scratch;
};

TEST_F(RegistryTest, ValueLivesInTheAgreedFile) {
    // The length 36 takes the 34 path characters, the written "\0" and the literal's own
    // terminator, so the value ends in two NUL bytes; the const char* constructor would have
    // stopped before them.
    const std::string bytes("C:\\Apps\\Renderer\\vexo_launcher.exe\0", 36);
    ASSERT_TRUE(writeRegistryValue(RegistryHive::CurrentUser, kKey, "DisplayIcon", bytes));
    // The expected location is XDG_CONFIG_HOME (root/config), then "registry", then the hive's
    // full name, then each key segment, with the value name as the file.
    const auto file = scratch.root() / "config/registry/HKEY_CURRENT_USER/Software/Microsoft/Windows/CurrentVersion/"
                                       "Uninstall/Vexo Render/DisplayIcon";
    EXPECT_EQ(registryValueFile(RegistryHive::CurrentUser, kKey, "DisplayIcon"), file.string());
    EXPECT_EQ(vexo::test::readFile(file), bytes); // raw bytes, the NUL included
    std::string read;
    ASSERT_TRUE(readRegistryValue(RegistryHive::CurrentUser, kKey, "DisplayIcon", read));
    EXPECT_EQ(read, bytes);
}

TEST_F(RegistryTest, HivesAreSeparate) {
    ASSERT_TRUE(writeRegistryValue(RegistryHive::LocalMachine, kKey, "DisplayIcon", "machine"));
    // Setting read to "stale" first shows that a failed read clears the output instead of leaving
    // the old contents.
    std::string read = "stale";
    EXPECT_FALSE(readRegistryValue(RegistryHive::CurrentUser, kKey, "DisplayIcon", read));
    EXPECT_EQ(read, "");
    // Key existence is also checked per hive, because the LocalMachine write made no CurrentUser
    // folder for the key.
    EXPECT_FALSE(registryKeyExists(RegistryHive::CurrentUser, kKey));
    EXPECT_TRUE(registryKeyExists(RegistryHive::LocalMachine, kKey));
    ASSERT_TRUE(readRegistryValue(RegistryHive::LocalMachine, kKey, "DisplayIcon", read));
    EXPECT_EQ(read, "machine");
    // LocalMachine maps to a HKEY_LOCAL_MACHINE folder beside the CurrentUser one.
    EXPECT_TRUE(std::filesystem::exists(scratch.root() / "config/registry/HKEY_LOCAL_MACHINE"));
}

TEST_F(RegistryTest, OverwriteEmptyValueAndDelete) {
    ASSERT_TRUE(writeRegistryValue(RegistryHive::CurrentUser, kKey, "V", "a much longer first value"));
    // The shorter write must truncate the file, or the read would return "short" followed by the
    // tail of the earlier 25-byte value.
    ASSERT_TRUE(writeRegistryValue(RegistryHive::CurrentUser, kKey, "V", "short"));
    std::string read;
    ASSERT_TRUE(readRegistryValue(RegistryHive::CurrentUser, kKey, "V", read));
    EXPECT_EQ(read, "short");
    // An empty value is still a value: its file exists and it reads back successfully as "".
    ASSERT_TRUE(writeRegistryValue(RegistryHive::CurrentUser, kKey, "V", ""));
    ASSERT_TRUE(readRegistryValue(RegistryHive::CurrentUser, kKey, "V", read));
    EXPECT_EQ(read, "");
    // Only the value itself is left in the key's folder: no temporary files.
    const auto folder = std::filesystem::path(registryValueFile(RegistryHive::CurrentUser, kKey, "V")).parent_path();
    // Exactly one entry means that overwriting left no temporary or backup file beside the value.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);

    EXPECT_TRUE(deleteRegistryValue(RegistryHive::CurrentUser, kKey, "V"));
    EXPECT_FALSE(readRegistryValue(RegistryHive::CurrentUser, kKey, "V", read));
    // Deleting a value that is already gone reports failure.
    EXPECT_FALSE(deleteRegistryValue(RegistryHive::CurrentUser, kKey, "V"));
    // Removing the key's last value keeps the key's folder, so the key still exists.
    EXPECT_TRUE(registryKeyExists(RegistryHive::CurrentUser, kKey));
}

// Each case climbs out with "..", names "." or an empty segment, holds a '/', or is empty, so no
// path is produced and both write and read fail.
TEST_F(RegistryTest, NamesThatLeaveTheKeyAreRefused) {
    const struct {
        const char* key;
        const char* value;
    } cases[] = {
        {"Software\\..\\..\\..\\escape", "V"},
        {"Software\\.", "V"},
        {"Software\\a/b", "V"},
        {"\\Software", "V"},
        {"Software\\", "V"},
        {"Software\\\\Vexo", "V"},
        {"", "V"},
        {"Software", ""},
        {"Software", ".."},
        {"Software", "a/b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(registryValueFile(RegistryHive::CurrentUser, c.key, c.value), "") << c.key << " " << c.value;
        EXPECT_FALSE(writeRegistryValue(RegistryHive::CurrentUser, c.key, c.value, "x")) << c.key << " " << c.value;
        std::string read;
        EXPECT_FALSE(readRegistryValue(RegistryHive::CurrentUser, c.key, c.value, read)) << c.key << " " << c.value;
    }
    // The traversal case made nothing outside the registry tree.
    EXPECT_FALSE(std::filesystem::exists(scratch.root() / "escape"));
    // A NUL inside the key is refused too; the explicit length of 9 keeps the NUL in the view.
    EXPECT_EQ(registryValueFile(RegistryHive::CurrentUser, std::string_view("Soft\0ware", 9), "V"), "");
}

// With neither variable set the config folder cannot be found, so no path comes back and writes
// fail; the fixture's destructor restores both variables afterwards.
TEST_F(RegistryTest, NoHomeMeansNoRegistry) {
    unsetenv("HOME");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(registryValueFile(RegistryHive::CurrentUser, kKey, "DisplayIcon"), "");
    EXPECT_FALSE(writeRegistryValue(RegistryHive::CurrentUser, kKey, "DisplayIcon", "x"));
}

TEST_F(RegistryTest, AFolderInPlaceOfAValueIsNotReadable) {
    // This creates a directory where the file for value "Sub" would go, and both read and delete
    // must refuse it rather than treat it as a value.
    std::filesystem::create_directories(registryValueFile(RegistryHive::CurrentUser, kKey, "Sub"));
    std::string read;
    EXPECT_FALSE(readRegistryValue(RegistryHive::CurrentUser, kKey, "Sub", read));
    EXPECT_FALSE(deleteRegistryValue(RegistryHive::CurrentUser, kKey, "Sub"));
}

} // namespace
