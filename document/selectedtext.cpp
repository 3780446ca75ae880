#include "document/selectedtext.h"

#include <QString>

#include <algorithm>
#include <string>
#include <vector>

#include "core/exceptions.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "platform/utf8text.h"

namespace {

using Base = QsciScintillaBase;

QString qs(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// The lines of a block's text: split at CR LF, LF or CR; a break at the very end adds no line.
std::vector<std::u16string_view> blockLines(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r' && text[i] != u'\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// A block selection whose lines match the new text line for line: each line's part replaced in
// place, last line first, and the block selected again over the new parts.
bool replaceBlock(EditView* view, EditDocument* document, std::u16string_view text) {
  const long count = view->SendScintilla(Base::SCI_GETSELECTIONS);
  const std::vector<std::u16string_view> lines = blockLines(text);
  if (count < 1 || static_cast<size_t>(count) != lines.size()) return false;
  struct Part {
    int start;
    int end;
  };
  std::vector<Part> parts;
  for (long i = 0; i < count; ++i)
    parts.push_back({document->offsetFromBytePos(view->SendScintilla(Base::SCI_GETSELECTIONNSTART, i)),
                     document->offsetFromBytePos(view->SendScintilla(Base::SCI_GETSELECTIONNEND, i))});
  // Which end of the block holds the caret: below or above, right or left of the anchor.
  const long anchor = view->SendScintilla(Base::SCI_GETRECTANGULARSELECTIONANCHOR);
  const long caret = view->SendScintilla(Base::SCI_GETRECTANGULARSELECTIONCARET);
  const bool caretBelow = view->SendScintilla(Base::SCI_LINEFROMPOSITION, caret) >=
                          view->SendScintilla(Base::SCI_LINEFROMPOSITION, anchor);
  const bool caretRight = view->SendScintilla(Base::SCI_GETCOLUMN, caret) >=
                          view->SendScintilla(Base::SCI_GETCOLUMN, anchor);
  // The parts in document order, matched with the lines in order.
  std::vector<size_t> order(parts.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return parts[a].start < parts[b].start; });
  view->SendScintilla(Base::SCI_SETEMPTYSELECTION, view->SendScintilla(Base::SCI_GETCURRENTPOS));
  document->beginCompoundEdit();
  for (size_t k = order.size(); k-- > 0;) {
    const Part& part = parts[order[k]];
    document->deleteRange(part.start, part.end - part.start);
    document->insert(part.start, lines[k]);
  }
  document->endCompoundEdit();
  // The new parts, in document order, shifted by what the lines above them changed.
  int shift = 0;
  std::vector<Part> fresh;
  for (size_t k = 0; k < order.size(); ++k) {
    const Part& part = parts[order[k]];
    const int start = part.start + shift;
    fresh.push_back({start, start + static_cast<int>(lines[k].size())});
    shift += static_cast<int>(lines[k].size()) - (part.end - part.start);
  }
  const Part& top = fresh.front();
  const Part& bottom = fresh.back();
  const int anchorOffset = caretBelow ? (caretRight ? top.start : top.end) : (caretRight ? bottom.start : bottom.end);
  const int caretOffset = caretBelow ? (caretRight ? bottom.end : bottom.start) : (caretRight ? top.end : top.start);
  view->SendScintilla(Base::SCI_SETRECTANGULARSELECTIONANCHOR, document->bytePosFromOffset(anchorOffset));
  view->SendScintilla(Base::SCI_SETRECTANGULARSELECTIONCARET, document->bytePosFromOffset(caretOffset));
  return true;
}

// A selection's new text, as UTF-16 or as UTF-8 (valid), and its length in UTF-16 units.
struct NewText {
  std::u16string_view utf16;
  std::string_view utf8;
  bool inUtf8 = false;
  int units = 0;

  std::u16string toUtf16() const {
    return inUtf8 ? orvane::platform::utf8ToUtf16(utf8) : std::u16string(utf16);
  }
  QString toQString() const {
    return inUtf8 ? QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())) : qs(utf16);
  }
};

// The UTF-16 units of valid UTF-8: one a lead byte, two a four-byte character's.
int utf16Units(std::string_view utf8) {
  size_t units = 0;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    units += (byte & 0xC0) != 0x80;
    units += byte >= 0xF0;
  }
  return static_cast<int>(units);
}

// The range's new text written through the document as one undo step. The control's own
// replacement of a selection places the caret and scrolls to it at once, which makes it lay out the
// caret's whole line before the new text is even coloured; on a line of a million units that alone
// takes seconds, and the first paint lays it out again once coloured.
void replaceStreamSelection(EditView* view, EditDocument* document, int from, int to, const NewText& text) {
  view->SendScintilla(Base::SCI_SETEMPTYSELECTION, view->SendScintilla(Base::SCI_GETCURRENTPOS));
  document->beginCompoundEdit();
  try {
    document->deleteRange(from, to - from);
    if (text.inUtf8)
      document->insertUtf8(from, text.utf8);
    else
      document->insert(from, text.utf16);
  } catch (...) {
    document->endCompoundEdit();
    throw;
  }
  document->endCompoundEdit();
}

// Selects from anchor to caret and brings the caret into sight (the view's own selection, which
// also makes it the selection that a middle click pastes and draws it as the focused one). The
// text up to the end of the caret's line is coloured first: bringing the caret into sight lays
// out its line, and a line laid out before it is coloured is laid out again once the paint colours
// it, which on a long line costs as much again.
void selectAndShowCaret(EditView* view, EditDocument* document, int anchor, int caret) {
  if (view->lexer()) {
    const long caretPos = static_cast<long>(document->bytePosFromOffset(caret));
    const long lineEnd =
        view->SendScintilla(Base::SCI_GETLINEENDPOSITION, view->SendScintilla(Base::SCI_LINEFROMPOSITION, caretPos));
    const long styled = view->SendScintilla(Base::SCI_GETENDSTYLED);
    if (styled < lineEnd) view->SendScintilla(Base::SCI_COLOURISE, static_cast<unsigned long>(styled), lineEnd);
  }
  view->setSelectionRange(anchor, caret);
}

void replaceSelection(EditView* view, const NewText& text) {
  EditDocument* document = view ? view->editDocument() : nullptr;
  if (!document) return;
  if (view->viewReadOnly() || document->readOnly()) throw Exception(kSelectionReadOnlyError);
  const bool rectangle = view->SendScintilla(Base::SCI_SELECTIONISRECTANGLE) != 0;
  if (rectangle && replaceBlock(view, document, text.toUtf16())) return;
  const long anchorPos = view->SendScintilla(Base::SCI_GETANCHOR);
  const long caretPos = view->SendScintilla(Base::SCI_GETCURRENTPOS);
  const int start = document->offsetFromBytePos(std::min(anchorPos, caretPos));
  const bool caretAtEnd = caretPos >= anchorPos;
  if (rectangle || view->SendScintilla(Base::SCI_GETSELECTIONS) > 1) {
    // A block that does not match the text line for line, or several selections: the control's
    // own replacement, which knows how to clear them.
    view->beginUndoAction();
    view->replaceSelectedText(text.toQString());
    view->endUndoAction();
  } else {
    replaceStreamSelection(view, document, start, document->offsetFromBytePos(std::max(anchorPos, caretPos)), text);
  }
  // The change is announced now, not on the loop's next pass: a line-number bar that the new
  // number of lines makes narrower or wider changes the width the lines wrap to, and sized after
  // the first paint it would make the control lay out the long line a second time.
  view->flushTextChange();
  const int end = start + text.units;
  if (caretAtEnd)
    selectAndShowCaret(view, document, start, end);
  else
    selectAndShowCaret(view, document, end, start);
}

}  // namespace

void setSelectedText(EditView* view, std::u16string_view text) {
  NewText newText;
  newText.utf16 = text;
  newText.units = static_cast<int>(text.size());
  replaceSelection(view, newText);
}

void setSelectedUtf8(EditView* view, std::string_view utf8) {
  NewText newText;
  newText.utf8 = utf8;
  newText.inUtf8 = true;
  newText.units = utf16Units(utf8);
  replaceSelection(view, newText);
}
