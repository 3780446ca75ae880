// Waiting until keys a GUI test sends reach the window they are meant for: the window system's
// focus window and the application's active window are that window, not only a dialog of it.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QtCore/qtestsupport_core.h>
#include <QWidget>
#include <QWindow>

#include <string>

namespace orvane::test {

// Where a key would go now: the window system's focus window, the active window, an open pop-up, a
// modal box and the focus widget, for a failure message.
inline std::string keyboardState() {
  auto name = [](const QObject* o) {
    if (!o) return std::string("none");
    return std::string(o->metaObject()->className()) + " \"" + o->objectName().toStdString() + "\"";
  };
  return "focus window " + name(QGuiApplication::focusWindow()) + ", active window " +
         name(QApplication::activeWindow()) + ", pop-up " + name(QApplication::activePopupWidget()) + ", modal " +
         name(QApplication::activeModalWidget()) + ", focus " + name(QApplication::focusWidget());
}

// Asks for the window's activation and waits until the window system has given it: the window's
// own platform window is the focus window and the window is the active one. Shortcuts and Alt
// letters match against the active window only. QTest::qWaitForWindowActive is not enough before
// a key: it also answers true while a dialog of the window (or, for a dialog, the window it
// belongs to) has the focus, and the offscreen platform delivers an activation only when the
// event loop next runs, after a dialog that was just closed may still hold it. Gives up after
// minutes, naming the window it waited for.
inline bool waitForKeyboardIn(QWidget* widget, int timeoutMs = 5 * 60 * 1000) {
  QWidget* window = widget->window();
  window->activateWindow();
  const bool there = QTest::qWaitFor(
      [window] {
        return window->isVisible() && window->windowHandle() &&
               QGuiApplication::focusWindow() == window->windowHandle() && QApplication::activeWindow() == window;
      },
      timeoutMs);
  if (!there)
    ADD_FAILURE() << "the window " << window->objectName().toStdString()
                  << " never became the window the keyboard goes to; " << keyboardState();
  return there;
}

}  // namespace orvane::test
