// Sorting the report lists of the results window and the Open Documents pane: the sort codes kept
// per document (messages, links, element counts) and in the settings (open documents), the column
// click rules that change them, and the compare functions that order the rows.
//
// A sort code's bit 0 means ascending; one further bit names the column (for the messages lists,
// bit 0x04 also says that a column was chosen; without it they are not sorted). A click on another
// column sets that column's first-click code; a click on the current column flips bit 0.
//
// Every compare function is a strict weak ordering, so any sort gives the same order for the same
// rows: a number cell that does not convert counts as the column's fallback on both sides, and
// percentages compare in whole hundredths of a percent (12.34 and 12.339 are equal). Locale order
// is QCollator's for the default QLocale (case-insensitive where the column ignores case), with an
// empty text before any other; "plain order ignoring case" is compareNoCase's.
#pragma once

class QTreeWidget;
class QTreeWidgetItem;

// A sort code after a click on a column (indexes outside the list's columns change nothing).
int messagesSortCodeAfterClick(int code, int column);
int linksSortCodeAfterClick(int code, int column);
int tagCountSortCodeAfterClick(int code, int column);
int openedListSortCodeAfterClick(int code, int column);

// The compare functions: negative when a comes first, 0 when equal, positive when b comes first.
// Messages lists: "Type", "Line", "Message"; the Line list follows the same code.
int compareMessageItems(const QTreeWidgetItem* a, const QTreeWidgetItem* b, int code);
// The "Line" cells; a row without a line number comes last in ascending order.
int compareMessageLines(const QTreeWidgetItem* a, const QTreeWidgetItem* b, int code);
// Links list: "Order", "Link", "Absolute URL", "Status" (by the status image, then its text, then
// the order ascending), "Type", "Bytes" ("-" counts as -1, so such rows come last in descending order),
// "Content-Type" and "Comment" (empty cells last both ways).
int compareLinkItems(const QTreeWidgetItem* a, const QTreeWidgetItem* b, int code);
// Element counts: "Element", "Used", "Start", "End", "Percent" ("-" counts as -1).
int compareTagCountItems(const QTreeWidgetItem* a, const QTreeWidgetItem* b, int code);
// Open documents: "Name", "Results" (documents without results last both ways), "Parser",
// "Full Name".
int compareOpenedDocumentItems(const QTreeWidgetItem* a, const QTreeWidgetItem* b, int code);

// Sorts the messages list by the code (nothing without bit 0x04).
void sortMessagesList(QTreeWidget* view, int code);

// The Open Documents pane's column click (flags bit 0 with a column) or re-sort (no column, no
// flags) on the "OpenedFilesSortBy" setting; a click without a column does nothing.
void setOpenedListSortColumn(int column, int flags);
