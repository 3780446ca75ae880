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

// The font an edit view draws with. A family that is not installed gives the system's fixed font
// in the stored size and style; the caller keeps the stored name, so that it is written back as it
// stands and used again once the family is installed.
QFont editorFontFromStored(const QString& family, int pointSize, int styleBits);
