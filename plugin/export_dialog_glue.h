// The plug-in's side of the export options dialog: presets from the option files, the variant's widgets, and the
// export that the dialog's options start through the converter core.
#pragma once

#include "export_options.h"

class QWidget;
class SkpExpDialog;
class GroupExportMsg;

namespace maxlinker {

// Bodies of the two export commands.
void ShowVxpExportDialog();
void ShowSkpExportDialog();

// Creates, presets, connects and shows the dialog of the variant; the previous dialog is closed and deleted.
QWidget* ShowExportDialog(DiologType type);

// The dialog's startExport slots: store the options, begin the export and have the host run it. The record's
// path is valid only during the call. No error leaves them.
void OnExportVxp(const QExportOptions& options);
void OnExportSkp(const QExportOptions& options);

// The illustrated help for "Keep Group Hierarchy", created once and reused.
void ShowGroupExportMsg();
void OnGroupExportButtonPressed();
// Keeps the "Export File" radio button checked when it is clicked again.
void OnExportOptionButtonClicked();

// The dialog shown last and the help window (null before first use).
SkpExpDialog* CurrentExportDialog();
GroupExportMsg* CurrentGroupExportMsg();

} // namespace maxlinker
