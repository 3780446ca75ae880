// DocumentTextCursor: a line-by-line scanning cursor over a document's text, backward or forward,
// that finds brackets and HTML tags while it skips block comments ("/*" ... "*/"), HTML comments
// ("<!--" ... "-->"), "//" line comments (in bracket mode) and quoted attribute values. The tag
// and bracket commands build on it: each operation answers true or false and leaves what it found
// in the cursor's fields. It holds one line at a time, read through a DocumentLineSource.
//
// Character classes: a tag-name character is a letter (any Unicode letter on one UTF-16 unit; a
// surrogate unit is none, so a name stops there), '0'-'9', '-' or ':'; a blank is system white
// space.
#pragma once

#include <cstdint>
#include <string>

#include "core/smallstrw.h"
#include "core/strstoreexw.h"

// Where the cursor reads lines from: the edit documents, and plain line lists in tests.
class DocumentLineSource {
 public:
  virtual ~DocumentLineSource() = default;
  virtual int linesCount() const = 0;
  // Text of a line without its line break; empty for a line outside the document.
  virtual std::u16string lineText(int line) const = 0;
};

class DocumentTextCursor {
 public:
  // Bits of flags.
  static constexpr unsigned lineLoaded = 0x01;    // lineText holds line lineIndex, position is valid
  static constexpr unsigned endTag = 0x02;        // the last tag found begins with "</"
  static constexpr unsigned selfClosing = 0x04;   // the last non-blank before the tag's '>' is '/'
  static constexpr unsigned bracketMode = 0x08;   // scanning for brackets: "//" comments skipped
  static constexpr unsigned openingFound = 0x10;  // the last bracket found is openBracket
  static constexpr unsigned closingFound = 0x20;  // the last bracket found is closeBracket

  StrStoreExW lineText;  // the current line, without its break
  SmallStrW tagName;     // name read by the last tag operation
  int position = 0;      // column under examination; -1 before the first, or the line length
  int nameStart = 0, nameEnd = 0;
  DocumentLineSource* document = nullptr;  // not owned
  int startColumn = 0;
  int lineIndex = 0;
  int leftColumn = 0;
  unsigned flags = 0;
  int rightColumn = 0;
  int nameEndColumn = 0;
  char16_t openBracket = 0, closeBracket = 0;
  // Where the last bracket operation found its bracket (the scan has already moved past it).
  int foundLine = -1, foundColumn = -1;

  DocumentTextCursor(DocumentLineSource* document, int line, int column);
  DocumentTextCursor(const DocumentTextCursor&) = delete;
  DocumentTextCursor& operator=(const DocumentTextCursor&) = delete;

  bool previousLine();
  void setOpenBracket(char16_t c);
  void setCloseBracket(char16_t c);
  bool findOpeningBracket();
  bool findClosingBracket();
  // Bit 0x01 of findFlags: the caret must be inside a tag; bit 0x02: tags only, a bracket at or
  // before the start is not taken.
  bool findMatchBackward(int findFlags);
  bool findTagStartBackward();
  bool findTagForward();
  bool findTagEnd();

 private:
  int length() const { return static_cast<int>(lineText.text.length); }
  char16_t at(int column) const;
  int lineCount() const;
  void loadLine(int line);
  void loadIfNeeded();
  bool stepBack();
  bool stepForward();
  // Puts position on the character before column, on the line above when column is 0 (-1 when
  // there is none).
  void moveBefore(int column);
  void readName(int start);
  void skipBlockCommentBackward();
  void skipHtmlCommentBackward();
  void skipBlockCommentForward();
  void skipHtmlCommentForward();
};
