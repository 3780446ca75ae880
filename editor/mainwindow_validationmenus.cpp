// The Validate button's drop-down and the menus that show it: the validation modes of the engine
// configuration (rebuilt at every opening, marked for the current document) and, once, the Validate
// commands below them; the "Default Validation Mode" submenu; the hand-off of open documents to
// the Batch Wizard; and the hand-off of a style sheet to the outside style-sheet editor found in
// the store's machine-wide keys.
#include <QAction>
#include <QActionGroup>
#include <QFileInfo>
#include <QMenu>
#include <QStyle>
#include <QProcess>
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
#include "app/messagebox.h"
#include "app/productfacts.h"
#include "app/runtimestate.h"
#include "core/exceptions.h"
#include "core/registrykeychain.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "editor/externalsave.h"
#include "editor/firstpasshints.h"
#include "editor/mainenginecalls.h"
#include "editor/mainwindow.h"

namespace {

MainWindow::ExternalProgramStarter programStarter;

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

QString qs(const char16_t* text) { return QString::fromUtf16(text ? text : u""); }

bool programStarted() {
  RuntimeState* state = appEngineState();
  return editorApplication && state && state->startupFinished.load();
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

void MainWindow::setExternalProgramStarter(ExternalProgramStarter starter) { programStarter = std::move(starter); }

bool MainWindow::startExternalProgram(const QString& program, const QStringList& arguments) {
  if (programStarter) return programStarter(program, arguments);
  return QProcess::startDetached(program, arguments);
}

void MainWindow::setUpValidationMenus() {
  ValidateBigBtnMenu = new QMenu(tr("&Validate"), this);
  ValidateBigBtnMenu->setObjectName(QStringLiteral("ValidateBigBtnMenu"));
  connect(ValidateBigBtnMenu, &QMenu::aboutToShow, this, &MainWindow::ValidateBigBtnPopup);
  auto* modes = new QActionGroup(ValidateBigBtnMenu);
  modes->setObjectName(QStringLiteral("ValidationModeGroup"));
  modes->setExclusive(true);
  // The pop-up menus' items first, the main menu's last: the menu's own item is then the Validate
  // menu's, through which the mode items' shortcuts belong to the window.
  for (QAction* item : {commandItem("ResultsPopupValidateHTML"), EditorPopupValidate, ValidateMenu})
    if (item) item->setMenu(ValidateBigBtnMenu);
  if (QAction* button = commandItem("ValidateBigBtn")) {
    button->setMenu(ValidateBigBtnMenu);
    if (auto* tool = qobject_cast<QToolButton*>(MainToolbarSPX->widgetForAction(button)))
      tool->setPopupMode(QToolButton::MenuButtonPopup);
  }
  // The main toolbar's Options button shows the engine options' items.
  OptionsBtn = MainToolbarSPX->addAction(tr("Options"));
  OptionsBtn->setObjectName(QStringLiteral("OptionsBtn"));
  setHint(OptionsBtn, tr("Zarerizuz Engine Options."));
  OptionsBtn->setMenu(mirrorMenu(OptionsZarerizuzEngineOptions, MainToolbarSPX));
  if (auto* tool = qobject_cast<QToolButton*>(MainToolbarSPX->widgetForAction(OptionsBtn)))
    tool->setPopupMode(QToolButton::InstantPopup);
  // The editor pop-up's Batch Wizard item runs the same command as the Validate menu's.
  if (auto* wizard = findChild<QAction*>(QStringLiteral("EditorPopupValidateWithWizard")))
    connect(wizard, &QAction::triggered, this, [this, wizard] { ToolsValidateWithBatchWizardClick(wizard); });
}

void MainWindow::buildValidationModeMenu() {
  QMenu* menu = ValidateBigBtnMenu;
  if (!menu) return;
  // The mode items go; what follows the first separator stays.
  while (!menu->actions().isEmpty() && !menu->actions().first()->isSeparator()) {
    QAction* item = menu->actions().first();
    menu->removeAction(item);
    // Gone at once for the keys too: the next items take the same ones.
    removeAction(item);
    item->setShortcut(QKeySequence());
    item->setEnabled(false);
    item->deleteLater();
  }
  // The mode marked: the current document's, else the default.
  Document* document = currentDocument();
  const int mode = document ? document->getConfigNumber() : kDefaultMode;
  // The mode items in order above the separator: default, Full, the engine's modes, link check.
  auto* group = menu->findChild<QActionGroup*>(QStringLiteral("ValidationModeGroup"));
  int position = 0;
  auto insert = [&](const QString& caption, int tag, const QKeySequence& key, const QString& hint, bool radio) {
    auto* item = new QAction(caption, MainToolbarSPX);
    item->setData(tag);
    item->setCheckable(radio);
    if (radio) {
      group->addAction(item);
      item->setChecked(mode == tag);
    }
    if (!key.isEmpty()) {
      item->setShortcut(key);
      // The keys work wherever the window has the focus.
      addAction(item);
    }
    setHint(item, hint);
    connect(item, &QAction::triggered, this, [this, item] { validationModeItemClick(item); });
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
    linkCheck->setIcon(imageOrStandard(V11EditorIcons, 69, QStyle::SP_BrowserReload));
  }
  // The Validate commands below them, added once.
  if (!(mainWindowFlags & kValidationModeItemsAdded)) addValidateCommandItems();
  // The mode items' Alt keys (Alt+L for the link check among them) are kept from the toolbars'
  // buttons.
  resolveMnemonics();
}

void MainWindow::addValidateCommandItems() {
  if (mainWindowFlags & kValidationModeItemsAdded) throw Exception(u"items already added");
  mainWindowFlags |= kValidationModeItemsAdded;
  QMenu* menu = ValidateBigBtnMenu;
  auto add = [&](const char* name, const QString& caption, const QString& hint) {
    auto* item = new QAction(caption, MainToolbarSPX);
    item->setObjectName(QString::fromLatin1(name));
    setHint(item, hint);
    menu->addAction(item);
    return item;
  };
  menu->addSeparator();
  // The Validate menu's own item carries F6; this item shows it.
  validateCurrentDocumentItem = add("validateCurrentDocumentItem", tr("Validate &Current Document") + QStringLiteral("\tF6"),
                                    tr(ValidateCurrentDocumentHint));
  for (const char* name : {"ValidateBtn", "ValidateBigBtn"})
    if (QAction* plain = commandItem(name); plain && validateCurrentDocumentItem->icon().isNull())
      validateCurrentDocumentItem->setIcon(plain->icon());
  connect(validateCurrentDocumentItem, &QAction::triggered, this,
          [this] { ToolsValidateClick(validateCurrentDocumentItem); });
  QAction* all = add("ValidateAllOpenDocumentsItem", tr("Validate &All Open Documents"),
                     tr(ValidateAllOpenDocumentsHint));
  all->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F6));
  addAction(all);
  connect(all, &QAction::triggered, this, [this, all] { ToolsValidateAllClick(all); });
  delete validateWithBatchWizardItem;
  validateWithBatchWizardItem =
      add("validateWithBatchWizardItem", tr("Validate with Batch &Wizard"),
          tr("Validate (check syntax) the current document using the Batch Wizard. (Shift+F2)"));
  validateWithBatchWizardItem->setIcon(imageOrStandard(V11EditorIcons, 67, QStyle::SP_FileDialogContentsView));
  validateWithBatchWizardItem->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F2));
  addAction(validateWithBatchWizardItem);
  connect(validateWithBatchWizardItem, &QAction::triggered, this,
          [this] { ToolsValidateWithBatchWizardClick(validateWithBatchWizardItem); });
  delete validateAllWithBatchWizardItem;
  validateAllWithBatchWizardItem = add("validateAllWithBatchWizardItem", tr("Validate All with Batch Wi&zard"),
                                       tr("Validate (check syntax) all open documents using the Batch Wizard."));
  validateAllWithBatchWizardItem->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F2));
  addAction(validateAllWithBatchWizardItem);
  connect(validateAllWithBatchWizardItem, &QAction::triggered, this,
          [this] { ToolsValidateAllWithBatchWizardClick(validateAllWithBatchWizardItem); });
  // The style-sheet editor's item when it is installed.
  findTopStyle();
  delete validateStyleSheetItem;
  validateStyleSheetItem = nullptr;
  if (topStylePath && topStylePath->length > 0) {
    menu->addSeparator();
    validateStyleSheetItem =
        add("validateStyleSheetItem", tr("Validate Style Sheet with TopStyle"),
            tr("Validate (check syntax) the current style sheet using TopStyle Ruv (requires TopStyle Ruv)."));
    validateStyleSheetItem->setIcon(imageOrStandard(V11EditorIcons, 42, QStyle::SP_FileIcon));
    connect(validateStyleSheetItem, &QAction::triggered, this,
            [this] { ValidateStyleSheetwithTopStyle1Click(validateStyleSheetItem); });
  }
}

void MainWindow::validationModeItemClick(QObject* sender) {
  if (!programStarted()) return;
  const int mode = tagOf(sender);
  if (mode != kLinkCheckMode) {
    ValidateIt(sender, nullptr, mode, 0x101);
    return;
  }
  // The link check reads the links of the validation's result: it starts once that is in.
  ValidateIt(sender, nullptr, mode, 0x101,
             [window = QPointer<MainWindow>(this), from = QPointer<QObject>(sender)](int code) {
               if (window && code != kValidationDropped) window->runLinkCheck(from, 9);
             });
}

void MainWindow::defaultValidationModePopup() {
  QMenu* menu = defaultValidationModeItem;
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
    connect(item, &QAction::triggered, this, [this, item] { defaultValidationModeItemClick(item); });
    menu->addAction(item);
  };
  add(tr("Full"), kDefaultMode, current == 0 || current == -1);
  for (const EngineMode& mode : modes) {
    QString caption = mode.name;
    add(caption.replace(QLatin1Char('&'), QStringLiteral("&&")), mode.number, current == mode.number);
  }
}

void MainWindow::defaultValidationModeItemClick(QObject* sender) {
  if (!programStarted()) return;
  if (EditorSettings* settings = appSettings()) settings->getEngineConfigString(tagOf(sender));
}

// ---- The Batch Wizard ----

void MainWindow::ToolsValidateWithBatchWizardClick(QObject* sender) {
  if (programStarted()) validateWithBatchWizard(sender, 1);
}

void MainWindow::ToolsValidateAllWithBatchWizardClick(QObject* sender) {
  if (programStarted()) validateWithBatchWizard(sender, 2);
}

void MainWindow::validateWithBatchWizard(QObject* sender, int which) {
  RuntimeState* state = appEngineState();
  if (!state || !state->batchWizardDocuments) return;
  BatchWizardState* wizard = batchWizardState();
  // A job that is present or running still reads its documents: the list stays as it is.
  const bool busy = wizard && (wizard->hasJob() || wizard->isRunning());
  if (busy) {
    ShowBatchWizard(sender, 1);
    refreshResultsForDocument(nullptr, 4, 0);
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
    Document* current = currentDocument();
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
    refreshResultsForDocument(nullptr, 4, 0);
    return;
  }
  MessageBoxRequest request;
  request.verificationText = new StrStoreW(u"Open 'File Types' options page");
  request.addButton(u"Batch Wizard &Help");
  const int answer = QZTaskDialogMBW(
      this,
      u"Normally, checkable documents are determined by the file extension and must not be empty.\\n\\nYou may need "
      u"to save a document with an appropriate extension or use the 'File Types' options page in the Editor Options "
      u"to specify additional file extensions so that a document is recognized as a checkable document.",
      u"Orvane: No Checkable Document Types", mb::kInformationBox, u"No checkable documents", &request);
  if (answer == mb::kIdFirstCustom) engineDisplayHelp(this, main_engine::kHelpTopic, u"wizard_main.htm");
  if (request.verifyState & 1) RuntimeState::postCommand(state, u"-EditorOptionsOpenFileTypesPage", 0);
  destroyMessageBoxRequest(&request);
}

// ---- The outside style-sheet editor ----

void MainWindow::findTopStyle() {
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

void MainWindow::ValidateStyleSheetwithTopStyle1Click(QObject* sender) {
  if (!programStarted()) return;
  findTopStyle();
  if (!topStylePath || topStylePath->length == 0) {
    MessageBoxRequest request;
    const std::u16string site = std::u16string(product::kTopStylePage) + u"?source=Tarnwick";
    const std::u16string footer = u"TopStyle is available from <a href=\"" + site + u"\">" +
                                  std::u16string(product::kTopStylePage) + u"</a>.";
    request.setFooterInfo(footer.c_str(), 2);
    showMessage(u"This feature requires TopStyle Ruv 2.0 or greater. A compatible version of TopStyle was not found on "
                u"this system.",
                u"Orvane: TopStyle Not Found", 2, u"Can't find a compatible version of TopStyle.", &request);
    destroyMessageBoxRequest(&request);
    return;
  }
  Document* document = currentDocument();
  if (!document) return;
  askSaveBeforeExternal(this, sender, document, u" before validating in TopStyle");
  if (!document->hasFilePath || document->filePath.length == 0 || !document->editDocument ||
      document->editDocument->modified())
    return;
  StrStoreW path(0, size_t(0));
  document->getDocumentTitle(path, 0x102);
  const QString file = QString::fromStdU16String(path.toU16String());
  // An argument list: the path is one argument whatever it holds.
  const QStringList arguments = document->getDocumentType() == 1 ? QStringList{QStringLiteral("/o:") + file, QStringLiteral("/v")}
                                                                 : QStringList{QStringLiteral("/v"), file};
  if (!startExternalProgram(QString::fromStdU16String(topStylePath->toU16String()), arguments))
    showMessage(u"An error occurred validating this document with TopStyle.", u"Orvane: Could Not Validate Document", 1,
                u"Can't check document.", nullptr);
}
