// The program ends (the user closes the main window, its quit timer, an exit request from outside)
// while one of the Batch Wizard's dialogs, or one of the real engine library's windows it opens, is
// open over the real main window: the exit destroys the Batch Wizard window and the dialogs it owns
// with it, and the command that opened the dialog touches neither afterwards. Run under
// AddressSanitizer, a read of the freed window or a free of a window that was not made on the heap
// stops the test.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/runtimestate.h"
#include "engine/include/qelvalidator.h"
#include "batch/batchjob.h"
#include "batch/batchtarget.h"
#include "batch/ui/batchoptionsdialog.h"
#include "batch/ui/batchwizardwindow.h"
#include "batch/ui/targetlistview.h"
#include "batch/ui/targetpropertiesdialog.h"
#include "editor/mainwindow.h"
#include "tests/batch/ui/realenginerun.h"
#include "tests/editor/startedwindow.h"
#include "tests/engine/engine_binder.h"
#include "tests/support/testsupport.h"
#include "web/openfromwebdialog.h"

namespace orvane::test {
namespace {

// Runs once, at the first showing of a widget that matches.
class ShowWatcher : public QObject {
 public:
  ShowWatcher(std::function<bool(QObject*)> matches, std::function<void()> then)
      : matches_(std::move(matches)), then_(std::move(then)) {
    qApp->installEventFilter(this);
  }
  ~ShowWatcher() override { qApp->removeEventFilter(this); }
  bool seen = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!seen && event->type() == QEvent::Show && matches_(watched)) {
      seen = true;
      // From the dialog's own loop, after the showing has ended.
      QTimer::singleShot(0, qApp, then_);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<bool(QObject*)> matches_;
  std::function<void()> then_;
};

enum class ExitPath { CloseWindow, QuitTimer, ExitRequest };

const char* pathName(ExitPath path) {
  switch (path) {
    case ExitPath::CloseWindow: return ", main window closed";
    case ExitPath::QuitTimer: return ", quit timer";
    case ExitPath::ExitRequest: return ", exit request";
  }
  return "";
}

bool hasTitle(QObject* o, const char* title) {
  auto* w = qobject_cast<QWidget*>(o);
  return w && w->isWindow() && w->windowTitle() == QLatin1String(title);
}

struct DialogCase {
  const char* name;
  const char* item;  // the Batch Wizard's menu item that opens the dialog
  bool needsTarget;  // the item works on a selected target
  std::function<bool(QObject*)> isDialog;
};

TEST(WizardExitTest, ExitWhileAWizardDialogIsOpenTouchesNoFreedWindow) {
  installBatchWizardWindow();
  const auto fileDialog = [](QObject* o) { return qobject_cast<QFileDialog*>(o) != nullptr; };
  const DialogCase dialogs[] = {
      {"Batch Wizard Options", "OptionsWizard", false,
       [](QObject* o) { return qobject_cast<BatchOptionsDialog*>(o) != nullptr; }},
      {"Add URL", "TargetAddURL", false, [](QObject* o) { return qobject_cast<OpenFromWebDialog*>(o) != nullptr; }},
      {"Target Properties", "TargetProperties", true,
       [](QObject* o) { return qobject_cast<TargetPropertiesDialog*>(o) != nullptr; }},
      {"Add File(s)", "TargetAddFile", false, fileDialog},
      {"Add Folder", "TargetAddFolder", false, fileDialog},
      {"Open List", "FileOpen", false, fileDialog},
      {"Save List (a list never saved)", "FileSave", false, fileDialog},
      {"Save List As", "FileSaveAs", false, fileDialog},
      {"engine options window", "OptionsZarerizuzEngineOptions", false,
       [](QObject* o) { return hasTitle(o, "Validator engine options"); }},
      {"engine configuration editor", "OptionsHTMLConfigurationEditor", false,
       [](QObject* o) { return hasTitle(o, "Configuration editor"); }},
      {"engine About box", "HelpAbout", false, [](QObject* o) { return hasTitle(o, "About the validator engine"); }},
  };
  for (const DialogCase& dialog : dialogs) {
    for (const ExitPath path : {ExitPath::CloseWindow, ExitPath::QuitTimer, ExitPath::ExitRequest}) {
      SCOPED_TRACE(std::string(dialog.name) + pathName(path));
      TempDir dir;
      auto started = std::make_unique<StartedWindow<MainWindow>>();
      ScriptedPresenter boxes{mb::kIdCancel};
      MainWindow* window = started->window;
      RuntimeState* state = started->app->engineState;
      // The engine's windows shown as a user sees them.
      ASSERT_NO_FATAL_FAILURE(bindRealEngine(0));
      window->show();

      QAction* tools = window->findChild<QAction*>(QStringLiteral("ToolsBatchWizard"));
      ASSERT_NE(tools, nullptr);
      ASSERT_TRUE(tools->isEnabled());
      tools->trigger();
      ASSERT_NE(gBatchWizardWindow, nullptr);
      const QPointer<BatchWizardWindow> form(gBatchWizardWindow);
      form->firstUsePromptShown = true;
      form->show();
      if (dialog.needsTarget) {
        const std::filesystem::path page = dir.path() / "page.html";
        writeFileBytes(page, "<p>one</p>\n");
        BatchJob::addTargetChecked(nullptr, ensureBatchTargetList(), page.u16string().c_str(), 0x409);
        ASSERT_GT(form->targetListView->topLevelItemCount(), 0);
        form->targetListView->topLevelItem(0)->setSelected(true);
        // Nothing to ask about when the window closes: the list counts as saved.
        ensureBatchTargetList()->saved = true;
      }
      QAction* item = form->findChild<QAction*>(QString::fromLatin1(dialog.item));
      ASSERT_NE(item, nullptr);
      ASSERT_TRUE(item->isEnabled());

      // Once the dialog shows, the program is asked to end the chosen way; the window ends inside
      // the dialog's own loop.
      ShowWatcher watcher(dialog.isDialog, [state, window, path] {
        if (path == ExitPath::CloseWindow) {
          window->close();
        } else if (path == ExitPath::QuitTimer) {
          state->setStateFlags(RuntimeState::kQuit);
          window->startQuitTimer();
        } else {
          RuntimeState::requestQuit(state);
        }
      });
      // The program's exit ends every event loop (the application quits); here, where the test goes
      // on, a dialog that outlives the Batch Wizard window (the main window's file dialog) is closed
      // once the window is gone.
      QTimer quitLoops;
      quitLoops.setInterval(10);
      QObject::connect(&quitLoops, &QTimer::timeout, [&form] {
        if (!form.isNull()) return;
        if (auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget())) open->reject();
      });
      quitLoops.start();
      // Should the exit never come, the dialog is closed after minutes, and the test fails.
      QTimer giveUp;
      giveUp.setSingleShot(true);
      QObject::connect(&giveUp, &QTimer::timeout, [] {
        ADD_FAILURE() << "the exit did not end the window within 5 minutes of the dialog's showing";
        if (QWidget* open = QApplication::activeModalWidget()) open->close();
      });
      giveUp.start(300000);
      item->trigger();  // returns when the dialog's loop has ended
      giveUp.stop();

      EXPECT_TRUE(watcher.seen) << "the dialog was never shown";
      EXPECT_TRUE(form.isNull()) << "the exit did not destroy the Batch Wizard window";
      EXPECT_EQ(gBatchWizardWindow, nullptr);
      EXPECT_TRUE(state->shuttingDown.load());
      engine().FreeHandle(0, qel::kFreeAllBeforeUnload);
      started.reset();
    }
  }
}

}  // namespace
}  // namespace orvane::test
