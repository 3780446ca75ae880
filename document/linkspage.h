// The Links page of the results window: the document's links in the Links list (one row per link
// with its check result, an image by check state, the Comment column shown only when a row has a
// comment), the link summary in the status bar, and the first-validate hint that every result
// view shows in its place while the document has no result (Document's updateLinksResults,
// showLinkSummary, showResultListOrHint, showResultViewOrHint).
//
// Lists are QTreeWidgets: a row's first column keeps its record as Qt::UserRole data and its image
// index as kRowImageRole data, the icon coming from the main window's image list of the view. A
// list's "item update" is its updates switched off. Every cell and label is plain text: links,
// status texts and content types come from pages and servers.
#pragma once

#include <cstdint>
#include <functional>

class EditorLinkStore;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// Data role of a row's image index (-1: none).
constexpr int kRowImageRole = 0x0100 + 41;  // Qt::UserRole + 41

// Sets a row's image index and its icon from the main window's image list of its view.
void setRowImage(QTreeWidgetItem* item, int index);
int rowImage(const QTreeWidgetItem* item);
// The link of a row of the Links list, or null.
EditorLinkStore* linkOfListItem(const QTreeWidgetItem* item);

// The Links list's columns.
enum LinksColumn : int {
  kLinksOrder = 0,
  kLinksLink,
  kLinksAbsolute,
  kLinksStatus,
  kLinksType,
  kLinksBytes,
  kLinksContentType,
  kLinksComment,
};

// The view, or without a result the hint panel in its place with the Message Window showing "---".
// endItemUpdate: the hint first switches the view's updates back on.
void showViewOrFirstValidateHint(QWidget* view, bool hasResult, bool endItemUpdate);

// Whether one of the tips about lists over 500 links was shown in this run (the tip is offered once
// per run), and resetting that for a test.
bool linkListTipShown();
void resetLinkListTipShownForTesting();
// The tip shower (by default showDidYouKnowTip without an owner); null restores it.
using LinkTipShower = std::function<bool(const char16_t* text, uint32_t* tipFlags, uint32_t tipBit)>;
void setLinkTipShowerForTesting(LinkTipShower shower);
