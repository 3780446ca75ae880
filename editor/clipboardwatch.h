// ClipboardWatch: the main window's side of the clipboard monitor. While clipboard watching is on
// it follows the clipboard's changes; a text copied in another application that is a checkable
// document opens in a new document tab, validated afterwards and the window raised when the user
// asked for that. The judgement is clipboardmonitor.h's.
#pragma once

#include <QObject>

#include <functional>

class WindowFrame;

class ClipboardWatch : public QObject {
 public:
  // A child of the window; it reaches the window's status text, tabs and raising through frame.
  explicit ClipboardWatch(WindowFrame& frame);

  // Follows the clipboard's changes while the editor options ask for it, and no longer once
  // they do not.
  void followOption();
  // Follows them no longer (the window is on its way out).
  void stop();
  // Whether the clipboard's changes are followed.
  bool watching() const { return watching_; }

  // Examines a changed clipboard while watching is on and the program is not in front, and opens
  // a checkable document it holds.
  void onClipboardChange();

  // Whether one of the program's windows is in front (tests replace it; empty: the application's
  // state).
  static void setApplicationActiveForTesting(std::function<bool()> source);

 private:
  WindowFrame& frame_;
  bool watching_ = false;
};
