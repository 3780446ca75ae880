#include "document/editorappearance.h"

#include <QFontDatabase>

#include "app/desktopfonts.h"

QColor colorFromColorRef(uint32_t colorRef) {
  return QColor(static_cast<int>(colorRef & 0xFF), static_cast<int>((colorRef >> 8) & 0xFF),
                static_cast<int>((colorRef >> 16) & 0xFF));
}

uint32_t colorRefFromColor(const QColor& color) {
  return static_cast<uint32_t>(color.red()) | (static_cast<uint32_t>(color.green()) << 8) |
         (static_cast<uint32_t>(color.blue()) << 16);
}

QFont editorFontFromStored(const QString& family, int pointSize, int styleBits) {
  QFont font = desktopFont(family, QFontDatabase::FixedFont, pointSize);
  font.setBold((styleBits & kFontStyleBold) != 0);
  font.setItalic((styleBits & kFontStyleItalic) != 0);
  font.setUnderline((styleBits & kFontStyleUnderline) != 0);
  font.setStrikeOut((styleBits & kFontStyleStrikeOut) != 0);
  return font;
}
