// The list of open documents. See documentlist.h.
#include "document/documentlist.h"

#include <QDockWidget>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QTreeWidget>
#include <QVariant>
#include <algorithm>
#include <exception>
#include <vector>

#include "app/editorapplication.h"
#include "app/filetypes.h"
#include "app/runtimestate.h"
#include "document/document.h"

namespace {

// The pane that holds the list: its dock panel, else the list itself. Hidden is the panel's own
// state (closed or switched off), whether or not the main window is on screen yet.
bool paneHidden(QTreeWidget* list) {
  for (QWidget* w = list; w; w = w->parentWidget())
    if (auto* dock = qobject_cast<QDockWidget*>(w)) return dock->isHidden();
  return list->isHidden();
}

QString typeNameOf(Document* document) {
  // A document whose type was not recognised is named by the type asked for, when there was one.
  const int type = document->getDocumentType();
  FileTypeEntry* entry = nullptr;
  if (editorApplication && editorApplication->engineState)
    entry = findFileTypeEntry(editorApplication->engineState->fileTypes, 2, type, nullptr);
  if (entry) return QString::fromStdU16String(entry->name.toU16String());
  return type == 38 ? QStringLiteral("JSON") : QStringLiteral("Unknown");
}

}  // namespace

void setDocumentListRowTexts(Document* document, QTreeWidgetItem* item) {
  if (!document || !item) return;
  StrStoreW text(0, size_t(0));
  item->setText(0, QString::fromStdU16String(document->getDocumentTitle(text, 0x10).toU16String()));
  item->setText(1, QString::fromStdU16String(document->getCountsCaption(3)));
  item->setText(2, typeNameOf(document));
  item->setText(3, QString::fromStdU16String(document->getDocumentTitle(text, 0x0A).toU16String()));
}

QIcon documentListIcon(Document* document) {
  QFileIconProvider provider;
  QIcon icon;
  if (document && !document->filePath.isEmpty()) {
    StrStoreW path(0, size_t(0));
    document->getDocumentTitle(path, 0x402);
    try {
      icon = provider.icon(QFileInfo(QString::fromStdU16String(path.toU16String())));
    } catch (const std::exception&) {
      icon = QIcon();  // no answer: the text file's icon below
    }
  }
  if (icon.isNull()) {
    // A text file's icon; a desktop without a theme knows only the plain file's.
    try {
      icon = provider.icon(QFileInfo(QStringLiteral("document.txt")));
      if (icon.isNull()) icon = provider.icon(QAbstractFileIconProvider::File);
    } catch (const std::exception&) {
      icon = QIcon();
    }
  }
  return icon;
}

void sortListRows(QTreeWidget* view, const std::function<int(QTreeWidgetItem*, QTreeWidgetItem*)>& compare) {
  if (!view || view->topLevelItemCount() < 2) return;
  std::vector<QTreeWidgetItem*> rows;
  rows.reserve(size_t(view->topLevelItemCount()));
  while (view->topLevelItemCount() > 0) rows.push_back(view->takeTopLevelItem(0));
  std::stable_sort(rows.begin(), rows.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) { return compare(a, b) < 0; });
  QList<QTreeWidgetItem*> ordered(rows.begin(), rows.end());
  view->addTopLevelItems(ordered);
}

void sortOpenedDocumentsList(QTreeWidget* list) {
  const int sortBy = documentSettings().OpenedFilesSortBy;
  DocumentResultViews* views = documentResultViews();
  sortListRows(list, [&](QTreeWidgetItem* a, QTreeWidgetItem* b) { return views->compareOpenedDocumentItems(a, b, sortBy); });
}

void fillOpenedDocumentsList(int flags) {
  QTreeWidget* list = documentWindowServices()->openedListView();
  if (!list) return;
  if (!(flags & 1) && paneHidden(list)) return;
  list->setUpdatesEnabled(false);
  try {
    list->clear();
    const AppOwnedList* documents =
        editorApplication && editorApplication->engineState ? editorApplication->engineState->openDocuments : nullptr;
    if (documents && documents->items) {
      const uint32_t n = documents->indexedMode ? documents->allocated : documents->inarray;
      for (uint32_t i = 0; i < n; ++i)
        if (auto* document = dynamic_cast<Document*>(documents->at(i))) document->addDocumentListEntry(1);
    }
    sortOpenedDocumentsList(list);
  } catch (...) {
    list->setUpdatesEnabled(true);
    throw;
  }
  list->setUpdatesEnabled(true);
}

void replaceDocumentListData(Document* oldDocument, Document* newDocument, int flags) {
  QTreeWidget* list = documentWindowServices()->openedListView();
  if (!list) return;
  const int rows = list->topLevelItemCount();
  list->setUpdatesEnabled(false);
  try {
    for (int i = 0; i < rows && i < list->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = list->topLevelItem(i);
      if (documentOfListItem(item) != oldDocument) continue;
      item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(newDocument)));
      if ((flags & 1) && newDocument) newDocument->updateDocumentListEntry(4);
    }
  } catch (...) {
    list->setUpdatesEnabled(true);
    throw;
  }
  list->setUpdatesEnabled(true);
}
