// The pictures the plug-in's dialogs and the loading window show, drawn for the host's UI folder.
#pragma once

#include <QFont>
#include <QString>

namespace dialog_pictures {

// Draws the light-theme pictures (arrows, hints, tips, update badges, coordinate switch and coordinate pictures in
// both languages, the loading animation) into `lightFolder` and the grouping help pictures into `darkFolder`, the
// two "…/vexoassets" folders. False (with a message on standard error) when a file cannot be written.
bool paintAll(const QString& lightFolder, const QString& darkFolder);

// The font of the pictures' texts at `pixels`: the forms' face, which has no bold of its own; bold texts take their
// Latin letters from a face that has one, since the forms' face thickened at these sizes closes the gap between the
// dot of an i and its stem. Chinese letters come from the forms' face in both.
QFont pictureFont(int pixels, bool bold);

} // namespace dialog_pictures
