/*
 * Gives command tests a private, writable copy of the host's UI folder, pointing the host's uiDir
 * setting at the copy, and finds the toolbar's Settings action by adding the toolbar to the main
 * window and matching action text.
 */
#include "command_test_support.h"

#include "plugin_test_support.h"
#include "toolbar_entries.h"

#include "core_interface.h"
#include "host.h"

#include <QAction>
#include <QMainWindow>
#include <QToolBar>

#include <filesystem>

namespace plugin_test {

std::string useScratchIconFolder() {
    const std::string folder = newFolder("ui");
    std::filesystem::copy(std::string(MAX_HOST_ROOT) + "/ui", folder, std::filesystem::copy_options::recursive);
    maxhost::settings().uiDir = maxhost::toWide(folder + "/");
    return folder + "/Icons/Icons/Light/vexoassets/";
}

QAction* settingsToolbarAction() {
    QMainWindow* window = GetCOREInterface()->GetQmaxMainWindow();
    maxlinker::AddVexoToolbar(window);
    auto* toolbar = window->findChild<QToolBar*>(QStringLiteral("Vexo_Converter"));
    // Null when no toolbar with that object name exists, even after adding it.
    if (!toolbar)
        return nullptr;
    for (QAction* action : toolbar->actions())
        if (action->text() == QLatin1String("Settings"))
            return action;
    return nullptr;
}

} // namespace plugin_test
