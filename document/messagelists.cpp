// The message lists and trees and the Links tab's image. See messagelists.h.
//
// A view's "tag" is its whole cache: a view that already shows the document is not rebuilt unless
// flag 2 asks for it (or, for a flat list, the document's line count changed since it was filled).
// Rows and nodes are added with the view's updates switched off and handed over in one batch.
#include "document/messagelists.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QTreeWidget>
#include <QVariant>
#include <algorithm>
#include <string>
#include <vector>

#include "app/cursorguard.h"
#include "app/windowplacement.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/linkspage.h"
#include "document/resultviews.h"

namespace {

std::function<bool()>& scaledSource() {
  static std::function<bool()> source;
  return source;
}

bool markersScaled() { return scaledSource() ? scaledSource()() : isDpiScaled(); }

QString qtext(const StrStoreW& text) { return QString::fromUtf16(text.c_str(), qsizetype(text.length)); }
QString qtext(const char16_t* text) { return QString::fromUtf16(text ? text : u""); }

// The records a filler visits: at most the result's message count, within the store's slotCount.
uint32_t recordsToVisit(const EditorMessageStore& store) {
  const auto& records = store.records;
  const uint32_t slotCount = records.indexedMode ? records.allocated : records.inarray;
  const IntStoreW* counts = store.counts.get();
  const int32_t count = counts && counts->count > 0 ? (*counts)[0] : 0;
  return std::min<uint32_t>(slotCount, uint32_t(std::max<int32_t>(count, 0)));
}

// The most severe kind wins: 0 before 1 before 2 before 3; a negative kind changes nothing.
int nextGroupState(int state, int kind) {
  if (kind < 0 || kind > 3) return state;
  if (state < 0) return kind;
  return kind == 3 ? state : std::min(state, kind);
}

// A tree of a kind: its view, its view bit and the category bits its messages have.
struct TreeKind {
  ResultView view;
  int viewBit;
};

bool passesTreeFilter(int kind, int categoryWord) {
  switch (kind) {
    case 0: return (categoryWord & 3) == 0;
    case 1: return (categoryWord & 2) != 0;
    default: return (categoryWord & 1) != 0;
  }
}

std::u16string marker(int kind) {
  StrStoreW out(0, size_t(0));
  formatKindMarker(out, kind);
  return out.toU16String();
}

QTreeWidgetItem* richNode(const std::u16string& markup) {
  auto* node = new QTreeWidgetItem;
  node->setText(0, QString::fromStdU16String(markup));
  node->setData(0, kRichTextItemRole, true);
  return node;
}

// The key under which group texts that differ only in case meet.
QString groupKey(const StrStoreW& text) { return qtext(text).toCaseFolded(); }

}  // namespace

EditorMessageRecord* messageOfItem(const QTreeWidgetItem* item) {
  if (!item) return nullptr;
  return reinterpret_cast<EditorMessageRecord*>(item->data(0, kMessageRecordRole).value<quintptr>());
}

void setItemMessage(QTreeWidgetItem* item, EditorMessageRecord* message) {
  if (item) item->setData(0, kMessageRecordRole, QVariant::fromValue(reinterpret_cast<quintptr>(message)));
}

void setKindMarkerScaledSource(std::function<bool()> source) { scaledSource() = std::move(source); }

void formatKindMarker(StrStoreW& out, int kind) {
  if (!markersScaled()) {
    const std::string digits = std::to_string(kind);
    out.setString((u"<img src=\"idx:" + std::u16string(digits.begin(), digits.end()) + u"\"> ").c_str());
    return;
  }
  static const char16_t* const kSquares[] = {
      u"<font color=\"#e60000\">\u25A0</font> ", u"<font color=\"#ffff00\">\u25A0</font> ",
      u"<font color=\"#0000ff\">\u25A0</font> ", u"<font color=\"#00e600\">\u25A0</font> ",
      u"<font color=\"#c0c0c0\">\u25A0</font> "};
  out.setString(kind >= 0 && kind <= 4 ? kSquares[kind] : u"");
}

// ---- The flat lists ----

int Document::fillMessagesList(QTreeWidget* list, int fillFlags) {
  if (!list || !editDocument) return -1;
  if (fillFlags & 2) setResultViewTag(list, nullptr);
  const int lines = editDocument->linesCount();
  if (lines != layoutLineCount) setResultViewTag(list, nullptr);
  if (resultViewTag(list) == this) return 2;
  layoutLineCount = lines;
  ResultViewFillers* fillers = resultViewFillers();
  if (fillFlags & 1) fillers->updateMessageLinesFromBookmarks(this);

  list->setUpdatesEnabled(false);
  list->clear();
  setResultViewTag(list, nullptr);
  showResultListOrHint(list);
  if (resultHandle < 0) return 1;  // the hint switched the updates back on

  collectEngineMessages(8);
  QList<QTreeWidgetItem*> rows;
  const EditorMessageStore& store = *messageStore;
  const uint32_t visit = recordsToVisit(store);
  for (uint32_t i = 0; i < visit; ++i) {
    EditorMessageRecord* record = store.records.at(i);
    if (!record) continue;
    bool take;
    if (fillFlags & 0x100)
      take = record->type == 1;
    else if (fillFlags & 0x200)
      take = record->type == 2;
    else
      take = record->inMainTab != 0;
    if (!take) continue;
    auto* row = new QTreeWidgetItem;
    row->setText(0, qtext(record->typeName.c_str()));
    row->setText(1, qtext(record->lineNumberText.c_str()));
    row->setText(2, qtext(record->text));
    setItemMessage(row, record);
    rows.append(row);
  }
  list->addTopLevelItems(rows);
  // Icons come from the view's image list, so they are set once the rows are in it.
  for (QTreeWidgetItem* row : rows)
    if (const int kind = messageOfItem(row)->iconIndex; kind >= 0) setRowImage(row, kind);
  setResultViewTag(list, this);
  fillers->applyMessageSort(this, list);
  list->setUpdatesEnabled(true);
  return 0;
}

// ---- The trees ----

int Document::fillMessageTree(int kind, int fillFlags) {
  static const TreeKind kKinds[] = {{ResultView::Grouped, 1}, {ResultView::Accessibility, 2}, {ResultView::Styles, 4}};
  if (kind < 0 || kind > 2) return -7;
  QTreeWidget* tree = documentWindowServices()->resultView(kKinds[kind].view);
  if (!tree) return -1;
  if (fillFlags & 2) setResultViewTag(tree, nullptr);
  if (resultViewTag(tree) == this) return 2;
  ResultViewFillers* fillers = resultViewFillers();
  if (fillFlags & 1) fillers->updateMessageLinesFromBookmarks(this);

  tree->clear();
  setResultViewTag(tree, nullptr);
  showResultViewOrHint(tree);
  if (resultHandle < 0) return 1;

  tree->setUpdatesEnabled(false);
  CursorStateGuard hourglass(nullptr, CursorStateGuard::kScreenCursor);
  hourglass.showWaitCursor();
  collectEngineMessages(8);

  // Group nodes, each with its group while the tree is filled.
  struct GroupNode {
    QTreeWidgetItem* node;
    EditorMessageGroup* group;
  };
  std::vector<GroupNode> nodes;
  QHash<QString, size_t> byText;
  if (messageGroups) {
    const auto& groups = *messageGroups;
    const uint32_t slotCount = groups.indexedMode ? groups.allocated : groups.inarray;
    for (uint32_t i = 0; i < slotCount; ++i) {
      EditorMessageGroup* group = groups.at(i);
      if (!group || !(group->kinds[3] & kKinds[kind].viewBit)) continue;
      group->kinds[unsigned(kind)] = -1;
      nodes.push_back({richNode(qtext(group->categoryText.getSubString(0)).toStdU16String()), group});
      byText.insert(groupKey(group->categoryText.text), nodes.size() - 1);  // the first one stays
    }
  }

  const EditorMessageStore& store = *messageStore;
  const uint32_t visit = recordsToVisit(store);
  StrStoreW escaped(0, size_t(1024));
  for (uint32_t i = 0; i < visit; ++i) {
    EditorMessageRecord* record = store.records.at(i);
    if (!record || record->category.isEmpty() || !passesTreeFilter(kind, record->flags)) continue;
    const auto found = byText.constFind(groupKey(record->category));
    if (found == byText.constEnd()) continue;
    GroupNode& entry = nodes[found.value()];
    escaped.htmlEscape(record->text, nullptr, 4);
    QTreeWidgetItem* leaf = richNode(marker(record->iconIndex) + escaped.toU16String());
    setItemMessage(leaf, record);
    entry.node->addChild(leaf);
    int& state = entry.group->kinds[unsigned(kind)];
    const int next = nextGroupState(state, record->iconIndex);
    if (next != state) {
      state = next;
      entry.node->setText(0, QString::fromStdU16String(marker(next)) + qtext(entry.group->categoryText.getSubString(0)));
    }
  }

  QList<QTreeWidgetItem*> topLevel;
  for (const GroupNode& entry : nodes) topLevel.append(entry.node);
  if (topLevel.isEmpty()) topLevel.append(richNode(marker(4) + u"<b>No messages here</b>"));
  tree->addTopLevelItems(topLevel);
  setResultViewTag(tree, this);
  tree->setCurrentItem(nullptr);
  tree->clearSelection();
  tree->expandAll();
  tree->scrollToTop();
  tree->setUpdatesEnabled(true);
  return 0;
}

// ---- The Links tab's image ----

void Document::updateStatusIcon(int iconFlags) {
  if (!(iconFlags & 1)) return;
  if ((iconFlags & 2) && linkList) updateLinkArray(linkList.get(), 3);
  int image = 4;
  if (resultHandle >= 0) {
    if (getInteger(64) >= 1)
      image = 0;
    else if (getInteger(1024) >= 1)
      image = 1;
    else if (getInteger(128) >= 1)
      image = 2;
    else if (getInteger(32) >= 1)
      image = 3;
  }
  documentWindowServices()->setResultsTabImage(DocumentWindowServices::ResultsSheet::Links, image);
}
