// Whole-file reads and writes, folder listings and polling, for tests.
#pragma once

#include <chrono>
#include <set>
#include <string>
#include <thread>

namespace vexo::test {

// The file's bytes; empty when it cannot be read.
std::string readFile(const std::string& path);
// Replaces the file's bytes.
void writeFile(const std::string& path, const std::string& bytes);
// Every name below the folder, relative to it, folders included.
std::set<std::string> treeContents(const std::string& path);

// Polls every 5 ms until the condition holds (true) or the time is up (false).
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace vexo::test
