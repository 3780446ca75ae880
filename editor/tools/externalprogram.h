// The start of an outside program (the outside text editor, the style sheet checker): with an
// argument list and no shell. Tests put a starter of their own in its place.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Starts an outside program with an argument list, no shell; true when it started.
using ExternalProgramStarter = std::function<bool(const QString& program, const QStringList& arguments)>;
// Puts a starter in place of the detached start (empty: the detached start again).
void setExternalProgramStarter(ExternalProgramStarter starter);
bool startExternalProgram(const QString& program, const QStringList& arguments);
