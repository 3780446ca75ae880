#include "app/enginedialogs.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <atomic>

#include "app/appservices.h"
#include "app/debuglog.h"
#include "app/editorapplication.h"
#include "app/enginebinding.h"
#include "app/enginecalls.h"
#include "app/windowplacement.h"
#include "app/runtimestate.h"

namespace {

std::atomic<DragDropWindows*> gDragDrop{nullptr};
QPointer<QDialog> gDragDropToolDialog;

bool shuttingDown() {
  RuntimeState* state = appEngineState();
  return !state || state->shuttingDown.load() != 0;
}

QWidget* mainWindowWidget() {
  MainWindowServices* window = mainWindowServices();
  return window ? window->mainWidget() : nullptr;
}

QWidget* batchWizardWindow() {
  BatchWizardState* wizard = batchWizardState();
  return wizard ? wizard->windowWidget() : nullptr;
}

QWidget* dragDropWindow() {
  DragDropWindows* windows = gDragDrop;
  return windows ? windows->dragDropWindow() : nullptr;
}

// The owner window chosen by flags: 0x1 Batch Wizard, else 0x2 drag-and-drop, else main window.
QWidget* ownerWindowByFlags(int flags) {
  if (flags & 0x1) return batchWizardWindow();
  if (flags & 0x2) return dragDropWindow();
  return mainWindowWidget();
}

int32_t editorJobHandle() {
  RuntimeState* state = appEngineState();
  return state ? RuntimeState::editorJobHandleOrNew(state) : -1;
}

// Holds the main window's count of modal work up while an engine dialog is open.
class EngineDialogGuard {
 public:
  EngineDialogGuard() : window_(mainWindowServices()) {
    if (window_) ++window_->engineDialogCount();
  }
  ~EngineDialogGuard() {
    if (window_) --window_->engineDialogCount();
  }
  EngineDialogGuard(const EngineDialogGuard&) = delete;
  EngineDialogGuard& operator=(const EngineDialogGuard&) = delete;

 private:
  MainWindowServices* window_;
};

}  // namespace

WidgetWindowActions::WidgetWindowActions(QWidget* widget) : window_(widget ? widget->window() : nullptr) {}

void WidgetWindowActions::show() {
  if (window_) window_->show();
}

void WidgetWindowActions::setFocus() {
  if (window_) window_->setFocus(Qt::OtherFocusReason);
}

void WidgetWindowActions::bringToForeground() {
  if (!window_) return;
  window_->raise();
  window_->activateWindow();
}

void WidgetWindowActions::activate() {
  if (window_) window_->activateWindow();
}

void WidgetWindowActions::restore() {
  if (!window_) return;
  const Qt::WindowStates state = window_->windowState();
  if (state & Qt::WindowMinimized)
    window_->setWindowState(state & ~Qt::WindowMinimized);
  else if (state & (Qt::WindowMaximized | Qt::WindowFullScreen))
    window_->setWindowState(state & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
}

void WidgetWindowActions::minimize() {
  if (window_) window_->setWindowState(window_->windowState() | Qt::WindowMinimized);
}

void WidgetWindowActions::maximize() {
  if (window_) window_->setWindowState((window_->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
}

int WidgetWindowActions::windowState() const {
  if (!window_) return 0;
  const Qt::WindowStates state = window_->windowState();
  if (state & Qt::WindowMinimized) return 1;
  if (state & Qt::WindowMaximized) return 2;
  return 0;
}

void WidgetWindowActions::restoreApplication() {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
}

void setDragDropWindows(DragDropWindows* windows) { gDragDrop = windows; }
DragDropWindows* dragDropWindows() { return gDragDrop; }
QDialog* dragDropToolDialog() { return gDragDropToolDialog; }

int showDragDropToolDialog(QObject*, int flags) {
  // The parent window is the chosen window when it exists; the owner is that window too, except
  // for the Batch Wizard's dialog, which the application owns (as it does when no window exists).
  QWidget* parentWindow = ownerWindowByFlags(flags);
  QWidget* owner = (flags & 0x1) ? nullptr : parentWindow;
  RuntimeState* state = appEngineState();
  if (state) state->nextDialogParent = parentWindow;
  DragDropWindows* windows = gDragDrop;
  QDialog* dialog = windows ? windows->createDragDropToolDialog(owner) : nullptr;
  gDragDropToolDialog = dialog;
  if (state) state->nextDialogParent = nullptr;
  if (!dialog) return -1;
  // The dialog is its parent window's child: an exit while it is open destroys it with that window,
  // and the run counts as cancelled. Otherwise it goes here, also when its run throws.
  const QPointer<QDialog> alive(dialog);
  struct Release {
    const QPointer<QDialog>& dialog;
    ~Release() {
      delete dialog.data();
      gDragDropToolDialog = nullptr;
    }
  } release{alive};
  const int result = dialog->exec();
  return alive ? result : int(QDialog::Rejected);
}

int openConfigurationEditor(QObject*, int page, int flags) {
  QWidget* owner = ownerWindowByFlags(flags);
  const int32_t handle = editorJobHandle();
  const int32_t answer = QEL.QELOpenConfigurationEditor
                             ? QEL.QELOpenConfigurationEditor(reinterpret_cast<intptr_t>(owner), handle, page)
                             : -1;
  if (answer < 0) reportEngineFailure(engine_failure::kConfigurationEditor, -1);
  return answer;
}

bool openZarerizuzEngineOptions(intptr_t owner, int page) {
  EngineDialogGuard guard;
  const int32_t handle = editorJobHandle();
  const int32_t answer = QEL.QELOpenZarerizuzOptions ? QEL.QELOpenZarerizuzOptions(owner, handle, page) : -1;
  return answer == 1;
}

int setWindowTopmost(intptr_t window, bool topmost, bool show) {
  QWidget* widget = reinterpret_cast<QWidget*>(window);
  if (!widget) return 1;
  const bool wasVisible = widget->isVisible();
  widget->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);  // hides a visible window
  if (wasVisible || show) {
    if (topmost)
      showWindowNoActivate(widget);
    else
      widget->show();
  }
  return 1;
}

void bringWindowToFront(WindowActions* window, uint8_t flags) {
  if (!window) return;
  if (flags & front::kAll) {
    flags |= front::kShow | front::kFocus | front::kForeground | front::kRestoreMinimized;
    if (!(flags & front::kNoAppRestore)) flags |= front::kRestoreApplication;
  }
  if (flags & front::kRestoreApplication) window->restoreApplication();
  if ((flags & front::kRestoreMinimized) && window->windowState() == 1 && !shuttingDown()) window->restore();
  if (flags & front::kShow) window->show();
  if (flags & front::kForeground) window->bringToForeground();
  if (flags & front::kFocus) window->setFocus();
  if (flags & front::kActivate) window->activate();
}

void bringWindowToFront(QWidget* window, uint8_t flags) {
  if (!window) return;
  WidgetWindowActions actions(window);
  bringWindowToFront(&actions, flags);
}

int applyWindowState(WindowActions* window, uint8_t state) {
  if (!editorApplication || shuttingDown()) return 0;
  if (!window) return -1;
  switch (state) {
    case 0:
      if (window->windowState() != 0) window->restore();
      break;
    case 1: window->minimize(); break;
    case 2: window->maximize(); break;
    default: break;  // no other window state exists here
  }
  return 0;
}

int applyWindowState(QWidget* window, uint8_t state) {
  if (!window) return applyWindowState(static_cast<WindowActions*>(nullptr), state);
  WidgetWindowActions actions(window);
  return applyWindowState(&actions, state);
}

void ShowBatchWizard(QObject* sender, uint8_t flags) {
  BatchWizardState* wizard = batchWizardState();
  if (!wizard) return;
  bool justCreated = false;
  if (!wizard->windowWidget()) {
    EditorApplication* app = editorApplication;
    if (app && (app->flags & EditorApplication::kDebugLogOn))
      writeDebugLog(app, u"ShowBatchWizard(): attempting to create Batch Wizard form");
    wizard->createWindow(mainWindowWidget());
    justCreated = true;
    if (!wizard->windowWidget()) return;
  }
  QWidget* window = wizard->windowWidget();
  if (flags & 0x3) wizard->setWindowFlagBits(BatchWizardState::kNoEmptyListPrompt);
  wizard->restoreWindow(true);
  RuntimeState* state = appEngineState();
  if (justCreated && state && state->hasStateFlags(RuntimeState::kStartedMinimized))
    window->setWindowState(window->windowState() | Qt::WindowMinimized);
  else
    window->show();
  if (justCreated && !(flags & 0x1)) wizard->openTargetList(sender, nullptr, 2);
}
