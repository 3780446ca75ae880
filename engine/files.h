// Where the engine keeps its files (per-user XDG folders, the data shipped beside the library) and
// how it writes them: atomically, owner-only.
#pragma once

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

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

// How a read of a document's file went: read; not opened (it may not exist, or not be readable: the
// caller asks again why); opened and found no regular file; opened and found larger than allowed (then
// nothing was read); or failed while reading.
enum class FileRead { Read, NotOpened, NotRegular, TooLarge, Failed };
// Reads a whole regular file of at most `maxBytes` bytes through one descriptor, with one look at
// what was opened: `status` receives it (taken before the first byte was read) whenever the file was
// opened, so that a caller needs no other look at the file.
FileRead readRegularFile(const QString& path, qint64 maxBytes, QByteArray* bytes, struct stat* status);
// Writes through a temporary file in the same folder renamed over the target, mode 0600; the folder
// is created (0700) when missing. A failed write keeps the old file and answers false.
bool writeFileAtomically(const QString& path, const QByteArray& bytes);

}  // namespace qelengine
