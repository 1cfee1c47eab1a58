// The command lines of the programs built here, read one way by all of them: --help and -h print the usage on
// standard output and end the program with 0; an unknown option, a missing value or a wrong number of operands
// prints a one-line error and the usage on standard error and ends it with 2.
//
// An argument that begins with '-' (and is not a negative number) is always an option, never a file or folder
// name, and never the value of another option; "--" ends the options, so an operand may still begin with '-'.
// A value follows its option as the next argument, or after '=' in the same argument ("--log=FILE").
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vexo::platform {

// True for an argument that reads as an option: '-' followed by anything but a digit ("-" alone is not one).
bool looksLikeOption(std::string_view argument);

// True when an argument before "--" is --help or -h.
bool asksForHelp(int argc, const char* const* argv);

struct CommandLineOption {
    std::string name; // "--prefix" or "-e"
    bool takesValue = false;
};

class CommandLine {
public:
    // `usage` is the whole usage text: its first line starts with "usage: ", and it ends with a line end.
    CommandLine(std::string program, std::string usage, std::vector<CommandLineOption> options = {},
                size_t minOperands = 0, size_t maxOperands = 0);

    // Reads the arguments after argv[0]. Returns -1 when the program goes on; otherwise the usage (or the error and
    // the usage) has been printed and main returns the code at once: 0 for help, 2 for a wrong argument.
    int parse(int argc, const char* const* argv);

    // Prints the usage on standard output; returns 0.
    int help() const;

    // Reports a wrong argument that the program found itself: "program: message" and the usage on standard error.
    // Returns 2.
    int fail(const std::string& message) const;

    bool has(std::string_view name) const;
    // The value of the option's last occurrence, or the fallback when it was not given.
    std::string value(std::string_view name, const std::string& fallback = {}) const;
    // Every option given, with its value (empty for an option without one), in command-line order.
    const std::vector<std::pair<std::string, std::string>>& options() const { return given_; }
    const std::vector<std::string>& operands() const { return operands_; }

private:
    const CommandLineOption* find(std::string_view name) const;

    std::string program_;
    std::string usage_;
    std::vector<CommandLineOption> options_;
    size_t minOperands_;
    size_t maxOperands_;
    std::vector<std::pair<std::string, std::string>> given_;
    std::vector<std::string> operands_;
};

// What a program that reads its own command line gives Qt: its name and nothing else, so that no argument of its
// own is ever taken as a Qt option. Qt keeps references to both members, so this must live as long as the
// application object: `QtArguments qt(argv[0]); QApplication app(qt.argc, qt.argv);`.
struct QtArguments {
    explicit QtArguments(char* program) : argv{program, nullptr} {}

    int argc = 1;
    char* argv[2];
};

} // namespace vexo::platform
