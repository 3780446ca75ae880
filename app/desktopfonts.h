// Fonts the program names that the desktop may lack ("Verdana", "Consolas") resolve to the
// desktop's own general and fixed fonts, so that what is drawn, stored and named in the dialogs
// is a font the desktop has. Needs the GUI application.
#pragma once

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QString>

// The family when the desktop has it, else the family the desktop's general (or fixed) font is
// drawn with.
inline QString desktopFontFamily(const QString& family, QFontDatabase::SystemFont fallback) {
  if (!family.isEmpty() && QFontDatabase::hasFamily(family)) return family;
  return QFontInfo(QFontDatabase::systemFont(fallback)).family();
}

// A font of that family (resolved as above) in the given point size (0: the fallback's size).
inline QFont desktopFont(const QString& family, QFontDatabase::SystemFont fallback, int pointSize = 0) {
  QFont font = QFontDatabase::systemFont(fallback);
  font.setFamily(desktopFontFamily(family, fallback));
  if (pointSize > 0) font.setPointSize(pointSize);
  return font;
}

// The family a font is actually drawn with.
inline QString drawnFontFamily(const QFont& font) { return QFontInfo(font).family(); }
