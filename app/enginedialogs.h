// The engine's dialogs opened over the right owner window (the Zarerizuz Engine Options and the
// Configuration Editor), the default drag-and-drop tool dialog, the Batch Wizard window's creation,
// and the helpers that bring the program's windows to the front or into a window state.
//
// Owner choice by a flags word: 0x1 the Batch Wizard window, else 0x2 the drag-and-drop window,
// else the main window. Owner windows are passed to the engine as QWidget* in an intptr_t, 0 for
// none. Window actions go through WindowActions, so that they can be recorded in tests.
#pragma once

#include <cstdint>

#include <QPointer>

class QDialog;
class QObject;
class QWidget;

// What these helpers do to a top-level window.
class WindowActions {
 public:
  virtual ~WindowActions() = default;
  virtual void show() = 0;
  virtual void setFocus() = 0;
  // Raises the window and makes it the active window.
  virtual void bringToForeground() = 0;
  virtual void activate() = 0;
  // Takes the window out of its minimized state, else out of its maximized state.
  virtual void restore() = 0;
  virtual void minimize() = 0;
  virtual void maximize() = 0;
  // 0 normal, 1 minimized, 2 maximized.
  virtual int windowState() const = 0;
  // Un-minimizes every top-level window of the program.
  virtual void restoreApplication() = 0;
};

// WindowActions over a widget's window; does nothing once the widget is gone.
class WidgetWindowActions : public WindowActions {
 public:
  explicit WidgetWindowActions(QWidget* widget);
  void show() override;
  void setFocus() override;
  void bringToForeground() override;
  void activate() override;
  void restore() override;
  void minimize() override;
  void maximize() override;
  int windowState() const override;
  void restoreApplication() override;

 private:
  QPointer<QWidget> window_;
};

// The drag-and-drop windows of the tools subsystem: the small drag-and-drop window (null while it
// does not exist) and the default drag-and-drop tool dialog's factory.
class DragDropWindows {
 public:
  virtual ~DragDropWindows() = default;
  virtual QWidget* dragDropWindow() = 0;
  // Makes a DefaultToolDialog owned by owner (null: the application); null when none results.
  // Its exec() gives the modal result.
  virtual QDialog* createDragDropToolDialog(QWidget* owner) = 0;
};
// Installs them (null removes them); the caller keeps them alive while installed.
void setDragDropWindows(DragDropWindows* windows);
DragDropWindows* dragDropWindows();
// The drag-and-drop tool dialog while showDragDropToolDialog shows it, else null.
QDialog* dragDropToolDialog();

// Shows the drag-and-drop tool dialog modally; its modal result, or -1 when no dialog results.
int showDragDropToolDialog(QObject* sender, int flags);
// Opens the engine's Configuration Editor at page; the engine's answer (a negative one is
// reported).
int openConfigurationEditor(QObject* sender, int page, int flags);
// Opens the engine's options window at page; true when the engine answers 1 (something changed).
// The main window's engineDialogCount is raised meanwhile.
bool openZarerizuzEngineOptions(intptr_t owner, int page);
// Puts the window into or out of the always-on-top band; shows it again when it was visible or
// show is set (without activating it when topmost). Always 1.
int setWindowTopmost(intptr_t window, bool topmost, bool show);

// Bits of bringWindowToFront.
namespace front {
constexpr uint8_t kAll = 0x01;  // 0x02, 0x04, 0x08, 0x20 and 0x40 (0x40 left out with kNoAppRestore)
constexpr uint8_t kShow = 0x02;
constexpr uint8_t kFocus = 0x04;
constexpr uint8_t kForeground = 0x08;
constexpr uint8_t kActivate = 0x10;
constexpr uint8_t kRestoreMinimized = 0x20;
constexpr uint8_t kRestoreApplication = 0x40;
constexpr uint8_t kNoAppRestore = 0x80;
}  // namespace front

// Brings a window to the user's attention by flag bits, in the order 0x40, 0x20, 0x02, 0x08, 0x04,
// 0x10. Null: nothing.
void bringWindowToFront(WindowActions* window, uint8_t flags);
void bringWindowToFront(QWidget* window, uint8_t flags);
// 0 normal (restores a minimized or maximized window), 1 minimized, 2 maximized; other states do
// nothing. 0, also while shutting down (then nothing is done); -1 for no window.
int applyWindowState(WindowActions* window, uint8_t state);
int applyWindowState(QWidget* window, uint8_t state);

// Creates the Batch Wizard window when needed and shows it (minimized when just created in a
// "-minimize" run). flags & 3: no empty-list prompt; flags & 1 clear: a new window reopens the
// remembered target list.
void ShowBatchWizard(QObject* sender, uint8_t flags);
