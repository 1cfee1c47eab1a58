/*
 * Whole-file helpers for tests. A read returns whatever the stream yields, which is empty when the
 * file cannot open; a write truncates first; a tree listing walks recursively, with names relative
 * to the root.
 */
#include "test_support/files.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace vexo::test {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::set<std::string> treeContents(const std::string& path) {
    std::set<std::string> names;
    // The iterator throws filesystem_error when the folder cannot be opened.
    for (const auto& item : std::filesystem::recursive_directory_iterator(path))
        names.insert(std::filesystem::relative(item.path(), path).string());
    return names;
}

} // namespace vexo::test
