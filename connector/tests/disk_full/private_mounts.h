// Test support: the test program runs in a user and mount namespace of its own, entered at the start of main, so
// that a test may mount a small file system and fill it. Where the system refuses such a namespace, the tests that
// need it skip with the reason.
#pragma once

#include <string>

// Enters the namespaces; must run before the program starts any thread. Empty on success, else why not.
std::string enterPrivateMountNamespace();

// Why the program has no namespace of its own, or empty.
const std::string& privateMountRefusal();

// A tmpfs of `bytes` (rounded up to whole pages) mounted on an existing empty folder for the object's life.
class SmallFileSystem {
public:
    SmallFileSystem(const std::string& folder, size_t bytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    // Empty when mounted, else why not.
    const std::string& refusal() const { return refusal_; }

private:
    std::string folder_;
    std::string refusal_;
};
