// What every test program does first, before its test framework or Qt starts: -h and --help print a short usage
// and end the program, the environment that CTest gives the tests is given to a run by hand too (Qt's offscreen
// platform, unless the caller chose another), and a program whose tests need namespaces of their own (see
// isolation.cmake) enters them when it runs outside them, by running itself again through the launcher vexo_isolate.
// Header-only, so that programs built without the test helpers (the transfer benchmark) use it too.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The launcher's path, given by the build to the test programs that run in namespaces of their own.
#ifdef VEXO_TEST_ISOLATED_BY
#define VEXO_TEST_LAUNCHER VEXO_TEST_ISOLATED_BY
#else
#define VEXO_TEST_LAUNCHER nullptr
#endif

namespace test_program {

// The launcher sets this variable for the program it runs to the name of the process namespace it made; a program
// that finds its own process namespace there is inside.
constexpr const char* kInsideVariable = "VEXO_OWN_NAMESPACES";

enum class Framework { GoogleTest, QtTest };

inline std::string baseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// The name of this process's process namespace ("pid:[…]"), or "" where it cannot be read.
inline std::string processNamespace() {
    char link[128];
    const ssize_t n = ::readlink("/proc/self/ns/pid", link, sizeof link - 1);
    return n > 0 ? std::string(link, static_cast<size_t>(n)) : std::string();
}

// Whether the launcher runs this process (or its ancestor in the same process list).
inline bool insideOwnNamespaces() {
    const char* inside = std::getenv(kInsideVariable);
    return inside && processNamespace() == inside;
}

inline bool hasArgument(int argc, char** argv, const char* wanted) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], wanted) == 0)
            return true;
    return false;
}

// Prints the usage when the command line asks for it (-h or --help anywhere) and says whether it did.
inline bool answersHelp(int argc, char** argv, const char* purpose, Framework framework, const char* launcher) {
    if (!hasArgument(argc, argv, "-h") && !hasArgument(argc, argv, "--help"))
        return false;
    const bool google = framework == Framework::GoogleTest;
    std::printf("usage: %s [%s]\n%s\n", baseName(argv[0]).c_str(),
                google ? "GoogleTest options" : "QtTest options] [test function...", purpose);
    std::printf(google ? "GoogleTest's own options are listed by --gtest_help.\n"
                       : "QtTest's own options are listed by -help.\n");
    if (launcher)
        std::printf("It runs itself in namespaces of its own (user, mount, process and network), so that the\n"
                    "renderers, mapping names and loopback ports of its tests meet no other program's; it enters\n"
                    "them through the launcher\n  %s\n"
                    "and where the system refuses them, its tests are reported skipped.\n",
                    launcher);
    std::fflush(stdout);
    return true;
}

// Sets the environment variable unless the caller gave it a value.
inline void setUnlessChosen(const char* name, const char* value) {
    const char* given = std::getenv(name);
    if (!given || !*given)
        ::setenv(name, value, 1);
}

// What CTest gives the tests, given to a program run by hand too, and through it to the host program, the loading
// window and every other program that its tests start, which inherit the environment; a value that the caller set is
// kept. Qt's offscreen platform, so that it runs on a machine without a display; and where the build names them
// (VEXO_TEST_LSAN_OPTIONS), the leak checker's options for Qt's own leaks, which the program reads itself only when it
// runs again through the launcher.
inline void useTestEnvironmentUnlessChosen() {
    setUnlessChosen("QT_QPA_PLATFORM", "offscreen");
#ifdef VEXO_TEST_LSAN_OPTIONS
    setUnlessChosen("LSAN_OPTIONS", VEXO_TEST_LSAN_OPTIONS);
#endif
}

// Runs the program again through the launcher unless it already runs inside namespaces of its own; returns only
// when it goes on here. A test listing runs no test, so it goes on without them.
inline void enterOwnNamespaces(int argc, char** argv, const char* launcher) {
    if (insideOwnNamespaces() || hasArgument(argc, argv, "--gtest_list_tests"))
        return;
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        std::fprintf(stderr, "%s: cannot find its own program: %s\n", baseName(argv[0]).c_str(), std::strerror(errno));
        std::exit(1);
    }
    self[n] = '\0';
    std::vector<char*> arguments = {const_cast<char*>(launcher), const_cast<char*>("--"), self};
    arguments.insert(arguments.end(), argv + 1, argv + argc);
    arguments.push_back(nullptr);
    std::fflush(stdout);
    ::execv(launcher, arguments.data());
    std::fprintf(stderr, "%s: cannot run the launcher %s: %s\n", baseName(argv[0]).c_str(), launcher,
                 std::strerror(errno));
    std::exit(1);
}

// Prints the usage and ends the program with 0 when the command line asks for it.
inline void answerHelp(int argc, char** argv, Framework framework, const char* purpose, const char* launcher) {
    if (answersHelp(argc, argv, purpose, framework, launcher))
        std::exit(0);
}

// The start of a test program's main: the usage; else the test environment, and namespaces of its own when the build
// gives a launcher. The usage comes before Qt's platform is chosen, so that it cannot come to need a display unseen.
inline void start(int argc, char** argv, Framework framework, const char* purpose, const char* launcher) {
    answerHelp(argc, argv, framework, purpose, launcher);
    useTestEnvironmentUnlessChosen();
    if (launcher)
        enterOwnNamespaces(argc, argv, launcher);
}

} // namespace test_program
