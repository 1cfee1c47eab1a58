/*
 * Shared helpers for the dialog launchers: one translator kept in the plug-in's state and
 * installed again on each call, dialog teardown, and picture loading that leaves its target alone
 * when the file does not load.
 */
#include "dialog_support.h"

#include "host_support.h"
#include "plugin_state.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTranslator>

#include <string>

namespace maxlinker {

void InstallChineseTranslator() {
    // Held by reference in PluginState, so every call reuses the same translator, created only on
    // the first call.
    std::unique_ptr<QTranslator>& held = PluginState::Get().translator;
    if (!held)
        held = std::make_unique<QTranslator>();
    QTranslator* translator = held.get();
    // On a host that is not Chinese the translator stays empty but is still installed.
    if (HostIsChinese())
        translator->load(QString::fromStdString(NativeTranslationPath()));
    QCoreApplication::installTranslator(translator);
}

void CloseAndDeleteDialog(QWidget* dialog) {
    if (!dialog)
        return;
    dialog->close();
    delete dialog;
}

void SetLabelImage(QLabel* label, const QString& path) {
    QImage image;
    if (image.load(path))
        label->setPixmap(QPixmap::fromImage(image));
}

void LoadHalfSizePng(const QString& path, QByteArray& out) {
    QImage image;
    if (!image.load(path))
        return;
    // Integer halving: a 101 by 60 picture becomes 50 by 30, without smoothing.
    const QImage half =
        image.scaled(image.width() / 2, image.height() / 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    half.save(&buffer, "PNG", 100);
    out = bytes;
}

} // namespace maxlinker
