// CursorStateGuard: a long command's guard of the screen cursor, a status control's text and that
// control's cursor. It saves what its flags ask for and puts it back when it goes out of scope,
// also through an exception; in between the command switches the screen to the hourglass with
// showWaitCursor and writes progress texts into the control and the toolbar item it holds.
//
// The screen cursor is one value, as the program reads and sets it: the application's override
// cursor, of which this unit keeps at most one of its own (0 = no override, the default cursor).
#pragma once

#include <cstdint>

#include "core/strstorew.h"

class QAction;
class QWidget;

// Cursor ids in the program's numbering.
constexpr int16_t crDefault = 0;
constexpr int16_t crArrow = -2;
constexpr int16_t crIBeam = -4;
constexpr int16_t crHourGlass = -11;
constexpr int16_t crHandPoint = -21;

int16_t getScreenCursor();
void setScreenCursor(int16_t cursor);

class CursorStateGuard {
 public:
  static constexpr int kScreenCursor = 0x1;
  static constexpr int kControlText = 0x2;
  static constexpr int kControlCursor = 0x8;

  // control's text is its "text" property (labels, line edits, buttons).
  CursorStateGuard(QWidget* control, int flags);
  CursorStateGuard(QWidget* control, QAction* toolbarItem, int flags);
  ~CursorStateGuard();
  CursorStateGuard(const CursorStateGuard&) = delete;
  CursorStateGuard& operator=(const CursorStateGuard&) = delete;

  // Switches the screen to the hourglass unless the guard already did (guards made with 0x1).
  void showWaitCursor();

  QWidget* control;
  QAction* toolbarItem;
  int flags;
  StrStoreW* savedText = nullptr;
  int16_t savedScreenCursor = 0;
  int16_t screenCursorCopy = 0;
  int16_t currentScreenCursor = 0;
  int16_t savedControlCursor = 0;
  int16_t controlCursorCopy = 0;
  int16_t currentControlCursor = 0;
};
