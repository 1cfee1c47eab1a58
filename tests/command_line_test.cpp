// The command line of every program the build makes (the table comes from the build, see CMakeLists.txt): --help
// and -h print the usage on standard output and end with 0; an unknown option prints one line and the usage on
// standard error and ends with 2; and none of it leaves anything in the working folder or the home folders. The test
// programs answer --help and -h alike, without running a test, with or without a display.
#include "programs.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct ProgramRun {
    int status = -1; // the exit code; -1 when the program did not end by itself
    std::string out;
    std::string err;
};

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Lists what a folder holds, for the failure message.
std::string contentsOf(const fs::path& folder) {
    std::string names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names += " " + fs::relative(entry.path(), folder).string();
    return names;
}

class ProgramCommandLine : public testing::TestWithParam<Program> {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vexo-command-line-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        for (const char* folder : {"work", "home", "config", "data", "output"})
            fs::create_directories(root_ / folder);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // Runs the program in the empty working folder with the home folders of the test; its output goes to files
    // outside the working folder.
    ProgramRun run(const std::vector<std::string>& arguments) {
        const fs::path out = root_ / "output/out", err = root_ / "output/err";
        std::vector<std::string> environment = {"HOME=" + (root_ / "home").string(),
                                                "XDG_CONFIG_HOME=" + (root_ / "config").string(),
                                                "XDG_DATA_HOME=" + (root_ / "data").string()};
        if (!withoutDisplay_)
            environment.push_back("QT_QPA_PLATFORM=offscreen");
        for (char** variable = environ; *variable; ++variable) {
            const std::string entry = *variable;
            const std::string name = entry.substr(0, entry.find('='));
            const bool display = name == "DISPLAY" || name == "WAYLAND_DISPLAY";
            if (name != "HOME" && name != "XDG_CONFIG_HOME" && name != "XDG_DATA_HOME" && name != "QT_QPA_PLATFORM" &&
                !(display && withoutDisplay_))
                environment.push_back(entry);
        }
        std::vector<std::string> argv = {GetParam().path};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<char*> argvPointers, environmentPointers;
        for (auto& argument : argv)
            argvPointers.push_back(argument.data());
        argvPointers.push_back(nullptr);
        for (auto& entry : environment)
            environmentPointers.push_back(entry.data());
        environmentPointers.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addchdir_np(&actions, (root_ / "work").c_str());
        pid_t pid = -1;
        const int spawned =
            posix_spawn(&pid, argvPointers[0], &actions, nullptr, argvPointers.data(), environmentPointers.data());
        posix_spawn_file_actions_destroy(&actions);
        ProgramRun result;
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << argv[0] << ": " << spawned;
            return result;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = readFile(out);
        result.err = readFile(err);
        return result;
    }

    void expectNothingCreated(const std::string& arguments) {
        for (const char* folder : {"work", "home", "config", "data"})
            EXPECT_TRUE(fs::is_empty(root_ / folder))
                << GetParam().name << " " << arguments << " left in " << folder << ":" << contentsOf(root_ / folder);
    }

    fs::path root_;
    bool withoutDisplay_ = false; // no display and no QT_QPA_PLATFORM, as on a build server
};

TEST_P(ProgramCommandLine, HelpPrintsTheUsageOnStandardOutput) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"}, {"-h"}, {"--no-such-option", "--help"}}) {
        const std::string shown = arguments.front() + (arguments.size() > 1 ? " " + arguments.back() : "");
        const ProgramRun result = run(arguments);
        if (GetParam().kind == CommandLineKind::CallersCommandLine) {
            // The loading window's command line is its caller's: any other count than four ends it with -1.
            EXPECT_EQ(result.status, 255) << shown;
            EXPECT_EQ(result.out + result.err, "") << shown;
        } else {
            EXPECT_EQ(result.status, 0) << GetParam().name << " " << shown << "\n" << result.err;
            EXPECT_EQ(result.out.rfind("usage: " + GetParam().name, 0), 0u) << GetParam().name << "\n" << result.out;
            EXPECT_EQ(result.err, "") << GetParam().name << " " << shown;
        }
        expectNothingCreated(shown);
    }
}

TEST_P(ProgramCommandLine, UnknownOptionEndsWithOneLineAndTheUsage) {
    const ProgramRun help = run({"--help"});
    // As a first argument, where a file or folder name would stand, and after a plain argument.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--no-such-option"}, {"plain", "--no-such-option"}, {"-Z"}}) {
        const std::string shown = arguments.front() + (arguments.size() > 1 ? " " + arguments.back() : "");
        const bool passedOn = arguments.front() == "plain";
        const ProgramRun result = run(arguments);
        if (GetParam().kind == CommandLineKind::CallersCommandLine ||
            (passedOn && GetParam().kind == CommandLineKind::PassesTheRestOn)) {
            // Given to the loading window, which ends with -1 on a wrong count.
            EXPECT_EQ(result.status, 255) << GetParam().name << " " << shown;
        } else {
            EXPECT_EQ(result.status, 2) << GetParam().name << " " << shown << "\n" << result.err;
            EXPECT_EQ(result.out, "") << GetParam().name << " " << shown;
            const std::vector<std::string> lines = linesOf(result.err);
            ASSERT_GE(lines.size(), 2u) << GetParam().name << " " << shown << "\n" << result.err;
            EXPECT_EQ(lines[0].rfind(GetParam().name + ": ", 0), 0u) << lines[0];
            // The usage is the one --help prints.
            EXPECT_EQ(lines[1], linesOf(help.out).at(0)) << GetParam().name << " " << shown;
        }
        expectNothingCreated(shown);
    }
}

// The test programs: their test framework reads the rest of the command line, so only the usage is theirs.
class TestProgramCommandLine : public ProgramCommandLine {
protected:
    void SetUp() override {
        ProgramCommandLine::SetUp();
        withoutDisplay_ = true;
    }
};

// -h and --help print the usage, with where the framework's own options are listed, and run no test: nothing on
// standard error, no framework output, no display needed, nothing left behind.
TEST_P(TestProgramCommandLine, HelpPrintsTheUsageAndRunsNoTest) {
    const bool qtTest = GetParam().name.rfind("vxr_qt_", 0) == 0;
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"}, {"-h"}, {"--gtest_filter=*", "-h"}, {"--no-such-option", "--help"}}) {
        const std::string shown = arguments.front() + (arguments.size() > 1 ? " " + arguments.back() : "");
        const ProgramRun result = run(arguments);
        EXPECT_EQ(result.status, 0) << GetParam().name << " " << shown << "\n" << result.err;
        EXPECT_EQ(result.out.rfind("usage: " + GetParam().name + " [", 0), 0u) << GetParam().name << "\n" << result.out;
        EXPECT_NE(result.out.find(qtTest ? "listed by -help." : "listed by --gtest_help."), std::string::npos)
            << result.out;
        EXPECT_EQ(result.out.find("It runs itself in namespaces of its own") != std::string::npos,
                  GetParam().kind == CommandLineKind::IsolatedTests)
            << GetParam().name << "\n"
            << result.out;
        // Nothing on standard error, not even what code that runs before main logs (the plug-in's load).
        EXPECT_EQ(result.err, "") << GetParam().name << " " << shown;
        for (const char* ranSomething : {"[==========]", "[ RUN", "[  SKIPPED", "********* Start testing",
                                         "Totals:", "could not connect to display", "vexo_isolate:"})
            EXPECT_EQ((result.out + result.err).find(ranSomething), std::string::npos)
                << GetParam().name << " " << shown << "\n"
                << result.out << result.err;
        expectNothingCreated(shown);
    }
}

std::string programName(const testing::TestParamInfo<Program>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramCommandLine, testing::ValuesIn(kPrograms), programName);
INSTANTIATE_TEST_SUITE_P(TestPrograms, TestProgramCommandLine, testing::ValuesIn(kTestPrograms), programName);

} // namespace
