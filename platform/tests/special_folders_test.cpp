/*
 * Checks localAppDataFolder and configFolder against XDG rules. An absolute XDG_DATA_HOME or
 * XDG_CONFIG_HOME is used with any trailing slash removed; otherwise the folder is HOME plus
 * .local/share or .config, and it is "" when neither gives a usable folder. Each test holds a
 * ScratchHome, so the real variables come back afterwards.
 */
#include "platform/special_folders.h"

#include "test_support/scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using vexo::platform::configFolder;
using vexo::platform::localAppDataFolder;
using vexo::test::ScratchHome;

// Sets or clears one variable; nullptr clears it.
void setVariable(const char* name, const char* value) {
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

TEST(SpecialFolders, FollowXdgRules) {
    ScratchHome scratch;
    // Each row sets both XDG variables to the same value. For example, HOME "/home/u/" with no XDG
    // value gives "/home/u/.config" with no doubled slash, and HOME "/" gives "/.config".
    const struct {
        const char* home;
        const char* xdg;
        const char* data;
        const char* config;
    } cases[] = {
        {"/home/u", "/xdg/folder", "/xdg/folder", "/xdg/folder"},
        {"/home/u", "/xdg/folder/", "/xdg/folder", "/xdg/folder"}, // no trailing separator
        {"/home/u", nullptr, "/home/u/.local/share", "/home/u/.config"},
        {"/home/u", "", "/home/u/.local/share", "/home/u/.config"},
        {"/home/u", "relative/x", "/home/u/.local/share", "/home/u/.config"}, // relative values are ignored
        {"/home/u/", nullptr, "/home/u/.local/share", "/home/u/.config"},
        {"/", nullptr, "/.local/share", "/.config"},
        {nullptr, nullptr, "", ""},
        {"", nullptr, "", ""},
        {nullptr, "/xdg", "/xdg", "/xdg"},
    };
    // All three variables are set again in each iteration, so no row depends on the one before it.
    for (const auto& c : cases) {
        setVariable("HOME", c.home);
        setVariable("XDG_DATA_HOME", c.xdg);
        setVariable("XDG_CONFIG_HOME", c.xdg);
        const std::string label =
            std::string("HOME=") + (c.home ? c.home : "(unset)") + " XDG=" + (c.xdg ? c.xdg : "(unset)");
        EXPECT_EQ(localAppDataFolder(), c.data) << label;
        EXPECT_EQ(configFolder(), c.config) << label;
    }
}

TEST(SpecialFolders, DataAndConfigAreIndependent) {
    ScratchHome scratch;
    // Only XDG_DATA_HOME is set here, so the config folder falls back to HOME, which shows that
    // each folder reads its own variable.
    setenv("HOME", "/home/u", 1);
    setenv("XDG_DATA_HOME", "/d", 1);
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(localAppDataFolder(), "/d");
    EXPECT_EQ(configFolder(), "/home/u/.config");
}

} // namespace
