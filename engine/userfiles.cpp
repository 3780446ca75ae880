#include "userfiles.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qelengine {

namespace {

QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool replaceUserFile(const QString& path, const QByteArray& bytes, QString* why) {
  const QByteArray named = QFile::encodeName(path);
  // The file a symbolic link names is the one replaced; the link stays.
  char resolved[PATH_MAX];
  if (!::realpath(named.constData(), resolved)) {
    *why = QStringLiteral("%1 cannot be found: %2").arg(path, errnoText(errno));
    return false;
  }
  struct stat old {};
  if (::lstat(resolved, &old) != 0) {
    *why = QStringLiteral("%1 cannot be examined: %2").arg(path, errnoText(errno));
    return false;
  }
  if (!S_ISREG(old.st_mode)) {
    *why = QStringLiteral("%1 is not a regular file.").arg(path);
    return false;
  }
  const QByteArray target(resolved);
  const qsizetype slash = target.lastIndexOf('/');
  QByteArray temporary = target.left(slash + 1) + '.' + target.mid(slash + 1) + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);  // created exclusively, 0600
  if (fd < 0) {
    *why = QStringLiteral("No new file can be made beside %1: %2").arg(path, errnoText(errno));
    return false;
  }
  int error = 0;
  if (!writeAll(fd, bytes.constData(), static_cast<size_t>(bytes.size()))) error = errno;
  if (error == 0) {
    // The owner stays where the user may keep it; the permission bits always do.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    if (::fchmod(fd, old.st_mode & 07777) != 0) error = errno;
  }
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.constData(), target.constData()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.constData());
    *why = QStringLiteral("%1 could not be written: %2").arg(path, errnoText(error));
    return false;
  }
  const int folder = ::open(target.left(slash > 0 ? slash : 1).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return true;
}

}  // namespace qelengine
