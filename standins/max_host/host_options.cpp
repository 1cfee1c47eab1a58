/*
 * Turns the host's command line into a HostOptions record, starting from the defaults the caller
 * passes. Each argument either overwrites a setting or appends a step in the order given, so a
 * repeated setting keeps its last value while every repeated step runs. Any problem ends parsing
 * with std::invalid_argument whose message names the option, and hostUsage supplies the help text
 * shown beside it.
 */
#include "host_options.h"

#include "platform/command_line.h"

#include <stdexcept>

namespace {

// Reads the whole text as an int in the base its prefix gives, because stoi is called with base 0:
// "20" is 20, "0x14" is 20 and "010" is 8.
int parseNumber(const std::string& option, const std::string& text) {
    size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(text, &used, 0);
    } catch (const std::exception&) {
        // A text with no digits and a value out of int's range both land here, so each reaches the
        // single error below.
        used = 0;
    }
    // Trailing characters are refused: for "12ab" stoi stops after two characters, so used is 2
    // against a size of 4.
    if (used == 0 || used != text.size())
        throw std::invalid_argument(option + ": not a number: " + text);
    return value;
}

} // namespace

const char* hostUsage() {
    return "usage: max_host [options] [steps]\n"
           "Plays the host application: loads the plug-in, builds its main window and runs the steps, or waits\n"
           "for the user when no step is given.\n"
           "options:\n"
           "  -h, --help           show this text\n"
           "  --plugin FILE        plug-in library to load\n"
           "  --model FILE         model file that makes the scene\n"
           "  --root DIR           host folder (directory 20; 38 is DIR/plugcfg, 39 is DIR/ui/)\n"
           "  --dir ID=DIR         directory 20, 38 or 39 itself\n"
           "  --language ID        host language id (1033 English, 2052 Chinese)\n"
           "  --theme light|dark   colour theme\n"
           "  --scene FILE         path of the open scene file (none: the scene was never saved)\n"
           "  --view persp|ortho   kind of the active viewport\n"
           "  --answer             answer message boxes at once and log them\n"
           "  --press-ok           press the one button (OK) of every modal dialog a step opens, and log it\n"
           "  --save-as FILE       answer every save picker a step opens with FILE, and log it\n"
           "  --log FILE           host log (default: standard error)\n"
           "  --console FILE       the plug-ins' console, the process's standard output, goes to FILE; the host's\n"
           "                       own lines stay on standard output\n"
           "  --core-events-from-worker  the converter core reports from a worker thread\n"
           "steps, run in order:\n"
           "  --action ID  --notify CODE  --export FILE  --toolbar TEXT  --menu MENU/ITEM  --press BUTTON\n"
           "  --stop  --print-ui  --screenshot FILE.png\n";
}

HostOptions parseHostOptions(int argc, char** argv, const HostOptions& defaults) {
    HostOptions options = defaults;
    // Index 0 is the program name. The value lambda moves i past the value it takes, so the loop
    // resumes at the argument after that value.
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // An option is never taken for the value of the one before it.
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc || vexo::platform::looksLikeOption(argv[i + 1]))
                throw std::invalid_argument(option + ": value missing");
            return argv[++i];
        };
        if (option == "--plugin") {
            options.pluginPath = value();
        } else if (option == "--model") {
            options.modelPath = value();
        } else if (option == "--root") {
            options.rootDir = value();
        } else if (option == "--dir") {
            const std::string assignment = value();
            // Splits at the first '=', so "20=/a=b" gives id 20 and directory "/a=b". The id
            // accepts any base parseNumber reads, so "0x14=/a" also sets directory 20.
            const size_t equals = assignment.find('=');
            if (equals == std::string::npos)
                throw std::invalid_argument("--dir: expected ID=DIR");
            const int id = parseNumber(option, assignment.substr(0, equals));
            // dirs is keyed by id, so a second --dir for the same id replaces the first.
            if (id != 20 && id != 38 && id != 39)
                throw std::invalid_argument("--dir: the host has directories 20, 38 and 39");
            options.dirs[id] = assignment.substr(equals + 1);
        } else if (option == "--language") {
            options.languageId = parseNumber(option, value());
        } else if (option == "--theme") {
            const std::string theme = value();
            if (theme != "light" && theme != "dark")
                throw std::invalid_argument("--theme: light or dark");
            // Only "dark" turns the theme on; any other text has already been refused above.
            options.darkTheme = theme == "dark";
        } else if (option == "--scene") {
            options.scenePath = value();
        } else if (option == "--view") {
            const std::string view = value();
            if (view != "persp" && view != "ortho")
                throw std::invalid_argument("--view: persp or ortho");
            options.perspectiveView = view == "persp";
        } else if (option == "--answer") {
            options.answerMessageBoxes = true;
        } else if (option == "--press-ok") {
            options.pressOk = true;
        } else if (option == "--save-as") {
            options.saveAs = value();
        } else if (option == "--log") {
            options.logFile = value();
        } else if (option == "--console") {
            options.consoleFile = value();
        } else if (option == "--core-events-from-worker") {
            options.coreEventsFromWorker = true;
        } else if (option == "--action") {
            const std::string id = value();
            // The id is only checked here. The step keeps the text as typed, and runStep parses it
            // again with the same base-0 rule.
            parseNumber(option, id);
            options.steps.push_back({HostStep::Kind::Action, id});
        } else if (option == "--notify") {
            const std::string code = value();
            // Notify codes are checked the same way and also stay as text until runStep reads
            // them.
            parseNumber(option, code);
            options.steps.push_back({HostStep::Kind::Notify, code});
        } else if (option == "--export") {
            options.steps.push_back({HostStep::Kind::Export, value()});
        } else if (option == "--toolbar") {
            options.steps.push_back({HostStep::Kind::Toolbar, value()});
        } else if (option == "--menu") {
            options.steps.push_back({HostStep::Kind::Menu, value()});
        } else if (option == "--press") {
            options.steps.push_back({HostStep::Kind::Press, value()});
        } else if (option == "--stop") {
            // Stop and PrintUi take no value, so the next argument is read as an option or step of
            // its own.
            options.steps.push_back({HostStep::Kind::Stop, {}});
        } else if (option == "--print-ui") {
            options.steps.push_back({HostStep::Kind::PrintUi, {}});
        } else if (option == "--screenshot") {
            options.steps.push_back({HostStep::Kind::Screenshot, value()});
        } else {
            // Anything unmatched is refused, including a bare word, so the command line takes no
            // positional arguments.
            throw std::invalid_argument("unknown option " + option);
        }
    }
    return options;
}
