// The Validate commands, Validate All with its summary, and showing, hiding and filling the results
// window (MainWindow's ValidateIt, refreshResultsForDocument, the Validate, Validate All,
// Revalidate, Results, Hide Results Window and Full Screen commands, and the results window's
// pages, captions and images as the documents reach them).
#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <string>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/errorreporters.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "core/exceptions.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "document/messagelists.h"
#include "document/validationjob.h"
#include "editor/mainwindow.h"
#include "editor/panesetup.h"

static_assert(kRichTextItemRole == kResultTreeRichText, "the trees' delegate draws the markup the fillers write");

namespace {

constexpr uint32_t kValidateAllSummary = 0x800000;  // Flags4: show the summary after Validate All
constexpr uint32_t kLinesOnlyWithResults = 0x10000;  // Flags5: message lines coloured only with the results shown

bool startupFinished() {
  RuntimeState* state = appEngineState();
  return state && state->startupFinished.load();
}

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

std::u16string decimal(uint32_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// n + " document" (with "s" unless n is 1) + what.
std::u16string documentsLine(uint32_t n, const char16_t* what) {
  return decimal(n) + (n == 1 ? u" document" : u" documents") + what;
}

// What ValidateIt does once the current document's validation gave `code`: the results window
// shown and filled, or the caption that says why not (nothing for a result dropped because the
// document was validated again meanwhile: the newer validation shows its own).
void showValidationOutcome(MainWindow* window, Document* document, int code, int flags) {
  if (code == kValidationDropped) return;
  if (code < 0) {
    setValidatingStatus(window->MessagesPanel, code == kValidationTextChanged ? 1 | 4 : 1 | 2);
    return;
  }
  const EditorSettings* settings = appSettings();
  if (settings && !(settings->Flags40 & EditorSettings::kResultsWindow)) window->ViewWindowsResultsClick(nullptr);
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

int MainWindow::ValidateIt(QObject* sender, Document* document, int configuration, int flags, ValidationDone then) {
  if (!editorApplication || !programMayAct()) {
    if (then) then(-2);
    return -2;
  }
  // A large document is validated on a worker thread: the window answers meanwhile, and what
  // follows the validation runs when its result is in.
  int jobFlags = validate_flags::kValidateCommand | validate_flags::kInBackground | (flags & 0x100);
  if (flags & 0x04) jobFlags |= validate_flags::kNoInteractiveHints;
  if (reloadAllInProgress && countOpenDocuments() > 20) jobFlags |= validate_flags::kDeferStructure;

  if (flags & 0x01) {
    Document* current = currentDocument();
    if (!current || !current->editDocument || allLinesBlank(current->editDocument)) {
      if (countOpenDocuments() == 1) {
        const int answer = showMessage(
            u"The current document is empty and cannot be validated. Would you like to open a document to validate now?",
            u"Orvane: Open Document Now?", 4, u"Open a document now?", nullptr);
        if (answer == mb::kIdYes) openFiles(sender, nullptr, nullptr, -1, 0);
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
      ValidateIt(sender, nullptr, -1, (flags & 0x40) | 0x01, then);
    }
    return 0;
  }
  if (then) then(0);
  return 0;
}

void MainWindow::refreshResultsForDocument(Document* document, int what, int flags) {
  if (!editorApplication || !programMayAct()) return;
  if (!document) document = currentDocument();
  if (!document || !ResultsPanel || ResultsPanel->isHidden()) return;
  document->updateResultViews(what & 0x27);
  const EditorSettings* settings = appSettings();
  if (settings && (settings->Flags2V45 & 0x2000000) && (document->flags & Document::kNewLinks))
    document->updateResultsPageIfShown(nullptr, flags);
}

// ---- The commands ----

void MainWindow::ToolsValidateClick(QObject* sender) {
  if (!startupFinished()) return;
  ValidateIt(sender, nullptr, -1, 0x01);
}

void MainWindow::ToolsValidateAllClick(QObject* sender) { validateAllDocuments(sender); }

// Validate All as it goes: the document positions it walks, where it stands and the counts so far.
// A large document's validation runs on a worker thread; the walk goes on once its result is in.
struct MainWindow::ValidateAllWalk {
  QPointer<QObject> sender;
  uint64_t noted = 0;  // the document in front when it began (by id)
  uint32_t positions = 0;
  uint32_t next = 0;
  bool summary = false;
  uint32_t validated = 0, cannot = 0, withErrors = 0, withWarnings = 0, totalErrors = 0, totalWarnings = 0;
};

int MainWindow::validateAllDocuments(QObject* sender) {
  // One walk at a time: a second Validate All while one waits for a result is not started.
  if (validateAllWalk_) return 0;
  RuntimeState* state = appEngineState();
  EditorSettings* settings = appSettings();
  const AppOwnedList* documents = state ? state->openDocuments : nullptr;
  auto walk = std::make_shared<ValidateAllWalk>();
  walk->sender = sender;
  if (Document* noted = currentDocument()) walk->noted = noted->documentId;
  walk->positions = documents ? (documents->indexedMode ? documents->allocated : documents->inarray) : 0;
  walk->summary = settings && (settings->Flags4 & kValidateAllSummary);
  validateAllWalk_ = walk;
  continueValidateAll(walk);
  return 0;
}

void MainWindow::continueValidateAll(const std::shared_ptr<ValidateAllWalk>& walk) {
  RuntimeState* state = appEngineState();
  while (walk->next < walk->positions) {
    // The list is read afresh each time: a reload may have replaced what a position holds.
    const AppOwnedList* documents = state ? state->openDocuments : nullptr;
    auto* document = documents ? dynamic_cast<Document*>(documents->at(walk->next)) : nullptr;
    ++walk->next;
    if (!document) continue;
    if (!document->isValidatable()) {
      ++walk->cannot;
      continue;
    }
    // A document changed on disk is made current first: the selection asks whether to reload it.
    if (document->hasFileChangedOnDisk(0) == 1) selectTab(document->tabControl, document, 0x40000);
    Document* current = currentDocument();
    repaint();
    // The counts are read once the document's result is in; a document closed or validated again
    // meanwhile is not counted.
    const uint64_t id = document->documentId;
    // Whether the validation answered at once (the loop goes on) or later (its continuation goes on).
    auto pending = std::make_shared<int>(0);  // 0 running, 1 answered at once, 2 returned first
    auto counted = [window = QPointer<MainWindow>(this), walk, id, pending](int code) {
      if (!window || window->validateAllWalk_ != walk) return;
      if (code != kValidationDropped && walk->summary)
        if (Document* validated = documentById(id)) window->countValidatedDocument(*walk, validated);
      if (*pending == 0) {
        *pending = 1;
        return;
      }
      window->continueValidateAll(walk);
    };
    if (document == current) {
      ValidateIt(walk->sender, nullptr, -1, 0x05, counted);
    } else {
      const int code = runValidateDocument(
          document, -1, validate_flags::kNoCounts | validate_flags::kNoInteractiveHints | validate_flags::kInBackground,
          counted);
      if (code != kValidationStarted) counted(code);
    }
    if (*pending == 0) {
      *pending = 2;
      return;
    }
  }
  finishValidateAll(*walk);
}

void MainWindow::countValidatedDocument(ValidateAllWalk& walk, Document* document) {
  const int errors = document->getInteger(1);
  if (errors > 0) {
    walk.totalErrors += uint32_t(errors);
    ++walk.withErrors;
  }
  ++walk.validated;
  const int warnings = document->getInteger(2);
  if (warnings > 0) {
    walk.totalWarnings += uint32_t(warnings);
    ++walk.withWarnings;
  }
}

void MainWindow::finishValidateAll(const ValidateAllWalk& walk) {
  validateAllWalk_.reset();
  EditorSettings* settings = appSettings();
  Document* noted = walk.noted ? documentById(walk.noted) : nullptr;
  if (noted && currentDocument() != noted) selectTab(noted->tabControl, noted, 0);
  if (QEL.QELSetInteger3) QEL.QELSetInteger3(qel::kEngDropIdleCaches, 1);
  showResultCounts();
  if (!walk.summary || !settings) return;

  const std::u16string text = documentsLine(walk.validated, u" validated\n") +
                              documentsLine(walk.cannot, u" can't be validated\n") +
                              documentsLine(walk.withErrors, u" with errors\n") +
                              documentsLine(walk.withWarnings, u" with warnings\n") + u"---\nTotals: " +
                              decimal(walk.totalErrors) + u" errors, " + decimal(walk.totalWarnings) + u" warnings";
  MessageBoxRequest request;
  request.verificationText = new StrStoreW(u"Show these results");
  request.flags |= MessageBoxRequest::kVerifyTicked;
  QZTaskDialogMBW(this, text.c_str(), u"Orvane: Validate All Results", 0x10040,
                  u"The 'validate all' results are...", &request);
  if (!(request.flags & MessageBoxRequest::kVerifyTicked)) settings->Flags4 &= ~kValidateAllSummary;
  destroyMessageBoxRequest(&request);
}

void MainWindow::RevalidateLastDocumentClick(QObject* sender) {
  if (!startupFinished()) return;
  // While the last validated file is open, it is validated as that document, so that the results
  // shown for it are the new ones; otherwise the file itself is validated again.
  const ToolSettings* tools = editorApplication ? editorApplication->toolSettings : nullptr;
  if (tools && !tools->LastValidateToolFile.isEmpty()) {
    if (Document* open = findOpenDocumentByPath(tools->LastValidateToolFile, nullptr)) {
      ValidateIt(sender, open, -1, 0x02);
      return;
    }
  }
  revalidateLastDocument();
}

void MainWindow::ToolsValidateShowValidateAllMessageClick() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  settings->Flags4 ^= kValidateAllSummary;
  updateValidateCommandChecks();
}

void MainWindow::updateValidateCommandChecks() {
  const EditorSettings* settings = appSettings();
  if (!settings) return;
  auto check = [](QAction* item, bool on) {
    if (item) item->setChecked(on);
  };
  check(ValidateDisplayResultsMessage, settings->Flags4 & kValidateAllSummary);
  check(ViewResults, settings->Flags40 & EditorSettings::kResultsWindow);
  check(ViewFullScreen, settings->Flags40 & EditorSettings::kFullScreen);
  check(commandItem("ViewFullScreenBtn"), settings->Flags40 & EditorSettings::kFullScreen);
}

// Once start-up has finished: Flags40 takes the new bits of the results window and full screen
// (set: toggled; else cleared), and the view settings and check marks follow; false before.
bool MainWindow::changeWindowLayout(uint32_t toggle, uint32_t clear) {
  EditorSettings* settings = appSettings();
  if (!startupFinished() || !settings) return false;
  settings->Flags40 ^= toggle;
  settings->Flags40 &= ~clear;
  applyViewSettings(0);
  updateValidateCommandChecks();
  return true;
}

void MainWindow::ViewWindowsResultsClick(QObject*) {
  if (!changeWindowLayout(EditorSettings::kResultsWindow, 0)) return;
  refreshResultsForDocument(nullptr, 0, 0);
  // The message lines are coloured by whether the results window is shown when the settings say so.
  updateInterface(0x80);
}

void MainWindow::HideResultsWindowClick() {
  if (changeWindowLayout(0, EditorSettings::kResultsWindow)) setFocusIfAllowed(activeEditView_);
}

void MainWindow::ViewFullScreenClick() {
  if (changeWindowLayout(EditorSettings::kFullScreen, 0)) trySetActiveControl(this, activeEditView_);
}

// ---- The results window as the documents reach it ----

QWidget* MainWindow::resultsSheet(ResultsSheet sheet) const {
  switch (sheet) {
    case ResultsSheet::Messages: return MessagesSheet;
    case ResultsSheet::Errors: return ErrorsSheet;
    case ResultsSheet::Warnings: return WarningsSheet;
    case ResultsSheet::Line: return LineSheet;
    case ResultsSheet::Grouped: return GroupedSheet;
    case ResultsSheet::Accessibility: return AccessibilitySheet;
    case ResultsSheet::Styles: return StylesSheet;
    case ResultsSheet::Links: return LinksSheet;
    case ResultsSheet::Structure: return StructureSheet;
    case ResultsSheet::Scratch: return ScratchSheet;
    case ResultsSheet::None: break;
  }
  return nullptr;
}

DocumentWindowServices::ResultsSheet MainWindow::activeResultsSheet() {
  QWidget* page = ResultsPageControl ? ResultsPageControl->currentWidget() : nullptr;
  for (int i = 0; page && i <= int(ResultsSheet::Scratch); ++i)
    if (resultsSheet(ResultsSheet(i)) == page) return ResultsSheet(i);
  return ResultsSheet::None;
}

void MainWindow::setActiveResultsSheet(ResultsSheet sheet) {
  QWidget* page = resultsSheet(sheet);
  if (page && ResultsPageControl && ResultsPageControl->indexOf(page) >= 0) ResultsPageControl->setCurrentWidget(page);
}

void MainWindow::setResultsTabCaption(ResultsSheet sheet, const char16_t* caption) {
  const int index = ResultsPageControl ? ResultsPageControl->indexOf(resultsSheet(sheet)) : -1;
  if (index >= 0) ResultsPageControl->setTabText(index, QString::fromUtf16(caption ? caption : u""));
}

void MainWindow::setResultsTabImage(ResultsSheet sheet, int image) {
  const int index = ResultsPageControl ? ResultsPageControl->indexOf(resultsSheet(sheet)) : -1;
  if (index < 0) return;
  ResultsPageControl->tabBar()->setTabData(index, image);
  const ImageList* images = smallImagesOf(ResultsPageControl);
  ResultsPageControl->setTabIcon(index, images && image >= 0 ? images->images.value(image) : QIcon());
}

bool MainWindow::structurePanelVisible() { return StructureDockablePanelSPX && StructureDockablePanelSPX->isVisible(); }

void MainWindow::setMessagesPanelCaption(const char16_t* caption) {
  if (!MessagesPanel) return;
  MessagesPanel->setText(QString::fromUtf16(caption ? caption : u""));
  MessagesPanel->repaint();
}

QIcon MainWindow::listImage(QTreeWidget* view, int index) {
  const ImageList* images = smallImagesOf(view);
  if (!images) images = ResultsWindowMessageImages;
  return images && index >= 0 ? images->images.value(index) : QIcon();
}

void MainWindow::setUpMessageTrees() {
  const EditorSettings* settings = appSettings();
  const int itemHeight = settings ? settings->getInterfaceStyleFlags(screenPixelsPerInch()) : 0;
  setupTreeViews(nullptr, 0x10, itemHeight);
}

// ---- Menu items ----

void MainWindow::buildValidateCommandItems() {
  auto add = [this](QWidget* where, const char* name, const QString& caption, const QKeySequence& key) {
    auto* item = new QAction(caption, this);
    item->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) item->setShortcut(key);
    where->addAction(item);
    return item;
  };
  ValidateMenu = add(ToolsMenu, "ValidateMenu", tr("&Validate"), QKeySequence(Qt::Key_F6));
  RevalidateLastDocument = add(ToolsMenu, "RevalidateLastDocument1", tr("&Revalidate Last Document"),
                                QKeySequence(Qt::Key_F12));
  QMenu* windows = ViewMenu->findChild<QMenu*>(QStringLiteral("ViewWindows"));
  if (!windows) {
    windows = ViewMenu->addMenu(tr("&Windows"));
    windows->setObjectName(QStringLiteral("ViewWindows"));
  }
  ViewResults = add(windows, "ViewResults", tr("Re&sults"), QKeySequence(Qt::Key_F9));
  ViewResults->setCheckable(true);
  ViewFullScreen = add(ViewMenu, "ViewFullScreen", tr("&Full Screen"), QKeySequence(Qt::Key_F11));
  ViewFullScreen->setCheckable(true);
  QMenu* engineOptions = OptionsMenu->findChild<QMenu*>(QStringLiteral("OptionsZarerizuzEngineOptions"));
  if (!engineOptions) {
    engineOptions = OptionsMenu->addMenu(tr("&Zarerizuz Engine Options"));
    engineOptions->setObjectName(QStringLiteral("OptionsZarerizuzEngineOptions"));
  }
  ValidateDisplayResultsMessage =
      add(engineOptions, "ValidateDisplayResultsMessage", tr("&Display 'Validate All' Results Message"), {});
  ValidateDisplayResultsMessage->setCheckable(true);
  EditorPopupValidate = add(EditorPopupMenu, "EditorPopupValidate", tr("&Validate"), {});
  QMenu* other = ResultsTabsPopup->findChild<QMenu*>(QStringLiteral("ResultsPopupOtherOptions"));
  if (!other) {
    other = ResultsTabsPopup->addMenu(tr("&Other Options"));
    other->setObjectName(QStringLiteral("ResultsPopupOtherOptions"));
  }
  // The pop-up menu's item shows F9; the View menu's item carries the key.
  HideResultsWindow = add(other, "HideResultsWindow", tr("&Hide Results Window") + QStringLiteral("\tF9"), {});
  // The open-documents list's pop-up menu offers Validate All too.
  OpenedValidateAll = new QAction(tr("Validate &All"), this);
  OpenedValidateAll->setObjectName(QStringLiteral("OpenedValidateAll"));
  if (OpenDocsPopup) OpenDocsPopup->addAction(OpenedValidateAll);

  auto validate = [this] { ToolsValidateClick(sender()); };
  for (QAction* item : {ValidateMenu, EditorPopupValidate, commandItem("ValidateBtn"), commandItem("ValidateBigBtn"),
                        commandItem("ResultsPopupValidateHTML")})
    if (item) connect(item, &QAction::triggered, this, validate);
  connect(OpenedValidateAll, &QAction::triggered, this, [this] { ToolsValidateAllClick(sender()); });
  connect(RevalidateLastDocument, &QAction::triggered, this, [this] { RevalidateLastDocumentClick(sender()); });
  connect(ValidateDisplayResultsMessage, &QAction::triggered, this, [this] { ToolsValidateShowValidateAllMessageClick(); });
  connect(ViewResults, &QAction::triggered, this, [this] { ViewWindowsResultsClick(sender()); });
  connect(HideResultsWindow, &QAction::triggered, this, [this] { HideResultsWindowClick(); });
  connect(ViewFullScreen, &QAction::triggered, this, [this] { ViewFullScreenClick(); });
  if (QAction* button = commandItem("ViewFullScreenBtn"))
    connect(button, &QAction::triggered, this, [this] { ViewFullScreenClick(); });
  updateValidateCommandChecks();
}
