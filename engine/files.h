// Where the engine keeps its files (per-user XDG folders, the data shipped beside the library) and
// how it writes them: atomically, owner-only.
#pragma once

#include <QByteArray>
#include <QString>

namespace qelengine {

// $XDG_CONFIG_HOME/orvane/engine (options store, the user's copies of the configuration files).
QString userConfigDir();
// $XDG_STATE_HOME/orvane (the engine log).
QString userStateDir();
// The read-only data folder shipped beside the library: <folder of the library>/qelvalidator-data.
QString shippedDataDir();
// The help pages shipped beside the library: <folder of the library>/qelvalidator-help.
QString shippedHelpDir();

// The user's copy of a data file when it exists, else the shipped one when it exists, else empty.
QString existingDataFile(const QString& fileName);

// Reads a whole file; false when it cannot be read.
bool readWholeFile(const QString& path, QByteArray* bytes);
// Writes through a temporary file in the same folder renamed over the target, mode 0600; the folder
// is created (0700) when missing. A failed write keeps the old file and answers false.
bool writeFileAtomically(const QString& path, const QByteArray& bytes);

}  // namespace qelengine
