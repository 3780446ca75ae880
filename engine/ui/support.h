// What the engine's windows share: the dialog mode, the GUI-thread rule, the owner window, message
// boxes that show every text as plain text, and the lock held while an engine window is open.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <utility>


class QWidget;

namespace qelengine::ui {

// Key 16900: 0 interactive, 1 accept, 2 cancel.
int32_t dialogMode();
// True in a QApplication on its own thread: only there are windows shown.
bool onGuiThread();
// The owner window: a live widget of the application named by `owner`, else the active window; a
// value that names no live widget (a stale pointer) is never used.
QWidget* ownerWidget(intptr_t owner);

// A window for one modal run, made on the heap as a child of its owner. The owner may be destroyed
// while the window runs (the program ends from inside the window's loop) and take the window along;
// a window on the stack cannot survive that. The run then counts as cancelled, and nothing of the
// window is touched again; otherwise the window goes when this object does.
template <class Window>
class ModalWindow {
 public:
  template <class... Args>
  explicit ModalWindow(Args&&... args) : window_(new Window(std::forward<Args>(args)...)) {}
  ~ModalWindow() { delete window_.data(); }
  ModalWindow(const ModalWindow&) = delete;
  ModalWindow& operator=(const ModalWindow&) = delete;

  Window& operator*() const { return *window_; }
  Window* operator->() const { return window_.data(); }
  // The window's answer; QDialog::Rejected when the window was destroyed during its run.
  int exec() {
    const int answer = window_->exec();
    return window_ ? answer : QDialog::Rejected;
  }
  bool alive() const { return !window_.isNull(); }

 private:
  QPointer<Window> window_;
};

// Records a display request for 16901 and 17900.
void recordDisplayRequest(int32_t request, int32_t options, const QString& text);

// A modal message box with a plain-text text; answers the button pressed (QMessageBox::NoButton
// when its parent was destroyed while it was open).
QMessageBox::StandardButton askPlain(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton);
// A label that never reads its text as markup.
QLabel* plainLabel(const QString& text, QWidget* parent = nullptr);

// The advisory lock (flock) on the engine-windows lock file, held while the options window or the
// configuration editor is open, so a starting program can tell that one is.
class WindowLock {
 public:
  WindowLock();
  ~WindowLock();
  WindowLock(const WindowLock&) = delete;
  WindowLock& operator=(const WindowLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace qelengine::ui
