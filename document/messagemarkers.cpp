// Going to a message: the caret moves to the message's bookmark (which has followed the text
// through edits) and the text the message covers is selected or highlighted; the kind of a line's
// marker for the views' line colours; and the Message Window's text. See Document.h.
//
// Message texts go into edit views, which show them as plain text.
#include <string>

#include "app/editorsettings.h"
#include "core/stringarraystorew.h"
#include "document/document.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editview.h"

namespace {

void addLine(StringArrayStoreW& lines, const std::u16string& text) {
  lines.addStringEx2(text.c_str(), StringArrayStoreW::kPtrText, nullptr,
                     StringArrayStoreW::kAddAtEnd | StringArrayStoreW::kAddNoMaxCount);
}

}  // namespace

void Document::goToMessageMarker(EditorMessageRecord* message, int markerFlags) {
  if (!message) return;
  DocumentWindowServices* form = documentWindowServices();
  EditView* view = form->activeEditView();
  if (view) {
    view->cancelSelection();
    view->clearHighlight();
  }
  currentMessage = message;
  showMessageDetails(message);
  form->showEditorPage();
  if (markerFlags & 1) return;
  if (message->bookmarkNumber < 0 || !view || !view->editDocument() || !bookmarkMarkers) return;

  EditDocument* document = view->editDocument();
  int offset = -1;
  EditMark* mark = bookmarkMarkers->find(messageBookmarkName(message->bookmarkNumber));
  if (mark && mark->isValid()) {
    offset = mark->offset();
    editGoToOffset(view, offset, 3);
    view->scrollToCursor();
    view->update();
  }
  if (message->character <= 0 || message->spanLength <= 0 || offset < 0) return;

  // The span never runs past the end of the mark's line.
  int start = 0, length = 0;
  document->getLine(document->lineByOffset(offset), &start, &length);
  int endColumn = (offset - start + 1) + message->spanLength;
  if (endColumn > length) endColumn = length + 1;
  const int endOffset = start + endColumn - 1;
  const int span = endOffset - offset;
  try {
    if (span <= 0) {
      view->setCursorOffset(offset);
      view->cancelSelection();
      return;
    }
    // Bring both ends into view; a view that wraps to its window needs no sideways scrolling.
    if (view->wrapMode() == QsciScintilla::WrapNone) {
      view->setCursorOffset(endOffset);
      view->scrollToCursor();
      view->setCursorOffset(offset);
      view->scrollToCursor();
    }
    if (documentSettings().Flags2V45 & EditorSettings::kResultsSelect) {
      view->setSelectionRange(offset, endOffset);
    } else {
      view->setSelectionRange(offset, offset);
      view->addHighlight(offset, span);
    }
  } catch (const std::exception&) {
    // The caret stays where the bookmark put it.
  }
}

int Document::findMarker(int line) {
  try {
    return int(getLineMarkData(lineMarkers, line));
  } catch (...) {
    return 0;
  }
}

void Document::showMessageDetails(EditorMessageRecord* message) {
  if (!message) return;
  StringArrayStoreW lines;
  addLine(lines, message->text.toU16String());
  addLine(lines, u"---");
  if ((documentSettings().Flags5 & EditorSettings::kMessageWindowShowsAll) && messageStore && message->line > 0) {
    unsigned n = 1;
    const PointerArrayManagerT<EditorMessageRecord>& records = messageStore->records;
    for (uint32_t i = 0; i < records.size(); ++i) {
      const EditorMessageRecord* other = records.at(i);
      if (!other || other == message || other->line != message->line) continue;
      ++n;
      const char16_t* prefix = (other->flags & 1) ? u"(Styles) " : (other->flags & 2) ? u"(Accessibility) " : u"";
      addLine(lines, prefix + other->text.toU16String());
      addLine(lines, u"---");
    }
    const std::string summary = std::to_string(n) + (n == 1 ? " message" : " messages") + " for line " +
                                std::to_string(message->line);
    addLine(lines, std::u16string(summary.begin(), summary.end()));
  }
  EditView* pane = documentWindowServices()->resultsMessageEdit();
  if (!pane || !pane->editDocument()) return;
  editSetDocumentLines(pane->editDocument(), lines);
  editGoToLine(pane, 0, 0, 4);
}

void showResultsText(const char16_t* text, int textFlags) {
  EditView* pane = documentWindowServices()->resultsMessageEdit();
  if (!pane) return;
  if (!(textFlags & 1)) editBeginUpdate(pane);
  editClear(pane);
  if (text && *text) editAppendLine(pane, text);
  editAppendLine(pane, u"---");
  if (!(textFlags & 1)) editEndUpdate(pane);
}
