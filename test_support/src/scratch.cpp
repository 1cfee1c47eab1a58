/*
 * ScratchFolder makes a uniquely named folder under the test scratch root and removes it, with all
 * it holds, when destroyed. ScratchHome builds on one, points HOME and the XDG config and data
 * variables into it, and restores or unsets them when it ends.
 */
#include "test_support/scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vexo::test {

ScratchFolder::ScratchFolder(const std::string& prefix) {
    std::filesystem::create_directories(VEXO_TEST_SCRATCH);
    std::string pattern = std::string(VEXO_TEST_SCRATCH) + "/" + prefix + ".XXXXXX";
    // mkdtemp replaces the six X's in place, so pattern then holds the name it made.
    if (!mkdtemp(pattern.data()))
        ADD_FAILURE() << "cannot create a scratch folder";
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    // A test may have taken the owner's rights away to provoke a failure.
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
}

ScratchHome::ScratchHome(const std::string& prefix) : folder_(prefix), root_(folder_.path()) {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
        const char* value = std::getenv(name);
        // A variable that was unset is saved as nullopt, so the destructor unsets it instead of
        // setting it empty.
        saved_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
    }
    // Only the home folder is made; config and data are left to whatever is being tested.
    std::filesystem::create_directories(root_ / "home");
    setenv("HOME", (root_ / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
}

ScratchHome::~ScratchHome() {
    for (const auto& [name, value] : saved_) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
}

} // namespace vexo::test
