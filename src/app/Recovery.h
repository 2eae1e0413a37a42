#pragma once
// Recovery at start-up: the recordings a run left unfinished (it died, or was closed during an
// acquisition) come back. Every one is kept as recovered and can be opened from the recordings
// window; the newest of each chart window is shown in it again.
#include "recording/RecordingFolder.h"

#include <QString>

#include <filesystem>

// Shows what RecoverUnfinished found: each chart window loads the newest recording it left
// (unless it is acquiring already), and the main window's message strip says what came back and
// how many more recordings were recovered. Then keeps the folder within its limits (what was
// recovered is held for this run). Returns that message (empty: nothing recovered). On the UI
// thread, after CreateWindows; does nothing without the windows.
QString ShowRecovered(RecoveredRecordings recovered, const std::filesystem::path& folder);
// Recovers folder and shows the result, now (tests).
QString RecoverRecordings(const std::filesystem::path& folder);
// Recovers folder on a worker thread and shows the result on the UI thread when it is ready, so
// that a crowded folder never holds up the main window or the connection.
void StartRecovery(const std::filesystem::path& folder);
// Ends a recovery that is still running (before the windows go); nothing is shown after it.
void StopRecovery();
