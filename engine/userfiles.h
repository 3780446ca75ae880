// Writing a user's file in place of its old contents: a new file created exclusively in the same
// folder, written, flushed and synced, given the old file's permission bits (and owner, where
// allowed), then renamed over the old one. A symbolic link keeps pointing at its file, whose contents
// are replaced; folders, FIFOs, devices and other non-regular files are refused. A failed write
// leaves the old file as it was. (The engine's own settings use writeFileAtomically, owner-only.)
#pragma once

#include <QByteArray>
#include <QString>

namespace qelengine {

// False with `why` set when the file could not be replaced.
bool replaceUserFile(const QString& path, const QByteArray& bytes, QString* why);

}  // namespace qelengine
