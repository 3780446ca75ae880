// The engine's dialogs over their owner windows, the drag-and-drop tool dialog, the Batch Wizard
// window's creation, and bringing windows to the front or into a state.
#include "app/enginedialogs.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QMainWindow>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/debuglog.h"
#include "app/editorapplication.h"
#include "app/enginebinding.h"
#include "app/runtimestate.h"
#include "tests/app/appfakes.h"
#include "tests/support/fakeengine.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

class RecordingWindowActions : public WindowActions {
 public:
  std::vector<std::string> log;
  int state = 0;
  void show() override { log.push_back("show"); }
  void setFocus() override { log.push_back("focus"); }
  void bringToForeground() override { log.push_back("foreground"); }
  void activate() override { log.push_back("activate"); }
  void restore() override { log.push_back("restore"); }
  void minimize() override { log.push_back("minimize"); }
  void maximize() override { log.push_back("maximize"); }
  int windowState() const override { return state; }
  void restoreApplication() override { log.push_back("restoreApplication"); }
};

using Log = std::vector<std::string>;

class MainWindowWithWidget : public FakeMainWindow {
 public:
  QWidget* widget = nullptr;
  int countDuringCall = -1;
  QWidget* mainWidget() override { return widget; }
};

class EngineDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    qtApp();
    app = std::make_unique<EditorApplication>(&editorApplication);
    app->engineState->engineModule = &standIn;
  }
  void TearDown() override {
    if (app) app->engineState->engineModule = nullptr;
    app.reset();
  }
  ScopedXdgHome xdg;
  RecordingPresenter presenter;
  FakeEngine fake;
  int standIn = 0;
  std::unique_ptr<EditorApplication> app;
};

TEST_F(EngineDialogs, BringWindowToFrontRunsItsActionsInOrder) {
  struct Row {
    uint8_t flags;
    int state;
    bool shuttingDown;
    Log expected;
  };
  const Row rows[] = {
      {0x01, 1, false, {"restoreApplication", "restore", "show", "foreground", "focus"}},
      {0x01, 0, false, {"restoreApplication", "show", "foreground", "focus"}},
      {0x81, 1, false, {"restore", "show", "foreground", "focus"}},
      {0x10, 1, false, {"activate"}},
      {0x01, 1, true, {"restoreApplication", "show", "foreground", "focus"}},  // minimized form while shutting down
      {0x3E, 2, false, {"show", "foreground", "focus", "activate"}},           // 0x20 only acts on a minimized form
  };
  for (const Row& row : rows) {
    RecordingWindowActions form;
    form.state = row.state;
    app->engineState->shuttingDown = row.shuttingDown ? 1 : 0;
    bringWindowToFront(&form, row.flags);
    EXPECT_EQ(form.log, row.expected) << "flags " << int(row.flags);
  }
  app->engineState->shuttingDown = 0;
  bringWindowToFront(static_cast<WindowActions*>(nullptr), 0x01);  // nothing happens
}

TEST_F(EngineDialogs, WindowStateTable) {
  struct Row {
    bool shuttingDown;
    bool hasWindow;
    int formState;
    uint8_t state;
    int result;
    Log expected;
  };
  const Row rows[] = {
      {true, true, 1, 0, 0, {}},   {true, false, 0, 0, 0, {}},   // shutting down: nothing, also for no form
      {false, false, 0, 0, -1, {}},                              // no form
      {false, true, 0, 0, 0, {}},                                // normal form to normal: nothing sent
      {false, true, 1, 0, 0, {"restore"}}, {false, true, 2, 0, 0, {"restore"}},
      {false, true, 0, 1, 0, {"minimize"}}, {false, true, 0, 2, 0, {"maximize"}},
      {false, true, 0, 7, 0, {}},                                // no such state here
  };
  for (const Row& row : rows) {
    RecordingWindowActions form;
    form.state = row.formState;
    app->engineState->shuttingDown = row.shuttingDown ? 1 : 0;
    EXPECT_EQ(applyWindowState(row.hasWindow ? &form : nullptr, row.state), row.result);
    EXPECT_EQ(form.log, row.expected);
  }
  app->engineState->shuttingDown = 0;
  app->engineState->engineModule = nullptr;
  app.reset();
  RecordingWindowActions form;
  EXPECT_EQ(applyWindowState(&form, 1), 0);  // without the application object
  EXPECT_TRUE(form.log.empty());
}

TEST_F(EngineDialogs, AMinimizedMainWindowComesBack) {
  QMainWindow window;
  window.show();
  window.setWindowState(Qt::WindowMinimized);
  ASSERT_TRUE(window.isMinimized());
  bringWindowToFront(&window, 0x01);
  EXPECT_FALSE(window.isMinimized());
  EXPECT_TRUE(window.isVisible());

  window.setWindowState(Qt::WindowMaximized);
  EXPECT_EQ(applyWindowState(&window, 0), 0);
  EXPECT_FALSE(window.isMaximized());
  EXPECT_EQ(applyWindowState(&window, 1), 0);
  EXPECT_TRUE(window.isMinimized());
}

TEST_F(EngineDialogs, TopmostOnAndOff) {
  QWidget window;
  window.show();
  EXPECT_EQ(setWindowTopmost(reinterpret_cast<intptr_t>(&window), true, false), 1);
  EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(window.isVisible());  // shown again after the flag change
  EXPECT_TRUE(window.testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_EQ(setWindowTopmost(reinterpret_cast<intptr_t>(&window), false, false), 1);
  EXPECT_FALSE(window.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(window.isVisible());

  QWidget hidden;
  setWindowTopmost(reinterpret_cast<intptr_t>(&hidden), true, false);
  EXPECT_FALSE(hidden.isVisible());  // neither visible nor asked to show
  setWindowTopmost(reinterpret_cast<intptr_t>(&hidden), true, true);
  EXPECT_TRUE(hidden.isVisible());
  EXPECT_EQ(setWindowTopmost(0, true, true), 1);
}

MainWindowWithWidget* gCounting = nullptr;
int32_t throwingOptions(intptr_t, int32_t, int32_t) {
  gCounting->countDuringCall = gCounting->engineDialogCount();
  throw std::runtime_error("engine window failed");
}
int32_t countingOptions(intptr_t, int32_t, int32_t) {
  gCounting->countDuringCall = gCounting->engineDialogCount();
  return 1;
}

TEST_F(EngineDialogs, EngineOptionsAnswersAndTheDialogCount) {
  MainWindowWithWidget window;
  app->engineState->editorJobHandle = 5;
  fake.answer("QELOpenZarerizuzOptions", 4, 1);
  fake.answer("QELOpenZarerizuzOptions", 4, 2);
  EXPECT_TRUE(openZarerizuzEngineOptions(0, 4));
  EXPECT_FALSE(openZarerizuzEngineOptions(0, 4));  // only exactly 1 counts
  EXPECT_EQ(fake.callsOf("QELOpenZarerizuzOptions").back(), "QELOpenZarerizuzOptions(0, 5, 4)");
  EXPECT_TRUE(presenter.boxes.empty());

  gCounting = &window;
  QEL.QELOpenZarerizuzOptions = &countingOptions;
  EXPECT_TRUE(openZarerizuzEngineOptions(0, 1));
  EXPECT_EQ(window.countDuringCall, 1);
  QEL.QELOpenZarerizuzOptions = &throwingOptions;
  EXPECT_THROW(openZarerizuzEngineOptions(0, 1), std::runtime_error);
  EXPECT_EQ(window.countDuringCall, 1);
  EXPECT_EQ(window.engineDialogCount(), 0);  // balanced through the exception
  gCounting = nullptr;
}

TEST_F(EngineDialogs, ConfigurationEditorMakesTheHandleFirstAndReportsFailure) {
  QWidget mainWidget;
  MainWindowWithWidget window;
  window.widget = &mainWidget;
  fake.answer("QELGetNewHandle", 1, 3);
  fake.answer("QELHTMLConfiguration", FakeEngine::kAny, 0);
  fake.answer("QELOpenConfigurationEditor", 0, 0);
  EXPECT_EQ(openConfigurationEditor(nullptr, 0, 0), 0);
  EXPECT_EQ(fake.callsOf("QELGetNewHandle"), std::vector<std::string>{"QELGetNewHandle(1)"});
  EXPECT_EQ(fake.callsOf("QELOpenConfigurationEditor"), std::vector<std::string>{"QELOpenConfigurationEditor(ptr, 3, 0)"});
  EXPECT_TRUE(presenter.boxes.empty());

  fake.answer("QELOpenConfigurationEditor", 4, -2);
  EXPECT_EQ(openConfigurationEditor(nullptr, 4, 1), -2);  // no Batch Wizard window: no owner
  EXPECT_EQ(fake.callsOf("QELOpenConfigurationEditor").back(), "QELOpenConfigurationEditor(0, 3, 4)");
  ASSERT_EQ(presenter.boxes.size(), 1u);
  EXPECT_EQ(presenter.boxes[0].caption, u"Orvane: Error Opening Configuration Editor");
}

// A tool dialog that notes the parent window set for it and answers without showing.
class ToolDialog : public QDialog {
 public:
  ToolDialog(QWidget* owner, int answer) : QDialog(owner), answer_(answer) {}
  int exec() override { return answer_; }

 private:
  int answer_;
};

class FakeDragDrop : public DragDropWindows {
 public:
  QWidget* window = nullptr;
  bool makes = true;
  std::vector<std::pair<QWidget*, QWidget*>> made;  // owner, parent window at creation
  FakeDragDrop() { setDragDropWindows(this); }
  ~FakeDragDrop() override { setDragDropWindows(nullptr); }
  QWidget* dragDropWindow() override { return window; }
  QDialog* createDragDropToolDialog(QWidget* owner) override {
    made.emplace_back(owner, editorApplication->engineState->nextDialogParent);
    return makes ? new ToolDialog(owner, 7) : nullptr;
  }
};

class WizardWithWindow : public FakeBatchWizard {
 public:
  QWidget* window = nullptr;
  bool factoryMakes = true;
  std::unique_ptr<QWidget> made;
  QWidget* owner = nullptr;
  uint32_t flagBits = 0;
  int restores = 0;
  std::vector<int> openedWithFlags;
  QWidget* windowWidget() override { return window; }
  QWidget* createWindow(QWidget* o) override {
    owner = o;
    if (!factoryMakes) return nullptr;
    made = std::make_unique<QWidget>();
    window = made.get();
    return window;
  }
  void restoreWindow(bool restoreIfMinimized) override {
    ++restores;
    FakeBatchWizard::restoreWindow(restoreIfMinimized);
  }
  void setWindowFlagBits(uint32_t bits) override { flagBits |= bits; }
  int openTargetList(QObject*, const StrStoreW* path, int flags) override {
    EXPECT_EQ(path, nullptr);
    openedWithFlags.push_back(flags);
    return 0;
  }
};

TEST_F(EngineDialogs, DragDropToolDialogOwners) {
  QWidget mainWidget, wizardWidget, dragWidget;
  MainWindowWithWidget window;
  window.widget = &mainWidget;
  WizardWithWindow wizard;
  FakeDragDrop dragDrop;
  struct Row {
    int flags;
    bool windows;
    QWidget* owner;
    QWidget* parent;
  };
  const Row rows[] = {
      {0, true, &mainWidget, &mainWidget},   {1, true, nullptr, &wizardWidget},
      {2, true, &dragWidget, &dragWidget},   {3, true, nullptr, &wizardWidget},
      {0, false, nullptr, nullptr},          {1, false, nullptr, nullptr},
      {2, false, nullptr, nullptr},          {3, false, nullptr, nullptr},
  };
  for (const Row& row : rows) {
    window.widget = row.windows ? &mainWidget : nullptr;
    wizard.window = row.windows ? &wizardWidget : nullptr;
    dragDrop.window = row.windows ? &dragWidget : nullptr;
    dragDrop.made.clear();
    EXPECT_EQ(showDragDropToolDialog(nullptr, row.flags), 7);
    ASSERT_EQ(dragDrop.made.size(), 1u);
    EXPECT_EQ(dragDrop.made[0].first, row.owner) << row.flags << row.windows;
    EXPECT_EQ(dragDrop.made[0].second, row.parent) << row.flags << row.windows;
    EXPECT_EQ(app->engineState->nextDialogParent, nullptr);
    EXPECT_EQ(dragDropToolDialog(), nullptr);
  }
  dragDrop.makes = false;
  EXPECT_EQ(showDragDropToolDialog(nullptr, 0), -1);
}

TEST_F(EngineDialogs, ShowBatchWizardMakesTheWindowOnce) {
  app->flags |= EditorApplication::kDebugLogOn;
  const auto logText = [&] {
    return readFileBytes(QString::fromStdU16String(getDebugLogPath(app.get())).toStdString());
  };
  QWidget mainWidget;
  MainWindowWithWidget window;
  window.widget = &mainWidget;
  {
    WizardWithWindow wizard;
    ShowBatchWizard(nullptr, 0);
    ASSERT_NE(wizard.window, nullptr);
    EXPECT_EQ(wizard.owner, &mainWidget);
    EXPECT_TRUE(wizard.window->isVisible());
    EXPECT_EQ(wizard.openedWithFlags, std::vector<int>{2});  // the remembered list, once
    EXPECT_EQ(wizard.flagBits, 0u);
    EXPECT_EQ(wizard.restores, 1);
    const std::string first = logText();
    EXPECT_NE(first.find("ShowBatchWizard(): attempting to create Batch Wizard form"), std::string::npos);

    wizard.window->setWindowState(Qt::WindowMinimized);
    ShowBatchWizard(nullptr, 2);  // the window exists: restored and shown, no log line, no reopening
    EXPECT_FALSE(wizard.window->isMinimized());
    EXPECT_EQ(wizard.openedWithFlags.size(), 1u);
    EXPECT_EQ(wizard.flagBits, BatchWizardState::kNoEmptyListPrompt);
    EXPECT_EQ(logText(), first);
  }
  {
    WizardWithWindow wizard;
    app->engineState->setStateFlags(RuntimeState::kStartedMinimized);
    ShowBatchWizard(nullptr, 1);  // "-minimize", flags 1: minimized, no reopening
    ASSERT_NE(wizard.window, nullptr);
    EXPECT_TRUE(wizard.window->isMinimized());
    EXPECT_TRUE(wizard.openedWithFlags.empty());
    EXPECT_EQ(wizard.flagBits, BatchWizardState::kNoEmptyListPrompt);
    app->engineState->clearStateFlags(RuntimeState::kStartedMinimized);
  }
  {
    WizardWithWindow wizard;
    wizard.factoryMakes = false;
    ShowBatchWizard(nullptr, 0);  // no window results: the call ends
    EXPECT_EQ(wizard.restores, 0);
    EXPECT_TRUE(wizard.openedWithFlags.empty());
  }
}

}  // namespace
}  // namespace orvane::test
