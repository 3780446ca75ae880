// Marks from messages, the Line page, the modified mark and the walk over the open documents. See
// messagelines.h.
#include "document/messagelines.h"
#include "document/messagelists.h"

#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QVariant>

#include <map>
#include <string>
#include <unordered_map>

#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "document/document.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/linkspage.h"
#include "document/resultsorting.h"

namespace {

uint32_t editorOptionFlags() {
  const EditorOptionsRecord* options = appEditorOptions();
  return options ? options->Flags40 : EditorOptionsRecord().Flags40;
}

std::u16string lineMarkerName(int line) {
  const std::string digits = std::to_string(line);
  return u"line" + std::u16string(digits.begin(), digits.end());
}

int32_t countEntry(const IntStoreW* counts, unsigned entry) {
  return counts && entry < counts->count ? (*counts)[entry] : 0;
}

// The records to walk: entry 0 of the counts, never beyond the slots.
uint32_t recordsToWalk(const EditorMessageStore* store) {
  if (!store) return 0;
  const int32_t walk = countEntry(store->counts.get(), 0);
  return walk > 0 ? std::min(uint32_t(walk), store->records.size()) : 0;
}

// The kind a record asks for on a line that has kind `current`; 0 when it asks for none.
int wantedKind(int type, int current, uint32_t options) {
  switch (type) {
    case 1: return (options & EditorOptionsRecord::kHighlightErrorLines) ? 1 : 0;
    case 2:
      if (!(options & EditorOptionsRecord::kHighlightWarningLines) || current == 1) return 0;
      return 2;
    case 4:
      if (!(options & EditorOptionsRecord::kHighlightMessageLines)) return 0;
      return (current == 1 || current == 2) ? current : 3;
    default: return 0;
  }
}

std::u16string decimal(int value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

QString qtext(std::u16string_view text) {
  return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

}  // namespace

// ---- Line markers ----

void Document::setLineMarker(int line, int kind) {
  if (!lineMarkers) return;
  try {
    const std::u16string name = lineMarkerName(line);
    lineMarkers->removeByName(name);
    if (EditMark* mark = lineMarkers->addLineMark(line)) {
      mark->setName(name);
      mark->setData(kind);
    }
  } catch (const std::exception&) {
    // The editor's failures leave the line unmarked; nothing to tell the user.
  }
}

int Document::refreshMarkers() {
  if (lineMarkers) lineMarkers->clear();
  int result = 0;
  const uint32_t options = editorOptionFlags();
  if (!messageStore || !messageStore->collected) {
    result = 3;
  } else if ((options & EditorOptionsRecord::kLineHighlighting) && editDocument && lineMarkers) {
    // The kinds are worked out per line first (the strongest wins whatever the order of the
    // records); each line then gets its one marker, so the rebuild stays linear in the messages.
    const int lines = editDocument->linesCount();
    std::map<int, int> kinds;
    const uint32_t walk = recordsToWalk(messageStore.get());
    for (uint32_t i = 0; i < walk; ++i) {
      const EditorMessageRecord* record = messageStore->records.at(i);
      if (!record || record->line < 1 || record->line > lines) continue;
      const auto found = kinds.find(record->line - 1);
      const int current = found == kinds.end() ? 0 : found->second;
      const int wanted = wantedKind(record->type, current, options);
      if (wanted != 0 && wanted != current) kinds[record->line - 1] = wanted;
    }
    for (const auto& [line, kind] : kinds) {
      // The collection was emptied above, so no marker of the same name needs removing.
      if (EditMark* mark = lineMarkers->addLineMark(line)) {
        mark->setName(lineMarkerName(line));
        mark->setData(kind);
      }
    }
  }
  documentWindowServices()->invalidateEditViews(editDocument);
  return result;
}

void Document::updateMessageLinesFromBookmarks() {
  if (resultHandle < 0 || !messageStore) return;
  collectEngineMessages(8);
  if (!bookmarkMarkers || !editDocument) return;
  // The bookmarks by name, in one walk over them (the first of a name counts, as a lookup by name
  // finds it), so that following all messages costs time linear in their number.
  std::unordered_map<std::u16string, const EditMark*> byName;
  byName.reserve(size_t(bookmarkMarkers->count()));
  for (int i = 0; i < bookmarkMarkers->count(); ++i) {
    const EditMark* mark = bookmarkMarkers->at(i);
    byName.emplace(mark->name(), mark);
  }
  bool changed = false;
  const uint32_t walk = recordsToWalk(messageStore.get());
  for (uint32_t i = 0; i < walk; ++i) {
    EditorMessageRecord* record = messageStore->records.at(i);
    if (!record || record->bookmarkNumber < 0) continue;
    const auto found = byName.find(messageBookmarkName(record->bookmarkNumber));
    if (found == byName.end() || !found->second->isValid()) continue;
    const int line = editDocument->lineByOffset(found->second->offset()) + 1;
    if (line <= 0 || line == record->line) continue;
    record->line = line;
    if (QEL.QELSetInteger2) QEL.QELSetInteger2(resultHandle, qel::kMsgLine, record->index, line);
    record->lineNumberText = SmallStrW(line);
    changed = true;
  }
  if (changed) refreshMarkers();
}

// ---- The Line page ----

int Document::updateLineMessagesList(int what) {
  QTreeWidget* list = lineMessagesView;
  if (!list || !editDocument) return -1;
  if (what & 0x02) setResultViewTag(list, nullptr);
  const int line = editGetCurrentLine(documentWindowServices()->activeEditView()) + 1;
  if (resultViewTag(list) == this && lineMessagesLine == line) return 2;
  updateMessageLinesFromBookmarks();

  list->setUpdatesEnabled(false);
  list->clear();
  setResultViewTag(list, nullptr);
  showResultListOrHint(list);
  if (resultHandle < 0) return 1;  // the hint ended the update
  try {
    collectEngineMessages(8);
    bool first = true;
    const uint32_t walk = recordsToWalk(messageStore.get());
    StrStoreW display(0, size_t(0));
    for (uint32_t i = 0; i < walk; ++i) {
      EditorMessageRecord* record = messageStore->records.at(i);
      if (!record || record->line != line) continue;
      auto* row = new QTreeWidgetItem(list);
      setItemMessage(row, record);
      row->setText(0, qtext(record->typeName.view()));
      row->setText(1, qtext(record->lineNumberText.view()));
      record->getCategoryText(display, false);
      row->setText(2, qtext(display.view()));
      if (record->iconIndex >= 0) setRowImage(row, record->iconIndex);
      if (first) showResultsText(record->text.c_str(), 0);
      first = false;
    }
    if (first) {
      auto* row = new QTreeWidgetItem(list);
      row->setText(0, QStringLiteral("Message"));
      row->setText(1, qtext(decimal(line)));
      row->setText(2, QStringLiteral("No messages for this line."));
      setRowImage(row, 2);
      showResultsText(u"No messages for this line.", 0);
    }
    setResultViewTag(list, this);
    lineMessagesLine = line;
    setMessagesSortColumn(list, -1, 0);
  } catch (...) {
    list->setUpdatesEnabled(true);
    throw;
  }
  list->setUpdatesEnabled(true);
  return 0;
}

// ---- The modified mark and all documents ----

void DocumentResultViews::updateModifiedMark(Document* document) {
  const int unmodified = (!document->editDocument || !document->editDocument->modified()) ? 1 : 0;
  if (document->shownModified != -1 && document->shownModified == unmodified) return;
  if (document->tabControl) documentWindowServices()->updateTabCaption(document, document->tabControl, 1);
  document->updateDocumentListEntry(4);
  document->shownModified = unmodified;
}

void refreshAllDocuments(const AppOwnedList* documents, int what) {
  if (what != 0 && !(what & 0x02)) return;
  if (documents && documents->items) {
    const uint32_t n = documents->indexedMode ? documents->allocated : documents->inarray;
    for (uint32_t i = 0; i < n; ++i) {
      auto* document = dynamic_cast<Document*>(documents->at(i));
      if (!document) continue;
      if (what == 0)
        document->updateDocumentType();
      else
        document->refreshMarkers();
    }
  }
  if (what & 0x02) documentWindowServices()->updateInterface(0x4000000);
}
