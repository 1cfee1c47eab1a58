// Shows every dialog of the library as its user meets it and saves each as a PNG, in English and in Chinese, for a
// person to look at. Usage: vxr_qt_screenshots <output folder> <vxr_qt_zh_CN.qm> <host UI folder>

#include "dialog_gallery.h"

#include "platform/command_line.h"

#include <QApplication>
#include <QDir>
#include <QTranslator>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Shows each dialog, lets it lay out and saves what it paints; returns the number of failures.
int save(const std::vector<dialog_gallery::Entry>& entries, const QString& outDir, const QString& language) {
    int failures = 0;
    for (const dialog_gallery::Entry& entry : entries) {
        std::unique_ptr<QDialog> dialog = entry.make();
        dialog->show();
        QApplication::processEvents();
        const QString file =
            QDir(outDir).filePath(QStringLiteral("%1_%2.png").arg(QLatin1String(entry.name), language));
        if (!dialog->grab().save(file)) {
            std::fprintf(stderr, "cannot save %s\n", qPrintable(file));
            ++failures;
        }
        dialog->close();
    }
    return failures;
}

} // namespace

int main(int argc, char** argv) {
    vexo::platform::CommandLine commandLine(
        "vxr_qt_screenshots",
        "usage: vxr_qt_screenshots <output folder> <vxr_qt_zh_CN.qm> <host UI folder>\n"
        "Shows every dialog of the library as its user meets it, with the pictures of <host UI folder>, and saves\n"
        "each as a PNG into <output folder> (created when missing), once in English and once translated by the\n"
        "given .qm file.\n",
        {}, 3, 3);
    if (const int code = commandLine.parse(argc, argv); code >= 0)
        return code;
    const std::vector<std::string>& arguments = commandLine.operands();
    vexo::platform::QtArguments qtArguments(argv[0]);
    QApplication app(qtArguments.argc, qtArguments.argv);
    const QString outDir = QString::fromLocal8Bit(arguments[0].c_str());
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "vxr_qt_screenshots: cannot create %s\n", arguments[0].c_str());
        return 1;
    }
    const QString uiDir = QString::fromLocal8Bit(arguments[2].c_str());
    dialog_gallery::useHostFont();

    int failures = save(dialog_gallery::entries(uiDir, false), outDir, QStringLiteral("en"));

    // The dialogs translate only while they are built, so the translator goes in first.
    QTranslator chinese;
    if (!chinese.load(QString::fromLocal8Bit(arguments[1].c_str()))) {
        std::fprintf(stderr, "vxr_qt_screenshots: cannot load %s\n", arguments[1].c_str());
        return 1;
    }
    QApplication::installTranslator(&chinese);
    failures += save(dialog_gallery::entries(uiDir, true), outDir, QStringLiteral("zh_CN"));
    QApplication::removeTranslator(&chinese);

    return failures == 0 ? 0 : 1;
}
