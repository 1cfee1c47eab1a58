// Scratch space for one test: a fresh folder below the build's scratch area, removed with everything in it at the
// end, and a home (HOME and the XDG folders) pointed into such a folder while the object lives.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vexo::test {

class ScratchFolder {
public:
    // The folder is named `prefix` followed by a unique suffix.
    explicit ScratchFolder(const std::string& prefix = "files");
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// HOME is root/home (created), XDG_CONFIG_HOME root/config and XDG_DATA_HOME root/data; the three come back to their
// former values (or unset) at the end.
class ScratchHome {
public:
    explicit ScratchHome(const std::string& prefix = "home");
    ~ScratchHome();
    ScratchHome(const ScratchHome&) = delete;
    ScratchHome& operator=(const ScratchHome&) = delete;

    const std::filesystem::path& root() const { return root_; }

private:
    ScratchFolder folder_;
    std::filesystem::path root_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

} // namespace vexo::test
