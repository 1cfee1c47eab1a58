// A temporary home for one test: HOME, XDG_CONFIG_HOME and XDG_DATA_HOME point into a fresh folder while the
// object lives, so no test reads or writes the real user's files.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// Copying is deleted so that only one object restores the variables and removes the folder.
class ScratchHome {
public:
    ScratchHome() {
        // mkdtemp rewrites the trailing XXXXXX in place, so the pattern is copied into a writable,
        // NUL-terminated buffer.
        std::string pattern = (std::filesystem::temp_directory_path() / "vexo-platform-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        // Throwing here, rather than going on with an empty root_, keeps a test from running
        // against the real home.
        if (!mkdtemp(buffer.data()))
            throw std::runtime_error("mkdtemp failed");
        root_ = buffer.data();
        // Each variable is saved before it is overwritten, and nullopt records one that was unset
        // so the destructor unsets it instead of setting it to an empty string.
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
            const char* value = std::getenv(name);
            saved_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
        }
        setenv("HOME", (root_ / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        // Only the home folder is created; config and data are left for the code under test to
        // create.
        std::filesystem::create_directories(root_ / "home");
    }
    // The variables are restored first, then the whole tree is removed, and errors are ignored so
    // the destructor never throws.
    ~ScratchHome() {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    ScratchHome(const ScratchHome&) = delete;
    ScratchHome& operator=(const ScratchHome&) = delete;

    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};
