// The splash screen: a small frameless window in the middle of the screen with the product's title,
// the maker's rights notice, a link to the maker's site and one status line that each start-up
// step updates. Status texts also go to the debug log while it is on, and to the main window's
// status bar once the program has started.
#pragma once

#include <QLabel>
#include <QWidget>

class SplashWindow : public QWidget {
  Q_OBJECT
 public:
  explicit SplashWindow(QWidget* parent = nullptr);

  QLabel* LoadingLabel;
  QLabel* Copyright;
  QLabel* StatusLabel;
  QLabel* QELHomeLinkLabel;

 protected:
  // Dragging with the left button held moves the window, as a caption bar would.
  void mouseMoveEvent(QMouseEvent* event) override;
};

// The splash screen while it exists, else null.
SplashWindow* splashWindow();
// Shows the splash screen unless its option (Flags5 bit 0x100) is off, the program started
// minimized, or one exists already.
void showSplashWindow();
// Reports a start-up step: the debug log (a null text logs the bare prefix), the splash screen,
// and the status bar once started (flags bit 0: the status bar's flag 0x100 as well).
void setSplashStatus(const char16_t* text, int flags);
// Closes and destroys the splash screen when one exists.
void destroySplashWindow();
