// The list of open documents (the Open Documents pane's list view): a row's texts and icon, the
// whole list rebuilt from the application's open documents, rows repointed from one document object
// to another, and sorting the rows of a result list view with a compare function.
//
// Row icons come from the desktop's file icons (QFileIconProvider) for the document's path, else
// the icon of a text file; a row shows none when both are null.
#pragma once

#include <QIcon>

#include <functional>

class QTreeWidget;
class QTreeWidgetItem;
class Document;

// Caption (the tab caption), "Results" (the error and warning counts), "Parser" (the name of the
// document's type in the file-type list, "JSON" or "Unknown" when it has none) and "Full Name"
// (the web address, else the path, else "[Untitled]"). Every cell is plain text.
void setDocumentListRowTexts(Document* document, QTreeWidgetItem* item);
// The icon of a document's row; null when the desktop gives none.
QIcon documentListIcon(Document* document);
// Sorts the list's rows with the opened-documents sort setting.
void sortOpenedDocumentsList(QTreeWidget* list);
// Sorts the top-level rows of a view by compare (negative: a before b); equal rows keep their order.
void sortListRows(QTreeWidget* view, const std::function<int(QTreeWidgetItem*, QTreeWidgetItem*)>& compare);

// Rebuilds the list from the open documents, in their order, then sorts it once. Without flag 1
// nothing happens while the Open Documents pane is hidden.
void fillOpenedDocumentsList(int flags);
// Every row of oldDocument gets newDocument; flag 1 refreshes newDocument's row at once.
void replaceDocumentListData(Document* oldDocument, Document* newDocument, int flags);
