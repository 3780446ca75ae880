// StatusText: the main window's status text, the one place where short messages reach the user
// without a dialog, with the hints of the menus and buttons pointed at and the caret's line and
// column in the status bar. The window owns it and answers its status-text seam through it.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

#include "core/strstorew.h"

class DeferredCommandHandler;
struct MainWindowControls;
class WindowFrame;

class StatusText {
 public:
  // controls: the status bar's labels and the results window's pages; frame: the window as the
  // status text's owner, the document and view in front and the window's own status-text seam;
  // wizard: the Batch Wizard's status line, which shows the hints too.
  StatusText(MainWindowControls& controls, WindowFrame& frame, DeferredCommandHandler& wizard);

  // The status text: a flag word chooses plain, red, green or navy text, a beep, tags removed, the
  // caption mirrored, or an update notice that is also shown once in a box; an emphasised text is
  // held for two seconds against routine texts that follow it. 2 when the text was held back, else 1.
  int setText(const char16_t* text, int flags);
  // The status label's text as it is given (no flags, no hold).
  void setLabelText(const char16_t* text);
  // The text's colour for the current palette: red, green or navy as the last text asked, moved
  // until it reads on the status bar; else the status bar's own.
  void applyColour();

  // A progress text whose work is over goes: when the status text still reads it (or a hint stands
  // in for it), the status text is emptied, whatever hold the text had; another text stays.
  void endProgressText(const QString& text);

  // A hint of a menu or a button pointed at: it shows in the status bar (and the Batch Wizard's and
  // the browser panel's), replacing the text there while it lasts.
  void showHint(const QString& hint);
  // The hints of a menu or a button last only while it is pointed at: when the pointer leaves
  // (an empty hint) or the last menu closes, the status text the first hint replaced comes back,
  // unless something else was written over the hint meanwhile.
  void endHint();

  // Shows the caret's line and column in the status bar, at most twice a second; a place held back
  // is shown once the half second is over.
  void updateCaretPosition();
  void showCaretPosition();
  // Whether a caret place waits to be shown.
  bool caretPositionPending() const { return caretPositionPending_; }

  // The millisecond tick of the status texts and the system beep (through the tests' hooks when set).
  static uint64_t tickCount();
  static void beep();
  // The tick and the beep (tests replace them; empty: the application's), and the end of any hold.
  static void setTickSourceForTesting(std::function<uint64_t()> source);
  static void setBeepForTesting(std::function<void()> beep);
  static void resetHoldForTesting();

 private:
  // The text on one line, mirrored in the window's caption when the flags ask it.
  void setSingleLine(const char16_t* text, unsigned flags);

  MainWindowControls& controls_;
  WindowFrame& frame_;
  DeferredCommandHandler& wizard_;
  // The colour bits of the last text (red, green, navy; 0 plain) and when its hold began.
  unsigned colour_ = 0;
  uint64_t holdStartTick_ = 0;
  // The last hint, as the Batch Wizard takes it; while a hint shows: the status text and colour it
  // replaced, and the hint as it shows.
  StrStoreW hintText_{0, size_t(0)};
  bool hintShowing_ = false;
  QString textBeforeHint_;
  unsigned colourBeforeHint_ = 0;
  QString hintShown_;
  // The caret place held back, and when the last one was shown.
  bool caretPositionPending_ = false;
  uint64_t caretPositionTick_ = 0;
};
