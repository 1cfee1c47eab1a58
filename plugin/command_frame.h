// The frame every command runs in: its analytics, the once-per-session update notice, and the error box for a
// standard exception that escapes.
#pragma once

#include <functional>

namespace maxlinker {

// Runs `steps`; a std::exception escaping them ends in the box "Exception catched in <name>" with its text.
void RunCommandFrame(const wchar_t* name, const std::function<void()>& steps);
// Shows the update notice when an update is known and it was not shown yet in this session, then runs the body.
// The body always runs.
void RunWithUpdateNotice(const std::function<void()>& body);
// Whether the notice has been shown in this session.
bool UpdateNoticeShown();
// One hit of the plug-in's own analytics client.
void SendOwnEvent(const char* category, const char* action);

} // namespace maxlinker
