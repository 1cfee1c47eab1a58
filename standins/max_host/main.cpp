// max_host: plays the host application for the plug-in. It sets up its folders, language, theme and scene, opens
// its main window, loads the plug-in library, starts its utility plug-ins and runs the steps of the command line
// (or waits for the user), then stops the plug-ins and ends.
#include "host_options.h"
#include "host_window.h"
#include "plugin_library.h"
#include "ui_report.h"

#include "core_interface.h"
#include "host.h"
#include "host_scene.h"
#include "menu_manager.h"
#include "notifications.h"
#include "scene.h"
#include "scene_loader.h"
#include "vxr_core_switches.h"

#include "platform/command_line.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>

namespace {

// The application object, deleted once the plug-in library is unloaded.
QApplication* g_application = nullptr;

// The host's own lines (step results, the printed interface). The standard output is the plug-ins' console, which
// --console sends elsewhere.
FILE* g_report = stdout;

// Sends the standard output, the console of the plug-ins and the libraries they load, into the file and keeps the
// host's own lines on the original standard output. False when the file cannot be written.
bool separateConsole(const std::string& file) {
    std::fflush(stdout);
    const int console = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (console < 0)
        return false;
    const int original = ::dup(STDOUT_FILENO);
    FILE* report = original >= 0 ? ::fdopen(original, "w") : nullptr;
    if (!report || ::dup2(console, STDOUT_FILENO) < 0) {
        if (report)
            std::fclose(report);
        else if (original >= 0)
            ::close(original);
        ::close(console);
        return false;
    }
    ::close(console);
    g_report = report;
    return true;
}

std::string baseName(const std::string& path) {
    const size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

void applySettings(const HostOptions& options) {
    maxhost::HostSettings& s = maxhost::settings();
    const std::string root = options.rootDir;
    const auto dir = [&](int id, const std::string& fallback) {
        const auto found = options.dirs.find(id);
        return maxhost::toWide(found == options.dirs.end() ? fallback : found->second);
    };
    s.rootDir = dir(20, root);
    s.plugCfgDir = dir(38, root + "/plugcfg");
    s.uiDir = dir(39, root + "/ui/");
    if (!s.uiDir.empty() && s.uiDir.back() != L'/' && s.uiDir.back() != L'\\')
        s.uiDir += L'/';
    s.languageId = options.languageId;
    s.colorTheme = options.darkTheme ? kColorThemeDark : kColorThemeLight;
    s.scenePath = maxhost::toWide(options.scenePath);
    s.sceneName = maxhost::toWide(baseName(options.scenePath));
    s.perspectiveView = options.perspectiveView;
    std::error_code ignored;
    std::filesystem::create_directories(maxhost::toUtf8(s.plugCfgDir), ignored);
}

QString describeScene(const std::string& modelPath, const standin::Scene* scene, const std::string& scenePath) {
    QString text = QStringLiteral("Scene: %1\n")
                       .arg(QString::fromStdString(scenePath.empty() ? std::string("(not saved)") : scenePath));
    const auto counted = [](size_t count, const char* one, const char* many) {
        return QStringLiteral("%L1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
    };
    if (scene)
        text += QStringLiteral("%1: %2, %3, %4")
                    .arg(QString::fromStdString(baseName(modelPath)))
                    .arg(counted(scene->nodes.size(), "node", "nodes"))
                    .arg(counted(scene->triangleCount(), "triangle", "triangles"))
                    .arg(counted(scene->materials.size(), "material", "materials"));
    else
        text += QStringLiteral("(empty scene)");
    return text;
}

// The host's dark colour theme.
void useDarkPalette() {
    QApplication::setStyle(QStringLiteral("Fusion"));
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x44, 0x44, 0x44));
    palette.setColor(QPalette::WindowText, QColor(0xdd, 0xdd, 0xdd));
    palette.setColor(QPalette::Base, QColor(0x2b, 0x2b, 0x2b));
    palette.setColor(QPalette::Text, QColor(0xdd, 0xdd, 0xdd));
    palette.setColor(QPalette::Button, QColor(0x44, 0x44, 0x44));
    palette.setColor(QPalette::ButtonText, QColor(0xdd, 0xdd, 0xdd));
    palette.setColor(QPalette::Highlight, QColor(0x1e, 0x88, 0xe5));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    QApplication::setPalette(palette);
}

// Presses the one push button of the modal dialog that is up (the prompts' OK), as a user would, and logs it.
void pressOkOfModalDialog() {
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog || !dialog->isVisible())
        return;
    QList<QPushButton*> buttons;
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->isVisible() && button->isEnabled())
            buttons.push_back(button);
    if (buttons.size() != 1)
        return;
    maxhost::writeLog({{"event", "PressOk"},
                       {"dialog", dialog->metaObject()->className()},
                       {"button", buttons.front()->text().toStdString()}});
    buttons.front()->click();
}

// Answers the save picker that is up with `file`, as a user who types the name and presses Save, and logs it.
void answerSavePicker(const QString& file) {
    auto* picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!picker || !picker->isVisible() || picker->acceptMode() != QFileDialog::AcceptSave)
        return;
    // Typed into the name field: selectFile leaves the field alone while it has the focus.
    auto* name = picker->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!name)
        return;
    name->setText(file);
    if (picker->selectedFiles() != QStringList(file))
        return;
    maxhost::writeLog(
        {{"event", "AnswerSavePicker"}, {"title", picker->windowTitle().toStdString()}, {"file", file.toStdString()}});
    static_cast<QDialog*>(picker)->accept();
}

// The visible button with that text (mnemonic marks left out) in a visible window other than the main window: the
// windows of the plug-ins, such as an export dialog.
QAbstractButton* findWindowButton(QMainWindow* window, const QString& text) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == window || !top->isVisible())
            continue;
        for (QAbstractButton* button : top->findChildren<QAbstractButton*>())
            if (button->isVisible() && QString(button->text()).remove(QLatin1Char('&')) == text)
                return button;
    }
    return nullptr;
}

QAction* findToolbarButton(QMainWindow* window, const QString& text) {
    for (QToolBar* bar : window->findChildren<QToolBar*>())
        for (QAction* action : bar->actions())
            if (action->text() == text)
                return action;
    return nullptr;
}

QAction* findMenuEntry(QMainWindow* window, const QString& path) {
    const int slash = path.indexOf(QLatin1Char('/'));
    const QString menuTitle = path.left(slash);
    const QString entry = path.mid(slash + 1);
    for (QAction* action : window->menuBar()->actions())
        if (action->menu() && action->menu()->title() == menuTitle)
            for (QAction* item : action->menu()->actions())
                if (item->text() == entry)
                    return item;
    return nullptr;
}

// Runs one step; false when it could not be carried out.
bool runStep(const HostStep& step, QMainWindow* window, PluginLibrary& plugin) {
    switch (step.kind) {
    case HostStep::Kind::Action: {
        // An id that no plug-in takes is an answer, not a failure of the step.
        const int id = std::stoi(step.value, nullptr, 0);
        const QString name = actionName(window, id);
        const bool handled = maxhost::executeAction(id);
        std::fprintf(g_report, "Action %s (%s): %s\n", step.value.c_str(), name.toUtf8().constData(),
                     handled ? "handled" : "not handled");
        std::fflush(g_report);
        return true;
    }
    case HostStep::Kind::Notify:
        BroadcastNotification(std::stoi(step.value, nullptr, 0));
        return true;
    case HostStep::Kind::Export: {
        const int result = GetCOREInterface()->ExportToFile(maxhost::toWide(step.value).c_str());
        std::fprintf(g_report, "Export %s: %d\n", step.value.c_str(), result);
        std::fflush(g_report);
        return true;
    }
    case HostStep::Kind::Toolbar:
    case HostStep::Kind::Menu: {
        const QString text = QString::fromStdString(step.value);
        QAction* action =
            step.kind == HostStep::Kind::Toolbar ? findToolbarButton(window, text) : findMenuEntry(window, text);
        maxhost::writeLog({{"event", step.kind == HostStep::Kind::Toolbar ? "toolbar" : "menu"},
                           {"text", step.value},
                           {"found", action != nullptr},
                           {"enabled", action && action->isEnabled()}});
        if (!action)
            return false;
        action->trigger();
        return true;
    }
    case HostStep::Kind::Press: {
        QAbstractButton* button = findWindowButton(window, QString::fromStdString(step.value));
        maxhost::writeLog({{"event", "press"},
                           {"text", step.value},
                           {"found", button != nullptr},
                           {"enabled", button && button->isEnabled()}});
        if (!button || !button->isEnabled())
            return false;
        button->click();
        return true;
    }
    case HostStep::Kind::Stop:
        plugin.stopAll();
        return true;
    case HostStep::Kind::PrintUi:
        std::fputs(describeUi(window).toUtf8().constData(), g_report);
        std::fflush(g_report);
        return true;
    case HostStep::Kind::Screenshot:
        return saveScreenshot(window, QStringLiteral("Vexo"), QString::fromStdString(step.value));
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (vexo::platform::asksForHelp(argc, argv)) {
        std::fputs(hostUsage(), stdout);
        return 0;
    }
    HostOptions defaults;
    defaults.pluginPath = MAX_HOST_DEFAULT_PLUGIN;
    defaults.modelPath = MAX_HOST_DEFAULT_MODEL;
    defaults.rootDir = MAX_HOST_DEFAULT_ROOT;
    HostOptions options;
    try {
        options = parseHostOptions(argc, argv, defaults);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "max_host: %s\n%s", error.what(), hostUsage());
        return 2;
    }

    // Static: the application object outlives main, and Qt keeps referring to its arguments.
    static vexo::platform::QtArguments qtArguments(argv[0]);
    g_application = new QApplication(qtArguments.argc, qtArguments.argv);
    maxhost::useInterfaceFont();
    if (!options.logFile.empty() && !maxhost::setLogFile(options.logFile)) {
        std::fprintf(stderr, "max_host: cannot write the log %s\n", options.logFile.c_str());
        return 1;
    }
    if (!options.consoleFile.empty() && !separateConsole(options.consoleFile)) {
        std::fprintf(stderr, "max_host: cannot write the console %s\n", options.consoleFile.c_str());
        return 1;
    }
    if (options.darkTheme)
        useDarkPalette();
    maxhost::setAnswerMessageBoxes(options.answerMessageBoxes);
    vxr_core_switches::SetEventsFromWorker(options.coreEventsFromWorker);
    applySettings(options);

    std::shared_ptr<const standin::Scene> scene;
    if (!options.modelPath.empty()) {
        try {
            scene = std::make_shared<const standin::Scene>(standin::loadScene(options.modelPath));
        } catch (const std::exception& error) {
            std::fprintf(stderr, "max_host: %s\n", error.what());
            return 1;
        }
    }
    maxhost::setScene(scene);
    // The scene's nodes, all selected, for the plug-ins that work on the selection.
    if (scene)
        maxhost::setSelection(maxhost::createNodes(*scene));

    auto* window = new HostWindow(describeScene(options.modelPath, scene.get(), options.scenePath));
    maxhost::setMainWindow(window);
    maxhost::setMenuBarListener([window] { window->showMenuBar(maxhost::mainMenuBar()); });
    window->showMenuBar(maxhost::mainMenuBar());
    window->show();

    // Looks for a modal dialog every few milliseconds, also inside the dialog's own event loop.
    QTimer okPresser;
    if (options.pressOk) {
        QObject::connect(&okPresser, &QTimer::timeout, &pressOkOfModalDialog);
        okPresser.start(50);
    }
    QTimer saveAnswerer;
    if (!options.saveAs.empty()) {
        const QString file = QString::fromStdString(options.saveAs);
        QObject::connect(&saveAnswerer, &QTimer::timeout, [file] { answerSavePicker(file); });
        saveAnswerer.start(50);
    }

    PluginLibrary plugin;
    std::string error;
    if (!plugin.load(options.pluginPath, error)) {
        std::fprintf(stderr, "max_host: %s\n", error.c_str());
        return 1;
    }
    plugin.startAll();

    int status = 0;
    if (options.steps.empty()) {
        status = QApplication::exec();
    } else {
        for (const HostStep& step : options.steps) {
            QApplication::processEvents();
            if (!runStep(step, window, plugin)) {
                std::fprintf(stderr, "max_host: step %s failed\n", step.value.c_str());
                status = 1;
            }
        }
    }

    plugin.stopAll();
    plugin.deleteAll();
    maxhost::setMenuBarListener(nullptr);
    maxhost::setMainWindow(nullptr);
    delete window;
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    okPresser.stop();
    saveAnswerer.stop();
    // As the host ends: the plug-in library goes first, then the application object.
    plugin.unload();
    delete g_application;
    g_application = nullptr;
    maxhost::writeLog({{"event", "HostExit"}, {"status", status}});
    return status;
}
