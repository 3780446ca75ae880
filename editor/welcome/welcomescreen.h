// WelcomeScreen: the Welcome dialog the third idle pass asks for. Its timer waits until start-up
// has finished and the user works in one of the document views, then the dialog offers five
// choices (go on, the Getting Started topic, validate a URL, a local document, or a website with
// the Batch Wizard) and a check box that keeps it coming at start-up.
//
// It is given the main window: the dialog's choices reach the window's open dialog, its page
// control, the file commands' Open from the Web and the Batch Wizard's seam, and the focus test
// looks at the window's document views.
#pragma once

#include <functional>

class MainWindow;
class QObject;
class QTimer;

class WelcomeScreen {
 public:
  explicit WelcomeScreen(MainWindow& window);

  // Creates the Welcome timer (100 ms, a child of the window) once.
  void start();
  // The timer's event: waits (10 s between tests) until start-up has finished and the focus is in
  // a document view, then stops the timer for good and shows the dialog.
  void showWhenReady(QObject* sender);
  void showDialog(QObject* sender);
  void showF6Reminder();
  // The timer; null until start made it.
  QTimer* timer() const { return timer_; }

  // The timer's focus test (tests replace it; empty: the focus in primaryView or secondaryView).
  static void setFocusForTesting(std::function<bool(MainWindow*)> source);

 private:
  MainWindow& window_;
  QTimer* timer_ = nullptr;
};
