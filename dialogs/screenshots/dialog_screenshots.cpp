// Shows every dialog of the library as its user meets it and saves each as a PNG, in English and in Chinese, for a
// person to look at. Usage: vxr_qt_screenshots <output folder> <vxr_qt_zh_CN.qm> <host UI folder>

#include "dialog_gallery.h"

#include <QApplication>
#include <QDir>
#include <QTranslator>

#include <cstdio>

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
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <output folder> <vxr_qt_zh_CN.qm> <host UI folder>\n", argv[0]);
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    const QString uiDir = QString::fromLocal8Bit(argv[3]);
    dialog_gallery::useHostFont();

    int failures = save(dialog_gallery::entries(uiDir, false), outDir, QStringLiteral("en"));

    // The dialogs translate only while they are built, so the translator goes in first.
    QTranslator chinese;
    if (!chinese.load(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "cannot load %s\n", argv[2]);
        return 1;
    }
    QApplication::installTranslator(&chinese);
    failures += save(dialog_gallery::entries(uiDir, true), outDir, QStringLiteral("zh_CN"));
    QApplication::removeTranslator(&chinese);

    return failures == 0 ? 0 : 1;
}
