// Window placement and screen scaling: the placement text every remembering window saves and
// restores, fitting bounds onto the desktop, and the pixels-per-inch questions the interface asks
// before it sizes controls. The screen's facts come through `ScreenFacts` (the primary QScreen
// unless a test or another caller installs its own).
//
// Bounds are a window's client geometry (QWidget::geometry; normalGeometry while maximized). The
// desktop's right and bottom edges are exclusive (left + width, top + height). Under Wayland the
// compositor places windows itself: sizes and the maximized state still apply.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>
#include <optional>

#include "core/strstoreexw.h"

class QToolBar;
class QWidget;

// The screen facts the placement and scaling rules read at each call.
class ScreenFacts {
 public:
  virtual ~ScreenFacts() = default;
  // Logical pixels per inch, rounded (96 is 100 % scaling).
  virtual int pixelsPerInch() const = 0;
  // The rectangle that bounds all screens.
  virtual QRect desktopRect() const = 0;
  virtual QSize primaryScreenSize() const = 0;
  // The primary screen without panels and docks.
  virtual QRect workArea() const = 0;
  // The work area of the screen that holds the point (the primary one when none does). One screen
  // has one work area, so facts of a single screen give the primary's.
  virtual QRect workAreaAt(const QPoint& point) const {
    (void)point;
    return workArea();
  }
};

// The facts in use: the installed ones, else those of the primary QScreen.
const ScreenFacts& screenFacts();
// Installs facts (not owned; null goes back to the primary QScreen). Main thread only.
void setScreenFacts(const ScreenFacts* facts);

// Flags of storeWindowPlacement.
constexpr unsigned kPlacementSizeOnly = 1;  // keep the stored position, write only the size
// Bit of the flag word (value 4) of a placement text.
constexpr int kPlacementMaximized = 1;

// Rewrites the placement text from the window: the list "1,6,left,top,width,height,flags,ppi,".
// False (text unchanged) for a null window.
bool storeWindowPlacement(StrStoreExW& placement, QWidget* window, unsigned flags = 0);
// Applies a placement text of at least four values (rescaled when the pixels per inch changed,
// fitted whole onto the screen as setWindowBoundsOnScreen fits, maximized when its flag says so).
// False, with nothing changed, otherwise. An Exception raised inside comes out as
// "2018031902: <class>: <message>".
bool applyWindowPlacement(const StrStoreExW& placement, QWidget* window);
// Restores the saved placement; without one, centres the window on its owner window (its parent's
// window), else on the main window set with setPlacementMainWindow, else on the primary screen's
// work area, fitted whole onto the screen, and returns false. An Exception comes out as
// "2018031901: <class>: <message>".
bool centerWindowOnOwner(const StrStoreExW& placement, QWidget* window);
// The window that windows without an owner are centred on (not owned; the application object sets
// it when the main window exists; a destroyed window counts as none).
void setPlacementMainWindow(QWidget* mainWindowInstance);

// Applies bounds after fitting them onto the desktop (fitBoundsOntoDesktop, which picks the screen:
// the one that holds the top-left corner) and then whole onto that screen's work area: a width or
// height larger than the area is cut to it, and the bounds are moved onto it. A null left or top
// takes the window's own; a null or negative width or height takes the window's own. The window
// manager's frame is not known before the window is framed: once it is, the frame, title bar
// included, is fitted onto the work area too (as keepFrameOnScreen does), also when the window was
// fitted at an earlier showing.
void setWindowBoundsOnScreen(QWidget* window, const int* left, const int* top, const int* width, const int* height);
// The client bounds that put a window's frame (the window manager's title bar and borders, frame
// outside the client bounds) wholly on the area: a side too long for the area less the frame is
// cut to it, then the frame is moved onto the area (its top-left corner wins when it still cannot
// fit). Bounds whose frame lies on the area come back unchanged.
QRect fitFrameOntoArea(const QRect& client, const QMargins& frame, const QRect& area);
// Once the window manager has framed the top-level window (on its first showing), fits its frame
// onto the work area of its screen, title bar included: its minimum size is first lowered to what
// that area allows less the frame, after makeRoom (when given) had the chance to lower the minimum
// sizes of the window's own parts for the client size allowed. A maximized or full screen window
// is left to the window manager. Later, a window whose minimum height grows beyond what its screen
// allows (a part shown or grown) has makeRoom called again, and one that ends up larger than its
// screen allows (a window manager holding it to an older minimum) is fitted again; where it stands
// is the user's. Calling it again replaces makeRoom.
void keepFrameOnScreen(QWidget* window, std::function<void(const QSize& allowed)> makeRoom = {});
// Moves left and top onto the desktop: a top above it or left of it goes to its edge; a top or
// left within 50 pixels of its bottom or right edge (or beyond) goes to that edge minus the
// height or width. Left and top end at least at the desktop's top-left corner, so a window larger
// than the desktop keeps its title bar on it. True when either changed.
bool fitBoundsOntoDesktop(int& left, int& top, int width, int height);
// Fits the window's current bounds; moves it only when the fitting changed something.
void moveWindowOntoScreen(QWidget* window);
// Shows the window without activating it.
void showWindowNoActivate(QWidget* window);

int getScreenPixelsPerInch();
bool isDpiScaled();     // not 96
bool isDpiAbove96();    // more than 96
bool isHighDpiScreen(); // 144 or more
// A size written for 96 pixels per inch, for the current screen (truncated toward zero).
int scaleForDpi(int value);
// The same rule for a given density.
int scaleForDpiAt(int pixelsPerInch, int value);

// The horizontal padding of a toolbar's tool button at a density: none at 96; on a vertical
// toolbar trunc(2 s); on a horizontal one 0 below 144 and trunc(9 s) from 144 on for a button
// that shows a caption, trunc(5 s) for one that does not (s = ppi / 96).
std::optional<int> toolbarItemMargin(int pixelsPerInch, bool verticalToolbar, bool hasCaption);
// Sets that padding on the tool buttons of the toolbar's plain and menu actions (separators and
// widget actions are left alone).
void scaleToolbarItemMargins(QToolBar* toolbar);
