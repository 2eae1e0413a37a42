#pragma once
// Recovery at start-up: the recordings a run left unfinished (it died, or was closed during an
// acquisition) come back in the chart windows.
#include <QString>

#include <filesystem>

// Loads into each chart window the newest recording it left unfinished in folder (the program
// died, or was closed during an acquisition), marks every unfinished one found as recovered,
// keeps the newest recordings within their limits, and says in the main window's message strip
// what was recovered. Returns that message (empty: nothing recovered). After CreateWindows.
QString RecoverRecordings(const std::filesystem::path& folder);
