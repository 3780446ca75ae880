// Helpers of the engine fuzz targets: the check that stops the fuzzer on a broken promise, a
// folder for their documents with a few neighbours for the local link checks ("other.html",
// "img/a.png", "style.css" and "a b.html"), and the user's configuration folder inside a temporary
// folder (the XDG folders point there), both removed when the process ends.
#pragma once

#include <cstdlib>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "files.h"

namespace enginefuzz {

inline void check(bool ok) {
  if (!ok) std::abort();
}

inline const QString& documentFolder() {
  static const QString path = [] {
    static QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("img"));
    for (const char* name : {"other.html", "img/a.png", "style.css", "a b.html"}) {
      QFile f(dir.path() + QLatin1Char('/') + QLatin1String(name));
      if (f.open(QIODevice::WriteOnly)) f.write("<p id=\"x\">x</p>");
    }
    return dir.path();
  }();
  return path;
}

// Points the XDG folders at a temporary folder once; the engine's user configuration folder is in it.
inline const QString& userConfigFolder() {
  static const QString folder = [] {
    static QTemporaryDir dir;  // removed with its files when the process ends
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
      const QString sub = dir.path() + QLatin1Char('/') + QLatin1String(v);
      QDir().mkpath(sub);
      qputenv(v, sub.toLocal8Bit());
    }
    const QString path = qelengine::userConfigDir();
    QDir().mkpath(path);
    return path;
  }();
  return folder;
}

// Writes bytes as the file of that name in the user configuration folder; answers its path.
inline QString writeUserFile(const char* name, const QByteArray& bytes) {
  const QString path = userConfigFolder() + QLatin1Char('/') + QLatin1String(name);
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
  return path;
}

}  // namespace enginefuzz
