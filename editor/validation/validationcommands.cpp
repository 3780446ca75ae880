// The validation commands: Validate, Validate All with its summary, Revalidate Last Document,
// showing and hiding the results window and full screen; the Validate button's drop-down with the
// validation modes of the engine configuration (rebuilt at every opening, marked for the current
// document) and, once, the Validate commands below them; the "Default Validation Mode" submenu; the
// hand-off of open documents to the Batch Wizard; and the hand-off of a style sheet to the outside
// style-sheet editor found in the store's machine-wide keys.
#include "editor/validation/validationcommands.h"

#include <QAction>
#include <QActionGroup>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include <memory>
#include <string>
#include <vector>

#include "app/appservices.h"
#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/enginedialogs.h"
#include "app/errorreporters.h"
#include "app/messagebox.h"
#include "app/productfacts.h"
#include "app/runtimestate.h"
#include "core/exceptions.h"
#include "core/registrykeychain.h"
#include "document/document.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "document/validationjob.h"
#include "editor/firstpasshints.h"
#include "editor/mainenginecalls.h"

namespace {

constexpr uint32_t kValidateAllSummary = 0x800000;  // Flags4: show the summary after Validate All

// Engine keys of the configuration that the menus read.
constexpr int32_t kModeCount = 4005;
constexpr int32_t kCapabilities = 4006;
constexpr int32_t kModeName = 11000;
constexpr int32_t kJavaScriptLintSet = 1032;
constexpr uint32_t kJavaScriptLintMask = 0x10000;
constexpr const char16_t* kJavaScriptLintMode = u"JavaScript Lint messages only";

// The mode tags of the built-in items.
constexpr int kDefaultMode = -1;
constexpr int kFullMode = 0;
constexpr int kLinkCheckMode = -2;

// Where the style-sheet editor may be registered, in the order looked at.
struct StoreValue {
  const char16_t* key;
  const char16_t* value;
};
constexpr StoreValue kTopStylePlaces[] = {
    {u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\TopStyle.exe", u""},
    {u"SOFTWARE\\Bradbury\\TopStyle", u"CurrentProVersion"},
    {u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\TopStyle2.exe", u""},
};

bool startupFinished() {
  RuntimeState* state = appEngineState();
  return state && state->startupFinished.load();
}

bool programStarted() {
  RuntimeState* state = appEngineState();
  return editorApplication && state && state->startupFinished.load();
}

QString qs(const char16_t* text) { return QString::fromUtf16(text ? text : u""); }

std::u16string decimal(uint32_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// n + " document" (with "s" unless n is 1) + what.
std::u16string documentsLine(uint32_t n, const char16_t* what) {
  return decimal(n) + (n == 1 ? u" document" : u" documents") + what;
}

// The engine modes a menu offers: number and name, with the modes that are not offered left out.
struct EngineMode {
  int number;
  QString name;
};
std::vector<EngineMode> offeredEngineModes() {
  std::vector<EngineMode> modes;
  const int32_t configuration = editorEngineHandle();
  const int32_t count = QEL.QELGetIntegerEZ ? QEL.QELGetIntegerEZ(configuration, kModeCount) : -1;
  if (count < 2) return modes;
  const bool javaScriptLint = engineOptionFlag(kJavaScriptLintSet, kJavaScriptLintMask) > 0;
  for (int32_t i = 1; i < count; ++i) {
    const char16_t* name = QEL.QELGetString2W ? QEL.QELGetString2W(configuration, kModeName, i) : nullptr;
    if (!name || !*name) continue;
    if (!javaScriptLint && std::u16string_view(name) == kJavaScriptLintMode) continue;
    modes.push_back({int(i), qs(name)});
  }
  return modes;
}

void setHint(QAction* item, const QString& hint) {
  item->setToolTip(hint.isEmpty() ? item->text() : hint);
  item->setStatusTip(hint);
}

int tagOf(QObject* sender) {
  auto* item = qobject_cast<QAction*>(sender);
  return item ? item->data().toInt() : 0;
}

}  // namespace

ValidationCommands::ValidationCommands(WindowFrame& frame) : CommandFamily(frame, "ValidationCommands") {}

ValidationCommands::~ValidationCommands() = default;

// ---- Building the items ----

void ValidationCommands::makeItems(QMenu* resultsTabsPopup, QMenu* openDocumentsPopup) {
  // The toolbars' buttons and the results pop-up's Validate.
  ValidateBtn = makeItem(Container::MainToolbar, "ValidateBtn", tr("Validate"));
  connect(ValidateBtn, &QAction::triggered, this, [this] { validateDocument(ValidateBtn); });
  ValidateBigBtn = makeItem(Container::MainToolbar, "ValidateBigBtn", tr("Validate"));
  connect(ValidateBigBtn, &QAction::triggered, this, [this] { validateDocument(ValidateBigBtn); });
  ViewFullScreenBtn = makeItem(Container::EditorToolbar, "ViewFullScreenBtn", tr("Full Screen"));
  ViewFullScreenBtn->setCheckable(true);
  connect(ViewFullScreenBtn, &QAction::triggered, this, &ValidationCommands::toggleFullScreen);
  ResultsPopupValidateHTML = makeItem(Container::ResultsPopup, "ResultsPopupValidateHTML", tr("&Validate"));
  connect(ResultsPopupValidateHTML, &QAction::triggered, this,
          [this] { validateDocument(ResultsPopupValidateHTML); });

  // An item of the window put in a submenu that other parts of the window may rebuild or drop.
  auto addTo = [this](QMenu* menu, const char* name, const QString& text, const QKeySequence& keys = QKeySequence()) {
    auto* item = new QAction(text, frame_.frameWidget());
    item->setObjectName(QString::fromLatin1(name));
    if (!keys.isEmpty()) item->setShortcut(keys);
    menu->addAction(item);
    return item;
  };
  ValidateMenu = makeItem(Container::ToolsMenu, "ValidateMenu", tr("&Validate"), QString(), QKeySequence(Qt::Key_F6));
  connect(ValidateMenu, &QAction::triggered, this, [this] { validateDocument(ValidateMenu); });
  RevalidateLastDocument = makeItem(Container::ToolsMenu, "RevalidateLastDocument1", tr("&Revalidate Last Document"),
                                    QString(), QKeySequence(Qt::Key_F12));
  connect(RevalidateLastDocument, &QAction::triggered, this, [this] { revalidateLastDocument(RevalidateLastDocument); });
  QMenu* viewMenu = frame_.containerMenu(Container::ViewMenu);
  QMenu* windows = viewMenu->findChild<QMenu*>(QStringLiteral("ViewWindows"));
  if (!windows) {
    windows = viewMenu->addMenu(tr("&Windows"));
    windows->setObjectName(QStringLiteral("ViewWindows"));
  }
  ViewResults = addTo(windows, "ViewResults", tr("Re&sults"), QKeySequence(Qt::Key_F9));
  ViewResults->setCheckable(true);
  connect(ViewResults, &QAction::triggered, this, &ValidationCommands::toggleResultsWindow);
  ViewFullScreen = makeItem(Container::ViewMenu, "ViewFullScreen", tr("&Full Screen"), QString(), QKeySequence(Qt::Key_F11));
  ViewFullScreen->setCheckable(true);
  connect(ViewFullScreen, &QAction::triggered, this, &ValidationCommands::toggleFullScreen);
  QMenu* optionsMenu = frame_.containerMenu(Container::OptionsMenu);
  QMenu* engineOptions = optionsMenu->findChild<QMenu*>(QStringLiteral("OptionsZarerizuzEngineOptions"));
  if (!engineOptions) {
    engineOptions = optionsMenu->addMenu(tr("&Zarerizuz Engine Options"));
    engineOptions->setObjectName(QStringLiteral("OptionsZarerizuzEngineOptions"));
  }
  ValidateDisplayResultsMessage =
      addTo(engineOptions, "ValidateDisplayResultsMessage", tr("&Display 'Validate All' Results Message"));
  ValidateDisplayResultsMessage->setCheckable(true);
  connect(ValidateDisplayResultsMessage, &QAction::triggered, this, &ValidationCommands::toggleValidateAllSummary);
  // The editor pop-up's Validate also runs the main toolbar's plain Validate.
  EditorPopupValidate = makeItem(Container::EditorPopup, "EditorPopupValidate", tr("&Validate"));
  connect(EditorPopupValidate, &QAction::triggered, this, [this] { validateDocument(EditorPopupValidate); });
  connect(EditorPopupValidate, &QAction::triggered, ValidateBtn, &QAction::trigger);
  // The editor pop-up's Batch Wizard item runs the same command as the Validate menu's.
  EditorPopupValidateWithWizard =
      makeItem(Container::EditorPopup, "EditorPopupValidateWithWizard", tr("Validate with Wi&zard"));
  connect(EditorPopupValidateWithWizard, &QAction::triggered, this,
          [this] { validateWithBatchWizard(EditorPopupValidateWithWizard); });
  QMenu* other = resultsTabsPopup->findChild<QMenu*>(QStringLiteral("ResultsPopupOtherOptions"));
  if (!other) {
    other = resultsTabsPopup->addMenu(tr("&Other Options"));
    other->setObjectName(QStringLiteral("ResultsPopupOtherOptions"));
  }
  // The pop-up menu's item shows F9; the View menu's item carries the key.
  HideResultsWindow = addTo(other, "HideResultsWindow", tr("&Hide Results Window") + QStringLiteral("\tF9"));
  connect(HideResultsWindow, &QAction::triggered, this, &ValidationCommands::hideResultsWindow);
  // The open-documents list's pop-up menu offers Validate All too.
  OpenedValidateAll = new QAction(tr("Validate &All"), frame_.frameWidget());
  OpenedValidateAll->setObjectName(QStringLiteral("OpenedValidateAll"));
  if (openDocumentsPopup) openDocumentsPopup->addAction(OpenedValidateAll);
  connect(OpenedValidateAll, &QAction::triggered, this, [this] { validateAllDocuments(OpenedValidateAll); });
  updateChecks();
}

void ValidationCommands::updateItems(bool hasText, bool validatable) {
  ResultsPopupValidateHTML->setEnabled(hasText);
  for (QAction* item : {ValidateBtn, ValidateBigBtn}) item->setEnabled(validatable);
  if (validateCurrentDocumentItem) validateCurrentDocumentItem->setEnabled(validatable);
}

// ---- Validating ----

void ValidationCommands::validateDocument(QObject* sender) {
  if (!startupFinished()) return;
  frame_.validate(sender, nullptr, -1, 0x01);
}

// Validate All as it goes: the document positions it walks, where it stands and the counts so far.
// A large document's validation runs on a worker thread; the walk goes on once its result is in.
struct ValidationCommands::ValidateAllWalk {
  QPointer<QObject> sender;
  uint64_t noted = 0;  // the document in front when it began (by id)
  uint32_t positions = 0;
  uint32_t next = 0;
  bool summary = false;
  uint32_t validated = 0, cannot = 0, withErrors = 0, withWarnings = 0, totalErrors = 0, totalWarnings = 0;
};

int ValidationCommands::validateAllDocuments(QObject* sender) {
  // One walk at a time: a second Validate All while one waits for a result is not started.
  if (validateAllWalk_) return 0;
  RuntimeState* state = appEngineState();
  EditorSettings* settings = appSettings();
  const AppOwnedList* documents = state ? state->openDocuments : nullptr;
  auto walk = std::make_shared<ValidateAllWalk>();
  walk->sender = sender;
  if (Document* noted = frame_.currentDocument()) walk->noted = noted->documentId;
  walk->positions = documents ? (documents->indexedMode ? documents->allocated : documents->inarray) : 0;
  walk->summary = settings && (settings->Flags4 & kValidateAllSummary);
  validateAllWalk_ = walk;
  continueValidateAll(walk);
  return 0;
}

void ValidationCommands::continueValidateAll(const std::shared_ptr<ValidateAllWalk>& walk) {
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
    if (document->hasFileChangedOnDisk(0) == 1) frame_.selectTab(document->tabControl, document, 0x40000);
    Document* current = frame_.currentDocument();
    frame_.frameWidget()->repaint();
    // The counts are read once the document's result is in; a document closed or validated again
    // meanwhile is not counted.
    const uint64_t id = document->documentId;
    // Whether the validation answered at once (the loop goes on) or later (its continuation goes on).
    auto pending = std::make_shared<int>(0);  // 0 running, 1 answered at once, 2 returned first
    auto counted = [family = QPointer<ValidationCommands>(this), walk, id, pending](int code) {
      if (!family || family->validateAllWalk_ != walk) return;
      if (code != kValidationDropped && walk->summary)
        if (Document* validated = documentById(id)) family->countValidatedDocument(*walk, validated);
      if (*pending == 0) {
        *pending = 1;
        return;
      }
      family->continueValidateAll(walk);
    };
    if (document == current) {
      frame_.validate(walk->sender, nullptr, -1, 0x05, counted);
    } else {
      const int code = frame_.runValidateDocument(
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

void ValidationCommands::countValidatedDocument(ValidateAllWalk& walk, Document* document) {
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

void ValidationCommands::finishValidateAll(const ValidateAllWalk& walk) {
  validateAllWalk_.reset();
  EditorSettings* settings = appSettings();
  Document* noted = walk.noted ? documentById(walk.noted) : nullptr;
  if (noted && frame_.currentDocument() != noted) frame_.selectTab(noted->tabControl, noted, 0);
  if (QEL.QELSetInteger3) QEL.QELSetInteger3(qel::kEngDropIdleCaches, 1);
  frame_.showResultCounts();
  if (!walk.summary || !settings) return;

  const std::u16string text = documentsLine(walk.validated, u" validated\n") +
                              documentsLine(walk.cannot, u" can't be validated\n") +
                              documentsLine(walk.withErrors, u" with errors\n") +
                              documentsLine(walk.withWarnings, u" with warnings\n") + u"---\nTotals: " +
                              decimal(walk.totalErrors) + u" errors, " + decimal(walk.totalWarnings) + u" warnings";
  MessageBoxRequest request;
  request.verificationText = new StrStoreW(u"Show these results");
  request.flags |= MessageBoxRequest::kVerifyTicked;
  showMessageBox(frame_.frameWidget(), text.c_str(), u"Orvane: Validate All Results", 0x10040,
                 u"The 'validate all' results are...", &request);
  if (!(request.flags & MessageBoxRequest::kVerifyTicked)) settings->Flags4 &= ~kValidateAllSummary;
  destroyMessageBoxRequest(&request);
}

void ValidationCommands::validateFromInformationPanel(QObject* sender) {
  if (!startupFinished() || !programMayAct()) return;
  frame_.validate(sender, nullptr, -1, 1);
}

void ValidationCommands::revalidateLastDocument(QObject* sender) {
  if (!startupFinished()) return;
  // While the last validated file is open, it is validated as that document, so that the results
  // shown for it are the new ones; otherwise the file itself is validated again.
  const ToolSettings* tools = editorApplication ? editorApplication->toolSettings : nullptr;
  if (tools && !tools->LastValidateToolFile.isEmpty()) {
    if (Document* open = frame_.findOpenDocumentByPath(tools->LastValidateToolFile, nullptr)) {
      frame_.validate(sender, open, -1, 0x02);
      return;
    }
  }
  ::revalidateLastDocument();
}

// ---- The options and the window layout ----

void ValidationCommands::toggleValidateAllSummary() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  settings->Flags4 ^= kValidateAllSummary;
  updateChecks();
}

void ValidationCommands::updateChecks() {
  const EditorSettings* settings = appSettings();
  if (!settings) return;
  auto check = [](QAction* item, bool on) {
    if (item) item->setChecked(on);
  };
  check(ValidateDisplayResultsMessage, settings->Flags4 & kValidateAllSummary);
  check(ViewResults, settings->Flags40 & EditorSettings::kResultsWindow);
  check(ViewFullScreen, settings->Flags40 & EditorSettings::kFullScreen);
  check(ViewFullScreenBtn, settings->Flags40 & EditorSettings::kFullScreen);
}

// Once start-up has finished: Flags40 takes the new bits of the results window and full screen
// (set: toggled; else cleared), and the view settings and check marks follow; false before.
bool ValidationCommands::changeWindowLayout(uint32_t toggle, uint32_t clear) {
  EditorSettings* settings = appSettings();
  if (!startupFinished() || !settings) return false;
  settings->Flags40 ^= toggle;
  settings->Flags40 &= ~clear;
  frame_.applyViewSettings(0);
  updateChecks();
  return true;
}

void ValidationCommands::toggleResultsWindow() {
  if (!changeWindowLayout(EditorSettings::kResultsWindow, 0)) return;
  frame_.refreshResultsForDocument(nullptr, 0, 0);
  // The message lines are coloured by whether the results window is shown when the settings say so.
  frame_.updateInterface(0x80);
}

void ValidationCommands::hideResultsWindow() {
  if (changeWindowLayout(0, EditorSettings::kResultsWindow)) setFocusIfAllowed(frame_.activeEditView());
}

void ValidationCommands::toggleFullScreen() {
  if (changeWindowLayout(EditorSettings::kFullScreen, 0))
    trySetActiveControl(frame_.frameWidget(), frame_.activeEditView());
}

// ---- The Validate drop-down ----

void ValidationCommands::makeValidateMenu(QToolBar* mainToolbar) {
  mainToolbar_ = mainToolbar;
  ValidateBigBtnMenu = new QMenu(tr("&Validate"), frame_.frameWidget());
  ValidateBigBtnMenu->setObjectName(QStringLiteral("ValidateBigBtnMenu"));
  // The mode items are rebuilt by the interface refresh as the drop-down opens, once started.
  connect(ValidateBigBtnMenu, &QMenu::aboutToShow, this, [this] {
    if (startupFinished()) frame_.updateInterface(0x20);
  });
  auto* modes = new QActionGroup(ValidateBigBtnMenu);
  modes->setObjectName(QStringLiteral("ValidationModeGroup"));
  modes->setExclusive(true);
  // The pop-up menus' items first, the main menu's last: the menu's own item is then the Validate
  // menu's, through which the mode items' shortcuts belong to the window.
  for (QAction* item : {ResultsPopupValidateHTML, EditorPopupValidate, ValidateMenu}) item->setMenu(ValidateBigBtnMenu);
  ValidateBigBtn->setMenu(ValidateBigBtnMenu);
  if (auto* tool = qobject_cast<QToolButton*>(mainToolbar->widgetForAction(ValidateBigBtn)))
    tool->setPopupMode(QToolButton::MenuButtonPopup);
}

void ValidationCommands::updateValidationModeMenu() {
  QMenu* menu = ValidateBigBtnMenu;
  if (!menu) return;
  QWidget* window = frame_.frameWidget();
  // The mode items go; what follows the first separator stays.
  while (!menu->actions().isEmpty() && !menu->actions().first()->isSeparator()) {
    QAction* item = menu->actions().first();
    menu->removeAction(item);
    // Gone at once for the keys too: the next items take the same ones.
    window->removeAction(item);
    item->setShortcut(QKeySequence());
    item->setEnabled(false);
    item->deleteLater();
  }
  // The mode marked: the current document's, else the default.
  Document* document = frame_.currentDocument();
  const int mode = document ? document->getConfigNumber() : kDefaultMode;
  // The mode items in order above the separator: default, Full, the engine's modes, link check.
  auto* group = menu->findChild<QActionGroup*>(QStringLiteral("ValidationModeGroup"));
  int position = 0;
  auto insert = [&](const QString& caption, int tag, const QKeySequence& key, const QString& hint, bool radio) {
    auto* item = new QAction(caption, mainToolbar_);
    item->setData(tag);
    item->setCheckable(radio);
    if (radio) {
      group->addAction(item);
      item->setChecked(mode == tag);
    }
    if (!key.isEmpty()) {
      item->setShortcut(key);
      // The keys work wherever the window has the focus.
      window->addAction(item);
    }
    setHint(item, hint);
    connect(item, &QAction::triggered, this, [this, item] { validateInMode(item); });
    menu->insertAction(menu->actions().value(position), item);
    ++position;
    return item;
  };
  insert(tr("Use &Default Validation Mode"), kDefaultMode, QKeySequence(Qt::ALT | Qt::Key_0),
         tr("Validate this document using the default validation mode."), true);
  insert(tr("Full"), kFullMode, QKeySequence(Qt::ALT | Qt::Key_1),
         tr("Validate showing all validation messages (normal validation)."), true);
  for (const EngineMode& engineMode : offeredEngineModes()) {
    // The digit keys 2 to 9 for modes 1 to 8.
    const QKeySequence key =
        engineMode.number <= 8 ? QKeySequence(Qt::ALT | Qt::Key(Qt::Key_1 + engineMode.number)) : QKeySequence();
    QString caption = engineMode.name;
    insert(caption.replace(QLatin1Char('&'), QStringLiteral("&&")), engineMode.number, key, QString(), true);
  }
  const int32_t capabilities = QEL.QELGetIntegerEZ ? QEL.QELGetIntegerEZ(editorEngineHandle(), kCapabilities) : -1;
  if (capabilities >= 0 && (capabilities & 0x1)) {
    QAction* linkCheck = insert(tr("&Link check only"), kLinkCheckMode, QKeySequence(Qt::ALT | Qt::Key_L), QString(), false);
    linkCheck->setIcon(frame_.editorIcon(69, QStyle::SP_BrowserReload));
  }
  // The Validate commands below them, added once.
  if (!commandItemsAdded_) addValidateCommandItems();
  // The mode items' Alt keys (Alt+L for the link check among them) are kept from the toolbars'
  // buttons.
  frame_.resolveMnemonics();
}

void ValidationCommands::addValidateCommandItems() {
  if (commandItemsAdded_) throw Exception(u"items already added");
  commandItemsAdded_ = true;
  QMenu* menu = ValidateBigBtnMenu;
  QWidget* window = frame_.frameWidget();
  auto add = [&](const char* name, const QString& caption, const QString& hint) {
    auto* item = new QAction(caption, mainToolbar_);
    item->setObjectName(QString::fromLatin1(name));
    setHint(item, hint);
    menu->addAction(item);
    return item;
  };
  menu->addSeparator();
  // The Validate menu's own item carries F6; this item shows it.
  validateCurrentDocumentItem = add("validateCurrentDocumentItem", tr("Validate &Current Document") + QStringLiteral("\tF6"),
                                    tr(ValidateCurrentDocumentHint));
  for (QAction* plain : {ValidateBtn, ValidateBigBtn})
    if (validateCurrentDocumentItem->icon().isNull()) validateCurrentDocumentItem->setIcon(plain->icon());
  connect(validateCurrentDocumentItem, &QAction::triggered, this,
          [this] { validateDocument(validateCurrentDocumentItem); });
  QAction* all = add("ValidateAllOpenDocumentsItem", tr("Validate &All Open Documents"),
                     tr(ValidateAllOpenDocumentsHint));
  all->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F6));
  window->addAction(all);
  connect(all, &QAction::triggered, this, [this, all] { validateAllDocuments(all); });
  delete validateWithBatchWizardItem;
  validateWithBatchWizardItem =
      add("validateWithBatchWizardItem", tr("Validate with Batch &Wizard"),
          tr("Validate (check syntax) the current document using the Batch Wizard. (Shift+F2)"));
  validateWithBatchWizardItem->setIcon(frame_.editorIcon(67, QStyle::SP_FileDialogContentsView));
  validateWithBatchWizardItem->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F2));
  window->addAction(validateWithBatchWizardItem);
  connect(validateWithBatchWizardItem, &QAction::triggered, this,
          [this] { validateWithBatchWizard(validateWithBatchWizardItem); });
  delete validateAllWithBatchWizardItem;
  validateAllWithBatchWizardItem = add("validateAllWithBatchWizardItem", tr("Validate All with Batch Wi&zard"),
                                       tr("Validate (check syntax) all open documents using the Batch Wizard."));
  validateAllWithBatchWizardItem->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F2));
  window->addAction(validateAllWithBatchWizardItem);
  connect(validateAllWithBatchWizardItem, &QAction::triggered, this,
          [this] { validateAllWithBatchWizard(validateAllWithBatchWizardItem); });
  // The style-sheet editor's item when it is installed.
  findTopStyle();
  delete validateStyleSheetItem;
  validateStyleSheetItem = nullptr;
  if (topStylePath && topStylePath->length > 0) {
    menu->addSeparator();
    validateStyleSheetItem =
        add("validateStyleSheetItem", tr("Validate Style Sheet with TopStyle"),
            tr("Validate (check syntax) the current style sheet using TopStyle Ruv (requires TopStyle Ruv)."));
    validateStyleSheetItem->setIcon(frame_.editorIcon(42, QStyle::SP_FileIcon));
    connect(validateStyleSheetItem, &QAction::triggered, this,
            [this] { validateStyleSheetWithTopStyle(validateStyleSheetItem); });
  }
}

void ValidationCommands::validateInMode(QObject* sender) {
  if (!programStarted()) return;
  const int mode = tagOf(sender);
  if (mode != kLinkCheckMode) {
    frame_.validate(sender, nullptr, mode, 0x101);
    return;
  }
  // The link check reads the links of the validation's result: it starts once that is in.
  WindowFrame* frame = &frame_;
  frame_.validate(sender, nullptr, mode, 0x101,
                  [window = QPointer<QWidget>(frame_.frameWidget()), frame, from = QPointer<QObject>(sender)](int code) {
                    if (window && code != kValidationDropped) frame->runLinkCheck(from, 9);
                  });
}

void ValidationCommands::updateDefaultValidationModeMenu(QMenu* menu) {
  if (!menu) return;
  EditorSettings* settings = appSettings();
  const int current = settings ? settings->getEngineConfigInteger() : -1;
  const std::vector<EngineMode> modes = offeredEngineModes();
  for (QAction* item : menu->actions()) {
    menu->removeAction(item);
    item->deleteLater();
  }
  for (QActionGroup* previous : menu->findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly)) previous->deleteLater();
  auto* group = new QActionGroup(menu);
  group->setExclusive(true);
  auto add = [&](const QString& caption, int tag, bool marked) {
    auto* item = new QAction(caption, menu);
    item->setData(tag);
    item->setCheckable(true);
    item->setChecked(marked);
    group->addAction(item);
    connect(item, &QAction::triggered, this, [this, item] { setDefaultValidationMode(item); });
    menu->addAction(item);
  };
  add(tr("Full"), kDefaultMode, current == 0 || current == -1);
  for (const EngineMode& mode : modes) {
    QString caption = mode.name;
    add(caption.replace(QLatin1Char('&'), QStringLiteral("&&")), mode.number, current == mode.number);
  }
}

void ValidationCommands::setDefaultValidationMode(QObject* sender) {
  if (!programStarted()) return;
  if (EditorSettings* settings = appSettings()) settings->getEngineConfigString(tagOf(sender));
}

// ---- The Batch Wizard ----

void ValidationCommands::validateWithBatchWizard(QObject* sender) {
  if (programStarted()) handToBatchWizard(sender, 1);
}

void ValidationCommands::validateAllWithBatchWizard(QObject* sender) {
  if (programStarted()) handToBatchWizard(sender, 2);
}

void ValidationCommands::handToBatchWizard(QObject* sender, int which) {
  RuntimeState* state = appEngineState();
  if (!state || !state->batchWizardDocuments) return;
  BatchWizardState* wizard = batchWizardState();
  // A job that is present or running still reads its documents: the list stays as it is.
  const bool busy = wizard && (wizard->hasJob() || wizard->isRunning());
  if (busy) {
    ShowBatchWizard(sender, 1);
    frame_.refreshResultsForDocument(nullptr, 4, 0);
    return;
  }
  AppOwnedList* list = state->batchWizardDocuments;
  list->clear();
  auto qualifies = [](Document* document) {
    if (!document || !document->editDocument) return false;
    const std::vector<std::u16string> lines = document->editDocument->lines();
    return !editAreAllLinesBlank(&lines);
  };
  if (which & 1) {
    Document* current = frame_.currentDocument();
    if (qualifies(current)) list->add(current);
  } else if (which & 2) {
    AppOwnedList* open = state->openDocuments;
    for (uint32_t i = 0; open && i < open->inarray; ++i) {
      auto* document = dynamic_cast<Document*>(open->items[i]);
      if (document && document->isValidatable() && qualifies(document)) list->add(document);
    }
  }
  if (list->inarray > 0) {
    ShowBatchWizard(sender, 1);
    if (wizard && wizard->windowWidget()) {
      // The job reads copies taken now; the documents stay the user's to edit or close.
      std::vector<BatchWizardHandOff> handOff;
      for (uint32_t i = 0; i < list->inarray; ++i) {
        auto* document = static_cast<Document*>(list->items[i]);
        handOff.push_back({document->documentId,
                           std::make_shared<const DocumentJobSnapshot>(document->takeJobSnapshot(1))});
      }
      wizard->goProcess(sender, list, handOff, 1);
    }
    frame_.refreshResultsForDocument(nullptr, 4, 0);
    return;
  }
  MessageBoxRequest request;
  request.verificationText = new StrStoreW(u"Open 'File Types' options page");
  request.addButton(u"Batch Wizard &Help");
  const int answer = showMessageBox(
      frame_.frameWidget(),
      u"Normally, checkable documents are determined by the file extension and must not be empty.\\n\\nYou "
      u"may need "
      u"to save a document with an appropriate extension or use the 'File Types' options page in the Editor "
      u"Options "
      u"to specify additional file extensions so that a document is recognized as a checkable document.",
      u"Orvane: No Checkable Document Types", mb::kInformationBox, u"No checkable documents", &request);
  if (answer == mb::kIdFirstCustom) engineDisplayHelp(frame_.frameWidget(), main_engine::kHelpTopic, u"wizard_main.htm");
  if (request.verifyState & 1) RuntimeState::postCommand(state, u"-EditorOptionsOpenFileTypesPage", 0);
  destroyMessageBoxRequest(&request);
}

// ---- The outside style-sheet editor ----

void ValidationCommands::findTopStyle() {
  if (topStylePath && topStylePath->length > 0) return;
  if (!topStylePath) topStylePath = std::make_unique<StrStoreW>(0, size_t(0));
  // The machine-wide keys, where an administrator registers the program; read only.
  RegistryKeyChain store(false);
  store.registry->setRootKey(HKEY_LOCAL_MACHINE);
  for (const StoreValue& place : kTopStylePlaces) {
    if (!store.openKeyReadOnly(place.key)) break;  // a missing key ends the search
    store.readString(place.value, topStylePath.get(), 0);
    store.closeKey();
    if (topStylePath->length > 0) break;
  }
  store.closeKey();
  // Only an absolute path to an executable file is run.
  const QFileInfo program(QString::fromStdU16String(topStylePath->toU16String()));
  if (topStylePath->length > 0 && !(program.isAbsolute() && program.isFile() && program.isExecutable()))
    topStylePath->setString(u"");
}

void ValidationCommands::validateStyleSheetWithTopStyle(QObject* sender) {
  if (!programStarted()) return;
  findTopStyle();
  if (!topStylePath || topStylePath->length == 0) {
    MessageBoxRequest request;
    const std::u16string site = std::u16string(product::kTopStylePage) + u"?source=Tarnwick";
    const std::u16string footer = u"TopStyle is available from <a href=\"" + site + u"\">" +
                                  std::u16string(product::kTopStylePage) + u"</a>.";
    request.setFooterInfo(footer.c_str(), 2);
    frame_.showMessage(
        u"This feature requires TopStyle Ruv 2.0 or greater. A compatible version of TopStyle was not found on "
        u"this system.",
        u"Orvane: TopStyle Not Found", 2, u"Can't find a compatible version of TopStyle.", &request);
    destroyMessageBoxRequest(&request);
    return;
  }
  Document* document = frame_.currentDocument();
  if (!document) return;
  frame_.saveBeforeOutsideProgram(sender, document, u" before validating in TopStyle");
  if (!document->hasFilePath || document->filePath.length == 0 || !document->editDocument ||
      document->editDocument->modified())
    return;
  StrStoreW path(0, size_t(0));
  document->getDocumentTitle(path, 0x102);
  const QString file = QString::fromStdU16String(path.toU16String());
  // An argument list: the path is one argument whatever it holds.
  const QStringList arguments = document->getDocumentType() == 1 ? QStringList{QStringLiteral("/o:") + file, QStringLiteral("/v")}
                                                                 : QStringList{QStringLiteral("/v"), file};
  if (!frame_.startOutsideProgram(QString::fromStdU16String(topStylePath->toU16String()), arguments))
    frame_.showMessage(u"An error occurred validating this document with TopStyle.", u"Orvane: Could Not Validate Document",
                       1, u"Can't check document.", nullptr);
}
