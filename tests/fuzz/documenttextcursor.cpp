// Fuzz target for the document text cursor: every operation, in an order the input chooses, over
// random line lists from a random start. Every scan must end, and once it has read a line the
// cursor must stay on a line of the document and on a column of that line (or just before or after
// it).
//
// Byte 0: the start line; byte 1: the start column; byte 2: the number of operations; then one
// byte per operation; the rest is the text, the byte 0x0A ending a line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "document/documenttextcursor.h"
#include "tests/fuzz/fuzzinput.h"

namespace {

class LineList : public DocumentLineSource {
 public:
  std::vector<std::u16string> lines;
  int linesCount() const override { return static_cast<int>(lines.size()); }
  std::u16string lineText(int line) const override {
    return line >= 0 && line < linesCount() ? lines[static_cast<size_t>(line)] : std::u16string();
  }
};

void checkPlace(const DocumentTextCursor& c, const LineList& source) {
  // Before the first scan the cursor holds the start it was given, whatever it is.
  if (!(c.flags & DocumentTextCursor::lineLoaded)) return;
  const int count = source.linesCount();
  if (c.lineIndex < 0 || (count > 0 && c.lineIndex >= count)) std::abort();
  const int length = static_cast<int>(c.lineText.text.length);
  if (c.position < -1 || c.position > length) std::abort();
  if (c.lineText.text.view() != source.lineText(c.lineIndex)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int startLine = data[0] % 8 - 1;
  const int startColumn = data[1] % 40 - 1;
  const size_t opCount = std::min<size_t>(data[2] % 32, size - 3);
  const uint8_t* ops = data + 3;
  LineList source;
  source.lines = fuzzinput::lines(ops + opCount, size - 3 - opCount);
  static const char16_t kBrackets[] = u"([{)]}";

  DocumentTextCursor cursor(&source, startLine, startColumn);
  for (size_t i = 0; i < opCount; ++i) {
    const uint8_t op = ops[i];
    switch (op % 10) {
      case 0:
        cursor.previousLine();
        break;
      case 1:
        (op & 0x10) ? cursor.setCloseBracket(kBrackets[3 + (op >> 5) % 3]) : cursor.setOpenBracket(kBrackets[(op >> 5) % 3]);
        break;
      case 2:
        cursor.findOpeningBracket();
        break;
      case 3:
        cursor.findClosingBracket();
        break;
      case 4:
        cursor.findMatchBackward(op >> 4);
        break;
      case 5:
        cursor.findTagStartBackward();
        break;
      case 6:
        cursor.findTagForward();
        break;
      case 7:
        // The callers start the end search at a column of the loaded line.
        if (cursor.flags & DocumentTextCursor::lineLoaded) {
          cursor.startColumn = std::min<int>(cursor.nameEnd, static_cast<int>(cursor.lineText.text.length));
          cursor.findTagEnd();
        }
        break;
      default: {
        // A fresh cursor where the last one stands, as the two-cursor walks make one.
        const int line = cursor.lineIndex, column = cursor.position;
        cursor.~DocumentTextCursor();
        new (&cursor) DocumentTextCursor(&source, line, column);
        break;
      }
    }
    checkPlace(cursor, source);
  }
  return 0;
}
