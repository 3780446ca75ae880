#include "log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <atomic>
#include <mutex>

#include "files.h"

namespace qelengine {

namespace {
std::atomic<bool> g_enabled{false};
std::mutex g_logMutex;
}  // namespace

QString logFilePath() { return userStateDir() + QLatin1String("/engine.log"); }

void setLoggingEnabled(bool on) { g_enabled.store(on); }

bool loggingEnabled() { return g_enabled.load(); }

void logLine(const QString& text) {
  if (!g_enabled.load()) return;
  std::lock_guard<std::mutex> lock(g_logMutex);
  const QString path = logFilePath();
  QDir().mkpath(userStateDir());
  QFile file(path);
  if (!file.open(QIODevice::Append | QIODevice::Text)) return;
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  QString line = QDateTime::currentDateTimeUtc().toString(Qt::ISODate) + QLatin1Char(' ') + text;
  line.replace(QLatin1Char('\n'), QLatin1Char(' '));
  file.write(line.toUtf8() + '\n');
}

}  // namespace qelengine
