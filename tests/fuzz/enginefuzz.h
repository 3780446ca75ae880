// Helpers of the engine fuzz targets: the check that stops the fuzzer on a broken promise, and a
// folder for their documents with a few neighbours for the local link checks ("other.html",
// "img/a.png", "style.css" and "a b.html"), removed when the process ends.
#pragma once

#include <cstdlib>

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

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

}  // namespace enginefuzz
