#include "wait_pane.h"

#include "main_window.h"
#include "parent_watch.h"
#include "ui_main_window.h"

#include "platform/command_line.h"

#include <QApplication>
#include <QMovie>
#include <QString>
#include <QTimer>
#include <QTranslator>

#include <cstring>
#include <thread>

namespace {

// A tool window with a title bar, always on top, with a customised frame: no close, minimise or maximise buttons.
constexpr Qt::WindowFlags loadingWindowFlags =
    Qt::Tool | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint;
static_assert(int(loadingWindowFlags) == 0x0204100B, "loading window flags");

} // namespace

int runWaitPane(int argc, char** argv, const AfterShowHook& afterShow) {
    if (argc != 5)
        return -1;

    // The arguments are taken before Qt sees a command line, and Qt is given the program name only: a path that
    // happens to look like a Qt option must neither change the program nor shift the arguments that follow it.
    const char* const picturePath = argv[1];
    const bool chinese = std::strcmp(argv[2], "CN") == 0;
    const char* const translationPath = argv[3];
    const int parentId = parseProcessId(argv[4]);

    vexo::platform::QtArguments qtArguments(argv[0]);
    QApplication app(qtArguments.argc, qtArguments.argv);

    // Lives until the end of the program so the window's texts keep coming from it.
    QTranslator translator;
    if (chinese) {
        translator.load(QString::fromUtf8(translationPath));
        app.installTranslator(&translator);
    }

    MainWindow window;

    static QMovie movie(QString::fromUtf8(picturePath));
    window.ui->label->setMovie(&movie);
    movie.start();

    window.setWindowFlags(loadingWindowFlags);
    // Qt drops quit-on-close from a parentless tool window; closing the window must still end the event loop.
    window.setAttribute(Qt::WA_QuitOnClose, true);
    window.show();

    // Detached: the program may end through the event loop without waiting for the watcher.
    std::thread(watchParentProcess, parentId).detach();

    if (afterShow)
        QTimer::singleShot(0, &window, [&window, &afterShow] { afterShow(window); });
    return app.exec();
}
