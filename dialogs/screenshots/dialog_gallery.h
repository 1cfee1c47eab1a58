// Every window of the dialog library in the states its user meets them, with the pictures and values the plug-in
// puts in: shared by the screenshot program and the layout test, so that what a person looks at is what the test
// checks.
#pragma once

#include <QDialog>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace dialog_gallery {

struct Entry {
    const char* name; // file stem of its picture, e.g. "settings_update"
    QSize windowSize; // the window's size as designed (the fixed size where the dialog fixes one)
    std::function<std::unique_ptr<QDialog>()> make;
};

// The entries, pictures taken from the host's UI folder (directory 39, laid out as the plug-in loads it). The
// texts the plug-in sets itself are its Chinese ones when `chinese`; the form texts follow the installed translator.
std::vector<Entry> entries(const QString& hostUiDir, bool chinese);

// The host's interface font: 3ds Max on Windows runs Qt with the system's default GUI font of 8 points, the size
// the forms were drawn at.
void useHostFont();

} // namespace dialog_gallery
