// What the host shows, as text and as a picture.
#pragma once

#include <QString>

class QMainWindow;

// The menu bar's menus with their entries (action id and text), then every toolbar with its buttons: text,
// state and whether its icon loaded.
QString describeUi(QMainWindow* window);

// What the host's menus call command `id` (the text of the first menu entry that runs it), or "no menu entry", so
// that a printed action id comes with its name.
QString actionName(QMainWindow* window, int id);

// Saves a picture of the window with the menu titled `openMenu` drawn open below its title (when there is such a
// menu). False when the file could not be written.
bool saveScreenshot(QMainWindow* window, const QString& openMenu, const QString& file);
