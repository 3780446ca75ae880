// Text pairs around the selection and the taken selection written back (see textinsertion.h).
#include "editor/textinsertion.h"

#include <Qsci/qsciscintillabase.h>

#include <cwctype>
#include <vector>

#include "core/charclass.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "document/inserters.h"

namespace {

using Sci = QsciScintillaBase;

int anchorOffset(EditView* view) {
  return view->editDocument()->offsetFromBytePos(view->SendScintilla(Sci::SCI_GETANCHOR));
}

// Puts the caret at an offset with nothing selected.
void moveCaret(EditView* view, int offset) {
  view->cancelSelection();
  view->setCursorOffset(offset);
}

std::u16string rangeText(EditDocument* document, int from, int to) {
  if (to <= from) return {};
  return document->text().substr(size_t(from), size_t(to - from));
}

// The white space the C library's wide-character classification counts as space.
bool isWideSpace(char16_t c) { return std::iswspace(wint_t(c)) != 0 || isSystemWhiteSpace(c); }

// Inserts a text at the caret unchanged (its line breaks are not typed) and leaves the caret after it.
void insertPlain(EditView* view, std::u16string_view text) {
  const int at = view->cursorOffset();
  view->editDocument()->insert(at, text);
  moveCaret(view, at + int(text.size()));
}

// Restores the view's backspace-unindents setting and closes the undo step, also on a failure.
class InsertionScope {
 public:
  explicit InsertionScope(EditView* view)
      : view_(view), unindents_(view->SendScintilla(Sci::SCI_GETBACKSPACEUNINDENTS)) {
    view_->SendScintilla(Sci::SCI_SETBACKSPACEUNINDENTS, 1UL);
    view_->editDocument()->beginCompoundEdit();
  }
  ~InsertionScope() {
    if (EditDocument* document = view_->editDocument()) document->endCompoundEdit();
    view_->SendScintilla(Sci::SCI_SETBACKSPACEUNINDENTS, static_cast<unsigned long>(unindents_));
  }
  InsertionScope(const InsertionScope&) = delete;
  InsertionScope& operator=(const InsertionScope&) = delete;

 private:
  EditView* view_;
  long unindents_;
};

// Splits at CR, LF or either followed by the other; a break at the very end starts no line.
std::vector<std::u16string> splitLines(const std::u16string& text) {
  std::vector<std::u16string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c != u'\r' && c != u'\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (i + 1 < text.size() && (text[i + 1] == u'\r' || text[i + 1] == u'\n') && text[i + 1] != c) ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::u16string trimmed(const std::u16string& line) {
  size_t from = 0, to = line.size();
  while (from < to && isSystemWhiteSpace(line[from])) ++from;
  while (to > from && isSystemWhiteSpace(line[to - 1])) --to;
  return line.substr(from, to - from);
}

}  // namespace

bool hasLineTexts(const InserterItem* item) {
  return item && item->extra && (item->extra->prependEachLine.length != 0 || item->extra->appendEachLine.length != 0);
}

void insertTakenSelection(EditView* view, const std::u16string& text, const InserterItem* item, uint32_t* result) {
  if (result) *result = 0;
  if (!view || !view->editDocument()) return;
  if (!hasLineTexts(item) || text.empty()) {
    insertPlain(view, text);
    return;
  }
  if (result) *result |= 1;
  std::u16string unified;
  unified.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
    unified += text[i];
  }
  const bool endedWithLineFeed = !unified.empty() && unified.back() == u'\n';
  if (endedWithLineFeed) unified.pop_back();
  const std::vector<std::u16string> lines = splitLines(unified);
  const std::u16string prepend(item->extra->prependEachLine.view());
  const std::u16string append(item->extra->appendEachLine.view());
  for (size_t i = 0; i < lines.size(); ++i) {
    const bool last = i + 1 == lines.size();
    const std::u16string line = trimmed(lines[i]);
    if (!line.empty()) {
      editInsertText(view, prepend.c_str(), 0);
      insertPlain(view, line);
      editInsertText(view, append.c_str(), 0);
      if (!last) view->invokeCommand(EditView::Command::NewLine);
    } else if (!last || endedWithLineFeed) {
      view->invokeCommand(EditView::Command::NewLine);
    }
  }
}

void insertTextPairInView(EditView* view, std::u16string start, std::u16string end, const InserterItem* item,
                          int options) {
  if (!view || !view->editDocument()) return;
  EditDocument* document = view->editDocument();
  const bool lineTexts = hasLineTexts(item);
  InsertionScope scope(view);
  // A start text alone replaces the selection.
  if (end.empty() && view->hasSelectedText() && !lineTexts) {
    const int anchor = anchorOffset(view), caret = view->cursorOffset();
    const int from = std::min(anchor, caret);
    document->deleteRange(from, std::abs(caret - anchor));
    moveCaret(view, from);
  }
  std::u16string taken;
  bool caretAtEnd = true;
  int from = view->cursorOffset(), to = from;
  if (view->hasSelectedText()) {
    const int anchor = anchorOffset(view), caret = view->cursorOffset();
    caretAtEnd = anchor < caret;
    from = std::min(anchor, caret);
    to = std::max(anchor, caret);
    taken = rangeText(document, from, to);
    // A final line break stays after an end text that ends a line; leading white space stays
    // before a start text that does.
    if (end.find(u'\r') != std::u16string::npos && taken.size() >= 2 && taken.ends_with(u"\r\n")) {
      to -= 2;
      taken.resize(taken.size() - 2);
    }
    if (start.find(u'\r') != std::u16string::npos) {
      size_t skip = 0;
      while (skip < taken.size() && isWideSpace(taken[skip])) ++skip;
      from += int(skip);
      taken.erase(0, skip);
    }
  }
  const bool take = (!taken.empty() && !end.empty()) || lineTexts;
  if (take) {
    document->deleteRange(from, to - from);
    moveCaret(view, from);
  } else if (view->hasSelectedText()) {
    // Only an empty range can be left here (the start and end both at the caret).
    moveCaret(view, view->cursorOffset());
  }
  editInsertText(view, start.c_str(), take ? 0 : (options & insert_options::kSeparatingSpace));
  const int afterStart = view->cursorOffset();
  int a = afterStart, b = afterStart, final = -1;
  uint32_t written = 0;
  if (take) {
    a = view->cursorOffset();
    if (!caretAtEnd) final = a;
    insertTakenSelection(view, taken, item, &written);
    if (caretAtEnd) final = view->cursorOffset();
    b = view->cursorOffset();
    editGoToOffset(view, b, 0);
  }
  editInsertText(view, end.c_str(), 0);
  moveCaret(view, afterStart);
  // The typed line break and unindent work at the caret, before the written-back text: what they
  // add or remove moves that text along.
  const int before = document->charsCount();
  if (options & insert_options::kLineBreakAfter) view->invokeCommand(EditView::Command::NewLine);
  if (options & insert_options::kUnindentAfter) view->invokeCommand(EditView::Command::BackspaceOrUnindent);
  const int moved = document->charsCount() - before;
  if (final >= 0) {
    final += moved;
    a += moved;
    b += moved;
    if (take && !(written & 1)) {
      // The enclosed text is selected again, the caret at the end it stood at.
      if (final == b)
        view->setSelectionRange(a, b);
      else
        view->setSelectionRange(b, a);
      view->ensureOffsetVisible(final);
    } else {
      editGoToOffset(view, final, 0);
    }
  }
}
