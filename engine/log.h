// The engine log (key 7008): one line per notable event while logging is switched on (flag set 1006,
// bit 0x8, of the editor configuration). Never receives credentials, cookies or passwords.
#pragma once

#include <QString>

namespace qelengine {

QString logFilePath();
void setLoggingEnabled(bool on);
bool loggingEnabled();
// Appends "<ISO time> <text>" when logging is on.
void logLine(const QString& text);

}  // namespace qelengine
