// The Validate drop-down over the recording fake engine: the mode items built from canned engine
// configurations, their clicks, the command items added once; the "Default Validation Mode"
// submenu; the hand-off of documents to a fake Batch Wizard; the template submenu over temporary
// folders; and the style-sheet editor found in the machine-wide store and started without a shell.
#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QToolBar>

#include <set>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "editor/files/filecommands.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "editor/options/optionscommands.h"
#include "editor/tools/externalprogram.h"
#include "platform/registry.h"
#include "tests/editor/scriptedboxes.h"
#include "tests/editor/startedwindow.h"
#include "editor/validation/validationcommands.h"

namespace orvane::test {
namespace {

// The window with its validations, link checks and new tabs recorded.
class TestWindow : public MainWindow {
 public:
  struct Validation {
    int configuration, flags;
  };
  std::vector<Validation> validations;
  std::vector<int> linkChecks;
  std::vector<NewFileTabRequest> newTabs;
  int validate(QObject*, Document*, int configuration, int flags, ValidationDone then) override {
    validations.push_back({configuration, flags});
    if (then) then(0);
    return 0;
  }
  int runLinkCheck(QObject*, int flags) override {
    linkChecks.push_back(flags);
    return 0;
  }
  int AddNewFileTab(const NewFileTabRequest& request) override {
    newTabs.push_back(request);
    NewFileTabRequest copy = request;
    return windowTabs().addNewFileTab(&copy);
  }
};

// A Batch Wizard window that records the jobs handed to it.
class WizardWithWindow : public FakeBatchWizard {
 public:
  QWidget window;
  bool made = false;
  struct Job {
    std::vector<Document*> documents;
    std::vector<BatchWizardHandOff> handOff;
    int flags;
  };
  std::vector<Job> jobs;
  QWidget* windowWidget() override { return made ? &window : nullptr; }
  QWidget* createWindow(QWidget*) override {
    made = true;
    return &window;
  }
  void goProcess(QObject*, const AppOwnedList* documents, const std::vector<BatchWizardHandOff>& handOff,
                 int flags) override {
    Job job{{}, handOff, flags};
    for (uint32_t i = 0; i < documents->inarray; ++i) job.documents.push_back(static_cast<Document*>(documents->items[i]));
    jobs.push_back(std::move(job));
  }
};

class ValidationMenusTest : public StartedWindowSuite<TestWindow> {
 protected:
  void SetUp() override {
    window->CloseALLFiles(0x2 | 0x8);
    app->engineState->editorJobHandle = 5;
    app->engineState->startupFinished = 1;
    window->validations.clear();
    window->linkChecks.clear();
    window->newTabs.clear();
    engine().clearCalls();
  }
  FakeEngine& engine() { return *started->engine; }
  Document* open(const char16_t* text, int type = 1) {
    NewFileTabRequest request;
    request.text = text;
    static_cast<MainWindow*>(window)->windowTabs().addNewFileTab(&request);
    Document* document = request.newDocument;
    if (document) document->documentType = type;
    return document;
  }
  void selectDocument(Document* document, int) {
    window->windowTabs().selectTab(document->tabControl, document, 0);
  }
  // A canned engine configuration: the mode names of 1 to count - 1.
  void configure(int count, const std::vector<std::u16string>& names, int javaScriptLint, int capabilities) {
    engine().forgetAnswers("QELGetString2W", 11000);
    engine().answerOnly("QELGetIntegerEZ", 4005, count);
    for (const std::u16string& name : names) engine().answerText("QELGetString2W", 11000, name);
    engine().answerOnly("QELGetFlag", 1032, javaScriptLint);
    engine().answerOnly("QELGetIntegerEZ", 4006, capabilities);
  }
  // The drop-down opened as the user opens it.
  QList<QAction*> openDropDown() {
    emit window->validationCommands().ValidateBigBtnMenu->aboutToShow();
    return window->validationCommands().ValidateBigBtnMenu->actions();
  }
  static QList<QAction*> modeItems(const QList<QAction*>& items) {
    QList<QAction*> modes;
    for (QAction* item : items) {
      if (item->isSeparator()) break;
      modes << item;
    }
    return modes;
  }
  ScriptedPresenter boxes;
};

TEST_F(ValidationMenusTest, ModeItemsFollowTheEngineConfiguration) {
  struct Case {
    const char* what;
    int count;
    std::vector<std::u16string> names;
    int javaScriptLint, capabilities;
    // The engine items expected: caption, tag, shortcut text.
    std::vector<std::tuple<QString, int, QString>> engineItems;
    bool linkItem;
  };
  const std::u16string lint = u"JavaScript Lint messages only";
  std::vector<std::u16string> ten;
  std::vector<std::tuple<QString, int, QString>> tenItems;
  for (int i = 1; i <= 10; ++i) {
    ten.push_back(u"Mode " + QString::number(i).toStdU16String());
    tenItems.emplace_back(QStringLiteral("Mode %1").arg(i), i, i <= 8 ? QStringLiteral("Alt+%1").arg(i + 1) : QString());
  }
  const Case cases[] = {
      {"modes 1 to 10", 11, ten, 1, 1, tenItems, true},
      {"an empty name leaves no gap", 4, {u"A", u"", u"C"}, 1, 0,
       {{"A", 1, "Alt+2"}, {"C", 3, "Alt+4"}}, false},
      {"lint offered", 3, {lint, u"B"}, 1, 1, {{QString::fromStdU16String(lint), 1, "Alt+2"}, {"B", 2, "Alt+3"}}, true},
      {"lint not offered", 3, {lint, u"B"}, 0, 1, {{"B", 2, "Alt+3"}}, true},
      {"its lower-case twin stays", 2, {u"javascript lint messages only"}, 0, 0,
       {{"javascript lint messages only", 1, "Alt+2"}}, false},
      {"capability bit clear", 2, {u"A"}, 1, 2, {{"A", 1, "Alt+2"}}, false},
      {"count 1", 1, {}, 1, 1, {}, true},
      {"count -1", -1, {}, 1, -1, {}, false},
      {"a name holding &", 2, {u"Q&A"}, 1, 0, {{"Q&&A", 1, "Alt+2"}}, false},
  };
  for (const Case& c : cases) {
    configure(c.count, c.names, c.javaScriptLint, c.capabilities);
    const QList<QAction*> modes = modeItems(openDropDown());
    const size_t expected = 2 + c.engineItems.size() + (c.linkItem ? 1 : 0);
    ASSERT_EQ(size_t(modes.size()), expected) << c.what;
    EXPECT_EQ(modes[0]->text(), QStringLiteral("Use &Default Validation Mode")) << c.what;
    EXPECT_EQ(modes[0]->data().toInt(), -1);
    EXPECT_EQ(modes[0]->shortcut(), QKeySequence(QStringLiteral("Alt+0")));
    EXPECT_EQ(modes[1]->text(), QStringLiteral("Full"));
    EXPECT_EQ(modes[1]->data().toInt(), 0);
    EXPECT_EQ(modes[1]->shortcut(), QKeySequence(QStringLiteral("Alt+1")));
    for (size_t i = 0; i < c.engineItems.size(); ++i) {
      QAction* item = modes[int(i) + 2];
      EXPECT_EQ(item->text(), std::get<0>(c.engineItems[i])) << c.what;
      EXPECT_EQ(item->data().toInt(), std::get<1>(c.engineItems[i])) << c.what;
      EXPECT_EQ(item->shortcut(), QKeySequence(std::get<2>(c.engineItems[i]))) << c.what;
      EXPECT_TRUE(item->isCheckable());
    }
    if (c.linkItem) {
      QAction* link = modes.last();
      EXPECT_EQ(link->text(), QStringLiteral("&Link check only")) << c.what;
      EXPECT_EQ(link->data().toInt(), -2);
      EXPECT_EQ(link->shortcut(), QKeySequence(QStringLiteral("Alt+L")));
      EXPECT_FALSE(link->isCheckable());
      EXPECT_EQ(link->actionGroup(), nullptr);
    }
  }
}

TEST_F(ValidationMenusTest, TheMarkFollowsEachDocumentsOwnMode) {
  configure(3, {u"A", u"B"}, 1, 1);
  Document* first = open(u"<p>one</p>");
  Document* second = open(u"<p>two</p>");
  first->setConfigNumber(2);
  selectDocument(first, 0);
  auto checkedTag = [&] {
    for (QAction* item : modeItems(openDropDown()))
      if (item->isChecked()) return item->data().toInt();
    return -99;
  };
  configure(3, {u"A", u"B"}, 1, 1);
  EXPECT_EQ(checkedTag(), 2);
  selectDocument(second, 0);
  configure(3, {u"A", u"B"}, 1, 1);
  EXPECT_EQ(checkedTag(), -1);  // a new document: the default mode
  second->setConfigNumber(-2);  // after a link check only: nothing marked
  configure(3, {u"A", u"B"}, 1, 1);
  EXPECT_EQ(checkedTag(), -99);
}

TEST_F(ValidationMenusTest, ClicksValidateInTheirModeAndTheLinkItemChecksLinks) {
  open(u"<p>x</p>");
  configure(3, {u"A", u"B"}, 1, 1);
  const QList<QAction*> modes = modeItems(openDropDown());
  modes[3]->trigger();  // B
  ASSERT_EQ(window->validations.size(), 1u);
  EXPECT_EQ(window->validations[0].configuration, 2);
  EXPECT_EQ(window->validations[0].flags, 0x101);
  EXPECT_TRUE(window->linkChecks.empty());
  modes.last()->trigger();  // link check only
  ASSERT_EQ(window->validations.size(), 2u);
  EXPECT_EQ(window->validations[1].configuration, -2);
  EXPECT_EQ(window->linkChecks, std::vector<int>{9});

  // Before start-up: the drop-down rebuilds nothing and the items do nothing.
  app->engineState->startupFinished = 0;
  configure(4, {u"A", u"B", u"C"}, 1, 1);
  EXPECT_EQ(modeItems(openDropDown()).size(), modes.size());
  modes[2]->trigger();
  EXPECT_EQ(window->validations.size(), 2u);
}

TEST_F(ValidationMenusTest, CommandItemsComeOnceAndNoShortcutTwice) {
  for (int i = 0; i < 10; ++i) {
    configure(3, {u"A", u"B"}, 1, 1);
    openDropDown();
  }
  const QList<QAction*> items = window->validationCommands().ValidateBigBtnMenu->actions();
  QStringList commands;
  bool below = false;
  for (QAction* item : items) {
    if (item->isSeparator()) below = true;
    else if (below) commands << item->text();
  }
  EXPECT_EQ(commands, (QStringList{"Validate &Current Document\tF6", "Validate &All Open Documents",
                                   "Validate with Batch &Wizard", "Validate All with Batch Wi&zard"}));
  EXPECT_TRUE(window->validationCommands().validateCurrentDocumentItem->isEnabled());
  EXPECT_EQ(window->validationCommands().validateStyleSheetItem, nullptr);  // no style-sheet editor registered
  EXPECT_THROW(window->validationCommands().addValidateCommandItems(), std::exception);
  // The button, the Validate menu and both pop-ups show this one drop-down.
  for (QAction* item : {window->validationCommands().ValidateBigBtn, window->validationCommands().ValidateMenu, window->validationCommands().EditorPopupValidate,
                        window->validationCommands().ResultsPopupValidateHTML})
    EXPECT_EQ(item->menu(), window->validationCommands().ValidateBigBtnMenu) << item->objectName().toStdString();
  auto* button = qobject_cast<QToolButton*>(
      window->mainToolbar->widgetForAction(window->validationCommands().ValidateBigBtn));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->popupMode(), QToolButton::MenuButtonPopup);
  // Every key once among the window's live items.
  std::vector<QString> checked = {"F6", "Alt+F6", "Shift+F2", "Alt+F2", "Alt+L"};
  for (int i = 0; i <= 9; ++i) checked.push_back(QStringLiteral("Alt+%1").arg(i));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  std::multiset<QString> keys;
  for (QAction* action : window->findChildren<QAction*>())
    if (!action->shortcut().isEmpty()) keys.insert(action->shortcut().toString());
  for (const QString& key : checked) EXPECT_LE(keys.count(key), 1u) << key.toStdString();
  EXPECT_EQ(keys.count("Alt+F6"), 1u);
}

TEST_F(ValidationMenusTest, DefaultModeSubmenu) {
  EditorSettings* settings = appSettings();
  // Attached under the engine options at their first opening; the Options button shows it too.
  emit window->optionsCommands().OptionsZarerizuzEngineOptions->aboutToShow();
  QMenu* submenu = window->optionsCommands().defaultValidationModeItem;
  ASSERT_TRUE(window->optionsCommands().OptionsZarerizuzEngineOptions->actions().contains(submenu->menuAction()));
  emit window->optionsCommands().OptionsBtn->menu()->aboutToShow();
  EXPECT_EQ(window->optionsCommands().OptionsBtn->menu()->actions(), window->optionsCommands().OptionsZarerizuzEngineOptions->actions());
  auto marked = [&] {
    QStringList names;
    for (QAction* item : submenu->actions())
      if (item->isChecked()) names << item->text();
    return names;
  };
  struct Case {
    const char16_t* stored;
    int resolved;
    QStringList marked;
  };
  const Case cases[] = {{u"", 0, {"Full"}}, {u"Full", 0, {"Full"}}, {u"B", 2, {"B"}}};
  for (const Case& c : cases) {
    settings->DefaultValidationMode.setString(c.stored);
    engine().answerOnly("QELGetInteger4EZW", 21011, c.resolved);
    configure(3, {u"A", u"B"}, 1, 1);
    emit submenu->aboutToShow();
    QStringList captions;
    for (QAction* item : submenu->actions()) captions << item->text();
    EXPECT_EQ(captions, (QStringList{"Full", "A", "B"}));  // neither the default item nor the link check
    EXPECT_EQ(marked(), c.marked) << QString::fromStdU16String(c.stored).toStdString();
    for (QAction* item : submenu->actions()) EXPECT_TRUE(item->shortcut().isEmpty());
  }
  // A mode stores its name; "Full" empties it.
  engine().answerText("QELGetString2W", 11000, u"B");
  submenu->actions()[2]->trigger();
  EXPECT_EQ(settings->DefaultValidationMode.toU16String(), u"B");
  submenu->actions()[0]->trigger();
  EXPECT_EQ(settings->DefaultValidationMode.toU16String(), u"");
}

TEST_F(ValidationMenusTest, DocumentsHandedToTheBatchWizard) {
  WizardWithWindow wizard;
  Document* blank = open(u"  \n\t\n");
  Document* text = open(u"plain words", 10);  // a type that cannot be validated, not blank
  Document* page = open(u"<p>page</p>", 1);
  RuntimeState* state = app->engineState;

  selectDocument(text, 0);
  window->validationCommands().validateWithBatchWizard(nullptr);
  ASSERT_EQ(wizard.jobs.size(), 1u);
  EXPECT_EQ(wizard.jobs[0].documents, std::vector<Document*>{text});
  EXPECT_EQ(wizard.jobs[0].flags, 1);
  ASSERT_EQ(wizard.jobs[0].handOff.size(), 1u);
  EXPECT_EQ(wizard.jobs[0].handOff[0].documentId, text->documentId);
  EXPECT_EQ(wizard.jobs[0].handOff[0].snapshot->lines, std::vector<std::u16string>{u"plain words"});

  window->validationCommands().validateAllWithBatchWizard(nullptr);
  ASSERT_EQ(wizard.jobs.size(), 2u);
  EXPECT_EQ(wizard.jobs[1].documents, std::vector<Document*>{page});  // not the text, not the blank one
  EXPECT_EQ(state->batchWizardDocuments->inarray, 1u);

  // A job present: the list stays as it is and nothing is handed over.
  wizard.job = true;
  selectDocument(text, 0);
  window->validationCommands().validateWithBatchWizard(nullptr);
  EXPECT_EQ(wizard.jobs.size(), 2u);
  EXPECT_EQ(state->batchWizardDocuments->items[0], static_cast<AppOwned*>(page));
  wizard.job = false;

  // No checkable document: the box, its help button and its check box.
  selectDocument(blank, 0);
  boxes.reset({mb::kIdFirstCustom});
  boxes.tickVerification = true;
  state->commandQueue.clear();
  window->validationCommands().validateWithBatchWizard(nullptr);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: No Checkable Document Types");
  EXPECT_EQ(boxes.boxes[0].instruction, u"No checkable documents");
  EXPECT_EQ(boxes.boxes[0].verification, u"Open 'File Types' options page");
  EXPECT_FALSE(boxes.boxes[0].ticked);
  EXPECT_EQ(boxes.boxes[0].buttons, std::vector<std::u16string>{u"Batch Wizard &Help"});
  EXPECT_EQ(engine().callsOf("QELDisplayHelpW").size(), 1u);
  EXPECT_NE(engine().callsOf("QELDisplayHelpW")[0].find("\"wizard_main.htm\""), std::string::npos);
  ASSERT_EQ(state->commandQueue.inarray, 1u);
  EXPECT_EQ(state->commandQueue.items[0]->text.toU16String(), u"-EditorOptionsOpenFileTypesPage");
  EXPECT_EQ(wizard.jobs.size(), 2u);
  EXPECT_EQ(state->batchWizardDocuments->inarray, 0u);
}

TEST_F(ValidationMenusTest, AClosedTabLeavesTheJobItsSnapshot) {
  WizardWithWindow wizard;
  Document* page = open(u"<p>kept</p>\n<p>two</p>", 1);
  window->validationCommands().validateAllWithBatchWizard(nullptr);
  ASSERT_EQ(wizard.jobs.size(), 1u);
  const uint64_t id = page->documentId;
  window->CloseALLFiles(0x2 | 0x8);
  // The list names no freed document; the job still reads its copy.
  EXPECT_EQ(app->engineState->batchWizardDocuments->inarray, 0u);
  const BatchWizardHandOff& held = wizard.jobs[0].handOff[0];
  EXPECT_EQ(held.documentId, id);
  EXPECT_EQ(held.snapshot->lines, (std::vector<std::u16string>{u"<p>kept</p>", u"<p>two</p>"}));
  bool stillOpen = false;
  for (uint32_t i = 0; i < app->engineState->openDocuments->inarray; ++i)
    if (auto* d = dynamic_cast<Document*>(app->engineState->openDocuments->items[i]); d && d->documentId == id)
      stillOpen = true;
  EXPECT_FALSE(stillOpen);
}

class TemplatesTest : public ValidationMenusTest {
 protected:
  void SetUp() override {
    ValidationMenusTest::SetUp();
    ASSERT_TRUE(user.isValid() && shared.isValid());
    app->engineState->userTemplatesFolder.setString(user.path().toStdU16String().c_str());
    app->engineState->templatesFolder.setString(shared.path().toStdU16String().c_str());
    app->engineState->clearStateFlags(RuntimeState::kTemplatesMenuBuilt);
    MainWindow::setTipPresenterForTesting([this](const char16_t* text, uint32_t*, uint32_t bit) {
      tips.emplace_back(text, bit);
      return true;
    });
  }
  void TearDown() override { MainWindow::setTipPresenterForTesting({}); }
  static void write(const QString& path, const QByteArray& text = "<p>template</p>\n") {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
  QMenu* menu() { return window->findChild<QMenu*>(QStringLiteral("FileNewFromTemplate")); }
  QStringList captions(QMenu* m) {
    QStringList out;
    for (QAction* item : m->actions()) out << (item->isSeparator() ? QStringLiteral("-") : item->text());
    return out;
  }
  QAction* item(QMenu* m, const QString& caption) {
    for (QAction* a : m->actions())
      if (a->text() == caption) return a;
    return nullptr;
  }
  QTemporaryDir user, shared;
  std::vector<std::pair<std::u16string, uint32_t>> tips;
};

TEST_F(TemplatesTest, SubmenuListsBothFoldersAndMore) {
  for (const char* name : {"b.txt", "A.TXT", "c.txt", "Readme.text", "Alpha.txt"}) write(user.filePath(name));
  QDir(user.path()).mkdir(QStringLiteral("x.txt"));
  for (const char* name : {"Alpha.txt", "Zeta-.txt", "Zulu.txt", "Q&A.txt"}) write(shared.filePath(name));
  QDir(shared.path()).mkdir(QStringLiteral("More"));  // empty: no More submenu
  emit menu()->aboutToShow();
  const QStringList expected = {"Blank Document", "-", "A", "Alpha", "b", "c", "-",
                                "Alpha", "Q&&A", "-", "Zulu", "-", "Refresh", "Quick Help"};
  EXPECT_EQ(captions(menu()), expected);
  // Built once: a template added later shows after Refresh, and Refresh twice leaves one copy.
  write(shared.filePath("More/Extra.txt"));
  emit menu()->aboutToShow();
  EXPECT_EQ(captions(menu()), expected);
  item(menu(), "Refresh")->trigger();
  item(menu(), "Refresh")->trigger();
  EXPECT_EQ(window->StatusTextStatusBarLabel->text(), QStringLiteral("New document templates refreshed."));
  QStringList withMore = expected;
  withMore.insert(12, QStringLiteral("More"));
  withMore.insert(13, QStringLiteral("-"));
  EXPECT_EQ(captions(menu()), withMore);
  QMenu* more = item(menu(), "More")->menu();
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(captions(more), (QStringList{"Extra", "-"}));
  EXPECT_EQ(item(menu(), "Alpha")->toolTip(), QStringLiteral("New document using \"Alpha.txt\" as a template."));
  // The New button's drop-down shows the same items.
  QMenu* dropDown = window->fileCommands().FileNewBtn->menu();
  ASSERT_NE(dropDown, nullptr);
  emit dropDown->aboutToShow();
  EXPECT_EQ(captions(dropDown), withMore);
}

TEST_F(TemplatesTest, ChoosingATemplateOpensItsTextUntitled) {
  write(user.filePath("Alpha.txt"), "<p>user</p>\n");
  write(shared.filePath("Alpha.txt"), "<p>shared</p>\n");
  for (const char* name : {"Q&A.txt", "robots.txt", "php.txt", "JavaScript Module.txt", "XHTML 1.0 Strict.txt",
                           "HTML5 and JavaScript.txt", "HTML5.txt"})
    write(shared.filePath(name));
  write(shared.filePath("More/Deep.txt"), "<p>deep</p>\n");
  emit menu()->aboutToShow();
  struct Case {
    QMenu* where;
    QString caption;
    int index;  // of equal captions
    QString path;
    uint32_t flags;
    int type;
  };
  QMenu* more = item(menu(), "More")->menu();
  const Case cases[] = {
      {menu(), "Alpha", 0, user.filePath("Alpha.txt"), 0xc49, 0},
      {menu(), "Alpha", 1, shared.filePath("Alpha.txt"), 0xc49, 0},
      {menu(), "Q&&A", 0, shared.filePath("Q&A.txt"), 0xc49, 0},
      {menu(), "robots", 0, shared.filePath("robots.txt"), 0xc49, 39},
      {menu(), "php", 0, shared.filePath("php.txt"), 0xc49, 33},
      {menu(), "JavaScript Module", 0, shared.filePath("JavaScript Module.txt"), 0x20c49, 0},
      {menu(), "HTML5 and JavaScript", 0, shared.filePath("HTML5 and JavaScript.txt"), 0xc49, 0},
      {more, "Deep", 0, shared.filePath("More/Deep.txt"), 0xc49, 0},
  };
  for (const Case& c : cases) {
    window->newTabs.clear();
    int seen = 0;
    for (QAction* a : c.where->actions())
      if (a->text() == c.caption && seen++ == c.index) a->trigger();
    ASSERT_EQ(window->newTabs.size(), 1u) << c.caption.toStdString();
    const NewFileTabRequest& r = window->newTabs[0];
    EXPECT_EQ(QString::fromStdU16String(r.fileName), c.path);
    EXPECT_EQ(r.flags, c.flags) << c.caption.toStdString();
    EXPECT_EQ(r.documentType, c.type) << c.caption.toStdString();
    EXPECT_EQ(r.codePage, -1);
  }
  // The last one opened: its text, no file name, unchanged; the template file untouched.
  Document* document = window->currentDocument();
  ASSERT_NE(document, nullptr);
  EXPECT_FALSE(document->hasFilePath);
  EXPECT_FALSE(document->editDocument->modified());
  EXPECT_EQ(document->editDocument->lines().front(), u"<p>deep</p>");
  QFile deep(shared.filePath("More/Deep.txt"));
  ASSERT_TRUE(deep.open(QIODevice::ReadOnly));
  EXPECT_EQ(deep.readAll(), QByteArray("<p>deep</p>\n"));

  // Tips: the HTML5 recommendation; the engine's HTML5 tip only with a text.
  tips.clear();
  engine().answerText("QELGetString3W", 17013, u"");
  item(menu(), "HTML5")->trigger();
  EXPECT_TRUE(tips.empty());
  engine().forgetAnswers("QELGetString3W", 17013);
  engine().answerText("QELGetString3W", 17013, u"Engine tip.");
  item(menu(), "HTML5")->trigger();
  item(menu(), "XHTML 1.0 Strict")->trigger();
  ASSERT_EQ(tips.size(), 2u);
  EXPECT_EQ(tips[0], std::make_pair(std::u16string(u"Engine tip."), 0x800000u));
  EXPECT_EQ(tips[1].second, 0x1000u);
  EXPECT_EQ(tips[1].first.substr(0, 39), u"We recommend that new documents use HTM");
}

TEST_F(TemplatesTest, QuickHelpAndFileNew) {
  emit menu()->aboutToShow();
  boxes.reset();
  item(menu(), "Quick Help")->trigger();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  const auto& box = boxes.boxes[0];
  EXPECT_EQ(box.caption, u"Orvane: New Document Template Help");
  EXPECT_EQ(box.instruction, u"Information about adding and editing templates.");
  EXPECT_EQ(box.footer, u"If a new template is added, then Orvane must be restarted or the Refresh menu option chosen "
                        u"so that the new template becomes available.");
  const std::u16string start = u"New current-user document templates are stored in the \"" + user.path().toStdU16String();
  EXPECT_EQ(box.content.substr(0, start.size()), start);
  EXPECT_NE(box.content.find(u"\"" + shared.path().toStdU16String() + u"\" folder."), std::u16string::npos);
  EXPECT_NE(box.content.find(u"Example: \"MyNewTemplate-.txt\"."), std::u16string::npos);
  // File > New, the New button and Blank Document: a blank, untitled document.
  ASSERT_EQ(window->fileCommands().FileNew->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
  for (QAction* command : {window->fileCommands().FileNew, window->fileCommands().FileNewBtn, item(menu(), "Blank Document")}) {
    window->newTabs.clear();
    command->trigger();
    ASSERT_EQ(window->newTabs.size(), 1u);
    EXPECT_FALSE(window->newTabs[0].hasFileName);
    EXPECT_EQ(window->newTabs[0].flags, 0u);
    EXPECT_TRUE(window->newTabs[0].text.empty());
  }
}

class TopStyleTest : public ValidationMenusTest {
 protected:
  void SetUp() override {
    ValidationMenusTest::SetUp();
    Registry store;
    store.setRootKey(HKEY_LOCAL_MACHINE);
    for (const char16_t* key : {kKey1, kKey2, kKey3}) store.deleteKey(key);
    window->validationCommands().topStylePath.reset();
    setExternalProgramStarter([this](const QString& program, const QStringList& arguments) {
      started.emplace_back(program, arguments);
      return startResult;
    });
    ASSERT_TRUE(folder.isValid());
    program = folder.filePath("topstyle");
    QFile file(program);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  void TearDown() override { setExternalProgramStarter({}); }
  static void put(const char16_t* key, const char16_t* name, const QString& value) {
    Registry store;
    store.setRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(store.openKey(key, true));
    store.writeString(name, value.toStdU16String());
    store.closeKey();
  }
  static constexpr const char16_t* kKey1 = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\TopStyle.exe";
  static constexpr const char16_t* kKey2 = u"SOFTWARE\\Bradbury\\TopStyle";
  static constexpr const char16_t* kKey3 = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\TopStyle2.exe";
  QTemporaryDir folder;
  QString program;
  std::vector<std::pair<QString, QStringList>> started;
  bool startResult = true;
};

TEST_F(TopStyleTest, FoundThroughTheMachineWideKeys) {
  struct Case {
    const char* what;
    std::vector<std::tuple<const char16_t*, const char16_t*, QString>> values;
    bool found;
  };
  const QString other = folder.filePath("other");
  const Case cases[] = {
      {"key 1", {{kKey1, u"", "P"}}, true},
      {"only key 3: key 1 missing ends the search", {{kKey3, u"", "P"}}, false},
      {"key 1 empty, key 2 missing", {{kKey1, u"", ""}, {kKey3, u"", "P"}}, false},
      {"key 1 empty, key 2 set", {{kKey1, u"", ""}, {kKey2, u"CurrentProVersion", "P"}}, true},
      {"key 1 and 2 empty, key 3 set", {{kKey1, u"", ""}, {kKey2, u"CurrentProVersion", ""}, {kKey3, u"", "P"}}, true},
      {"a relative path is not run", {{kKey1, u"", "topstyle"}}, false},
      {"a missing file is not run", {{kKey1, u"", other}}, false},
  };
  for (const Case& c : cases) {
    SetUp();
    for (const auto& [key, name, value] : c.values) put(key, name, value == "P" ? program : value);
    window->validationCommands().findTopStyle();
    ASSERT_NE(window->validationCommands().topStylePath, nullptr);
    EXPECT_EQ(QString::fromStdU16String(window->validationCommands().topStylePath->toU16String()), c.found ? program : QString()) << c.what;
  }
}

TEST_F(TopStyleTest, StartedWithAnArgumentListOrExplained) {
  QTemporaryDir documents;
  const QString path = documents.filePath("my \"odd\" $HOME sheet.css");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("p { color: red }\n");
  file.close();
  // Not registered: the box with the site in its footer; nothing started.
  boxes.reset();
  window->validationCommands().validateStyleSheetWithTopStyle(nullptr);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: TopStyle Not Found");
  EXPECT_EQ(boxes.boxes[0].instruction, u"Can't find a compatible version of TopStyle.");
  EXPECT_NE(boxes.boxes[0].footer.find(u"?source=Tarnwick\">"), std::u16string::npos);
  EXPECT_TRUE(started.empty());

  put(kKey1, u"", program);
  // An unsaved document: the save question (declined) leaves nothing started.
  Document* unsaved = open(u"p { color: red }", 11);
  ASSERT_NE(unsaved, nullptr);
  window->validationCommands().validateStyleSheetWithTopStyle(nullptr);
  EXPECT_TRUE(started.empty());

  // A saved style sheet: /v and the path as one argument; an HTML document: /o: and /v.
  NewFileTabRequest request;
  request.hasFileName = true;
  request.fileName = path.toStdU16String();
  static_cast<MainWindow*>(window)->windowTabs().addNewFileTab(&request);
  Document* sheet = window->currentDocument();
  ASSERT_TRUE(sheet && sheet->hasFilePath);
  window->validationCommands().validateStyleSheetWithTopStyle(nullptr);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].first, program);
  EXPECT_EQ(started[0].second, (QStringList{"/v", path}));
  sheet->documentType = 1;
  window->validationCommands().validateStyleSheetWithTopStyle(nullptr);
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[1].second, (QStringList{"/o:" + path, "/v"}));
  // A start that fails: the error box.
  startResult = false;
  boxes.reset();
  window->validationCommands().validateStyleSheetWithTopStyle(nullptr);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: Could Not Validate Document");
  EXPECT_EQ(boxes.boxes[0].instruction, u"Can't check document.");
  // The drop-down offers the command once the editor is registered (a new window's first build).
  EXPECT_EQ(window->validationCommands().topStylePath->toU16String(), program.toStdU16String());
}

}  // namespace
}  // namespace orvane::test
