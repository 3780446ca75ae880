// The debug log and two small system queries. The log is "QELDebugLog.txt" in the user's state
// folder ($XDG_STATE_HOME/orvane, made 0700), so the lines of successive runs follow each other;
// each line is the caller's text in the ANSI code page followed by CR LF, appended with the file
// opened and closed for that line. Only a regular file of the user's is written to; a link
// planted at the path receives nothing. Callers write only while the debug flag is on.
#pragma once

#include "core/strstorew.h"

class EditorApplication;

// Appends one line; failures are silent.
void writeDebugLog(EditorApplication* application, const char16_t* text);
// The log file's full path, built once; never null (empty when no state folder is known).
const char16_t* getDebugLogPath(EditorApplication* application);
// The program's temporary folder of this run, without a trailing "/"; false (and empty) when none.
bool getTempFolder(EditorApplication* application, StrStoreW* folder);
// The platform the program runs on: "Linux".
const char16_t* getPlatformName();
