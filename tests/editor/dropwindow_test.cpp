// The drag-and-drop window over a started main window: drops processed through recording tool,
// validation and pause steps with scripted boxes and a scripted default tool dialog; drop events;
// moving the window; the pop-up's ticks and enabling; and the default tool dialog itself.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/enginedialogs.h"
#include "app/runtimestate.h"
#include "document/editview.h"
#include "editor/defaulttooldialog.h"
#include "editor/dropwindow.h"
#include "editor/mainwindow.h"
#include "editor/statusbar/statustext.h"
#include "editor/dragdrop/dragdropcommands.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/keyboardfocus.h"
#include "editor/validation/validationcommands.h"

namespace orvane::test {
namespace {

// The main window counting its checks of the open documents for changes on disk.
class CountingWindow : public MainWindow {
 public:
  int diskChecks = 0;
  std::vector<int> diskCheckFlags;
  int checkFilesChangedOnDisk(int flags, uint32_t* state) override {
    ++diskChecks;
    diskCheckFlags.push_back(flags);
    return MainWindow::checkFilesChangedOnDisk(flags, state);
  }
};

// A default tool dialog that answers at once; OK stores its tool as the real one would.
class ScriptedToolDialog : public QDialog {
 public:
  ScriptedToolDialog(QWidget* owner, int answer, int tool) : QDialog(owner), answer_(answer), tool_(tool) {}
  int exec() override {
    if (answer_ == DefaultToolDialog::kOk) editorApplication->toolSettings->DefaultDragAndDropTool = tool_;
    return answer_;
  }

 private:
  int answer_, tool_;
};

class ScriptedDragDropWindows : public DragDropWindows {
 public:
  QWidget* window = nullptr;
  int answer = DefaultToolDialog::kOk;
  int tool = 1;
  int made = 0;
  QWidget* lastOwner = nullptr;
  QWidget* dragDropWindow() override { return window; }
  QDialog* createDragDropToolDialog(QWidget* owner) override {
    ++made;
    lastOwner = owner;
    return new ScriptedToolDialog(owner, answer, tool);
  }
};

class DragDropWindowTest : public StartedWindowSuite<CountingWindow> {
 protected:
  void SetUp() override {
    form = std::make_unique<DropWindow>(window);
    dialogs.window = form.get();
    setDragDropWindows(&dialogs);
    form->steps.runTool = [this](intptr_t owner, int tool, int flags) {
      EXPECT_EQ(owner, reinterpret_cast<intptr_t>(static_cast<QWidget*>(form.get())));
      EXPECT_EQ(flags, 4);
      const std::string path = toolPath();
      calls.push_back("tool " + std::to_string(tool) + " " + path);
      seen();
      return failing.count("tool " + path) ? -3 : 0;
    };
    form->steps.validate = [this](Document* document, int configuration, int flags) {
      EXPECT_EQ(document, nullptr);
      EXPECT_EQ(configuration, 0);
      EXPECT_EQ(flags, 4);
      const std::string path = toolPath();
      calls.push_back("validate " + path);
      seen();
      return failing.count("validate " + path) ? -3 : 0;
    };
    form->steps.wait = [this](int ms) { calls.push_back("wait " + std::to_string(ms)); };
    options()->Flags40 &= ~3u;
    tools()->Flags40 = 0x3FFF0000;
    tools()->DefaultDragAndDropTool = 1;
    started->engine->answerOnly("QELGetFlag", 1003, 0);
    window->diskChecks = 0;
    window->diskCheckFlags.clear();
    window->setWindowTitle(QStringLiteral("before - Orvane"));
    window->statusText().setLabelText(u"Ready.");
  }
  void TearDown() override {
    setDragDropWindows(nullptr);
    form.reset();
  }

  static EditorOptionsRecord* options() { return appEditorOptions(); }
  static ToolSettings* tools() { return app->toolSettings; }
  static std::string toolPath() { return QString::fromStdU16String(app->engineState->toolFileName.toU16String()).toStdString(); }
  void seen() {
    titles.push_back(window->windowTitle().toStdString());
    statuses.push_back(window->StatusTextStatusBarLabel->text().toStdString());
  }

  std::unique_ptr<DropWindow> form;
  ScriptedDragDropWindows dialogs;
  ScriptedPresenter boxes{mb::kIdYes};
  std::vector<std::string> calls, titles, statuses;
  std::set<std::string> failing;  // "tool <path>" or "validate <path>"
};

QStringList qpaths(const std::vector<std::string>& paths) {
  QStringList list;
  for (const std::string& p : paths) list.append(QString::fromStdString(p));
  return list;
}

TEST_F(DragDropWindowTest, DropsRunTheChosenStepsPerItemWithTheirBoxesPausesAndFinalCheck) {
  const std::string longPath = "/d/" + std::string(352, 'x') + ".html";  // 360 characters
  ASSERT_EQ(longPath.size(), 360u);
  struct Case {
    const char* name;
    uint32_t bits;       // 1 validator, 2 tool
    bool askTool;        // the tool settings' bit 0: the dialog on every drop
    int dialogAnswer;    // 1 OK, 2 Cancel
    int dialogTool;      // the tool chosen there
    std::vector<std::string> items;
    std::set<std::string> failing;
    std::deque<int> answers;  // of the boxes, in turn
    bool noPause;             // engine flag 1003 set
    std::vector<std::string> calls;
    std::vector<std::u16string> instructions;
    int dialogsShown;
    bool checked;
  };
  const std::vector<Case> cases = {
      {"zero items", 1, false, 1, 1, {}, {}, {}, false, {}, {}, 0, true},
      {"no drop action", 0, true, 1, 1, {"/d/a.html", "/d/b.html"}, {}, {}, false, {},
       {u"Need to specify drag and drop action."}, 0, false},
      {"tool dialog cancelled", 2, true, 2, 5, {"/d/a.html", "/d/b.html"}, {}, {}, false, {}, {}, 1, false},
      {"tool dialog OK with another tool", 2, true, 1, 12, {"/d/a.html", "/d/b.html", "/d/c.html"}, {}, {}, false,
       {"tool 12 /d/a.html", "tool 12 /d/b.html", "tool 12 /d/c.html"}, {}, 1, true},
      {"tool without its dialog", 2, false, 2, 5, {"/d/a.html"}, {}, {}, false, {"tool 1 /d/a.html"}, {}, 0, true},
      {"both: tool then validator per item", 3, false, 1, 1, {"/d/a.html", "/d/b.html"}, {}, {}, false,
       {"tool 1 /d/a.html", "validate /d/a.html", "wait 1500", "tool 1 /d/b.html", "validate /d/b.html"}, {}, 0, true},
      {"three validated, 1003 clear", 1, false, 1, 1, {"/d/a", "/d/b", "/d/c"}, {}, {}, false,
       {"validate /d/a", "wait 1500", "validate /d/b", "wait 1500", "validate /d/c"}, {}, 0, true},
      {"three validated, 1003 set", 1, false, 1, 1, {"/d/a", "/d/b", "/d/c"}, {}, {}, true,
       {"validate /d/a", "validate /d/b", "validate /d/c"}, {}, 0, true},
      {"validation fails on the last item", 1, false, 1, 1, {"/d/a", "/d/b"}, {"validate /d/b"}, {}, true,
       {"validate /d/a", "validate /d/b"}, {u"Error validating document."}, 0, true},
      {"tool fails on the last item: no validation of it", 3, false, 1, 1, {"/d/a"}, {"tool /d/a"}, {}, true,
       {"tool 1 /d/a"}, {u"Error using tool."}, 0, true},
      {"tool fails early, No", 3, false, 1, 1, {"/d/a", "/d/b", "/d/c"}, {"tool /d/a"}, {mb::kIdNo}, true,
       {"tool 1 /d/a"}, {u"Continue processing?"}, 0, true},
      {"tool fails early, Yes", 3, false, 1, 1, {"/d/a", "/d/b"}, {"tool /d/a"}, {mb::kIdYes}, true,
       {"tool 1 /d/a", "validate /d/a", "tool 1 /d/b", "validate /d/b"}, {u"Continue processing?"}, 0, true},
      {"validation fails early, No", 1, false, 1, 1, {"/d/a", "/d/b"}, {"validate /d/a"}, {mb::kIdNo}, false,
       {"validate /d/a"}, {u"Continue processing?"}, 0, true},
      {"tool fails early, the box backed out of", 3, false, 1, 1, {"/d/a", "/d/b"}, {"tool /d/a"}, {mb::kIdCancel},
       true, {"tool 1 /d/a"}, {u"Continue processing?"}, 0, true},
      {"a 360-character path reaches both whole", 3, false, 1, 1, {longPath}, {}, {}, false,
       {"tool 1 " + longPath, "validate " + longPath}, {}, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    options()->Flags40 = (options()->Flags40 & ~3u) | c.bits;
    tools()->Flags40 = 0x3FFF0000 | (c.askTool ? 1u : 0u);
    tools()->DefaultDragAndDropTool = 1;
    dialogs.answer = c.dialogAnswer;
    dialogs.tool = c.dialogTool;
    dialogs.made = 0;
    started->engine->answerOnly("QELGetFlag", 1003, c.noPause ? 1 : 0);
    failing = c.failing;
    calls.clear();
    boxes.reset(c.answers);
    window->diskChecks = 0;

    form->handleDroppedFiles(qpaths(c.items));

    EXPECT_EQ(calls, c.calls);
    std::vector<std::u16string> instructions;
    for (const auto& box : boxes.boxes) instructions.push_back(box.instruction);
    EXPECT_EQ(instructions, c.instructions);
    EXPECT_EQ(dialogs.made, c.dialogsShown);
    if (c.dialogsShown) {
      EXPECT_EQ(dialogs.lastOwner, form.get());
    }
    EXPECT_EQ(window->diskChecks, c.checked ? 1 : 0);
    // The title and the status text are back as they were.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("before - Orvane"));
    EXPECT_EQ(window->StatusTextStatusBarLabel->text(), QStringLiteral("Ready."));
    EXPECT_FALSE(form->processingDrop());
  }
  EXPECT_EQ(window->diskCheckFlags.back(), 0);
}

TEST_F(DragDropWindowTest, TheFailureBoxesTellThePathAndAsk) {
  options()->Flags40 |= 3;
  started->engine->answerOnly("QELGetFlag", 1003, 1);
  failing = {"tool /d/one.html", "validate /d/two.html"};
  boxes.reset({mb::kIdYes});
  form->handleDroppedFiles(qpaths({"/d/one.html", "/d/two.html"}));
  ASSERT_EQ(boxes.boxes.size(), 2u);
  const auto& ask = boxes.boxes[0];
  EXPECT_EQ(ask.caption, u"Orvane: Error Using Tool On Dropped File");
  EXPECT_EQ(ask.content,
            u"An error occurred attempting to use the tool on the document \"/d/one.html\".\n\nDo you want to continue "
            u"processing the rest of the dropped files?");
  EXPECT_EQ(ask.type, mb::kIconError | mb::kYesNo | mb::kSetForeground);
  const auto& last = boxes.boxes[1];
  EXPECT_EQ(last.caption, u"Orvane: Error Using Zarerizuz On Dropped File");
  EXPECT_EQ(last.content, u"An error occurred attempting to validate the document \"/d/two.html\".");
  EXPECT_EQ(last.instruction, u"Error validating document.");
  EXPECT_EQ(last.type, mb::kErrorBox);

  options()->Flags40 &= ~3u;
  boxes.reset();
  form->handleDroppedFiles(qpaths({"/d/one.html"}));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: Drag And Drop Action Not Specified");
  EXPECT_EQ(boxes.boxes[0].content,
            u"You must first choose whether you want to use the dragged and dropped file(s) with the validator, the "
            u"default tool, or both. You can choose this from the Drag and Drop Menu.");
  EXPECT_EQ(boxes.boxes[0].type, mb::kInformationBox);
}

TEST_F(DragDropWindowTest, ProgressCountsItemsInTheTitleAndStatus) {
  options()->Flags40 |= 3;
  started->engine->answerOnly("QELGetFlag", 1003, 1);
  form->handleDroppedFiles(qpaths({"/s/a.html", "/s/index.html", "/s/c/", "/s/d.css", "/s/e.js"}));
  ASSERT_EQ(titles.size(), 10u);  // tool and validator for each
  EXPECT_EQ(titles[2], "[2<>5] index.html");
  EXPECT_EQ(titles[3], "[2<>5] index.html");
  EXPECT_EQ(titles[4], "[3<>5] ");  // a folder is processed like any item
  EXPECT_EQ(titles[9], "[5<>5] e.js");
  EXPECT_EQ(statuses, titles);
  EXPECT_EQ(DropWindow::progressText(QStringLiteral("index.html"), 0, 1), QStringLiteral("[1<>1] index.html"));
}

TEST_F(DragDropWindowTest, DropEventsTakeTheLocalFilesInOrder) {
  options()->Flags40 = (options()->Flags40 & ~3u) | 1;
  started->engine->answerOnly("QELGetFlag", 1003, 1);
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QStringLiteral("/d/second.html")), QUrl(QStringLiteral("http://example.com/x.html")),
                QUrl::fromLocalFile(QStringLiteral("/d/first.html"))});
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  // The source proposes a move (Shift): the drop is taken as a copy, so that the source keeps its files.
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::ShiftModifier);
  ASSERT_EQ(drop.proposedAction(), Qt::MoveAction);
  QApplication::sendEvent(form.get(), &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
  // A second drop before the first is processed is refused.
  QDragEnterEvent again(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form.get(), &again);
  EXPECT_FALSE(again.isAccepted());
  EXPECT_TRUE(calls.empty());
  QApplication::processEvents();
  EXPECT_EQ(calls, (std::vector<std::string>{"validate /d/second.html", "validate /d/first.html"}));
  EXPECT_EQ(window->diskChecks, 1);

  // Addresses alone are no drop for this window.
  QMimeData web;
  web.setUrls({QUrl(QStringLiteral("https://example.com/"))});
  QDragEnterEvent webEnter(QPoint(5, 5), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form.get(), &webEnter);
  EXPECT_FALSE(webEnter.isAccepted());
}

TEST_F(DragDropWindowTest, NoSecondDropStartsWhileOneIsProcessed) {
  options()->Flags40 = (options()->Flags40 & ~3u) | 1;
  form->steps.wait = [&](int) {
    calls.push_back("wait");
    form->handleDroppedFiles(qpaths({"/d/other"}));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/d/other"))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &enter);
    EXPECT_FALSE(enter.isAccepted());
  };
  form->handleDroppedFiles(qpaths({"/d/a", "/d/b"}));
  EXPECT_EQ(calls, (std::vector<std::string>{"validate /d/a", "wait", "validate /d/b"}));
}

TEST_F(DragDropWindowTest, TheStandardPauseLetsTimersAndPaintingGoOn) {
  const DroppedFileSteps standard = standardDroppedFileSteps();
  bool timerRan = false;
  QTimer::singleShot(0, [&] { timerRan = true; });
  standard.wait(30);
  EXPECT_TRUE(timerRan);
}

TEST_F(DragDropWindowTest, TheWindowIsAFramelessPictureThatMovesWithTheLeftButton) {
  EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ((form->windowFlags() & Qt::WindowType_Mask), Qt::Tool);
  EXPECT_TRUE(form->acceptDrops());
  EXPECT_EQ(form->size(), form->OrvaneIconImage->pixmap().deviceIndependentSize().toSize());
  EXPECT_FALSE(form->OrvaneIconImage->pixmap().isNull());
  form->move(100, 100);
  form->show();
  QApplication::processEvents();
  const QPoint start = form->pos();
  const QPointF local(10, 10);
  const QPointF global = form->mapToGlobal(local);
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form.get(), &press);
  for (int step = 1; step <= 3; ++step) {
    QMouseEvent move(QEvent::MouseMove, local, global + QPointF(10 * step, 5 * step), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(form.get(), &move);
  }
  QMouseEvent release(QEvent::MouseButtonRelease, local, global + QPointF(30, 15), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(form.get(), &release);
  EXPECT_EQ(form->pos(), start + QPoint(30, 15));
  // Moving without the button does nothing.
  QMouseEvent hover(QEvent::MouseMove, local, global + QPointF(80, 80), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(form.get(), &hover);
  EXPECT_EQ(form->pos(), start + QPoint(30, 15));
  form->hide();
}

TEST_F(DragDropWindowTest, ThePopupFollowsTheBitsAndTheLastValidatedFile) {
  QMenu* popup = form->DragDropPopupMenu;
  const std::vector<std::pair<std::string, QKeySequence>> items = {
      {"RevalidateLastDocumentPopup", QKeySequence(Qt::Key_F12)},
      {"HideDragDropWindowPopup", QKeySequence()},
      {"DragDropUseToolPopup", QKeySequence(Qt::CTRL | Qt::Key_F1)},
      {"DragDropUseZarerizuzPopup", QKeySequence(Qt::CTRL | Qt::Key_F2)},
      {"DragDropOptionsPopup", QKeySequence(Qt::CTRL | Qt::Key_F3)},
      {"DragDropZarerizuzEngineOptions", QKeySequence(Qt::CTRL | Qt::Key_F4)},
      {"DragDropHTMLConfigurationEditor", QKeySequence(Qt::CTRL | Qt::Key_F5)},
      {"DragDropBatchWizard", QKeySequence(Qt::Key_F2)},
  };
  std::vector<std::pair<std::string, QKeySequence>> shown;
  int separators = 0;
  for (QAction* action : popup->actions()) {
    if (action->isSeparator()) {
      ++separators;
      continue;
    }
    shown.emplace_back(action->objectName().toStdString(), action->shortcut());
  }
  EXPECT_EQ(shown, items);
  EXPECT_EQ(separators, 4);
  EXPECT_EQ(popup->defaultAction(), form->RevalidateLastDocumentPopup);

  tools()->LastValidateToolFile.setString(u"");
  options()->Flags40 &= ~3u;
  window->dragDropCommands().toggleToolOnDroppedFiles();
  form->DragPopupMenuPopup();
  EXPECT_TRUE(form->DragDropUseToolPopup->isChecked());
  EXPECT_FALSE(form->DragDropUseZarerizuzPopup->isChecked());
  EXPECT_FALSE(form->RevalidateLastDocumentPopup->isEnabled());
  // The pop-up's own items switch the bits through the main window, whose View menu follows.
  form->DragDropUseZarerizuzPopup->trigger();
  form->DragDropUseToolPopup->trigger();
  form->DragPopupMenuPopup();
  EXPECT_TRUE(form->DragDropUseZarerizuzPopup->isChecked());
  EXPECT_FALSE(form->DragDropUseToolPopup->isChecked());
  window->dragDropCommands().updateMenuChecks();
  EXPECT_TRUE(window->findChild<QAction*>(QStringLiteral("DragDropUseZarerizuz"))->isChecked());
  EXPECT_FALSE(window->findChild<QAction*>(QStringLiteral("DragDropUseTool"))->isChecked());
  EXPECT_EQ(options()->Flags40 & 3u, 1u);

  // A validation by path with the real validation job enables Revalidate.
  FakeEngine& engine = *started->engine;
  for (const char* setter : {"QELSetInteger", "QELSetFlag", "QELSetStringW", "QELFreeHandle"})
    engine.answer(setter, FakeEngine::kAny, 0);
  engine.answer("QELGetNewHandle", 2, 5);
  engine.answer("QELRunJob", FakeEngine::kAny, 9);
  form->steps = standardDroppedFileSteps();
  form->handleDroppedFiles(qpaths({"/d/checked.html"}));
  EXPECT_EQ(tools()->LastValidateToolFile.toU16String(), u"/d/checked.html");
  form->DragPopupMenuPopup();
  EXPECT_TRUE(form->RevalidateLastDocumentPopup->isEnabled());
  // Revalidate (also the picture's double click) validates that file again.
  engine.clearCalls();
  QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(5, 5), form->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form.get(), &twice);
  EXPECT_EQ(engine.callsOf("QELRunJob").size(), 1u);
  bool named = false;
  for (const std::string& call : engine.callsOf("QELSetStringW(5, ")) named |= call.find("\"/d/checked.html\"") != std::string::npos;
  EXPECT_TRUE(named);
  tools()->LastValidateToolFile.setString(u"");
}

// The window's keys work while it is the active window; the main window's same keys stay the main
// window's alone.
TEST_F(DragDropWindowTest, KeysBelongToTheActiveWindow) {
  QAction* mainRevalidate = window->validationCommands().RevalidateLastDocument;
  ASSERT_NE(mainRevalidate, nullptr);
  tools()->LastValidateToolFile.setString(u"");
  form->show();
  window->show();
  ASSERT_TRUE(waitForKeyboardIn(window));
  QSignalSpy mainFired(mainRevalidate, &QAction::triggered);
  QSignalSpy formFired(form->RevalidateLastDocumentPopup, &QAction::triggered);
  form->RevalidateLastDocumentPopup->setEnabled(true);
  window->primaryView->setFocus();
  QTest::keyClick(window->primaryView, Qt::Key_F12);
  QApplication::processEvents();
  EXPECT_EQ(mainFired.count(), 1);
  EXPECT_EQ(formFired.count(), 0);

  ASSERT_TRUE(waitForKeyboardIn(form.get()));
  QSignalSpy useTool(form->DragDropUseToolPopup, &QAction::triggered);
  const uint32_t before = options()->Flags40 & 3u;
  QTest::keyClick(form.get(), Qt::Key_F1, Qt::ControlModifier);
  QApplication::processEvents();
  EXPECT_EQ(useTool.count(), 1);
  EXPECT_EQ(options()->Flags40 & 3u, before ^ 2u);
  QTest::keyClick(form.get(), Qt::Key_F12);
  QApplication::processEvents();
  EXPECT_EQ(formFired.count(), 1);
  EXPECT_EQ(mainFired.count(), 1);
  boxes.reset();
  form->hide();
}

TEST_F(DragDropWindowTest, ThePopupsDialogItemsOpenOverThisWindow) {
  FakeEngine& engine = *started->engine;
  engine.clearCalls();
  dialogs.made = 0;
  form->DragDropOptionsPopup->trigger();
  EXPECT_EQ(dialogs.made, 1);
  EXPECT_EQ(dialogs.lastOwner, form.get());
  engine.answer("QELOpenZarerizuzOptions", FakeEngine::kAny, 0);
  form->DragDropZarerizuzEngineOptions->trigger();
  ASSERT_EQ(engine.callsOf("QELOpenZarerizuzOptions").size(), 1u);
  EXPECT_NE(engine.callsOf("QELOpenZarerizuzOptions")[0].find(", 4)"), std::string::npos)
      << engine.callsOf("QELOpenZarerizuzOptions")[0];
  engine.answer("QELOpenConfigurationEditor", FakeEngine::kAny, 0);
  form->DragDropHTMLConfigurationEditor->trigger();
  ASSERT_EQ(engine.callsOf("QELOpenConfigurationEditor").size(), 1u);
  EXPECT_EQ(engine.callsOf("QELOpenConfigurationEditor")[0].substr(0, 30), "QELOpenConfigurationEditor(ptr");
  EXPECT_NE(engine.callsOf("QELOpenConfigurationEditor")[0].find(", 4)"), std::string::npos);
}

// ---- The default tool dialog ----

class DragDropToolDialogTest : public StartedWindowSuite<MainWindow> {
 protected:
  void SetUp() override {
    tools()->DefaultDragAndDropTool = 1;
    tools()->Flags40 = 0x3FFF0001;
    tools()->LastToolFile.setString(u"/d/converted.html");
    tools()->LastValidateToolFile.setString(u"/d/validated.html");
  }
  static ToolSettings* tools() { return app->toolSettings; }
};

TEST_F(DragDropToolDialogTest, ItemsAndToolCodesMapBothWays) {
  const int codes[] = {1, 2, 11, 3, 4, 5, 12, 13};
  for (int item = 0; item < 8; ++item) {
    SCOPED_TRACE(item);
    EXPECT_EQ(DefaultToolDialog::toolCodeOfItem(item), codes[item]);
    tools()->DefaultDragAndDropTool = codes[item];
    DefaultToolDialog dialog(window);
    dialog.show();
    EXPECT_EQ(dialog.ToolSelectButtons->checkedId(), item);
    // OK keeps the code.
    dialog.OKBtn->click();
    EXPECT_EQ(tools()->DefaultDragAndDropTool, codes[item]);
    EXPECT_EQ(dialog.result(), DefaultToolDialog::kOk);
  }
  EXPECT_EQ(DefaultToolDialog::toolCodeOfItem(-1), -1);
  EXPECT_EQ(DefaultToolDialog::toolCodeOfItem(8), -1);
}

TEST_F(DragDropToolDialogTest, ACodeWithoutAnItemSelectsNoneAndOKStoresMinusOne) {
  for (int code : {6, 7, 8, 9, 10, -1, 99}) {
    SCOPED_TRACE(code);
    tools()->DefaultDragAndDropTool = code;
    DefaultToolDialog dialog(window);
    dialog.show();
    EXPECT_EQ(dialog.ToolSelectButtons->checkedId(), -1);
    dialog.OKBtn->click();
    EXPECT_EQ(tools()->DefaultDragAndDropTool, -1);
  }
  // OK with item 6 stores Tidy with its dialog.
  DefaultToolDialog dialog(window);
  dialog.show();
  dialog.ToolSelectButtons->button(6)->click();
  dialog.OKBtn->click();
  EXPECT_EQ(tools()->DefaultDragAndDropTool, 12);
  // The two paths go back as they were.
  EXPECT_EQ(tools()->LastToolFile.toU16String(), u"/d/converted.html");
  EXPECT_EQ(tools()->LastValidateToolFile.toU16String(), u"/d/validated.html");
}

TEST_F(DragDropToolDialogTest, TheCheckBoxChangesOnlyTheCopyUntilOK) {
  {
    DefaultToolDialog dialog(window);
    dialog.show();
    EXPECT_TRUE(dialog.ShowDragDropToolDialogCheckBox->isChecked());
    dialog.ShowDragDropToolDialogCheckBox->click();
    EXPECT_EQ(dialog.toolFlags, 0x3FFF0000u);
    dialog.ToolSelectButtons->button(3)->click();
    dialog.CancelBtn->click();
    EXPECT_EQ(dialog.result(), DefaultToolDialog::kCancel);
  }
  EXPECT_EQ(tools()->Flags40, 0x3FFF0001u);
  EXPECT_EQ(tools()->DefaultDragAndDropTool, 1);
  {
    DefaultToolDialog dialog(window);
    dialog.show();
    dialog.ShowDragDropToolDialogCheckBox->click();
    dialog.close();  // the close button is Cancel
    EXPECT_EQ(dialog.result(), DefaultToolDialog::kCancel);
  }
  EXPECT_EQ(tools()->Flags40, 0x3FFF0001u);
  {
    DefaultToolDialog dialog(window);
    dialog.show();
    dialog.ShowDragDropToolDialogCheckBox->click();
    dialog.OKBtn->click();
  }
  // Only bit 0 changes.
  EXPECT_EQ(tools()->Flags40, 0x3FFF0000u);
}

TEST_F(DragDropToolDialogTest, TheProgramsDialogAnswersOneForOKAndTwoForCancelOverItsOwner) {
  installDragDropWindows();
  struct Step {
    const char* button;
    int result;
  };
  for (const Step& step : {Step{"OKBtn", 1}, Step{"CancelBtn", 2}}) {
    SCOPED_TRACE(step.button);
    QWidget* owner = nullptr;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<DefaultToolDialog*>(dragDropToolDialog());
      ASSERT_NE(dialog, nullptr);
      owner = dialog->parentWidget();
      dialog->findChild<QPushButton*>(QString::fromLatin1(step.button))->click();
    });
    EXPECT_EQ(showDragDropToolDialog(nullptr, 0), step.result);
    EXPECT_EQ(owner, window);
    EXPECT_EQ(dragDropToolDialog(), nullptr);
  }
  setDragDropWindows(nullptr);
  DragDropCommands::setDragDropWindowFactory({});
}

TEST_F(DragDropToolDialogTest, HelpOpensItsTopic) {
  started->engine->clearCalls();
  DefaultToolDialog dialog(window);
  dialog.HelpBtn->click();
  const auto calls = started->engine->callsOf("QELDisplayHelpW");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_NE(calls[0].find("35002, \"draganddrop_defaulttool_dialog.htm\""), std::string::npos) << calls[0];
}

}  // namespace
}  // namespace orvane::test
