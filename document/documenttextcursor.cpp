#include "document/documenttextcursor.h"

#include <algorithm>

#include "core/charclass.h"

namespace {

bool isSurrogate(char16_t c) { return (c & 0xF800) == 0xD800; }
bool isLetterUnit(char16_t c) { return !isSurrogate(c) && isLetterChar(c); }
bool isTagNameChar(char16_t c) { return isLetterUnit(c) || isDigitChar(c) || c == u'-' || c == u':'; }
bool isQuote(char16_t c) { return c == u'"' || c == u'\''; }
bool isOpeningBracket(char16_t c) { return c == u'(' || c == u'[' || c == u'{'; }
bool isClosingBracket(char16_t c) { return c == u')' || c == u']' || c == u'}'; }

}  // namespace

DocumentTextCursor::DocumentTextCursor(DocumentLineSource* source, int line, int column)
    : lineText(StrStoreW(0, size_t(0))), document(source), startColumn(column), lineIndex(line) {}

char16_t DocumentTextCursor::at(int column) const {
  return column >= 0 && column < length() ? lineText.text.buffer[column] : char16_t(0);
}

int DocumentTextCursor::lineCount() const { return document ? document->linesCount() : 0; }

void DocumentTextCursor::loadLine(int line) {
  lineIndex = line;
  lineText = document ? std::u16string_view(document->lineText(line)) : std::u16string_view();
  lineText.scanPos = 0;
}

void DocumentTextCursor::loadIfNeeded() {
  if (flags & lineLoaded) return;
  // A start outside the document or the line is brought to its nearest edge, so that no scan
  // walks through columns or lines that do not exist.
  lineIndex = std::clamp(lineIndex, 0, std::max(lineCount() - 1, 0));
  loadLine(lineIndex);
  position = std::clamp(startColumn, -1, length());
  flags |= lineLoaded;
}

bool DocumentTextCursor::previousLine() {
  // From a start below the document the line above is its last line.
  lineIndex = std::min(lineIndex, lineCount());
  for (;;) {
    if (lineIndex <= 0) return false;
    loadLine(lineIndex - 1);
    position = length() - 1;
    if (!(flags & bracketMode)) return true;
    // Entered from below, a line is cut at its first "//", also inside quotes: what follows is
    // a line comment (or the rest of a web address) and never examined.
    const auto cut = lineText.text.view().find(u"//");
    if (cut == std::u16string_view::npos) return true;
    if (cut > 0) {
      position = static_cast<int>(cut) - 1;
      return true;
    }
    // The whole line is a comment: the line above it is taken instead.
  }
}

bool DocumentTextCursor::stepBack() {
  if (position > 0) {
    --position;
    return true;
  }
  return previousLine();
}

bool DocumentTextCursor::stepForward() {
  if (position >= length()) {
    if (lineIndex + 1 >= lineCount()) return false;
    loadLine(lineIndex + 1);
    position = 0;
    return true;
  }
  ++position;
  return true;
}

void DocumentTextCursor::moveBefore(int column) {
  if (column > 0) {
    position = column - 1;
  } else if (!previousLine()) {
    position = -1;
  }
}

void DocumentTextCursor::readName(int start) {
  start = std::clamp(start, 0, length());
  int end = start;
  while (end < length() && isTagNameChar(at(end))) ++end;
  tagName.assign(lineText.text.c_str() + start, static_cast<unsigned>(end - start));
  nameStart = start;
  nameEnd = end;
}

void DocumentTextCursor::setOpenBracket(char16_t c) {
  flags |= bracketMode;
  openBracket = c;
  closeBracket = c == u'(' ? u')' : c == u'[' ? u']' : c == u'{' ? u'}' : char16_t(0);
}

void DocumentTextCursor::setCloseBracket(char16_t c) {
  flags |= bracketMode;
  closeBracket = c;
  openBracket = c == u')' ? u'(' : c == u']' ? u'[' : c == u'}' ? u'{' : char16_t(0);
}

void DocumentTextCursor::skipBlockCommentBackward() {
  try {
    for (;;) {
      if (position >= 1 && at(position) == u'*' && at(position - 1) == u'/') {
        moveBefore(position - 1);
        return;
      }
      if (!stepBack()) return;
    }
  } catch (...) {
  }
}

void DocumentTextCursor::skipHtmlCommentBackward() {
  try {
    for (;;) {
      if (position >= 3 && at(position) == u'-' && at(position - 1) == u'-' && at(position - 2) == u'!' &&
          at(position - 3) == u'<') {
        moveBefore(position - 3);
        return;
      }
      if (!stepBack()) return;
    }
  } catch (...) {
  }
}

void DocumentTextCursor::skipBlockCommentForward() {
  try {
    for (;;) {
      if (position >= 0 && at(position) == u'*' && at(position + 1) == u'/') {
        position += 2;
        return;
      }
      if (!stepForward()) return;
    }
  } catch (...) {
  }
}

void DocumentTextCursor::skipHtmlCommentForward() {
  try {
    for (;;) {
      if (position >= 0 && at(position) == u'-' && at(position + 1) == u'-' && at(position + 2) == u'>') {
        position += 3;
        return;
      }
      if (!stepForward()) return;
    }
  } catch (...) {
  }
}

bool DocumentTextCursor::findOpeningBracket() {
  loadIfNeeded();
  flags &= ~(openingFound | closingFound);
  for (;;) {
    const bool inLine = position >= 0 && position < length();
    const char16_t c = at(position);
    if (inLine && (c == openBracket || c == closeBracket)) {
      foundLine = lineIndex;
      foundColumn = position;
      // Past the bracket. At the start of the document the cursor goes before it (-1), so that
      // a further scan ends there instead of finding the same bracket again.
      if (position > 0)
        --position;
      else if (!previousLine())
        position = -1;
      flags |= c == openBracket ? openingFound : closingFound;
      return true;
    }
    if (inLine && c == u'/' && position > 0 && at(position - 1) == u'*') {
      moveBefore(position - 1);
      skipBlockCommentBackward();
      continue;
    }
    if (!stepBack()) return false;
  }
}

bool DocumentTextCursor::findClosingBracket() {
  loadIfNeeded();
  flags &= ~(openingFound | closingFound);
  for (;;) {
    if (position >= 0 && position < length()) {
      const char16_t c = at(position);
      if (c == openBracket || c == closeBracket) {
        foundLine = lineIndex;
        foundColumn = position;
        ++position;
        flags |= c == openBracket ? openingFound : closingFound;
        return true;
      }
      if (c == u'/' && at(position + 1) == u'/' && (flags & bracketMode)) {
        if (lineIndex + 1 >= lineCount()) return false;
        loadLine(lineIndex + 1);
        position = 0;
        continue;
      }
      if (c == u'/' && at(position + 1) == u'*') {
        position += 2;
        skipBlockCommentForward();
        continue;
      }
    }
    if (!stepForward()) return false;
  }
}

bool DocumentTextCursor::findTagStartBackward() {
  loadIfNeeded();
  flags &= ~selfClosing;
  char16_t quote = 0;
  bool insideTag = false;
  for (;;) {
    if (position < 0 || position >= length()) {
      if (!stepBack()) return false;
      continue;
    }
    const int p = position;
    const char16_t c = at(p);
    if (isQuote(c)) {
      if (insideTag) {
        if (quote == 0)
          quote = c;
        else if (c == quote)
          quote = 0;
      }
    } else if ((c == u'<' || c == u'>') && quote != 0) {
      // Inside a quoted value: ordinary text.
    } else if (c == u'>' && p >= 2 && at(p - 1) == u'-' && at(p - 2) == u'-') {
      moveBefore(p - 2);
      skipHtmlCommentBackward();
      quote = 0;
      continue;
    } else if (c == u'>') {
      quote = 0;
      insideTag = true;
      int k = p - 1;
      while (k >= 0 && isSystemWhiteSpace(at(k))) --k;
      if (k < 0) {
        // Only blanks before the '>' on this line: the tag goes on above.
        if (!previousLine()) return false;
        continue;
      }
      if (at(k) == u'/') {
        flags |= selfClosing;
        position = k - 1;
      } else {
        flags &= ~selfClosing;
        position = k;
      }
      continue;
    } else if (c == u'<' && at(p + 1) == u'/') {
      readName(p + 2);
      position = p - 1;
      flags |= endTag;
      return true;
    } else if (c == u'<') {
      readName(p + 1);
      position = p - 1;
      quote = 0;
      insideTag = false;
      if (tagName.isEmpty()) continue;  // "<!DOCTYPE", "<?xml", "< ": no tag
      flags &= ~endTag;
      return true;
    }
    if (!stepBack()) return false;
  }
}

bool DocumentTextCursor::findTagForward() {
  loadIfNeeded();
  flags &= ~selfClosing;
  for (;;) {
    if (position < 0 || position >= length() || at(position) != u'<') {
      if (!stepForward()) return false;
      continue;
    }
    const int p = position;
    if (at(p + 1) == u'!' && at(p + 2) == u'-' && at(p + 3) == u'-') {
      position = p + 4;
      skipHtmlCommentForward();
      continue;
    }
    if (at(p + 1) == u'/') {
      readName(p + 2);
      flags |= endTag;
    } else {
      readName(p + 1);
      flags &= ~endTag;
    }
    position = p + 1;
    return true;
  }
}

bool DocumentTextCursor::findTagEnd() {
  unsigned quoteState = 0;
  lineText.scanPos = static_cast<uint32_t>(std::clamp(startColumn, 0, length()));
  int k;
  for (;;) {
    k = lineText.findCharOutsideQuotes(u'>', &quoteState);
    if (k >= 0) break;
    rightColumn = -1;
    if (lineIndex + 1 >= lineCount()) {
      position = length();  // at the end of the last line, as the other forward scans stop
      return false;
    }
    loadLine(lineIndex + 1);
    position = 0;
  }
  rightColumn = k;
  if (k > 0) {
    int j = k - 1;
    while (j > 0 && isSystemWhiteSpace(at(j))) --j;
    if (at(j) == u'/') flags |= selfClosing;
  }
  position = k + 1;
  return true;
}

bool DocumentTextCursor::findMatchBackward(int findFlags) {
  loadIfNeeded();
  const int startLine = lineIndex;
  const int startPosition = position;

  char16_t c = (findFlags & 2) ? char16_t(0) : at(position);
  if (!(findFlags & 2) && !isOpeningBracket(c) && !isClosingBracket(c) && position > 0) {
    const char16_t before = at(position - 1);
    if (isOpeningBracket(before) || isClosingBracket(before)) {
      c = before;
      --position;
    }
  }
  if (isOpeningBracket(c)) {
    openBracket = c;
    flags |= bracketMode | openingFound;
    rightColumn = position;
    return true;
  }
  if (isClosingBracket(c)) {
    closeBracket = c;
    flags |= bracketMode | closingFound;
    leftColumn = position;
    return true;
  }

  bool found = false;
  for (;;) {
    if (position >= 0 && position < length()) {
      const char16_t here = at(position);
      const char16_t next = at(position + 1);
      if (here == u'<' && (isLetterUnit(next) || next == u'/')) {
        found = true;
        break;
      }
      if (here == u'>' && (findFlags & 1)) break;  // the caret is not inside a tag
    }
    if (!stepBack()) break;
  }
  if (found) {
    leftColumn = position;
    if (at(position + 1) == u'/') {
      flags |= endTag;
      readName(position + 2);
    } else {
      flags &= ~endTag;
      readName(position + 1);
    }
    nameEndColumn = nameEnd;
    position = nameStart;
    return true;
  }
  if (lineIndex != startLine) loadLine(startLine);
  position = startPosition;
  return false;
}
