// The document's state setters and the major-change chain. See documentstate.h and Document.h.
//
// A chain of major-change copies: the document on screen, its undo copy, that copy's undo copy and
// so on; each object owns its undo and redo copies, so deleting one frees everything older. Links
// back to the object that owns a copy are broken as the copy is taken, so that no object is ever
// owned twice.
#include "document/documentstate.h"

#include <QTabBar>

#include "document/document.h"
#include "document/editdocument.h"

namespace {

// How many undo levels stay below the document on screen.
constexpr int kUndoLevels = 3;

// to takes over from's tabs: the tab field, and every tab of every strip that holds from (the
// split view's second strip shows the same documents).
void takeOverTab(Document* to, Document* from) {
  QTabBar* tabs = from->tabControl;
  to->tabControl = tabs;
  from->tabControl = nullptr;
  const int index = tabIndexOfDocument(tabs, from);
  if (tabs && index >= 0 && tabDocument(tabs, index) == from) setTabDocument(tabs, index, to);
  repointDocumentTabs(from, to);
}

void moveLabel(Document* from, Document* to) {
  if (from->majorChangeName.isEmpty()) return;
  to->majorChangeName = from->majorChangeName;
  from->majorChangeName.setString(u"");
}

}  // namespace

void Document::setMajorChangeUndoCopy(Document* copy, const char16_t* label) {
  if (!copy || copy == this) return;
  if (undoCopy != copy) delete undoCopy;
  undoCopy = copy;
  takeOverTab(this, copy);
  if (copy->redoCopy == this) copy->redoCopy = nullptr;
  if (label) {
    copy->majorChangeName.setString(label);
    majorChangeName.setString(u"");
  } else {
    moveLabel(this, copy);
  }
  // Keep three undo levels: the third one's older tail and its redo copy go.
  Document* level = this;
  for (int i = 0; i < kUndoLevels && level; ++i) level = level->undoCopy;
  if (!level) return;
  delete level->undoCopy;
  level->undoCopy = nullptr;
  delete level->redoCopy;
  level->redoCopy = nullptr;
}

void Document::setMajorChangeRedoCopy(Document* copy) {
  if (!copy || copy == this) return;
  if (redoCopy != copy) delete redoCopy;
  redoCopy = copy;
  takeOverTab(this, copy);
  if (copy->undoCopy == this) copy->undoCopy = nullptr;
  moveLabel(this, copy);
}

int Document::setNeedsResultsRefresh(bool stale, int stateFlags) {
  if (stateFlags & 1) resultsStale = stale;
  return 0;
}

void Document::setWebBrowserSource(const char16_t* address) {
  // Fresh options: nothing of an earlier page (its final address, response or credentials) stays.
  webOptions = std::make_unique<WebRequest>();
  webOptions->setUrl(address ? std::u16string_view(address) : std::u16string_view());
}

void Document::freeMessageGroups() {
  if (messageGroups) clearMessageGroups(messageGroups.get());
}

void applyMaxLineLengthToParse(EditDocument* document, int flags) {
  if (!document || !(flags & 1)) return;
  int length = documentSettings().EditorMaxLineLengthToParse;
  if (length <= 255) length = 256;
  document->setMaxLineLengthToParse(length);
}
