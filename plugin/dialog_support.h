// Small services shared by every dialog launcher of the plug-in: the dialog library's Chinese translator and
// picture loading.
#pragma once

#include <QByteArray>
#include <QString>

class QLabel;
class QWidget;

namespace maxlinker {

// Installs the dialog library's translator into the application; the Chinese translation is loaded into it when
// the host's language is 2052. Built on the first call and kept with the plug-in's state.
void InstallChineseTranslator();
// Closes and deletes the dialog shown before, if there is one: every launcher that shows a new dialog in its place.
void CloseAndDeleteDialog(QWidget* dialog);
// Sets the label's pixmap to the picture file, only when it loads.
void SetLabelImage(QLabel* label, const QString& path);
// The picture scaled to half its width and height, as PNG bytes; `out` is untouched when the picture does not load.
void LoadHalfSizePng(const QString& path, QByteArray& out);

} // namespace maxlinker
