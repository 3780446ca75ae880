// The results window's refresh from a document's result. See resultviews.h.
#include "document/resultviews.h"

#include <QCoreApplication>
#include <string>

#include "app/editorapplication.h"
#include "app/runtimestate.h"
#include "document/document.h"

namespace {

using Sheet = DocumentWindowServices::ResultsSheet;

ResultViewFillers*& installedFillers() {
  static ResultViewFillers* fillers = nullptr;
  return fillers;
}

bool programClosing() {
  RuntimeState* state = appEngineState();
  return !state || state->shuttingDown.load() || QCoreApplication::closingDown();
}

// An entry of the message counts; 0 beyond the end or without counts.
int32_t countEntry(const Document* document, unsigned entry) {
  const IntStoreW* counts = document->messageStore ? document->messageStore->counts.get() : nullptr;
  return counts && entry < counts->count ? (*counts)[entry] : 0;
}

// The image of the first kind (errors, warnings, messages, comments) whose count from entry first
// on is above 0, else 4 (nothing to report).
int firstKindImage(const Document* document, unsigned first) {
  for (unsigned kind = 0; kind < 4; ++kind)
    if (countEntry(document, first + kind) > 0) return int(kind);
  return 4;
}

std::u16string decimal(int32_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// The tab captions and images of the result pages; the Links tab is the status icon's.
void updateTabs(Document* document, DocumentWindowServices* form) {
  const bool result = document->resultHandle >= 0;
  form->setResultsTabImage(Sheet::Line, -1);
  form->setResultsTabImage(Sheet::Messages, result ? firstKindImage(document, 1) : 4);
  if (result) {
    const int32_t errors = countEntry(document, 21);
    const int32_t warnings = countEntry(document, 22);
    form->setResultsTabCaption(Sheet::Errors, (u"Errors (" + decimal(errors) + u")").c_str());
    form->setResultsTabImage(Sheet::Errors, errors > 0 ? 0 : 4);
    form->setResultsTabCaption(Sheet::Warnings, (u"Warnings (" + decimal(warnings) + u")").c_str());
    form->setResultsTabImage(Sheet::Warnings, warnings > 0 ? 1 : 4);
  } else {
    form->setResultsTabCaption(Sheet::Errors, u"Errors");
    form->setResultsTabImage(Sheet::Errors, 4);
    form->setResultsTabCaption(Sheet::Warnings, u"Warnings");
    form->setResultsTabImage(Sheet::Warnings, 4);
  }
  form->setResultsTabImage(Sheet::Grouped, result ? firstKindImage(document, 5) : 4);
  form->setResultsTabImage(Sheet::Styles, result ? firstKindImage(document, 9) : 4);
  form->setResultsTabImage(Sheet::Accessibility, result ? firstKindImage(document, 13) : 4);
}

}  // namespace

// ---- The default fillers ----

void ResultViewFillers::readResult(Document* document, int what) {
  document->collectEngineMessages(0x11);
  document->collectEngineMessages(8);
  // Without a result there is nothing to hand to the link checker or to count.
  if (document->resultHandle < 0 || !document->linkList) return;
  Document::linkCheckWalk(document->linkList.get(), nullptr);
  Document::updateLinkArray(document->linkList.get(), (what & 0x20) ? 3 : 5);
}
int ResultViewFillers::fillStructurePage(Document* document, int what) { return document->fillStructurePage(what); }
int ResultViewFillers::updateLinksResults(Document* document, int what) { return document->updateLinksResults(what); }
int ResultViewFillers::fillMessagesList(Document* document, QTreeWidget* list, int what) {
  return document->fillMessagesList(list, what);
}
int ResultViewFillers::updateLineMessagesList(Document* document, int what) {
  return document->updateLineMessagesList(what);
}
int ResultViewFillers::fillMessageTree(Document* document, int kind, int what) {
  return document->fillMessageTree(kind, what);
}
void ResultViewFillers::showLinkSummary(Document* document) { document->showLinkSummary(); }
void ResultViewFillers::showResultCounts(Document*) { documentWindowServices()->showResultCounts(); }
void ResultViewFillers::updateMessageLinesFromBookmarks(Document* document) {
  document->updateMessageLinesFromBookmarks();
}
void ResultViewFillers::applyMessageSort(Document* document, QTreeWidget* list) {
  document->setMessagesSortColumn(list, -1, 0);
}

void setResultViewFillers(ResultViewFillers* fillers) { installedFillers() = fillers; }

ResultViewFillers* resultViewFillers() {
  static ResultViewFillers defaults;
  return installedFillers() ? installedFillers() : &defaults;
}

// ---- The refresh ----

void Document::updateResultViews(int what) { documentResultViews()->updateResultViews(this, what); }

void DocumentResultViews::updateResultViews(Document* document, int what) {
  refreshDocumentResultViews(document, what);
}

int refreshDocumentResultViews(Document* document, int what) {
  if (!document || programClosing()) return 3;
  DocumentWindowServices* form = documentWindowServices();
  ResultViewFillers* fillers = resultViewFillers();
  const Sheet page = form->activeResultsSheet();

  if (what & 0x80) return page == Sheet::Line ? fillers->updateLineMessagesList(document, what) : 0;

  enum class Summary { None, Links, Counts } summary = Summary::None;
  if (what & 0x10) {
    switch (page) {
      case Sheet::Links: summary = Summary::Links; break;
      case Sheet::Messages: case Sheet::Errors: case Sheet::Warnings: case Sheet::Line:
      case Sheet::Grouped: case Sheet::Styles: case Sheet::Accessibility: summary = Summary::Counts; break;
      default: break;
    }
  }

  fillers->readResult(document, what);

  const bool structure = page == Sheet::Structure || form->structurePanelVisible();
  const bool links = page == Sheet::Links || (what & 0x08);
  QTreeWidget* list = nullptr;
  int listFlags = what;
  switch (page) {
    case Sheet::Messages: list = document->messagesView; break;
    case Sheet::Errors: list = form->resultView(ResultView::Errors); listFlags |= 0x100; break;
    case Sheet::Warnings: list = form->resultView(ResultView::Warnings); listFlags |= 0x200; break;
    default: break;
  }
  const bool messageList = page == Sheet::Messages || page == Sheet::Errors || page == Sheet::Warnings;
  int tree = -1;
  if (page == Sheet::Grouped) tree = 0;
  if (page == Sheet::Accessibility) tree = 1;
  if (page == Sheet::Styles) tree = 2;

  // The chain stops at the first filler that fails; the tabs below are still brought up to date.
  int last = 0;
  auto run = [&](bool chosen, auto&& filler) {
    if (!chosen || last < 0) return;
    last = filler();
  };
  run(structure, [&] { return fillers->fillStructurePage(document, what); });
  run(links, [&] { return fillers->updateLinksResults(document, what); });
  run(messageList, [&] { return fillers->fillMessagesList(document, list, listFlags); });
  run(page == Sheet::Line, [&] { return fillers->updateLineMessagesList(document, what); });
  run(tree >= 0, [&] { return fillers->fillMessageTree(document, tree, what); });
  if (last >= 0 && summary == Summary::Links) fillers->showLinkSummary(document);
  if (last >= 0 && summary == Summary::Counts) fillers->showResultCounts(document);

  updateTabs(document, form);
  document->updateStatusIcon(1);

  if (what & 0x10) {
    int options = 0;
    if (tree == 0) options = 0x19;
    else if (tree == 2) options = 0x1C;
    else if (tree == 1) options = 0x38;
    else if (messageList) options = 0x1A;
    if (options) form->jumpToSelectedMessage(nullptr, options);
  }
  return last;
}
