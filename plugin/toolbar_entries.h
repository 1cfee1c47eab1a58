// The entries of the plug-in's toolbar "Vexo_Converter" in the host's main window.
#pragma once

#include "string_table.h"

#include <QIcon>
#include <QString>

#include <functional>
#include <map>
#include <string>

class QAction;
class QMainWindow;

namespace maxlinker {

struct ToolbarEntry {
    QIcon icon;
    QString text;
    void (*function)() = nullptr;
    bool enabled = true;
};

struct ToolbarEntries {
    std::map<int, ToolbarEntry> entries; // by key, the toolbar's order
    std::wstring iconFolder;
};

// The process-wide entries, built on the first call (icons of the host's colour theme, texts of its language) and
// kept with the plug-in's state.
ToolbarEntries& BuildToolbarEntries();
// Inserts or replaces the entry under `key`; the icon is the file in the entries' icon folder.
void AddToolbarEntry(ToolbarEntries& toolbar, int key, const std::wstring& iconFile, const QString& text,
                     void (*function)(), bool enabled);
// The slot of a toolbar action: runs the entry's command.
void OnToolbarAction(void (*function)());

// Adds the toolbar to the host's main window once per session; false when it was added before or there is no
// main window. The toolbar is removed again with the plug-in's state.
bool AddVexoToolbar(QMainWindow* window);

// Applies `step` to every action of the toolbar "Vexo_Converter" (the host's main window's child of that name) whose
// text is the English or the Chinese text of `text`, whatever the host's language; nothing without that toolbar.
void ForEachToolbarAction(TextId text, const std::function<void(QAction*)>& step);

} // namespace maxlinker
