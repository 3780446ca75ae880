// Bringing the results window up to date from a document's result (Document's
// updateResultViews): only the page in front is filled (plus the Links page and the structure
// views when asked or shown), then the tab captions and images of the result pages, the Links
// tab's image and, after a change of page, the current message.
//
// Bits of the request word: 0x01 message lines from their bookmarks first, 0x02 refill views that
// show the document already, 0x08 the Links page even when hidden, 0x10 a change of page (summary
// and current message afterwards), 0x20 recount the links, 0x80 only the Line page, and only when
// it is in front. 0x100 and 0x200 are added here for the Errors and Warnings lists.
#pragma once

class QTreeWidget;
class Document;

// What updateResultViews runs, in one place so that a page's unit can put its filler in and a test
// can watch the order. The defaults are the document's own fillers.
class ResultViewFillers {
 public:
  virtual ~ResultViewFillers() = default;
  // Reads the result's links and messages (once per result), hands new links to the link checker
  // and counts the links (mode 3 with what 0x20, else 5).
  virtual void readResult(Document* document, int what);
  virtual int fillStructurePage(Document* document, int what);
  virtual int updateLinksResults(Document* document, int what);
  virtual int fillMessagesList(Document* document, QTreeWidget* list, int what);
  virtual int updateLineMessagesList(Document* document, int what);
  virtual int fillMessageTree(Document* document, int kind, int what);
  virtual void showLinkSummary(Document* document);
  virtual void showResultCounts(Document* document);
  // Flag 1 of the list and tree fillers.
  virtual void updateMessageLinesFromBookmarks(Document* document);
  // The document's message sort applied to a list just filled.
  virtual void applyMessageSort(Document* document, QTreeWidget* list);
};
// Installs the fillers (null: the defaults).
void setResultViewFillers(ResultViewFillers* fillers);
ResultViewFillers* resultViewFillers();

// The refresh itself (what Document::updateResultViews runs): the last filler's result (0 none
// ran, negative a filler failed), 3 while the program closes, for 0x80 the Line filler's result or
// 0 when the Line page is not in front.
int refreshDocumentResultViews(Document* document, int what);
