// The read cursor of FileStoreW: scanning the lines like a character stream that knows its line
// numbers, as the node-tree reader does (white space, markup tokens, text up to terminators).
//
// The cursor is `position`: `line` and `column`, both 1-based; a column of 0 or less addresses
// the first character, and the character under the cursor is the next one to read. A line held
// without a character buffer reads as the empty text. A column beyond the end of its line is
// taken as the end of the line.
#include <cstring>

#include "core/charclass.h"
#include "core/filestorew.h"
#include "core/markup.h"

namespace {

const char16_t kEmpty[] = u"";

bool isWhite(char16_t c) { return c != 0 && isSystemWhiteSpace(c); }

bool isAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

bool isXmlNameStart(char16_t c) { return isAsciiLetter(c) || c == u':' || c == u'_' || isXmlNameStartCharExt(c); }

bool isTokenWordChar(char16_t c) { return c == u'-' || isDigitChar(c) || isLetterChar(c); }

bool startsWith(const char16_t* text, const char16_t* prefix, size_t prefixLength) {
  return std::char_traits<char16_t>::compare(text, prefix, prefixLength) == 0;
}

// Appends units to a cursor output; its location index no longer fits the changed text.
void appendTo(StrStoreExW& out, const char16_t* units, size_t count) {
  out.dropLocationIndex();
  if (count) out.text.append(units, static_cast<int>(count));
}

// Sets a cursor output (emptied before) to units, in a block of their own size.
void setTo(StrStoreExW& out, const char16_t* units, size_t count) {
  out.dropLocationIndex();
  if (count) out.text.setStringAndStringLength(units, static_cast<int>(count));
}

// A part of a line for an output store: a string without a block when it is empty.
StrStoreW* newPart(const char16_t* start, const char16_t* end) {
  if (end <= start) return new StrStoreW(0, size_t(0));
  return new StrStoreW(start, end - 1, StrStoreW::exactSize);
}

void emptyOut(StrStoreExW& out) {
  out.dropLocationIndex();
  if (out.text.buffer) out.text.buffer[0] = 0;
  out.text.length = 0;
}

void emptyOut(StrStoreW& out) {
  if (out.buffer) out.buffer[0] = 0;
  out.length = 0;
}

}  // namespace

// The line with the given 1-based number, or null when there is none.
const StrStoreW* FileStoreW::cursorLine(int lineNumber) const {
  if (lineNumber <= 0 || static_cast<uint32_t>(lineNumber) > lines.inarray) return nullptr;
  return lines.items[lineNumber - 1];
}

namespace {

const char16_t* charsOf(const StrStoreW* line) { return line && line->buffer ? line->buffer : kEmpty; }
uint32_t lengthOf(const StrStoreW* line) { return line && line->buffer ? line->length : 0; }

uint32_t indexFor(int column, const StrStoreW* line) {
  uint32_t idx = column <= 0 ? 0 : static_cast<uint32_t>(column - 1);
  uint32_t len = lengthOf(line);
  return idx > len ? len : idx;
}

// Where "after the cursor" begins: past the cursor character, or at the terminator.
uint32_t afterCursor(const char16_t* text, uint32_t idx) { return text[idx] ? idx + 1 : idx; }

}  // namespace

char16_t FileStoreW::getCurrentChar() const {
  const StrStoreW* line = cursorLine(position.line);
  if (!line) return 0;
  return charsOf(line)[indexFor(position.column, line)];
}

const char16_t* FileStoreW::getCurrentCharPtr() const {
  const StrStoreW* line = cursorLine(position.line);
  if (!line) return nullptr;
  return charsOf(line) + indexFor(position.column, line);
}

char16_t FileStoreW::peekNextChar(unsigned flags) const {
  const StrStoreW* line = cursorLine(position.line);
  if (!line) return 0;
  const char16_t* text = charsOf(line);
  uint32_t i = indexFor(position.column, line);
  if (!text[i]) return 0;
  ++i;
  if (flags & 0x01)
    while (isWhite(text[i])) ++i;
  return text[i];
}

bool FileStoreW::isAtEnd() const {
  const uint32_t line = static_cast<uint32_t>(position.line);
  const uint32_t count = lines.inarray;
  if (line < count) return false;
  if (line > count) return true;
  if (line == 0 || !lines.items[line - 1]) return false;
  return getCurrentChar() == 0;
}

int FileStoreW::skipWhitespace() {
  const StrStoreW* line = cursorLine(position.line);
  if (!line) return 1;
  int lineNumber = position.line;
  uint32_t i = indexFor(position.column, line);
  for (;;) {
    const char16_t* text = charsOf(line);
    while (isWhite(text[i])) ++i;
    if (text[i]) {
      position.line = lineNumber;
      position.column = static_cast<int32_t>(i + 1);
      return 0;
    }
    line = cursorLine(lineNumber + 1);
    if (!line) return 1;
    ++lineNumber;
    i = 0;
  }
}

void FileStoreW::setCursorToPointer(const char16_t* p) {
  const StrStoreW* line = cursorLine(position.line);
  if (!line || !line->buffer || !p) return;
  if (p >= line->buffer && p <= line->buffer + line->length) position.column = static_cast<int32_t>(p - line->buffer) + 1;
}

bool FileStoreW::restOfLineContains(char16_t ch, unsigned flags) const {
  if (!(flags & 0x01)) return false;
  const StrStoreW* line = cursorLine(position.line);
  if (!line) return false;
  const char16_t* text = charsOf(line);
  const uint32_t len = lengthOf(line);
  for (uint32_t i = afterCursor(text, indexFor(position.column, line)); i <= len; ++i)
    if (text[i] == ch) return true;
  return false;
}

bool FileStoreW::restOfLineContainsText(const char16_t* what, unsigned flags) const {
  if (!(flags & 0x01) || !what) return false;
  const StrStoreW* line = cursorLine(position.line);
  if (!line) return false;
  const char16_t* text = charsOf(line);
  const uint32_t len = lengthOf(line);
  const size_t n = qzStrLen(what);
  for (uint32_t i = afterCursor(text, indexFor(position.column, line)); i <= len; ++i)
    if (len - i >= n && startsWith(text + i, what, n)) return true;
  return false;
}

bool FileStoreW::advanceIfMatches(const char16_t* what, unsigned flags) {
  if (!what) return false;
  const StrStoreW* line = cursorLine(position.line);
  if (!line) return false;
  const char16_t* text = charsOf(line);
  const uint32_t len = lengthOf(line);
  uint32_t i = indexFor(position.column, line);
  if (flags & 0x01)
    while (isWhite(text[i])) ++i;
  const size_t n = qzStrLen(what);
  if (!text[i] || len - i < n || !startsWith(text + i, what, n)) return false;
  if (flags & 0x02) position.column = static_cast<int32_t>(i + n + 1);
  return true;
}

int FileStoreW::readUntilChar(StrStoreExW* out, char16_t stop, unsigned flags) {
  if (out) emptyOut(*out);
  if (!(flags & 0x01)) return 0;
  const StrStoreW* line = cursorLine(position.line);
  if (!line) return 0;
  const uint32_t start = indexFor(position.column, line);
  getLine(static_cast<unsigned>(position.line - 1));
  const char16_t* text = charsOf(line);
  const uint32_t len = lengthOf(line);
  for (uint32_t i = afterCursor(text, start); i < len; ++i) {
    if (text[i] != stop) continue;
    if (out) setTo(*out, text + start, i - start);
    position.column = static_cast<int32_t>(i + 1);
    return 1;
  }
  return 0;
}

int FileStoreW::readUntilText(StrStoreExW* out, const char16_t* terminator, unsigned flags) {
  if (out) return readUntilText(*out, terminator, flags);
  StrStoreExW scratch{StrStoreW(0, size_t(0))};
  return readUntilText(scratch, terminator, flags);
}

int FileStoreW::readUntilText(StrStoreExW& out, const char16_t* terminator, unsigned flags) {
  if (!terminator) return -2;
  emptyOut(out);
  if (!(flags & 0x01)) return 0;
  const StrStoreW* line = cursorLine(position.line);
  if (!line) return 0;
  const int previousColumn = position.column;
  const uint32_t cursorIndex = indexFor(previousColumn, line);
  unsigned lineIndex = static_cast<unsigned>(position.line - 1);
  getLine(lineIndex);
  const size_t n = qzStrLen(terminator);
  uint32_t start = previousColumn <= 0 ? 0 : afterCursor(charsOf(line), cursorIndex);
  for (;;) {
    const char16_t* text = charsOf(line);
    const uint32_t len = lengthOf(line);
    for (uint32_t i = start; i < len || (n == 0 && i == len); ++i) {
      if (len - i < n || !startsWith(text + i, terminator, n)) continue;
      appendTo(out, text + start, i - start);
      position.column = static_cast<int32_t>(i + n + 1);
      if (flags & 0x02) out.text.collapseWhiteSpace(0);
      return 1;
    }
    if (!(flags & 0x04)) {
      emptyOut(out);
      return 0;
    }
    appendTo(out, text + start, len > start ? len - start : 0);
    appendTo(out, u" ", 1);
    ++lineIndex;
    if (lineIndex >= lines.inarray || !lines.items[lineIndex]) {
      emptyOut(out);
      return 0;
    }
    getLine(lineIndex);
    line = lines.items[lineIndex];
    start = 0;
  }
}

int FileStoreW::readLinesUntilChar(FileStoreW* out, char16_t stop, unsigned flags) {
  if (!(flags & 0x01)) return 0;
  if (out) out->clear(0);
  const unsigned addFlags = flags & 0x0A;
  uint32_t lineIndex = position.line <= 0 ? 0 : static_cast<uint32_t>(position.line - 1);
  if (lineIndex >= lines.inarray || !lines.items[lineIndex]) return 0;
  uint32_t start = indexFor(position.column, lines.items[lineIndex]);
  for (;;) {
    const StrStoreW* line = lines.items[lineIndex];
    const char16_t* text = charsOf(line);
    const uint32_t len = lengthOf(line);
    for (uint32_t i = start; i < len; ++i) {
      if (text[i] != stop) continue;
      if (out && i > 0) {
        StrStoreW* part = newPart(text + start, text + i);
        out->addText(&part, addFlags + 0x01);
      }
      position.line = static_cast<int32_t>(lineIndex + 1);
      position.column = static_cast<int32_t>(i + 1);
      return 0;
    }
    if (out) {
      StrStoreW* rest = newPart(text + start, text + len);
      out->addText(&rest, addFlags);
    }
    position.line = static_cast<int32_t>(lineIndex + 1);
    position.column = static_cast<int32_t>(len + 1);
    ++lineIndex;
    if (lineIndex >= lines.inarray || !lines.items[lineIndex]) return 0;
    start = 0;
  }
}

int FileStoreW::readLinesUntilText(FileStoreW* out, const char16_t* terminator, unsigned flags) {
  if (!out) return -1;
  if (!terminator) return -2;
  if (!(flags & 0x01)) return 0;
  out->clear(0);
  const unsigned addFlags = flags & 0x02;
  const size_t n = qzStrLen(terminator);
  uint32_t lineIndex = position.line <= 0 ? 0 : static_cast<uint32_t>(position.line - 1);
  if (lineIndex >= lines.inarray || !lines.items[lineIndex]) return n == 0 ? 0 : -3;
  uint32_t start = indexFor(position.column, lines.items[lineIndex]);
  for (;;) {
    const StrStoreW* line = lines.items[lineIndex];
    const char16_t* text = charsOf(line);
    const uint32_t len = lengthOf(line);
    for (uint32_t i = start; i < len; ++i) {
      if (len - i < n || !startsWith(text + i, terminator, n)) continue;
      if (i > 0) {
        StrStoreW* part = newPart(text + start, text + i);
        out->addText(&part, addFlags + 0x01);
      }
      position.line = static_cast<int32_t>(lineIndex + 1);
      position.column = static_cast<int32_t>(i + n + 1);
      return 0;
    }
    StrStoreW* rest = newPart(text + start, text + len);
    out->addText(&rest, addFlags);
    position.line = static_cast<int32_t>(lineIndex + 1);
    position.column = static_cast<int32_t>(len + 1);
    ++lineIndex;
    if (lineIndex >= lines.inarray || !lines.items[lineIndex]) return n == 0 ? 0 : -3;
    start = 0;
  }
}

void FileStoreW::readMarkupToken(StrStoreW& out, int mode) {
  emptyOut(out);
  uint32_t lineIndex = position.line <= 0 ? 0 : static_cast<uint32_t>(position.line - 1);
  if (lineIndex >= lines.inarray || !lines.items[lineIndex]) return;
  uint32_t i = indexFor(position.column, lines.items[lineIndex]);

  auto putCursor = [this](uint32_t li, uint32_t idx) {
    position.line = static_cast<int32_t>(li + 1);
    position.column = static_cast<int32_t>(idx + 1);
  };
  // Moves to the next line after putting the cursor on this line's terminator; false when the
  // lines run out.
  auto nextLine = [&](uint32_t len) -> bool {
    putCursor(lineIndex, len);
    if (lineIndex + 1 >= lines.inarray || !lines.items[lineIndex + 1]) return false;
    ++lineIndex;
    i = 0;
    return true;
  };

  // White space, across lines.
  for (;;) {
    const StrStoreW* line = lines.items[lineIndex];
    const char16_t* text = charsOf(line);
    while (isWhite(text[i])) ++i;
    if (text[i]) break;
    if (!nextLine(lengthOf(line))) return;
  }

  const StrStoreW* line = lines.items[lineIndex];
  const char16_t* text = charsOf(line);
  const char16_t c = text[i];
  if (c == u'/' || c == u'<' || c == u'=' || c == u'>') {
    out.append(&c, 1);
    putCursor(lineIndex, i + 1);
    return;
  }
  if (c == u'"' || c == u'\'') {
    ++i;
    for (;;) {
      line = lines.items[lineIndex];
      text = charsOf(line);
      const uint32_t len = lengthOf(line);
      uint32_t j = i;
      while (j < len && text[j] != c) ++j;
      if (j < len) {
        if (j > i) out.append(text + i, static_cast<int>(j - i));
        putCursor(lineIndex, j + 1);
        return;
      }
      if (len > i) out.append(text + i, static_cast<int>(len - i));
      if (!nextLine(len)) return;
      out.append(u" ", 1);
    }
  }
  uint32_t end = i + 1;
  if (mode == 1) {
    if (isXmlNameStart(text[end])) {
      ++end;
      while (text[end] && isXmlNameChar(text[end])) ++end;
    }
  } else {
    while (text[end] && isTokenWordChar(text[end])) ++end;
  }
  out.append(text + i, static_cast<int>(end - i));
  putCursor(lineIndex, end);
}
