// The started main window under the virtual X server: the caption and the status bar name the
// document in front and its true state after Close All in the split view answered Save then
// Cancel, after the text tools, after a menu closed without a choice, and after the last open
// documents were reopened; the status bar reads as the boxes do and loses a search's "not found"
// once a search finds; Save As by its own shortcut asks no encoding and keeps its dialog open
// after the overwrite question is backed out of; the results window after the last document closed.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "app/taskdialog.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/documenttabbar.h"
#include "editor/filechooser.h"
#include "editor/files/savecommands.h"
#include "editor/findreplacedialog.h"
#include "editor/idle/idlepass.h"
#include "editor/idletasks.h"
#include "editor/mainwindow.h"
#include "editor/search/searchcommands.h"
#include "editor/tabs/windowtabs.h"
#include "editor/statusbar/statustext.h"
#include "editor/view/viewcommands.h"
#include "tests/editor/scriptedboxes.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/keyboardfocus.h"
#include "tests/support/screenshot.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

constexpr int kSave = 100;

// The save dialog answered from a script: each ask takes the next name (none left: cancelled).
class ScriptedSaveChooser : public FileChooser {
 public:
  std::deque<std::u16string> names;
  int asked = 0;
  bool chooseSave(QFileDialog*, const FileDialogSetup&, FileDialogAnswer& answer) override {
    ++asked;
    if (names.empty()) return false;
    answer.files = {names.front()};
    names.pop_front();
    return true;
  }
};

// The file-encoding dialog of a save, counted and cancelled.
class CountingEncodingChooser : public EncodingChooser {
 public:
  int asked = 0;
  bool executeForOpen(const FileDialogSetup&, int, FileDialogAnswer&, int&) override { return false; }
  bool executeForSave(const std::u16string&, const FileDialogSetup&, std::u16string&, int&, bool&) override {
    ++asked;
    return false;
  }
};

// The find dialog answered from a script: each ask takes the next text to find (none: Cancel).
class ScriptedFind : public FindDialogUi {
 public:
  std::deque<std::u16string> texts;
  FindDialogChoice ask(QWidget*, const QString&, Mode, const std::u16string&, const SearchOptions&) override {
    FindDialogChoice choice;
    if (texts.empty()) return choice;
    choice.action = FindDialogChoice::Find;
    choice.search = texts.front();
    choice.start = 1;
    texts.pop_front();
    return choice;
  }
};

// Boxes answered from a script, with the status bar's text at the moment each box came up.
class StatusAtBoxPresenter : public ScriptedPresenter {
 public:
  explicit StatusAtBoxPresenter(QLabel* status) : ScriptedPresenter(mb::kIdCancel), status_(status) {}
  std::vector<QString> statusAtBox;
  int present(QWidget* owner, const char16_t* content, const char16_t* caption, unsigned type,
              const char16_t* instruction, MessageBoxRequest* request) override {
    statusAtBox.push_back(status_->text());
    return ScriptedPresenter::present(owner, content, caption, type, instruction, request);
  }

 private:
  QLabel* status_;
};

class CaptionStatusScreenshot : public StartedWindowSuite<MainWindow> {
 protected:
  static void SetUpTestSuite() {
    StartedWindowSuite<MainWindow>::SetUpTestSuite();
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QElapsedTimer clock;
    clock.start();
    while (window->idleTasks->idlePassCount < 10 && clock.elapsed() < 180000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  void SetUp() override {
    window->CloseALLFiles(0x2 | 0x8);
    window->windowTabs().tabsReady = true;
    WindowTabs::tabSelectionDepth = 0;
    appSettings()->Flags2V45 &= ~0x2u;  // no validation on opening
    boxes.reset();
  }
  void TearDown() override {
    setSplitView(false);
    window->CloseALLFiles(0x2 | 0x8);
  }

  Document* open(const std::string& name, const std::string& bytes) {
    return openFileInNewTab(*window, dir.path() / name, bytes);
  }
  void setSplitView(bool on) {
    if (bool(appSettings()->Flags40 & 0x8000) != on) window->viewCommands().toggleSplitView();
  }
  QAction* action(const char* name) {
    auto* item = window->findChild<QAction*>(QString::fromLatin1(name));
    EXPECT_NE(item, nullptr) << name;
    return item;
  }
  // Runs a text tool through its menu item; the engine answers the text given as the tool's
  // changed output.
  void runTool(const char* item, const std::u16string& output) {
    FakeEngine& engine = *started->engine;
    app->engineState->editorJobHandle = 9;
    engine.answerOnly("QELGetNewHandle", FakeEngine::kAny, 4);
    engine.answerOnly("QELSetInteger", FakeEngine::kAny, 0);
    engine.answerOnly("QELSetStringW", FakeEngine::kAny, 0);
    engine.answerOnly("QELSetFlag", FakeEngine::kAny, 0);
    engine.answerOnly("QELFreeHandle", FakeEngine::kAny, 0);
    engine.answerOnly("QELRunJob", FakeEngine::kAny, 6);
    engine.forgetAnswers("QELGetFlag", qel::kFlagsToolOutput);
    engine.answer("QELGetFlag", qel::kFlagsToolOutput, 0);  // to be applied
    engine.answer("QELGetFlag", qel::kFlagsToolOutput, 0);  // changed
    engine.answerOnly("QELGetFlag", qel::kFlagsToolStatus, 0);
    engine.answerOnly("QELGetIntegerEZ", 6002, 1);
    engine.answerOnly("QELGetIntegerEZ", 6023, -1);
    engine.forgetAnswers("QELGetString2W", 12000);
    engine.answerText("QELGetString2W", 12000, output);
    Document* before = window->currentDocument();
    action(item)->trigger();
    ASSERT_NE(window->currentDocument(), before) << item << " made no new document";
  }
  // The name of the document in front, as its tab shows it without the modified mark.
  static QString frontName() {
    Document* front = window->currentDocument();
    if (!front) return {};
    return QString::fromStdU16String(fs::path(front->filePath.toU16String()).filename().u16string());
  }
  static QString stateShown() { return window->DocModifiedStatusBarLabel->text(); }
  static QString statusShown() { return window->StatusTextStatusBarLabel->text(); }

  TempDir dir;
  ScriptedPresenter boxes{mb::kIdCancel};
};

// Close All over two changed documents in the split view, answered Save for the last and Cancel
// for the first: the caption names the one left, and the status bar says it is changed.
TEST_F(CaptionStatusScreenshot, CloseAllAnsweredSaveThenCancelInTheSplitView) {
  setSplitView(true);
  Document* first = open("first.html", "<p>1</p>");
  Document* second = open("second.html", "<p>2</p>");
  first->editDocument->insert(0, u"a");
  second->editDocument->insert(0, u"b");
  boxes.reset({kSave, mb::kIdCancel});
  EXPECT_EQ(window->CloseALLFiles(0), 1);
  ASSERT_EQ(boxes.boxes.size(), 2u);
  ASSERT_EQ(app->engineState->openDocuments->inarray, 1u);
  ASSERT_EQ(window->currentDocument(), first);
  EXPECT_TRUE(window->windowTitle().contains(QStringLiteral("first.html"))) << window->windowTitle().toStdString();
  EXPECT_FALSE(window->windowTitle().contains(QStringLiteral("second.html"))) << window->windowTitle().toStdString();
  EXPECT_EQ(stateShown(), QStringLiteral("CHANGED"));
  EXPECT_FALSE(saveScreenshotImage(window->grab().toImage(), "close-all-save-then-cancel").empty());
}

// Each text tool leaves a modified document in the tab: the status bar says so, and the caption
// names the document.
TEST_F(CaptionStatusScreenshot, TextToolsLeaveTheStatusChanged) {
  for (const char* tool : {"ToolsUppercase", "ToolsLowercase", "ToolsTidyNoDialog"}) {
    SCOPED_TRACE(tool);
    window->CloseALLFiles(0x2 | 0x8);
    open("page.html", "<p>Page</p>");
    ASSERT_EQ(stateShown(), QStringLiteral("UNCHANGED"));
    runTool(tool, u"<P>PAGE</P>");
    ASSERT_TRUE(window->currentDocument()->editDocument->modified());
    EXPECT_EQ(stateShown(), QStringLiteral("CHANGED"));
    EXPECT_TRUE(window->windowTitle().contains(QStringLiteral("page.html"))) << window->windowTitle().toStdString();
  }
  EXPECT_FALSE(saveScreenshotImage(window->grab().toImage(), "text-tool-changed").empty());
}

// A menu that closes without a choice takes its hint away: the status bar shows again what it
// showed before the menu opened.
TEST_F(CaptionStatusScreenshot, AMenuClosedWithoutAChoiceTakesItsHintAway) {
  open("page.html", "<p>Page</p>");
  // The open's own line holds the status bar a moment: the hold is ended so that the texts show.
  StatusText::resetHoldForTesting();
  window->setStatusBarText(u"Before the menu.", 0);
  ASSERT_EQ(statusShown(), QStringLiteral("Before the menu."));
  QMenuBar* bar = window->menuBar();
  QMenu* menu = window->FileMenu;
  QAction* hovered = nullptr;
  for (QAction* item : menu->actions())
    if (!item->isSeparator() && item->isEnabled() && !item->statusTip().isEmpty()) {
      hovered = item;
      break;
    }
  ASSERT_NE(hovered, nullptr);
  bar->setActiveAction(menu->menuAction());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
  menu->setActiveAction(hovered);
  QCoreApplication::processEvents();
  ASSERT_EQ(statusShown(), hovered->statusTip());
  // Escape closes the menu, a second Escape leaves the menu bar.
  QTest::keyClick(menu, Qt::Key_Escape);
  if (bar->activeAction()) QTest::keyClick(bar, Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }, 180000));
  QCoreApplication::processEvents();
  EXPECT_EQ(statusShown(), QStringLiteral("Before the menu."));
  EXPECT_FALSE(saveScreenshotImage(window->grab().toImage(), "menu-closed-without-a-choice").empty());
}

// Save As onto an existing file: the status bar shows the question's text as the box does (no
// backslashes); backing out of "Overwrite document?" leaves the file alone and opens the save
// dialog again for another name, where the document is then saved.
TEST_F(CaptionStatusScreenshot, SaveAsOntoAnExistingFileReadsTrueAndAsksForAnotherName) {
  const fs::path theirs = dir.path() / "theirs.html";
  const fs::path other = dir.path() / "other.html";
  writeFileBytes(theirs, "theirs");
  open("mine.html", "mine");
  auto owned = std::make_unique<ScriptedSaveChooser>();
  ScriptedSaveChooser* chooser = owned.get();
  chooser->names = {theirs.u16string(), other.u16string()};
  std::unique_ptr<FileChooser> saved = std::exchange(window->windowTabs().fileChooser, std::move(owned));
  StatusText::resetHoldForTesting();
  {
    StatusAtBoxPresenter presenter(window->StatusTextStatusBarLabel);
    presenter.reset({mb::kIdCancel});  // Escape
    window->saveCommands().saveAs();
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_EQ(presenter.boxes[0].instruction, u"Overwrite document?");
    ASSERT_EQ(presenter.statusAtBox.size(), 1u);
    EXPECT_EQ(presenter.statusAtBox[0],
              QStringLiteral("Document \"%1\" already exists. Overwrite it?").arg(QString::fromStdU16String(theirs.u16string())));
    EXPECT_FALSE(presenter.statusAtBox[0].contains(QLatin1Char('\\')));
  }
  EXPECT_EQ(chooser->asked, 2) << "the save dialog did not open again after the question was backed out of";
  EXPECT_EQ(readFileBytes(theirs), "theirs");
  EXPECT_EQ(readFileBytes(other), "mine");
  EXPECT_EQ(frontName(), QStringLiteral("other.html"));
  window->windowTabs().fileChooser = std::move(saved);
}

// File > Save As by its shortcut Ctrl+Shift+S opens the save dialog, not the encoding dialog: the
// Shift of the shortcut is no request for the encoding. A click on the item with Shift held is.
TEST_F(CaptionStatusScreenshot, SaveAsByItsShortcutAsksNoEncoding) {
  open("page.html", "<p>page</p>");
  auto ownedFiles = std::make_unique<ScriptedSaveChooser>();
  ScriptedSaveChooser* files = ownedFiles.get();
  auto ownedEncodings = std::make_unique<CountingEncodingChooser>();
  CountingEncodingChooser* encodings = ownedEncodings.get();
  std::unique_ptr<FileChooser> savedFiles = std::exchange(window->windowTabs().fileChooser, std::move(ownedFiles));
  std::unique_ptr<EncodingChooser> savedEncodings =
      std::exchange(window->windowTabs().encodingChooser, std::move(ownedEncodings));
  // The keys are held while the shortcut is pressed and while the item is clicked.
  IdlePass::setKeyboardModifiersForTesting([] { return Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier); });
  window->primaryView->setFocus();
  ASSERT_TRUE(waitForKeyboardIn(window->primaryView));
  QTest::keyClick(window->primaryView, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(files->asked, 1) << "Ctrl+Shift+S did not open the save dialog";
  EXPECT_EQ(encodings->asked, 0) << "Ctrl+Shift+S asked for the encoding";
  IdlePass::setKeyboardModifiersForTesting([] { return Qt::KeyboardModifiers(Qt::ShiftModifier); });
  action("FileSaveAs")->trigger();
  EXPECT_EQ(encodings->asked, 1) << "a click with Shift held did not ask for the encoding";
  EXPECT_EQ(files->asked, 1);
  IdlePass::setKeyboardModifiersForTesting({});
  window->windowTabs().fileChooser = std::move(savedFiles);
  window->windowTabs().encodingChooser = std::move(savedEncodings);
}

// A search that found nothing says so in the status bar; the next search that finds (F3 after the
// text was typed) takes that line away.
TEST_F(CaptionStatusScreenshot, ASearchThatFindsTakesTheNotFoundLineAway) {
  Document* page = open("page.html", "<p>alpha beta</p>\n");
  auto owned = std::make_unique<ScriptedFind>();
  ScriptedFind* finder = owned.get();
  std::unique_ptr<FindDialogUi> saved = std::exchange(window->searchCommands().findDialogUi, std::move(owned));
  StatusText::resetHoldForTesting();
  window->primaryView->setFocus();
  ASSERT_TRUE(waitForKeyboardIn(window->primaryView));
  finder->texts = {u"gamma"};
  boxes.reset({mb::kIdOk});
  window->searchCommands().find(nullptr);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(statusShown(), QStringLiteral("Search string 'gamma' not found"));
  page->editDocument->insert(page->editDocument->charsCount(), u"<p>gamma</p>\n");
  window->primaryView->setCursorPosition(0, 0);
  QTest::keyClick(window->primaryView, Qt::Key_F3);
  EXPECT_TRUE(window->primaryView->hasSelectedText()) << "F3 found nothing";
  EXPECT_EQ(boxes.boxes.size(), 1u);
  EXPECT_FALSE(statusShown().contains(QStringLiteral("not found"))) << statusShown().toStdString();
  EXPECT_FALSE(saveScreenshotImage(window->grab().toImage(), "search-found-after-not-found").empty());
  window->searchCommands().findDialogUi = std::move(saved);
}

// A changed page whose file another program changed too, closed with the middle mouse button and
// its "Save Changes?" answered Save: the look at changed files that the window asks for while the
// box is open (as its activation does) asks no reload question inside it, and the file holds the
// text the user chose to keep, the editor's.
TEST_F(CaptionStatusScreenshot, NoReloadQuestionInsideTheSaveOfAClose) {
  const fs::path path = dir.path() / "page.html";
  Document* page = open("page.html", "<p>on disk</p>\n");
  ASSERT_NE(page, nullptr);
  page->editDocument->insert(0, u"<h1>typed</h1>\n");
  writeFileBytes(path, "<p>theirs</p>\n");
  fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(10));
  page->lastDiskCheck = 0;
  // The window's own boxes, answered as a user answers them.
  setMessageBoxPresenter(nullptr);
  std::vector<std::string> asked;
  bool lookAsked = false;
  QTimer answerer;
  answerer.setInterval(10);
  QObject::connect(&answerer, &QTimer::timeout, [&] {
    auto* box = dynamic_cast<TaskDialog*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    const std::string title = box->windowTitle().toStdString();
    if (box->property("seen").isNull()) {
      asked.push_back(title);
      box->setProperty("seen", true);
    }
    if (title == "Orvane: Save Changes?") {
      if (!lookAsked) {
        // The window's activation while the box is up asks for the look at changed files.
        lookAsked = true;
        page->lastDiskCheck = 0;  // the half second between two looks at the disk has passed
        RuntimeState::postCommand(app->engineState, u"-CheckForFileTimeChange", RuntimeState::kPostUnique);
        return;
      }
      if (app->engineState->commandQueue.inarray > 0) return;  // not taken yet
      if (QPushButton* save = box->buttonFor(kSave)) save->click();
    } else if (QPushButton* yes = box->buttonFor(mb::kIdFirstCustom)) {
      yes->click();  // a reload question: "Yes" would take the other program's text
    } else {
      box->done(mb::kIdCancel);
    }
  });
  answerer.start();
  QTabBar* tabs = window->primaryTabs;
  const int index = tabs->currentIndex();
  ASSERT_GE(index, 0);
  QTest::mouseClick(tabs, Qt::MiddleButton, Qt::NoModifier, tabs->tabRect(index).center());
  answerer.stop();
  setMessageBoxPresenter(&boxes);
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.front(), "Orvane: Save Changes?");
  for (const std::string& title : asked) EXPECT_NE(title, "Orvane: Reload Document?");
  EXPECT_TRUE(lookAsked);
  EXPECT_EQ(readFileBytes(path), "<h1>typed</h1>\n<p>on disk</p>\n");
}

// A start-up that reopens the three documents of the last session: the first is in front, and
// neither the status bar nor the caption names another one.
TEST(CaptionStatusRestart, ReopenedDocumentsLeaveTheFrontOneNamed) {
  // The window is built, but its first idle pass, which reopens the documents, has not run yet.
  StartedWindow<MainWindow> started;
  MainWindow* window = started.window;
  TempDir dir;
  std::vector<fs::path> paths = {dir.path() / "one.html", dir.path() / "two.html", dir.path() / "three.html"};
  StringArrayStoreW list;
  for (const fs::path& path : paths) {
    writeFileBytes(path, "<p>" + path.stem().string() + "</p>");
    list.addStringEx2(path.u16string().c_str(), StringArrayStoreW::kPtrText, nullptr, StringArrayStoreW::kAddAtEnd);
  }
  ASSERT_TRUE(list.saveToRegistry(started.app->registry, HKEY_CURRENT_USER, IdleTasks::kLastOpenFilesKey, -2, 0));
  appEditorOptions()->Flags40 |= EditorOptionsRecord::kReopenLastDocuments;
  // The first idle pass finishes the start-up, reopening the documents, as in the program.
  started.app->engineState->startupFinished = 0;
  window->show();
  window->activateWindow();
  QApplication::setActiveWindow(window);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  auto reopened = [&] { return started.app->engineState->openDocuments->inarray == 3u; };
  QElapsedTimer clock;
  clock.start();
  while ((!reopened() || window->idleTasks->idlePassCount < 10) && clock.elapsed() < 180000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_TRUE(reopened()) << "the documents were not reopened";
  Document* front = window->currentDocument();
  ASSERT_NE(front, nullptr);
  EXPECT_EQ(fs::path(front->filePath.toU16String()).filename(), fs::path("one.html"));
  const QString status = window->StatusTextStatusBarLabel->text();
  for (const char* other : {"two.html", "three.html"}) {
    EXPECT_FALSE(status.contains(QLatin1String(other))) << status.toStdString();
    EXPECT_FALSE(window->windowTitle().contains(QLatin1String(other))) << window->windowTitle().toStdString();
  }
  EXPECT_TRUE(window->windowTitle().contains(QStringLiteral("one.html"))) << window->windowTitle().toStdString();
  EXPECT_EQ(window->DocModifiedStatusBarLabel->text(), QStringLiteral("UNCHANGED"));
  EXPECT_FALSE(saveScreenshotImage(window->grab().toImage(), "reopened-documents").empty());
  window->CloseALLFiles(0x2 | 0x8);
}

}  // namespace
}  // namespace orvane::test
