#include "document/selectedtext.h"

#include <QString>

#include <algorithm>
#include <string>
#include <vector>

#include "core/exceptions.h"
#include "document/editdocument.h"
#include "document/editview.h"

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

}  // namespace

void setSelectedText(EditView* view, std::u16string_view text) {
  EditDocument* document = view ? view->editDocument() : nullptr;
  if (!document) return;
  if (view->viewReadOnly() || document->readOnly()) throw Exception(kSelectionReadOnlyError);
  if (view->SendScintilla(Base::SCI_SELECTIONISRECTANGLE) && replaceBlock(view, document, text)) return;
  const long anchorPos = view->SendScintilla(Base::SCI_GETANCHOR);
  const long caretPos = view->SendScintilla(Base::SCI_GETCURRENTPOS);
  const int start = document->offsetFromBytePos(std::min(anchorPos, caretPos));
  const bool caretAtEnd = caretPos >= anchorPos;
  view->beginUndoAction();
  view->replaceSelectedText(qs(text));
  view->endUndoAction();
  const int end = start + static_cast<int>(text.size());
  if (caretAtEnd)
    view->setSelectionRange(start, end);
  else
    view->setSelectionRange(end, start);
}
