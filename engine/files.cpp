#include "files.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdlib>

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
  QFile file(path);
  if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return false;
  *bytes = file.readAll();
  return file.error() == QFileDevice::NoError;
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
