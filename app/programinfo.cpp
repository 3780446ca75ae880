#include "app/programinfo.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <vector>

#include "app/debuglog.h"
#include "app/editorapplication.h"
#include "app/productfacts.h"
#include "core/exceptions.h"

namespace {

QString text(const char16_t* t) { return QString::fromUtf16(t); }

// The day count from 30 December 1899 of a time in seconds since 1970 (UTC).
double dayCountOf(const struct timespec& t) {
  return (double(t.tv_sec) + double(t.tv_nsec) / 1e9) / 86400.0 + 25569.0;
}

[[noreturn]] void notAnInteger(const QString& part) {
  throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(part).toStdU16String());
}

int toInteger(const QString& part) {
  bool ok = false;
  const int value = part.trimmed().toInt(&ok, 10);
  if (!ok) notAnInteger(part);
  return value;
}

}  // namespace

QString runningExecutablePath() {
  std::vector<char> path(4096);
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (n <= 0) return QString();
  return QString::fromLocal8Bit(path.data(), int(n));
}

ProgramInfo::ProgramInfo(QObject*) {
  const QString updated = QStringLiteral("Updated at run-time");
  for (QString* field : {&CompanyName, &FileDescription, &FileVersion, &InternalName, &LegalCopyright,
                         &LegalTradeMark, &OriginalFileName, &ProductName, &ProductVersion, &Comments})
    *field = updated;
  readOwnVersionInfo();
  computerName_ = computerName();
}

void ProgramInfo::readOwnVersionInfo() { GetVersionInfoOfApp(runningExecutablePath()); }

bool ProgramInfo::GetVersionInfoOfApp(const QString& appName) {
  const QString own = runningExecutablePath();
  if (appName.isEmpty() || own.isEmpty()) return false;
  if (QFileInfo(appName).canonicalFilePath() != QFileInfo(own).canonicalFilePath()) return false;
  fileFlags_ = fileOS_ = fileType_ = 0;
  struct stat st {};
  fileCreation_ = ::stat(own.toLocal8Bit().constData(), &st) == 0 ? dayCountOf(st.st_mtim) : 0;
  CompanyName = text(product::kMakerName);
  FileDescription = text(product::kFileDescription);
  FileVersion = text(product::kFileVersion);
  InternalName = text(product::kInternalName);
  LegalCopyright = text(product::kRightsNotice);
  LegalTradeMark.clear();
  OriginalFileName = text(product::kOriginalFileName);
  ProductName = text(product::kName);
  ProductVersion = text(product::kProductVersion);
  Comments.clear();
  return true;
}

QString ProgramInfo::computerName() const { return QSysInfo::machineHostName(); }

QString ProgramInfo::userName() const {
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return QString();
  return QString::fromLocal8Bit(found->pw_name);
}

QString ProgramInfo::GetOperatingSystem() const {
  const QString name = QSysInfo::prettyProductName();
  return name.isEmpty() ? QStringLiteral("Unknown") : name;
}

QString ProgramInfo::tempDir() const {
  StrStoreW folder(0, size_t(0));
  if (!getTempFolder(editorApplication, &folder)) return QString();
  return QString::fromStdU16String(folder.toU16String()) + QLatin1Char('/');
}

QString ProgramInfo::myDocumentsDir() const {
  const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (dir.isEmpty()) throw Exception(u"Could not find MyDocuments folder location.");
  return dir;
}

QString ProgramInfo::version() const {
  const uint32_t v = getComponentVersion();
  return QStringLiteral("%1.%2.%3.%4").arg(v >> 24).arg((v >> 16) & 0xFF).arg((v >> 8) & 0xFF).arg(v & 0xFF);
}

int ProgramInfo::getVersionNumber(int index) const {
  if (FileVersion.isEmpty() || index < 0) return -1;
  QString list = FileVersion;
  list.replace(QLatin1Char('.'), QLatin1Char(','));
  const QStringList parts = list.split(QRegularExpression(QStringLiteral("[, ]")));
  if (index >= parts.size()) return -1;
  return toInteger(parts[index]);
}

int ProgramInfo::FileVersionInt() const {
  if (FileVersion.isEmpty()) return -1;
  QString joined;
  for (QString part : FileVersion.split(QLatin1Char('.'))) {
    while (part.size() < 2) part.prepend(QLatin1Char('0'));
    joined += part.left(2);
  }
  return toInteger(joined);
}

double ProgramInfo::LinkerDateTime() const {
  const QString own = runningExecutablePath();
  struct stat st {};
  if (own.isEmpty() || ::stat(own.toLocal8Bit().constData(), &st) != 0) {
    const int error = own.isEmpty() ? ENOENT : errno;
    throw Exception(QStringLiteral("System Error.  Code: %1.\n%2").arg(error).arg(QString::fromLocal8Bit(std::strerror(error)))
                        .toStdU16String());
  }
  return dayCountOf(st.st_mtim);
}
