// The Open Documents pane's commands: its list's clicks and column sorting, Refresh, AutoSize
// Columns, and the pane's pop-up menu with Close.
#include "editor/opendocuments/opendocumentscommands.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QTreeWidget>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "document/document.h"
#include "document/documentlist.h"
#include "document/editadapter.h"
#include "document/editview.h"
#include "document/editviewsetup.h"

OpenDocumentsCommands::OpenDocumentsCommands(WindowFrame& frame)
    : CommandFamily(frame, "openDocumentsCommands") {}

void OpenDocumentsCommands::makeColumnsMenu() {
  QTreeWidget* list = frame_.openDocumentsList();
  OpenedPopupMenu = new QMenu(list);
  OpenedPopupMenu->setObjectName(QStringLiteral("OpenedPopupMenu"));
  OpenedAutoSize = makeMenuItem(OpenedPopupMenu, "OpenedAutoSize", tr("&AutoSize Columns"));
  connect(OpenedAutoSize, &QAction::triggered, this, [this] { autoSizeColumns(); });
  setPopupMenu(list, OpenedPopupMenu);
}

void OpenDocumentsCommands::makeListItems() {
  QTreeWidget* list = frame_.openDocumentsList();
  OpenedRefresh = new QAction(tr("&Refresh"), list);
  OpenedRefresh->setObjectName(QStringLiteral("OpenedRefresh"));
  OpenedRefresh->setStatusTip(QString());
  OpenedRefresh->setToolTip(QString());
  list->addAction(OpenedRefresh);
  list->setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(OpenedRefresh, &QAction::triggered, this, [this] { refreshList(); });
  connect(list, &QTreeWidget::itemClicked, this, [this] { showClickedDocument(); });
  list->header()->setSectionsClickable(true);
  connect(list->header(), &QHeaderView::sectionClicked, this, [this](int column) { sortByColumn(column); });
}

void OpenDocumentsCommands::makePopupItems(QMenu* popup, QAction* before, QAction* saveItem,
                                           QAction* copyPathItem) {
  popup_ = popup;
  saveItem_ = saveItem;
  copyPathItem_ = copyPathItem;
  OpenedClose = new QAction(tr("&Close"), popup);
  OpenedClose->setObjectName(QStringLiteral("OpenedClose"));
  OpenedClose->setStatusTip(tr("Close this document."));
  OpenedClose->setToolTip(OpenedClose->statusTip());
  popup->insertAction(before, OpenedClose);
  connect(OpenedClose, &QAction::triggered, this, &OpenDocumentsCommands::closeSelectedDocument);
  connect(popup, &QMenu::aboutToShow, this, &OpenDocumentsCommands::updatePopupMenu);
}

namespace {

// The document of the list's current row while that row is selected.
Document* selectedDocument(QTreeWidget* list) {
  QTreeWidgetItem* row = list ? list->currentItem() : nullptr;
  return row && row->isSelected() ? documentOfListItem(row) : nullptr;
}

}  // namespace

void OpenDocumentsCommands::updatePopupMenu() {
  Document* document = selectedDocument(frame_.openDocumentsList());
  if (saveItem_) saveItem_->setEnabled(document && document->isEditable());
  if (OpenedClose) OpenedClose->setEnabled(document);
  copyPathItem_->setEnabled(document);
}

void OpenDocumentsCommands::closeSelectedDocument() {
  if (Document* document = selectedDocument(frame_.openDocumentsList()))
    frame_.closeDocumentTab(nullptr, document, 0);
}

void OpenDocumentsCommands::refreshList() {
  fillOpenedDocumentsList(1);
  setFocusIfAllowed(frame_.activeEditView());
}

void OpenDocumentsCommands::autoSizeColumns() {
  QTreeWidget* list = frame_.openDocumentsList();
  QHeaderView* header = list->header();
  const int columns = list->columnCount();
  // Each column is measured to its contents, then the measured width is set for good.
  for (int column = 0; column < columns; ++column) list->setColumnWidth(column, 0);
  for (int column = 0; column < columns; ++column) list->resizeColumnToContents(column);
  list->viewport()->update();
  for (int column = 0; column < columns; ++column) {
    const int width = header->sectionSize(column);
    if (width > 0) list->setColumnWidth(column, width);
  }
}

void OpenDocumentsCommands::showClickedDocument() {
  QTreeWidget* list = frame_.openDocumentsList();
  Document* document = documentOfListItem(list->currentItem());
  if (!document) return;
  frame_.showListedDocument(document);
}

void OpenDocumentsCommands::sortByColumn(int column) {
  EditorSettings* settings = appSettings();
  if (settings && column >= 0 && column < 4) settings->OpenedFilesSortBy = column;
  sortOpenedDocumentsList(frame_.openDocumentsList());
}
