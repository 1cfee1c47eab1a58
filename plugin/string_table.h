// The plug-in's string table: every text of the plug-in that a person reads, in English and in Chinese, keyed by id.
// The action rows' texts reach the host from here as string resources, looked up through the module handle.
#pragma once

#include "windows_api.h"

#include <QString>

#include <cstddef>

namespace maxlinker {

enum class TextId {
    // The action table's category and the two descriptions that differ from the commands' names.
    ActionCategory,
    StartDescription,
    SyncDescription,
    // The commands, as the action table and the toolbar name them. The toolbar has its own names for the view
    // switch and the two exports.
    Connect,
    Tandem,
    ViewSwitch,
    ViewSwitchToolbar,
    SendScenes,
    SendCameraTrack,
    SendLights,
    ExportVxp,
    ExportVxpToolbar,
    ExportSkp,
    ExportSkpToolbar,
    Settings,
    QuickProOptimize,
    // Message boxes and their captions.
    CoreCaption,
    WarningCaption,
    ExceptionIntro,
    UnknownException,
    CannotConnect,
    RendererTooOld,
    SwitchToPerspective,
    UserCancel,
    ConnectError,
    Rendering,
    NotOpen,
    ModelInvalid,
    OperationTimeout,
    // Windows and their widgets.
    ExportVxpTitle,
    ExportSkpTitle,
    GroupExportHelpTitle,
    QuickProOptimizerTitle,
    QuickProOptimizerProgressTitle,
    NewVersion,
    CoordinateXYTip,
    CoordinateFlipTip,
    // What the host lists of the library and of its exporter.
    LibraryDescription,
    ExporterLongDescription,
    ExporterShortDescription,
    ExporterAuthor,
    ExporterCopyright,
};

// The text in the host's language: Chinese when the host runs in Simplified Chinese, else English.
const wchar_t* Text(TextId id);
QString QtText(TextId id);
// The text in either language; a text that has no Chinese of its own is the English one in both.
const wchar_t* EnglishText(TextId id);
const wchar_t* ChineseText(TextId id);

// The string resources of the library, as the host loads them by number.
const StringResource* PluginStrings();
size_t PluginStringCount();

} // namespace maxlinker
