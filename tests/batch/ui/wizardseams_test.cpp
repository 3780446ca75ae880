// The Batch Wizard window where the main window reaches it: F2, the application's hint in the
// window's status bar, the "-b" command words of a second start, and the exit sequence's steps
// (a busy window refuses the exit, an unsaved list is asked about, the window's place is kept and
// the window destroyed).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QMenuBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <string>
#include <vector>

#include "app/batchjoboptions.h"
#include "app/deferredcommands.h"
#include "app/editorsettings.h"
#include "app/exitsequence.h"
#include "app/runtimestate.h"
#include "batch/ui/batchwizardwindow.h"
#include "batch/ui/targetlistview.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/testsupport.h"
#include "tests/support/keyboardfocus.h"

namespace orvane::test {
namespace {

std::string narrow(const QString& s) { return s.toStdString(); }
std::u16string wide(const std::filesystem::path& p) { return QString::fromStdString(p.string()).toStdU16String(); }

class WizardSeamsTest : public StartedWindowSuite<MainWindow> {
 protected:
  static void SetUpTestSuite() {
    installBatchWizardWindow();
    StartedWindowSuite<MainWindow>::SetUpTestSuite();
  }
  void TearDown() override {
    if (gBatchWizardWindow) {
      if (BatchWizardTargetList* list = currentBatchTargetList()) {
        list->clearTargets(gBatchWizardWindow->targetListView);
        list->saved = true;
      }
      gBatchWizardWindow->windowFlags.fetch_and(~BatchWizardWindow::kJobRunning);
    }
  }
  // A window made the user's way, with runs recorded instead of started.
  BatchWizardWindow* wizard() {
    if (!gBatchWizardWindow) {
      ScriptedPresenter boxes(mb::kIdCancel);
      window->findChild<QAction*>(QStringLiteral("ToolsBatchWizard"))->trigger();
    }
    BatchWizardWindow* form = gBatchWizardWindow;
    if (form) {
      form->firstUsePromptShown = true;
      form->setJobThreadStarter([this](BatchWizardWindow&, uint32_t flags,
                                       std::vector<EditorDocumentTarget>) { starts.push_back(flags); });
      form->shiftKeyDown = [] { return false; };
    }
    return form;
  }
  std::vector<uint32_t> starts;
};

TEST_F(WizardSeamsTest, F2ShowsTheWindowAndHintsReachItsStatusBar) {
  window->show();
  ASSERT_TRUE(waitForKeyboardIn(window));
  {
    ScriptedPresenter boxes(mb::kIdCancel);
    QTest::keyClick(window, Qt::Key_F2);
  }
  ASSERT_NE(gBatchWizardWindow, nullptr);
  BatchWizardWindow* form = wizard();
  EXPECT_TRUE(form->isVisible());
  form->hide();
  ASSERT_TRUE(waitForKeyboardIn(window));
  QTest::keyClick(window, Qt::Key_F2);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(gBatchWizardWindow, form);

  // The application's hint (the main window's item under the mouse) shows in the window's status bar too.
  QStatusTipEvent tip(QStringLiteral("Open a saved target list. (Ctrl+O)"));
  QApplication::sendEvent(static_cast<QObject*>(window), &tip);
  EXPECT_EQ(narrow(form->statusSpacer->toolTip()), "Open a saved target list. (Ctrl+O)");
  // The hidden "Tool" item of the status bar is there for the options' "Tool to Use" page.
  auto* tool = form->statusBar()->findChild<QToolButton*>(QStringLiteral("BatchWizardStatusBarToolLabel"));
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(narrow(tool->text()), "Tool");
  EXPECT_FALSE(tool->isVisible());
}

TEST_F(WizardSeamsTest, TheToolbarsDropDownArrows) {
  BatchWizardWindow* form = wizard();
  ASSERT_NE(form, nullptr);
  auto button = [form](const char* name) {
    QAction* action = form->BatchWizardToolbar->findChild<QAction*>(QString::fromLatin1(name));
    return action ? qobject_cast<QToolButton*>(action->parent()) : nullptr;
  };
  // "Open List" lists the recent lists; "Add Target" the three add commands, each its menu twin.
  QToolButton* open = button("FileOpenBtn");
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->popupMode(), QToolButton::MenuButtonPopup);
  EXPECT_EQ(open->menu(), form->FileRecentLists);
  QToolButton* add = button("TargetAddBtn");
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->popupMode(), QToolButton::MenuButtonPopup);
  ASSERT_NE(add->menu(), nullptr);
  std::vector<std::string> names, hints;
  for (QAction* entry : add->menu()->actions()) {
    names.push_back(narrow(entry->objectName()));
    const QAction* twin = form->findChild<QAction*>(entry->objectName().chopped(3));
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(entry->statusTip(), twin->statusTip());
    EXPECT_EQ(entry->isEnabled(), twin->isEnabled());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"TargetAddFileBtn", "TargetAddFolderBtn", "TargetAddURLBtn"}));
  EXPECT_EQ(narrow(form->TargetAddBtn->statusTip()), "Add a target to the target list");
  // The button itself shows the chooser.
  ScriptedPresenter boxes(mb::kIdCancel);
  form->TargetAddBtn->trigger();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].instruction, u"What would you like to do?");
}

TEST_F(WizardSeamsTest, TheBCommandWordsOpenAListAndStartIt) {
  BatchWizardWindow* form = wizard();
  ASSERT_NE(form, nullptr);
  TempDir dir;
  const std::filesystem::path file = dir / "site.lst";
  BatchWizardTargetList* list = ensureBatchTargetList();
  ASSERT_EQ(BatchJob::addTargetChecked(nullptr, list, u"/site/index.html", BatchJob::kAddFile), 0);
  BatchWizardJobOptions* options = appBatchJobOptions();
  options->currentListFile.setString(wide(file).c_str());
  form->FileSaveClick();
  ASSERT_TRUE(std::filesystem::exists(file));
  list->clearTargets(form->targetListView);
  list->saved = true;
  appSettings()->Flags5 |= 0x80000;  // asked only for the window's own starts

  struct Row {
    std::string word;
    int tool;
    bool started;
  };
  const Row rows[] = {{"-b7X", 7, false}, {"-b", 1, true}, {"-b8", 8, true}};
  RuntimeState* state = appEngineState();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.word);
    starts.clear();
    ScriptedPresenter boxes(mb::kIdCancel);
    const std::u16string command = QString::fromStdString(row.word).toStdU16String() + u" \"" + wide(file) + u"\"";
    RuntimeState::postCommand(state, command.c_str(), 0);
    processDeferredCommands();
    EXPECT_EQ(options->tool, row.tool);
    EXPECT_EQ(list->targets.inarray, 1u);
    EXPECT_EQ(options->currentListFile.view(), std::u16string_view(wide(file)));
    EXPECT_EQ(starts, row.started ? std::vector<uint32_t>{0} : std::vector<uint32_t>{});
    EXPECT_TRUE(boxes.boxes.empty());
    form->windowFlags.fetch_and(~BatchWizardWindow::kJobRunning);
    form->setRunningState(false);
  }
  appSettings()->Flags5 &= ~0x80000u;
  options->tool = 1;
  options->currentListFile.setString(u"");
}

TEST_F(WizardSeamsTest, TheExitIsRefusedWhileARunIsOnAndAsksAboutAnUnsavedList) {
  BatchWizardWindow* form = wizard();
  ASSERT_NE(form, nullptr);
  form->windowFlags.fetch_or(BatchWizardWindow::kJobRunning);
  {
    ScriptedPresenter boxes(mb::kIdOk);
    EXPECT_FALSE(runExitSequence());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].instruction, u"Orvane: The Batch Wizard is still processing.");
    EXPECT_TRUE(form->isVisible());
  }
  form->windowFlags.fetch_and(~BatchWizardWindow::kJobRunning);
  BatchJob::addTargetChecked(nullptr, ensureBatchTargetList(), u"/site/a.html", BatchJob::kAddFile);
  ScriptedPresenter boxes(mb::kIdCancel);
  EXPECT_FALSE(runExitSequence());
  ASSERT_FALSE(boxes.boxes.empty());
  EXPECT_EQ(boxes.boxes.back().instruction, u"Save the Batch Wizard target list?");
  EXPECT_EQ(gBatchWizardWindow, form);
  EXPECT_FALSE(appEngineState()->shuttingDown.load());
}

TEST(WizardExit, TheWindowsPlaceIsKeptAndTheWindowGoesWithTheProgram) {
  installBatchWizardWindow();
  StartedWindow<MainWindow> started;
  {
    ScriptedPresenter boxes(mb::kIdCancel);
    started.window->findChild<QAction*>(QStringLiteral("ToolsBatchWizard"))->trigger();
  }
  BatchWizardWindow* form = gBatchWizardWindow;
  ASSERT_NE(form, nullptr);
  form->setGeometry(120, 90, 700, 540);
  BatchJob::addTargetChecked(nullptr, ensureBatchTargetList(), u"/site/a.html", BatchJob::kAddFile);
  // "Don't Save": the list is let go, the window hidden, then the program's exit goes on.
  ScriptedPresenter boxes(mb::kIdFirstCustom + 1);
  EXPECT_TRUE(runExitSequence());
  EXPECT_EQ(gBatchWizardWindow, nullptr);
  EXPECT_EQ(started.window->batchWizardWindow(), nullptr);
  const std::u16string place = appSettings()->BatchWizardFormPosition.text.toU16String();
  EXPECT_FALSE(place.empty());
}

}  // namespace
}  // namespace orvane::test
