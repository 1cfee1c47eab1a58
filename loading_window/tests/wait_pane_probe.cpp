// Test probe: runs the loading-window program with a hook that reports the shown window on stdout and then either
// keeps it open or closes it the way a user would. Command line: an action, then the program's own arguments. The
// action is "stay" (keep the window), "close" (close it) or the path of a PNG to save a screenshot into before
// closing.

#include "layout_check.h"
#include "main_window.h"
#include "ui_main_window.h"
#include "wait_pane.h"

#include "platform/command_line.h"

#include <QApplication>
#include <QByteArray>
#include <QMovie>
#include <QPixmap>
#include <QString>

#include <cstdio>
#include <string>
#include <vector>

namespace {

void report(const char* key, const QString& value) {
    std::printf("%s=%s\n", key, value.toUtf8().constData());
}

void report(const char* key, long long value) {
    std::printf("%s=%lld\n", key, value);
}

} // namespace

int main(int argc, char** argv) {
    // The action, then the loading window's own arguments, passed on as they are: they may read like options.
    const vexo::platform::CommandLine commandLine(
        "wait_pane_probe",
        "usage: wait_pane_probe stay|close|SCREENSHOT.png <WaitPane's arguments>...\n"
        "Runs the loading window with the arguments given, reports the shown window on standard output, then keeps\n"
        "it open (stay), closes it (close) or saves a picture of it into the PNG file and closes it.\n");
    if (vexo::platform::asksForHelp(argc, argv))
        return commandLine.help();
    if (argc < 2)
        return commandLine.fail("action missing");
    if (vexo::platform::looksLikeOption(argv[1]))
        return commandLine.fail(std::string("unknown option ") + argv[1]);
    const QString action = QString::fromUtf8(argv[1]);

    std::vector<char*> programArgs{argv[0]};
    programArgs.insert(programArgs.end(), argv + 2, argv + argc);
    programArgs.push_back(nullptr);

    return runWaitPane(argc - 1, programArgs.data(), [&action](MainWindow& window) {
        report("title", window.windowTitle());
        report("text", window.ui->label_2->text());
        report("flags", static_cast<long long>(window.windowFlags()));
        report("quitOnClose", window.testAttribute(Qt::WA_QuitOnClose));
        report("width", window.width());
        report("height", window.height());
        report("rightToLeft", QApplication::layoutDirection() == Qt::RightToLeft);
        QMovie* movie = window.ui->label->movie();
        report("movieValid", movie != nullptr && movie->isValid());
        report("movieFrames", movie != nullptr ? movie->frameCount() : -1);
        report("movieRunning", movie != nullptr && movie->state() == QMovie::Running);
        report("picture", movie != nullptr && !movie->currentPixmap().isNull());
        report("layoutFaults", layout_check::faultsOf(window).join(QStringLiteral(" | ")));
        const bool stay = action == QLatin1String("stay");
        if (!stay && action != QLatin1String("close"))
            report("saved", window.grab().save(action, "PNG"));
        report("shown", 1);
        std::fflush(stdout);
        if (!stay)
            window.close();
    });
}
