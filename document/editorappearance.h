// The edge helpers that turn the editor options' stored colours and font into Qt's: a colour word
// 0x00BBGGRR (red in the low byte) and a font given by name, size and style bits.
#pragma once

#include <cstdint>

#include <QColor>
#include <QFont>
#include <QString>

// The colour of a stored 0x00BBGGRR word (the high byte is ignored).
QColor colorFromColorRef(uint32_t colorRef);
// The stored word of a colour.
uint32_t colorRefFromColor(const QColor& color);

// Style bits of a stored font: 1 bold, 2 italic, 4 underline, 8 strike-out.
constexpr int kFontStyleBold = 1;
constexpr int kFontStyleItalic = 2;
constexpr int kFontStyleUnderline = 4;
constexpr int kFontStyleStrikeOut = 8;

// The font an edit view draws with. A family the desktop lacks ("Consolas" of the defaults) gives
// the desktop's fixed font in the stored size and style.
QFont editorFontFromStored(const QString& family, int pointSize, int styleBits);
