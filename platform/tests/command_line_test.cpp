/*
 * Tests CommandLine on a tool where --log and -e take values, --quiet takes none, and one or two
 * operands are allowed. parse() builds argv with the program name first, captures standard output
 * and error around the parse, and gathers everything a caller can observe. A parameterized suite
 * checks each refusal: exit code 2, one error line, then the usage, all on standard error. The
 * other tests cover help, option order, "--" and repeated options.
 */
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace vexo::platform;

constexpr const char* kUsage = "usage: tool [--log FILE] [-e LINE]... [--quiet] <in> [out]\n";

struct Outcome {
    // The tests expect -1 when parsing succeeds and the tool goes on, 0 after help and 2 after a
    // refusal.
    int code = -1;
    std::string out;
    std::string err;
    std::vector<std::pair<std::string, std::string>> options;
    std::vector<std::string> operands;
};

Outcome parse(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "tool");
    std::vector<const char*> argv;
    // The pointers point into `arguments`, which is not changed again before parse returns.
    for (const auto& argument : arguments)
        argv.push_back(argument.c_str());
    // The bounds 1 and 2 give the operand counts the refusals check: none gives "arguments
    // missing", and a third gives "unexpected argument c".
    CommandLine line("tool", kUsage, {{"--log", true}, {"-e", true}, {"--quiet", false}}, 1, 2);
    // Capture starts before parsing so that help, error and usage text are all caught; each
    // capture must be read back to end it.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Outcome outcome;
    outcome.code = line.parse(static_cast<int>(argv.size()), argv.data());
    outcome.out = testing::internal::GetCapturedStdout();
    outcome.err = testing::internal::GetCapturedStderr();
    outcome.options = line.options();
    outcome.operands = line.operands();
    return outcome;
}

struct Refused {
    std::vector<std::string> arguments;
    std::string error; // the one line before the usage
    // The name must be unique and made only of letters, digits and underscores, because gtest uses
    // it in the test's name.
    const char* name;  // the case's name in the test's name
};

// Shown in the test's listing as the arguments.
void PrintTo(const Refused& refused, std::ostream* out) {
    *out << "tool";
    for (const auto& argument : refused.arguments)
        *out << " " << argument;
}

class CommandLineRefuses : public testing::TestWithParam<Refused> {};

TEST_P(CommandLineRefuses, WithOneLineAndTheUsageOnStandardError) {
    const Outcome outcome = parse(GetParam().arguments);
    EXPECT_EQ(outcome.code, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "tool: " + GetParam().error + "\n" + kUsage);
}

// The last argument makes each instance's name from its `name` field rather than from an index.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineRefuses,
    testing::Values(Refused{{"--bogus", "in"}, "unknown option --bogus", "UnknownLongOption"},
                    Refused{{"in", "-x"}, "unknown option -x", "UnknownShortOption"},
                    Refused{{"--bogus=1", "in"}, "unknown option --bogus", "UnknownOptionWithAValue"},
                    Refused{{"in", "--log"}, "--log: value missing", "ValueMissingAtTheEnd"},
                    // An option is never taken for a value: the folder "--quiet" is not meant.
                    Refused{{"--log", "--quiet", "in"}, "--log: value missing", "OptionInPlaceOfAValue"},
                    Refused{{"--quiet=yes", "in"}, "--quiet takes no value", "ValueForAnOptionThatTakesNone"},
                    Refused{{}, "arguments missing", "NoArguments"},
                    Refused{{"--quiet"}, "arguments missing", "OnlyAnOption"},
                    Refused{{"a", "b", "c"}, "unexpected argument c", "OneOperandTooMany"}),
    [](const testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });

// Help wins even after an unknown option, as in the third list: the output goes to standard
// output, nothing goes to standard error, and the code is 0.
TEST(CommandLine, HelpGoesToStandardOutputWhereverItStands) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"}, {"-h"}, {"in", "--bogus", "-h"}}) {
        const Outcome outcome = parse(arguments);
        EXPECT_EQ(outcome.code, 0);
        EXPECT_EQ(outcome.out, kUsage);
        EXPECT_EQ(outcome.err, "");
    }
}

TEST(CommandLine, ReadsOptionsInOrderAndOperands) {
    // "status 2" stays one value, "--log=a=b" splits only at its first '=', "-1" is accepted as
    // the value of -e, and everything after "--" is an operand, so "-out" is one.
    const Outcome outcome = parse({"-e", "status 2", "in", "--log=a=b", "-e", "-1", "--quiet", "--", "-out"});
    EXPECT_EQ(outcome.code, -1);
    EXPECT_EQ(outcome.out + outcome.err, "");
    const std::vector<std::pair<std::string, std::string>> options = {
        {"-e", "status 2"}, {"--log", "a=b"}, {"-e", "-1"}, {"--quiet", ""}};
    EXPECT_EQ(outcome.options, options);
    EXPECT_EQ(outcome.operands, (std::vector<std::string>{"in", "-out"}));
}

TEST(CommandLine, AfterTheEndOfOptionsHelpIsAnOperand) {
    const Outcome outcome = parse({"--", "--help"});
    EXPECT_EQ(outcome.code, -1);
    // After "--", "--help" is an operand, so no usage is printed and parsing goes on with -1.
    EXPECT_EQ(outcome.operands, (std::vector<std::string>{"--help"}));
}

TEST(CommandLine, LastValueWinsAndFallbackStands) {
    const char* argv[] = {"tool", "--log", "one", "--log", "two", "in"};
    // This uses a separate line with exactly one operand and without -e.
    CommandLine line("tool", kUsage, {{"--log", true}, {"--quiet", false}}, 1, 1);
    ASSERT_EQ(line.parse(6, argv), -1);
    EXPECT_EQ(line.value("--log"), "two");
    EXPECT_TRUE(line.has("--log"));
    EXPECT_FALSE(line.has("--quiet"));
    // When the option is absent, value returns the fallback that was passed in.
    EXPECT_EQ(line.value("--quiet", "fallback"), "fallback");
}

} // namespace
