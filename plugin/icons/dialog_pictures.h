// The pictures the plug-in's dialogs and the loading window show, drawn for the host's UI folder.
#pragma once

#include <QString>

namespace dialog_pictures {

// Draws the light-theme pictures (arrows, hints, tips, update badges, coordinate switch and coordinate pictures in
// both languages, the loading animation) into `lightFolder` and the grouping help pictures into `darkFolder`, the
// two "…/vexoassets" folders. False (with a message on standard error) when a file cannot be written.
bool paintAll(const QString& lightFolder, const QString& darkFolder);

} // namespace dialog_pictures
