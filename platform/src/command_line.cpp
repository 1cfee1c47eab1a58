/*
 * Parses a command line against a fixed list of options. parse clears the results of any earlier
 * call, checks for help first, then sorts each argument into a given option (kept in order, with
 * its value) or an operand, and checks the operand count last. It returns -1 when the program
 * should go on, 0 after printing the usage, and 2 after printing an error. has and value read only
 * what the last parse recorded, so they are called after it.
 */
#include "platform/command_line.h"

#include <cctype>
#include <cstdio>

namespace vexo::platform {

// A lone "-" and a negative number such as "-5" count as operands; "--" counts as an option-like
// argument here and is caught by parse.
bool looksLikeOption(std::string_view argument) {
    return argument.size() > 1 && argument[0] == '-' && !std::isdigit(static_cast<unsigned char>(argument[1]));
}

bool asksForHelp(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // Everything after "--" is an operand, so "-- --help" does not ask for help.
        if (argument == "--")
            return false;
        if (argument == "--help" || argument == "-h")
            return true;
    }
    return false;
}

CommandLine::CommandLine(std::string program, std::string usage, std::vector<CommandLineOption> options,
                         size_t minOperands, size_t maxOperands)
    : program_(std::move(program)), usage_(std::move(usage)), options_(std::move(options)), minOperands_(minOperands),
      maxOperands_(maxOperands) {}

const CommandLineOption* CommandLine::find(std::string_view name) const {
    for (const auto& option : options_)
        if (option.name == name)
            return &option;
    return nullptr;
}

int CommandLine::parse(int argc, const char* const* argv) {
    given_.clear();
    operands_.clear();
    // Help wins over any error elsewhere on the line, wherever it stands.
    if (asksForHelp(argc, argv))
        return help();
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (optionsEnded || !looksLikeOption(argument)) {
            operands_.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        const size_t equals = argument.find('=');
        // For "--out=a=b" the name is "--out" and the value "a=b", since only the first "="
        // splits.
        const std::string name = argument.substr(0, equals);
        const CommandLineOption* option = find(name);
        if (!option)
            return fail("unknown option " + name);
        if (!option->takesValue) {
            if (equals != std::string::npos)
                return fail(name + " takes no value");
            given_.emplace_back(name, std::string());
        } else if (equals != std::string::npos) {
            given_.emplace_back(name, argument.substr(equals + 1));
        } else if (i + 1 < argc && !looksLikeOption(argv[i + 1])) {
            given_.emplace_back(name, argv[++i]);
        } else {
            return fail(name + ": value missing");
        }
    }
    if (operands_.size() < minOperands_)
        return fail(operands_.empty() ? std::string("arguments missing") : std::string("too few arguments"));
    if (operands_.size() > maxOperands_)
        return fail("unexpected argument " + operands_[maxOperands_]);
    return -1;
}

int CommandLine::help() const {
    std::fputs(usage_.c_str(), stdout);
    std::fflush(stdout);
    return 0;
}

int CommandLine::fail(const std::string& message) const {
    std::fprintf(stderr, "%s: %s\n%s", program_.c_str(), message.c_str(), usage_.c_str());
    std::fflush(stderr);
    return 2;
}

bool CommandLine::has(std::string_view name) const {
    for (const auto& option : given_)
        if (option.first == name)
            return true;
    return false;
}

// Each repeat of an option is recorded, and the last one wins: "--x 1 --x 2" gives "2".
std::string CommandLine::value(std::string_view name, const std::string& fallback) const {
    std::string found = fallback;
    for (const auto& option : given_)
        if (option.first == name)
            found = option.second;
    return found;
}

} // namespace vexo::platform
