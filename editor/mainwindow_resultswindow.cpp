// The results window as the window and the documents reach it: validation as the window's commands
// and seams ask for it (the frame's validate, with the results window shown and filled once the
// current document's result is in), refreshing the results of a document, and the seams of the
// results window's pages, captions and images and of the edit views' line colours, which the
// results window's side answers.
#include <QDockWidget>
#include <QLabel>
#include <QPointer>
#include <QTabWidget>
#include <QTreeWidget>
#include <string>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "core/exceptions.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "document/linepainting.h"
#include "document/linkspage.h"
#include "document/messagelists.h"
#include "document/validationjob.h"
#include "editor/files/filecommands.h"
#include "editor/mainwindow.h"
#include "editor/panesetup.h"
#include "editor/results/resultswindowside.h"
#include "editor/validation/validationcommands.h"

namespace {

// Only white space on every line (or no lines at all).
bool allLinesBlank(const EditDocument* document) {
  const int lines = document->linesCount();
  for (int i = 0; i < lines; ++i)
    for (char16_t c : document->lineText(i))
      if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n' && c != u'\f' && c != u'\v') return false;
  return true;
}

// The open documents counted now (empty slotCount are not documents).
int countOpenDocuments() {
  RuntimeState* state = appEngineState();
  const AppOwnedList* documents = state ? state->openDocuments : nullptr;
  if (!documents) return 0;
  const uint32_t slotCount = documents->indexedMode ? documents->allocated : documents->inarray;
  int count = 0;
  for (uint32_t i = 0; i < slotCount; ++i)
    if (dynamic_cast<Document*>(documents->at(i))) ++count;
  return count;
}

// What validate does once the current document's validation gave `code`: the results window
// shown and filled, or the caption that says why not (nothing for a result dropped because the
// document was validated again meanwhile: the newer validation shows its own).
void showValidationOutcome(MainWindow* window, Document* document, int code, int flags) {
  if (code == kValidationDropped) return;
  if (code < 0) {
    setValidatingStatus(window->MessagesPanel, code == kValidationTextChanged ? 1 | 4 : 1 | 2);
    return;
  }
  const EditorSettings* settings = appSettings();
  if (settings && !(settings->Flags40 & EditorSettings::kResultsWindow))
    window->validationCommands().toggleResultsWindow();
  window->refreshResultsForDocument(document, 4, flags & 0x40);
  // An empty Grouped, Styles or Accessibility page gives way to the Main page; -1 (no result)
  // leaves it.
  int page = 0;
  switch (window->activeResultsSheet()) {
    case MainWindow::ResultsSheet::Styles: page = 12; break;
    case MainWindow::ResultsSheet::Accessibility: page = 11; break;
    case MainWindow::ResultsSheet::Grouped: page = 10; break;
    default: break;
  }
  if (page && document->getInteger(page) == 0) window->setActiveResultsSheet(MainWindow::ResultsSheet::Messages);
}

}  // namespace

// ---- Validating ----

int MainWindow::runValidateDocument(Document* document, int mode, int flags, ValidationDone done) {
  return validateDocument(document, mode, flags, std::move(done));
}

int MainWindow::validate(QObject* sender, Document* document, int configuration, int flags, ValidationDone then) {
  if (!editorApplication || !programMayAct()) {
    if (then) then(-2);
    return -2;
  }
  // A large document is validated on a worker thread: the window answers meanwhile, and what
  // follows the validation runs when its result is in.
  int jobFlags = validate_flags::kValidateCommand | validate_flags::kInBackground | (flags & 0x100);
  if (flags & 0x04) jobFlags |= validate_flags::kNoInteractiveHints;
  if (files_->reloadAllInProgress && countOpenDocuments() > 20) jobFlags |= validate_flags::kDeferStructure;

  if (flags & 0x01) {
    Document* current = currentDocument();
    if (!current || !current->editDocument || allLinesBlank(current->editDocument)) {
      if (countOpenDocuments() == 1) {
        const int answer = showMessage(
            u"The current document is empty and cannot be validated. Would you like to open a document to validate now?",
            u"Orvane: Open Document Now?", 4, u"Open a document now?", nullptr);
        if (answer == mb::kIdYes) files_->openFiles(sender, nullptr, nullptr, -1, 0);
      } else {
        showMessage(u"Please select a different document, open a document, or create a new document and try again.",
                    u"Orvane: Empty Document", 2, u"The current document is empty and cannot be validated.", nullptr);
      }
      if (then) then(1);
      return 1;
    }
    if (current->documentType == 7) current->updateDocumentType();
    setValidatingStatus(MessagesPanel, 1);
    // A result that arrives later is shown if its document is still the one in front (another
    // one's show when its tab is selected).
    // With 0x02 as well, the continuation follows the given document's validation below.
    const uint64_t id = current->documentId;
    ValidationDone after = (flags & 0x02) ? ValidationDone() : then;
    auto shown = [window = QPointer<MainWindow>(this), id, flags, after](int code) {
      Document* validated = documentById(id);
      if (window && validated && window->currentDocument() == validated)
        showValidationOutcome(window, validated, code, flags);
      if (after) after(code);
    };
    const int code = runValidateDocument(current, configuration, jobFlags, shown);
    if (code != kValidationStarted) {
      showValidationOutcome(this, current, code, flags);
      if (after) after(code);
    }
    if (!(flags & 0x02)) return 0;
  }

  if (flags & 0x02) {
    if (!document) throw Exception(u"TQELQEForm::ValidateIt(): ficptr is NULL");
    Document* current = currentDocument();
    if (document != current || (flags & 0x08)) {
      const int code = runValidateDocument(document, configuration, jobFlags | validate_flags::kNoCounts, then);
      if (code != kValidationStarted && then) then(code);
    } else {
      validate(sender, nullptr, -1, (flags & 0x40) | 0x01, then);
    }
    return 0;
  }
  if (then) then(0);
  return 0;
}

void MainWindow::refreshResultsForDocument(Document* document, int what, int flags) {
  if (!editorApplication || !programMayAct()) return;
  if (!document) document = currentDocument();
  if (!ResultsPanel || ResultsPanel->isHidden()) return;
  if (!document) {
    // No document open: a page brought to the front reads as before any validation too.
    RuntimeState* state = appEngineState();
    if (state && state->openDocuments && state->openDocuments->inarray == 0) showResultsWithoutDocument();
    return;
  }
  document->updateResultViews(what & 0x27);
  const EditorSettings* settings = appSettings();
  if (settings && (settings->Flags2V45 & 0x2000000) && (document->flags & Document::kNewLinks))
    document->updateResultsPageIfShown(nullptr, flags);
}

void MainWindow::showResultsWithoutDocument() {
  if (!ResultsPageControl) return;
  using Sheet = ResultsSheet;
  setResultsTabCaption(Sheet::Errors, u"Errors");
  setResultsTabCaption(Sheet::Warnings, u"Warnings");
  for (Sheet sheet : {Sheet::Messages, Sheet::Errors, Sheet::Warnings, Sheet::Grouped, Sheet::Styles, Sheet::Accessibility})
    setResultsTabImage(sheet, 4);
  setResultsTabImage(Sheet::Line, -1);
  for (QTreeWidget* list : {ResultsListView, ResultsErrorsListView, ResultsWarningsListView, ResultsLineListView,
                            ResultsTreeViewNew, AccessibilityTreeView, StyleMessagesTreeView, LinksListView, TagCountListView}) {
    if (!list) continue;
    list->clear();
    setResultViewTag(list, nullptr);
  }
  QTreeWidget* shown = nullptr;
  switch (activeResultsSheet()) {
    case Sheet::Messages: shown = ResultsListView; break;
    case Sheet::Errors: shown = ResultsErrorsListView; break;
    case Sheet::Warnings: shown = ResultsWarningsListView; break;
    case Sheet::Grouped: shown = ResultsTreeViewNew; break;
    case Sheet::Accessibility: shown = AccessibilityTreeView; break;
    case Sheet::Styles: shown = StyleMessagesTreeView; break;
    case Sheet::Links: shown = LinksListView; break;
    default: break;
  }
  if (shown) showViewOrFirstValidateHint(shown, false, false);
}

// ---- The results window as the documents reach it (the results window's side does the work) ----

DocumentWindowServices::ResultsSheet MainWindow::activeResultsSheet() { return resultsWindowSide_->activeSheet(); }

void MainWindow::setActiveResultsSheet(ResultsSheet sheet) { resultsWindowSide_->setActiveSheet(sheet); }

void MainWindow::setResultsTabCaption(ResultsSheet sheet, const char16_t* caption) {
  resultsWindowSide_->setTabCaption(sheet, caption);
}

void MainWindow::setResultsTabImage(ResultsSheet sheet, int image) { resultsWindowSide_->setTabImage(sheet, image); }

bool MainWindow::structurePanelVisible() { return resultsWindowSide_->structurePanelVisible(); }

void MainWindow::setMessagesPanelCaption(const char16_t* caption) {
  resultsWindowSide_->setMessagesPanelCaption(caption);
}

QIcon MainWindow::listImage(QTreeWidget* view, int index) { return resultsWindowSide_->listImage(view, index); }

// ---- The edit views' line colours (the results window's side gives them) ----

void MainWindow::attachLineAttributes(EditView* view, int which) { resultsWindowSide_->attachLineAttributes(view, which); }

void MainWindow::invalidateEditViews(EditDocument* document) { resultsWindowSide_->invalidateEditViews(document); }

void MainWindow::clearLineAttributeHooks() { clearAllLineAttributesHandlers(); }
