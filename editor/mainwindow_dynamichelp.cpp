// The main window's dynamic help: a look at the caret of the active edit view shortly after the
// caret, the focus or the shown document changed, the scan of its line, and the dynamic help
// item's caption and the status-bar help text. An idle window does no work for it.
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QTimer>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "document/editadapter.h"
#include "document/editview.h"
#include "editor/documenttabbar.h"
#include "editor/dynamichelp.h"
#include "editor/mainenginecalls.h"
#include "editor/mainwindow.h"

namespace {

RuntimeState* helpEngineState() { return editorApplication ? editorApplication->engineState : nullptr; }

QAction* dynamicHelpItem() {
  RuntimeState* state = helpEngineState();
  return state ? static_cast<QAction*>(state->onlineHelpItem) : nullptr;
}

bool engineKnows(int32_t id, std::u16string_view name) {
  const std::u16string text(name);
  return engineKnowsName(id, text.c_str()) != 0;
}

}  // namespace

void MainWindow::setupDynamicHelpTimer() {
  EditorSettings* settings = appSettings();
  const bool on = settings && (settings->Flags5 & EditorSettings::kDynamicHelp);
  if (QAction* item = dynamicHelpItem()) item->setVisible(on);
  if (on) {
    if (!dynamicHelpTimer) {
      // One look after a burst of caret moves (a held arrow key, typing) rather than one per move.
      dynamicHelpTimer = new QTimer(this);
      dynamicHelpTimer->setSingleShot(true);
      dynamicHelpTimer->setInterval(kDynamicHelpDelayMs);
      connect(dynamicHelpTimer, &QTimer::timeout, this, [this] { updateDynamicHelp(); });
      // The connections live as long as the timer: freeing it at exit ends them.
      auto look = [this] { scheduleDynamicHelp(); };
      for (EditView* view : {primaryView, secondaryView})
        if (view) connect(view, &QsciScintilla::cursorPositionChanged, dynamicHelpTimer, look);
      for (DocumentTabBar* tabs : {primaryTabs, secondaryTabs})
        if (tabs) connect(tabs, &QTabBar::currentChanged, dynamicHelpTimer, look);
      connect(qApp, &QApplication::focusChanged, dynamicHelpTimer, look);
    }
    dynamicHelpFollowing = true;
    scheduleDynamicHelp();
    return;
  }
  dynamicHelpFollowing = false;
  dynamicHelpKind = -1;
  dynamicHelpName.setString(u"");
  if (dynamicHelpTimer) dynamicHelpTimer->stop();
}

void MainWindow::scheduleDynamicHelp() {
  if (dynamicHelpTimer && dynamicHelpFollowing) dynamicHelpTimer->start();
}

bool MainWindow::findDynamicHelpItem(const char16_t* line, int index, int flags) {
  const auto hit = findDynamicHelpItemAt(line ? std::u16string_view(line) : std::u16string_view(), index, flags,
                                         engineKnows);
  if (!hit) return false;
  dynamicHelpName.setString(hit->name.c_str());
  dynamicHelpKind = hit->kind;
  return true;
}

void MainWindow::updateDynamicHelp() {
  RuntimeState* state = helpEngineState();
  if (!state || state->shuttingDown.load() || QCoreApplication::closingDown() || !activeEditView_) return;
  const EditPosition caret = editGetCaretPos(activeEditView_);
  if (caret.column == dynamicHelpCaretColumn && caret.line == dynamicHelpCaretLine) return;
  dynamicHelpCaretColumn = caret.column;
  dynamicHelpCaretLine = caret.line;
  const std::u16string line = editGetLineText(activeEditView_, caret.line);
  dynamicHelpLine.setString(line.c_str());
  const auto hit = scanDynamicHelp(dynamicHelpLine.view(), caret.column, engineKnows);
  if (!hit) return;
  dynamicHelpName.setString(hit->name.c_str());
  dynamicHelpKind = hit->kind;
  updateDynamicHelpPane();
}

int MainWindow::updateDynamicHelpPane() {
  QAction* item = dynamicHelpItem();
  if (!item) return 0;
  const std::u16string name = dynamicHelpName.toU16String();
  const auto showHelp = [&](int32_t key, const char16_t* separator) {
    const char16_t* text = engineHelpText(key, name.c_str());
    if (!text || !*text) return;
    std::u16string shown;
    shown.reserve(100);
    shown += name;
    shown += separator;
    shown += text;
    setStatusBarText(shown.c_str(), 0);
  };
  switch (dynamicHelpKind) {
    case kDynamicHelpCssProperty:
      showHelp(main_engine::kHelpCssProperty, u": ");
      showHelp(main_engine::kHelpTag, u": ");
      break;
    case kDynamicHelpTag: showHelp(main_engine::kHelpTag, u": "); break;
    case kDynamicHelpFunction: showHelp(main_engine::kHelpFunction, u"(): "); break;
    default: break;
  }
  item->setText(QString::fromStdU16String(dynamicHelpCaption(dynamicHelpKind, name)));
  return 0;
}
