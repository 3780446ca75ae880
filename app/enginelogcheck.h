// The check the logging commands make before they open or delete the engine's log file.
#pragma once

// True when a file (links followed; not a folder) exists at path; otherwise shows "There is
// currently no log file on disk." through the main window and returns false.
bool checkEngineLogFileExists(const char16_t* path);
