// The prompts shown when Tandem starts: how instanced lights are synchronised, the coordinate tips and the notice
// that the plug-in is a test version, with the slots that store the answers. Main thread only.
#pragma once

#include <QPointer>

class QTimer;
class betaTips;
class coordinateTipsDialog;

namespace maxlinker {

// The light-sync prompt, run modally; true when it ended Accepted.
bool ShowCompatibilityDialog();
// Stores the light-sync answer in the per-scene flags and, with noShowAgain, stops the prompt for good. Never
// throws.
void OnSolutionOption(bool unused, bool noShowAgain, bool sync);

// The coordinate tips, one dialog for the session, run modally; true when it ended Accepted.
bool ShowCoordinateTipsDialog();
// With noShowAgain, the tips are not shown again. Never throws.
void OnCoordinateTipsOption(bool noShowAgain);

// Shows a new test-version notice for 3000 ms (a later notice restarts the time for all); always true.
bool ShowBetaTips();
// Closes every notice still open.
void OnBetaTipsTimeout();

// The session's coordinate tips dialog, or null before the first showing.
coordinateTipsDialog* CoordinateTipsDialogInstance();
// The notice timer, or null before the first notice.
QTimer* BetaTipsTimer();

} // namespace maxlinker
