// The main window's Options menu, engine switches, path commands, Close Complete and the other single
// menu commands, offscreen over the recording fake engine and scripted boxes.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QTreeWidget>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/editoroptionsdialogbase.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/documenttabbar.h"
#include "editor/help/helpcommands.h"
#include "editor/browserpanel/browserpanelcommands.h"
#include "editor/deferredcommandside.h"
#include "editor/inserters/insertercommands.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "editor/options/optionscommands.h"
#include "editor/statusbar/statustext.h"
#include "editor/tools/toolcommands.h"
#include "editor/search/searchcommands.h"
#include "tests/app/appfakes.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/fakeengine.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

// The window recording what it hands to the command families still to come.
class TestWindow : public MainWindow {
 public:
  std::vector<std::string> log;
  int saveAnswer = -1;
  int validate(QObject* sender, Document* document, int configuration, int flags, ValidationDone then) override {
    log.push_back("ValidateIt " + sender->objectName().toStdString() + " " + (document ? "doc" : "null") +
                  " " + std::to_string(configuration) + " " + std::to_string(flags));
    if (then) then(0);
    return 0;
  }
  int runLinkCheck(QObject*, int flags) override {
    log.push_back("runLinkCheck " + std::to_string(flags));
    return 0;
  }
  void applyViewSettings(int what) override { log.push_back("applyViewSettings " + std::to_string(what)); }
  void refreshResultsForDocument(Document* document, int parts, int flags) override {
    log.push_back("refreshResultsForDocument " + std::string(document ? "doc" : "null") + " " +
                  std::to_string(parts) + " " + std::to_string(flags));
  }
  int saveFileTab(QTabBar*, Document*, const char16_t*, int) override {
    log.push_back("saveFileTab");
    return saveAnswer;
  }
  int insertTextPair(const char16_t* start, const char16_t* end, const InserterItem*,
                     int flags) override {
    log.push_back("insertTextPair " + QString::fromUtf16(start).toStdString() + "|" +
                  QString::fromUtf16(end).toStdString() + "|" + std::to_string(flags));
    return 0;
  }
  bool updateMainCaption(std::u16string* caption) override {
    *caption = u"Orvane - quoted";
    return true;
  }
};

// An Editor Options dialog that answers exec() from the test.
class FakeOptionsDialog : public EditorOptionsDialogBase {
 public:
  explicit FakeOptionsDialog(QWidget* owner) : EditorOptionsDialogBase(owner) {}
  std::function<int(FakeOptionsDialog*)> onExec;
  std::vector<int> pages;
  int exec() override {
    pages.push_back(pageRequest);
    return onExec ? onExec(this) : QDialog::Rejected;
  }
};

class OptionsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    started = new StartedWindow<TestWindow>;
    window = started->window;
    engine = started->engine.get();
    state = started->app->engineState;
    state->startupFinished = 1;
  }
  static void TearDownTestSuite() {
    setEditorOptionsDialogFactory({});
    MainWindow::setTipPresenterForTesting({});
    delete started;
    started = nullptr;
  }
  void SetUp() override {
    window->CloseALLFiles(0x2 | 0x8);
    window->log.clear();
    // A fresh engine: each test scripts its answers from the start.
    started->engine.reset();
    started->engine = std::make_unique<FakeEngine>();
    engine = started->engine.get();
    state->startupFinished = 1;
    StatusText::resetHoldForTesting();
    window->setStatusBarText(u"start", 0);
  }
  QString status() const { return window->StatusTextStatusBarLabel->text(); }
  QAction* item(const char* name) const { return window->findChild<QAction*>(QString::fromLatin1(name)); }
  // Opens a file with the given text in a new tab; the new document.
  Document* open(const std::string& name, const std::string& text = "<p>x</p>") {
    const auto path = dir.path() / name;
    return openFileInNewTab(*window, path, text);
  }
  // The file names of the first strip's documents in tab order (the empty document that stands in
  // for none is left out).
  std::vector<std::string> openNames() {
    std::vector<std::string> names;
    for (int i = 0; i < window->primaryTabs->count(); ++i) {
      Document* document = tabDocument(window->primaryTabs, i);
      if (document && document->hasFilePath)
        names.push_back(std::filesystem::path(document->filePath.toU16String()).filename().string());
    }
    return names;
  }

  static inline StartedWindow<TestWindow>* started = nullptr;
  static inline TestWindow* window = nullptr;
  static inline FakeEngine* engine = nullptr;
  static inline RuntimeState* state = nullptr;
  TempDir dir;
  ScriptedPresenter boxes{mb::kIdNo};
};

// ---- Help ----

TEST_F(OptionsTest, PanelClickValidatesOnlyAfterStartUp) {
  const auto click = [](QWidget* panel) {
    QMouseEvent press(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(panel, &press);
  };
  state->startupFinished = 0;
  click(window->MessagesPanel);
  EXPECT_TRUE(window->log.empty());
  state->startupFinished = 1;
  click(window->MessagesPanel);
  click(window->LinksPanel);
  EXPECT_EQ(window->log, (std::vector<std::string>{"ValidateIt MessagesPanel null -1 1",
                                                   "ValidateIt LinksPanel null -1 1"}));
}

TEST_F(OptionsTest, HelpButtonShowsTheHelpAndCarriesTheHelpMenu) {
  ASSERT_NE(window->helpCommands().HelpContentsBtn, nullptr);
  // Its drop-down shows the Help menu's own items; the Help menu stays the menu bar's.
  QMenu* dropDown = window->helpCommands().HelpContentsBtn->menu();
  ASSERT_NE(dropDown, nullptr);
  emit dropDown->aboutToShow();
  EXPECT_EQ(dropDown->actions(), window->HelpMenu->actions());
  EXPECT_NE(window->HelpMenu->menuAction(), window->helpCommands().HelpContentsBtn);
  EXPECT_TRUE(window->mainToolbar->actions().contains(window->helpCommands().HelpContentsBtn));
  window->helpCommands().HelpContentsBtn->trigger();
  window->helpCommands().openWcag10Guidelines();
  window->browserPanelCommands().showBrowserHelp();
  const auto calls = engine->callsOf("QELDisplayHelpW");
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_NE(calls[0].find("35002, \"getting_started.htm\""), std::string::npos) << calls[0];
  EXPECT_NE(calls[1].find("35001, \"https://www.w3.org/TR/WCAG10/\""), std::string::npos) << calls[1];
  EXPECT_NE(calls[2].find("35002, \"integrated_web_browser.htm\""), std::string::npos) << calls[2];
}

// ---- Logging ----

TEST_F(OptionsTest, EnableLoggingTwiceWritesTheFlagBack) {
  // The reads in turn: two clicks, then three pop-ups.
  for (int32_t answer : {0, 1, 1, -1, 0}) engine->answer("QELGetFlag", 1006, answer);
  window->optionsCommands().toggleLogging();
  window->optionsCommands().toggleLogging();
  const auto sets = engine->callsOf("QELSetFlag");
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_NE(sets[0].find(", 1006, 8, 1)"), std::string::npos) << sets[0];
  EXPECT_NE(sets[1].find(", 1006, 8, 0)"), std::string::npos) << sets[1];
  // The submenu's check follows the engine; a failing read shows it unchecked and disabled.
  window->optionsCommands().updateLoggingMenu();
  EXPECT_TRUE(window->optionsCommands().OptionsLoggingEnable->isChecked());
  window->optionsCommands().updateLoggingMenu();
  EXPECT_FALSE(window->optionsCommands().OptionsLoggingEnable->isChecked());
  EXPECT_FALSE(window->optionsCommands().OptionsLoggingEnable->isEnabled());
  window->optionsCommands().updateLoggingMenu();
  EXPECT_TRUE(window->optionsCommands().OptionsLoggingEnable->isEnabled());
}

TEST_F(OptionsTest, DeleteLogWithTheLogOpen) {
  Document* log = open("engine-log.txt", "line\n");
  const std::filesystem::path path(log->filePath.toU16String());
  engine->answerText("QELGetStringW", 7008, path.u16string());
  log->editDocument->setModified(true);

  // Yes, then Cancel: the tab stays open and the file stays.
  boxes.answers = {mb::kIdYes, mb::kIdCancel};
  window->optionsCommands().deleteLog();
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: Delete Log File?");
  EXPECT_EQ(boxes.boxes[0].type, 0x10024u);
  EXPECT_EQ(boxes.boxes[1].caption, u"Orvane: Log File Will Close");
  EXPECT_EQ(boxes.boxes[1].type, 0x10021u);
  EXPECT_EQ(openNames(), std::vector<std::string>{"engine-log.txt"});
  EXPECT_TRUE(std::filesystem::exists(path));

  // Yes, then OK: the changed tab closes without a save question and the file goes.
  boxes.boxes.clear();
  boxes.answers = {mb::kIdYes, mb::kIdOk};
  window->optionsCommands().deleteLog();
  EXPECT_EQ(boxes.boxes.size(), 2u);

  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(std::find(window->log.begin(), window->log.end(), "saveFileTab") == window->log.end());

  // Missing now: only the notice, no question; View opens nothing either.
  boxes.boxes.clear();
  window->optionsCommands().deleteLog();
  window->optionsCommands().viewLog();
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: No Log File On Disk");
  EXPECT_EQ(boxes.boxes[1].caption, u"Orvane: No Log File On Disk");
  EXPECT_TRUE(openNames().empty());
}

TEST_F(OptionsTest, DeleteLogThatCannotBeDeletedSaysSo) {
  // A file that exists but that nobody may delete.
  engine->answerText("QELGetStringW", 7008, u"/proc/version");
  boxes.answers = {mb::kIdYes};
  window->optionsCommands().deleteLog();
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[1].caption, u"Orvane: Error Deleting Log File");
  EXPECT_EQ(boxes.boxes[1].instruction, u"Can't delete log file.");
  EXPECT_TRUE(std::filesystem::exists("/proc/version"));
}

TEST_F(OptionsTest, ViewLogOpensTheLogInATab) {
  const auto path = dir.path() / "view-log.txt";
  writeFileBytes(path, "logged\n");
  engine->answerText("QELGetStringW", 7008, path.u16string());
  std::vector<std::u16string> tips;
  MainWindow::setTipPresenterForTesting([&](const char16_t* text, uint32_t*, uint32_t bit) {
    tips.push_back(text);
    return true;
  });
  state->startupFinished = 0;
  window->optionsCommands().viewLog();
  EXPECT_TRUE(openNames().empty());
  state->startupFinished = 1;
  item("ViewLog")->trigger();
  MainWindow::setTipPresenterForTesting({});
  EXPECT_EQ(openNames(), std::vector<std::string>{"view-log.txt"});
}

// ---- Configuration and engine options ----

TEST_F(OptionsTest, ConfigurationCommandsAndReset) {
  window->optionsCommands().loadConfiguration();
  window->optionsCommands().saveConfiguration();
  window->optionsCommands().saveConfigurationAs();
  window->optionsCommands().cleanConfiguration();
  const auto calls = engine->callsOf("QELHTMLConfiguration");
  ASSERT_EQ(calls.size(), 4u);
  const char* operations[] = {"128)", "32)", "16)", "64)"};
  for (size_t i = 0; i < 4; ++i) EXPECT_NE(calls[i].find(operations[i]), std::string::npos) << calls[i];

  for (int32_t answer : {1, 0}) engine->answer("QELHTMLConfiguration", 0x40004, answer);
  window->optionsCommands().resetConfiguration();
  EXPECT_EQ(status(), QStringLiteral("The configuration has been reset."));
  window->optionsCommands().resetConfiguration();
  EXPECT_EQ(status(), QStringLiteral("The configuration reset has been canceled."));

  engine->clearCalls();
  state->startupFinished = 0;
  window->optionsCommands().resetConfiguration();
  window->optionsCommands().openEngineOptions();
  window->optionsCommands().openConfigurationEditor();
  EXPECT_TRUE(engine->calls().empty());
  state->startupFinished = 1;
  window->optionsCommands().openEngineOptions();
  window->deferredCommands().openConfigurationEditor();  // the deferred command "-2"
  EXPECT_EQ(engine->callsOf("QELOpenZarerizuzOptions").size(), 1u);
  EXPECT_EQ(engine->callsOf("QELOpenConfigurationEditor").size(), 1u);
}

TEST_F(OptionsTest, EngineSubmenuChecksFromTheEngineAndTheModeSubmenuOnce) {
  engine->answer("QELGetFlag", FakeEngine::kAny, 0);
  engine->answer("QELGetFlag", 1022, 1);
  engine->answer("QELGetFlag", 1034, 1);
  engine->answer("QELGetFlag", 1030, -1);
  const int before = window->optionsCommands().OptionsZarerizuzEngineOptions->actions().size();
  window->optionsCommands().updateEngineOptionsMenu();
  EXPECT_TRUE(item("OptionsEnableCSSChecking")->isChecked());
  EXPECT_TRUE(item("OptionsEnableSEO")->isChecked());
  EXPECT_FALSE(item("OptionsEnableHTMLTidy")->isChecked());
  EXPECT_FALSE(item("OptionsEnableNsgmls")->isChecked());
  EXPECT_FALSE(item("OptionsEnableNsgmls")->isEnabled());
  const auto reads = engine->callsOf("QELGetFlag");
  ASSERT_EQ(reads.size(), 11u);
  EXPECT_NE(reads[0].find("1021, 1048576"), std::string::npos) << reads[0];
  EXPECT_NE(reads[10].find("1001, 512"), std::string::npos) << reads[10];
  const QList<QAction*> added = window->optionsCommands().OptionsZarerizuzEngineOptions->actions();
  ASSERT_EQ(added.size(), before + 2);
  EXPECT_TRUE(added[before]->isSeparator());
  EXPECT_EQ(added[before + 1]->menu(), window->optionsCommands().defaultValidationModeItem);
  EXPECT_EQ(added[before + 1]->text(), QStringLiteral("Default &Validation Mode"));
  window->optionsCommands().updateEngineOptionsMenu();
  EXPECT_EQ(window->optionsCommands().OptionsZarerizuzEngineOptions->actions().size(), before + 2);
}

TEST_F(OptionsTest, SwitchesWriteTheCheckTheClickGaveThem) {
  const struct {
    const char* name;
    const char* written;
  } rows[] = {{"OptionsEnableCSSChecking", ", 1022, 1, "},
              {"OptionsEnableAccessibilityChecking", ", 1021, 1048576, "},
              {"OptionsEnableJavaScript", ", 1032, 65536, "},
              {"OptionsEnablePHP", ", 1031, 1, "},
              {"OptionsEnableJSLint", ", 1037, 1, "}};
  for (const auto& row : rows) {
    QAction* switchItem = item(row.name);
    ASSERT_NE(switchItem, nullptr) << row.name;
    switchItem->setChecked(false);
    engine->clearCalls();
    switchItem->trigger();  // checks it
    switchItem->trigger();  // clears it
    const auto sets = engine->callsOf("QELSetFlag");
    ASSERT_EQ(sets.size(), 2u) << row.name;
    EXPECT_NE(sets[0].find(std::string(row.written) + "1)"), std::string::npos) << sets[0];
    EXPECT_NE(sets[1].find(std::string(row.written) + "0)"), std::string::npos) << sets[1];
  }
}

TEST_F(OptionsTest, OfflineSwitch) {
  EditorSettings* settings = appSettings();
  // The reads in turn: four clicks, then two pop-ups.
  for (int32_t answer : {1, 0, 1, -1, -1, 1}) engine->answer("QELGetFlag", 1004, answer);
  // On, with re-checking: switched off, and the links checked again.
  settings->Flags2V45 |= EditorSettings::kAutoLinkCheck;
  window->optionsCommands().toggleOfflineMode();
  EXPECT_NE(engine->callsOf("QELSetFlag").back().find(", 1004, 131072, 0)"), std::string::npos);
  EXPECT_EQ(window->log, std::vector<std::string>{"runLinkCheck 22"});
  // Off: switched on, never a link check.
  window->log.clear();
  window->optionsCommands().toggleOfflineMode();
  EXPECT_NE(engine->callsOf("QELSetFlag").back().find(", 1004, 131072, 1)"), std::string::npos);
  EXPECT_TRUE(window->log.empty());
  // On, without re-checking.
  settings->Flags2V45 &= ~EditorSettings::kAutoLinkCheck;
  window->optionsCommands().toggleOfflineMode();
  EXPECT_TRUE(window->log.empty());
  // A failing read changes nothing and says so; the menu shows the item unchecked and disabled.
  engine->clearCalls();
  window->optionsCommands().toggleOfflineMode();
  EXPECT_TRUE(engine->callsOf("QELSetFlag").empty());
  EXPECT_EQ(boxes.boxes.size(), 1u);
  window->optionsCommands().updateOptionsMenu();
  EXPECT_FALSE(window->optionsCommands().OptionsOfflineMode->isChecked());
  EXPECT_FALSE(window->optionsCommands().OptionsOfflineMode->isEnabled());
  window->optionsCommands().updateOptionsMenu();
  EXPECT_TRUE(window->optionsCommands().OptionsOfflineMode->isChecked());
  EXPECT_TRUE(window->optionsCommands().OptionsOfflineMode->isEnabled());
}

TEST_F(OptionsTest, ShowAdvancedOptions) {
  EditorSettings* settings = appSettings();
  settings->Flags2V45 &= ~0x4000u;
  window->optionsCommands().updateConfigurationEditorMenu();
  EXPECT_FALSE(window->optionsCommands().OptionsHTMLConfigExportPrograms->isVisible());
  window->optionsCommands().toggleAdvancedConfiguration();
  EXPECT_EQ(status(), QStringLiteral("Advanced options enabled."));
  window->optionsCommands().updateConfigurationEditorMenu();
  EXPECT_TRUE(window->optionsCommands().OptionsConfigurationShowAdvanced->isChecked());
  EXPECT_TRUE(window->optionsCommands().OptionsHTMLConfigExportPrograms->isVisible());
  EXPECT_TRUE(window->optionsCommands().OptionsHTMLConfigImportPrograms->isVisible());
  StatusText::resetHoldForTesting();
  window->setStatusBarText(u"kept", 0);
  window->optionsCommands().toggleAdvancedConfiguration();
  EXPECT_EQ(status(), QStringLiteral("kept"));
  window->optionsCommands().updateConfigurationEditorMenu();
  EXPECT_FALSE(window->optionsCommands().OptionsConfigurationShowAdvanced->isChecked());
  EXPECT_FALSE(window->optionsCommands().OptionsHTMLConfigExportPrograms->isVisible());
}

// ---- Editor Options ----

TEST_F(OptionsTest, EditorOptionsOneDialogAndTheAfterOkOrder) {
  int made = 0;
  FakeOptionsDialog* form = nullptr;
  setEditorOptionsDialogFactory([&](QWidget* owner) {
    ++made;
    form = new FakeOptionsDialog(owner);
    return form;
  });
  appSettings()->EditorMaxLineLengthToParse = 777;
  item("SpTBXItem9")->trigger();  // the results pop-up's Results Window page
  ASSERT_NE(form, nullptr);
  // Chosen again while it is open: brought forward, no second dialog.
  form->onExec = [&](FakeOptionsDialog* dialog) {
    dialog->show();
    window->optionsCommands().showEditorOptions();
    dialog->hide();
    return int(QDialog::Accepted);
  };
  window->log.clear();
  window->deferredCommands().showEditorOptions(1);  // the deferred command's File Types page
  EXPECT_EQ(made, 1);
  EXPECT_EQ(form->pages, (std::vector<int>{2, 1}));
  EXPECT_EQ(window->log,
            (std::vector<std::string>{"applyViewSettings 1048594", "refreshResultsForDocument null 39 0"}));
  EXPECT_EQ(window->scratchPadDocument1->maxLineLengthToParse(), 777);
  EXPECT_EQ(window->scratchPadDocument2->maxLineLengthToParse(), 777);

  // Canceled: nothing applied. Before start-up: nothing shown.
  form->onExec = {};
  window->log.clear();
  window->optionsCommands().showEditorOptions();
  EXPECT_TRUE(window->log.empty());
  state->startupFinished = 0;
  window->optionsCommands().showEditorOptions();
  EXPECT_EQ(form->pages.size(), 3u);
  window->destroyEditorOptionsDialog();
  EXPECT_EQ(sharedEditorOptionsDialog(), nullptr);
  setEditorOptionsDialogFactory({});
}

TEST_F(OptionsTest, SyntaxHighlightingRefreshViewAndNoMessages) {
  EditorOptionsRecord* options = appEditorOptions();
  const uint32_t before = options->Flags40 & EditorOptionsRecord::kSyntaxHighlighting;
  window->optionsCommands().toggleSyntaxHighlighting();
  EXPECT_NE(options->Flags40 & EditorOptionsRecord::kSyntaxHighlighting, before);
  window->optionsCommands().updateOptionsMenu();
  EXPECT_EQ(window->optionsCommands().OptionsSyntaxHighlighting->isChecked(), before == 0);
  window->optionsCommands().toggleSyntaxHighlighting();

  item("ResultsListRefresh")->trigger();
  EXPECT_EQ(window->log, std::vector<std::string>{"refreshResultsForDocument null 39 0"});

  window->showUnavailableMessage(1);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].content, u"There are no messages available.");
  EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: No Messages");
  EXPECT_EQ(boxes.boxes[0].instruction, u"No messages available.");
}

// ---- Paths ----

TEST_F(OptionsTest, PathCommandsOnTheCurrentDocumentAndTheOpenDocumentsList) {
  QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
  window->OpenedListView->clearSelection();
  window->toolCommands().copyListedDocumentPath();  // no row selected
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));

  Document* document = open("a.html");
  const QString path = QString::fromStdU16String(document->filePath.toU16String());
  StatusText::resetHoldForTesting();
  window->toolCommands().openFileLocation();  // no desktop opener in tests
  EXPECT_EQ(status(), QStringLiteral("Opened \"%1\".").arg(QString::fromStdString(dir.path().string())));
  item("FileCopyPathToClipboard")->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), path);

  QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
  auto* row = new QTreeWidgetItem(window->OpenedListView);
  row->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(document)));
  window->OpenedListView->setCurrentItem(row);
  item("OpenedCopyPath")->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), path);
  window->OpenedListView->clear();
}

// ---- Close Complete ----

TEST_F(OptionsTest, CloseCompleteClosesCleanValidatedDocuments) {
  engine->answer("QELGetIntegerEZ", FakeEngine::kAny, 0);
  engine->answer("QELFreeHandle", FakeEngine::kAny, 0);  // closing frees the results
  Document* a = open("a.html");
  Document* b = open("b.html");
  open("never.html");
  Document* c = open("c.html");
  a->resultHandle = 1;
  b->resultHandle = 2;
  c->resultHandle = 3;
  // Tabs moved: the array order is no longer the tab order; each document's own tab closes.
  window->primaryTabs->moveTab(3, 0);
  window->windowTabs().selectTab(nullptr, b, 0);
  window->toolCommands().closeComplete();
  EXPECT_EQ(openNames(), std::vector<std::string>{"never.html"});
  EXPECT_EQ(status(), QStringLiteral("3 documents closed. 3 documents validated."));
  EXPECT_TRUE(boxes.boxes.empty());

  // The current clean document alone: singular texts, the first remaining tab selected.
  Document* d = open("d.html");
  d->resultHandle = 4;
  window->toolCommands().closeComplete();
  EXPECT_EQ(status(), QStringLiteral("1 document closed. 1 document validated."));
  EXPECT_EQ(openNames(), std::vector<std::string>{"never.html"});
  EXPECT_EQ(window->primaryTabs->currentIndex(), 0);

  // Before start-up nothing happens.
  Document* e = open("e.html");
  e->resultHandle = 5;
  state->startupFinished = 0;
  window->toolCommands().closeComplete();
  EXPECT_EQ(openNames().size(), 2u);
}

TEST_F(OptionsTest, CloseCompleteCancelAndFailedSave) {
  engine->answer("QELGetIntegerEZ", FakeEngine::kAny, 0);
  engine->answer("QELFreeHandle", FakeEngine::kAny, 0);  // closing frees the results
  Document* a = open("a.html");
  Document* b = open("b.html");
  Document* c = open("c.html");
  for (Document* d : {a, b, c}) d->resultHandle = 1;
  b->editDocument->setModified(true);
  boxes.answers = {mb::kIdCancel};
  window->toolCommands().closeComplete();
  EXPECT_EQ(status(), QStringLiteral("1 document closed. Operation canceled by user."));
  EXPECT_EQ(openNames(), (std::vector<std::string>{"a.html", "b.html"}));
  EXPECT_EQ(boxes.boxes.size(), 1u);  // a was never asked about

  // Save chosen but failing: b stays open and uncounted, the walk goes on to a.
  boxes.answers = {100};
  window->saveAnswer = -1;
  window->toolCommands().closeComplete();
  EXPECT_EQ(openNames(), std::vector<std::string>{"b.html"});
  EXPECT_EQ(status(), QStringLiteral("1 document closed. 2 documents validated."));
}

// ---- Other menu commands ----

TEST_F(OptionsTest, PrintOptionsFlipTheirBitsAndShowThem) {
  EditorOptionsRecord* options = appEditorOptions();
  options->PrintFlags = EditorOptionsRecord::kPrintHiddenText;
  window->toolCommands().updatePrintOptions();
  EXPECT_TRUE(item("FilePrintHiddenText")->isChecked());
  EXPECT_FALSE(item("FilePrintLineNumbers")->isChecked());
  EXPECT_FALSE(item("FilePrintSpecialChars")->isChecked());
  window->toolCommands().togglePrintLineNumbers();
  window->toolCommands().togglePrintSpecialSymbols();
  window->toolCommands().togglePrintHiddenText();
  EXPECT_EQ(options->PrintFlags,
            EditorOptionsRecord::kPrintLineNumbers | EditorOptionsRecord::kPrintSpecialSymbols);
  const uint32_t flags3 = appSettings()->Flags3;
  window->searchCommands().toggleReplaceContinueMessage();
  EXPECT_EQ(appSettings()->Flags3, flags3 ^ EditorSettings::kSearchContinueMessage);
}

TEST_F(OptionsTest, ReplaceResultsBoxes) {
  window->searchCommands().lastReplaceAllResults.setString(u"");
  window->searchCommands().viewLastReplaceAllResults();
  window->searchCommands().lastReplaceAllResults.setString(u"3 replacements in 2 documents.");
  window->setStatusBarText(u"kept", 0);
  window->searchCommands().viewLastReplaceAllResults();
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: Not Available");
  EXPECT_EQ(boxes.boxes[0].instruction, u"No results available.");
  EXPECT_EQ(boxes.boxes[1].caption, u"Orvane: Replace Results");
  EXPECT_EQ(boxes.boxes[1].content, u"3 replacements in 2 documents.");
  EXPECT_EQ(status(), QStringLiteral("kept"));  // no status text with the results
}

TEST_F(OptionsTest, XhtmlBasicDeclarationAndTheF4TipAtTheSecondMenuChoice) {
  std::vector<uint32_t> tips;
  MainWindow::setTipPresenterForTesting([&](const char16_t*, uint32_t*, uint32_t bit) {
    tips.push_back(bit);
    return true;
  });
  QAction* menuItem = item("TagsXHTMLBasic10");
  ASSERT_NE(menuItem, nullptr);
  window->inserterCommands().repeatLastItem = nullptr;
  menuItem->trigger();
  EXPECT_TRUE(tips.empty());
  window->toolCommands().insertXhtmlBasicDeclaration(window->primaryView);  // the repeat key: no tip, sender kept
  EXPECT_EQ(window->inserterCommands().repeatLastItem.data(), menuItem);
  menuItem->trigger();
  menuItem->trigger();
  MainWindow::setTipPresenterForTesting({});
  EXPECT_EQ(tips, std::vector<uint32_t>{0x4000000});
  EXPECT_EQ(window->inserterCommands().repeatLastKind, 1);
  ASSERT_EQ(window->log.size(), 4u);
  EXPECT_EQ(window->log[0],
            "insertTextPair <!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML Basic 1.0//EN\" "
            "\"http://www.w3.org/TR/xhtml-basic/xhtml-basic10.dtd\">||3");
}

TEST_F(OptionsTest, QuickQuoteRunsToolElevenAndRebuildsTheCaption) {
  open("q.html");
  engine->answer("QELGetNewHandle", FakeEngine::kAny, 5);
  window->setWindowTitle(QStringLiteral("before"));
  item("ToolsQuote")->trigger();
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Orvane - quoted"));
  const auto jobs = engine->callsOf("QELSetInteger(");
  ASSERT_FALSE(jobs.empty());
  EXPECT_NE(jobs[0].find("5001, 11)"), std::string::npos) << jobs[0];
}

}  // namespace
}  // namespace orvane::test
