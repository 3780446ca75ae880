#include "files.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>

namespace qelengine {

namespace {

QString xdgFolder(const char* variable, const char* fallbackUnderHome) {
  const char* value = std::getenv(variable);
  if (value && value[0] == '/') return QString::fromLocal8Bit(value);
  const char* home = std::getenv("HOME");
  return QString::fromLocal8Bit(home ? home : "") + QLatin1String(fallbackUnderHome);
}

bool makeOwnerOnlyFolder(const QString& path) {
  if (QFileInfo(path).isDir()) return true;
  if (!QDir().mkpath(path)) return false;
  ::chmod(QFile::encodeName(path).constData(), 0700);
  return true;
}

}  // namespace

QString userConfigDir() { return xdgFolder("XDG_CONFIG_HOME", "/.config") + QLatin1String("/orvane/engine"); }

QString userStateDir() { return xdgFolder("XDG_STATE_HOME", "/.local/state") + QLatin1String("/orvane"); }

QString shippedDataDir() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&shippedDataDir), &info) == 0 || !info.dli_fname) return {};
  return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath() + QLatin1String("/qelvalidator-data");
}

QString shippedHelpDir() {
  const QString data = shippedDataDir();
  return data.isEmpty() ? QString() : QFileInfo(data).absolutePath() + QLatin1String("/qelvalidator-help");
}

QString existingDataFile(const QString& fileName) {
  const QString user = userConfigDir() + QLatin1Char('/') + fileName;
  if (QFileInfo(user).isFile()) return user;
  const QString shipped = shippedDataDir() + QLatin1Char('/') + fileName;
  if (QFileInfo(shipped).isFile()) return shipped;
  return {};
}

bool readWholeFile(const QString& path, QByteArray* bytes) {
  struct stat status {};
  return readRegularFile(path, -1, bytes, &status) == FileRead::Read;
}

FileRead readRegularFile(const QString& path, qint64 maxBytes, QByteArray* bytes, struct stat* status) {
  // One open, one status of what was opened and reads into a buffer of its size: no other look-ups.
  // Opened without waiting, so that a named pipe is refused at once (only regular files are read).
  constexpr qsizetype kMaxBytes = std::numeric_limits<qsizetype>::max() / 4;
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return FileRead::NotOpened;
  *status = {};
  if (::fstat(fd, status) != 0) {
    ::close(fd);
    return FileRead::Failed;
  }
  if (!S_ISREG(status->st_mode)) {
    ::close(fd);
    return FileRead::NotRegular;
  }
  if (maxBytes >= 0 && status->st_size > maxBytes) {
    ::close(fd);
    return FileRead::TooLarge;
  }
  bool ok = status->st_size >= 0 && status->st_size < kMaxBytes;
  QByteArray read;
  if (ok) {
    // The size given is a first guess: a file that grows meanwhile is read to its end. One byte more
    // than the size lets the read that finds the end come without growing (and copying) the buffer.
    read.resize(static_cast<qsizetype>(status->st_size) + 1);
    qsizetype filled = 0;
    for (;;) {
      // The limit holds for what is read too: a file that grows while it is read (or whose size
      // said 0) stops at the limit as one that was too large when opened.
      if (maxBytes >= 0 && filled > maxBytes) {
        ::close(fd);
        return FileRead::TooLarge;
      }
      if (filled == read.size()) {
        if (read.size() >= kMaxBytes / 2) {
          ok = false;
          break;
        }
        read.resize(std::max<qsizetype>(4096, read.size() * 2));
      }
      const ssize_t got = ::read(fd, read.data() + filled, static_cast<size_t>(read.size() - filled));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        ok = false;
        break;
      }
      if (got == 0) break;
      filled += got;
      // A regular file's read comes back short only at its end: once the bytes it held when it was
      // looked at are in, a short read is that end, and the read that would answer 0 is spared. A file
      // whose size says 0 (the system's generated files) is read until a read answers 0.
      if (status->st_size > 0 && filled < read.size() && filled >= status->st_size) break;
    }
    read.resize(filled);
  }
  ::close(fd);
  if (ok) *bytes = std::move(read);
  return ok ? FileRead::Read : FileRead::Failed;
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes) {
  if (!makeOwnerOnlyFolder(QFileInfo(path).absolutePath())) return false;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

}  // namespace qelengine
