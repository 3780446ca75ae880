#include "app/windowplacement.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>
#include <QWidgetAction>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/app/widgettestapp.h"

namespace {

std::string narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }
std::string text(const StrStoreExW& t) { return narrow(t.text.toU16String()); }
StrStoreExW placementText(const char* s) {
  StrStoreExW t;
  t = std::u16string(s, s + std::char_traits<char>::length(s));
  return t;
}

class FakeScreen : public ScreenFacts {
 public:
  int ppi = 96;
  QRect desktop{0, 0, 1920, 1080};
  QRect work{0, 0, 1920, 1040};
  std::function<void()> onRead;  // may throw
  int pixelsPerInch() const override {
    if (onRead) onRead();
    return ppi;
  }
  QRect desktopRect() const override {
    if (onRead) onRead();
    return desktop;
  }
  QSize primaryScreenSize() const override { return desktop.size(); }
  QRect workArea() const override {
    if (onRead) onRead();
    return work;
  }
  // Screens side by side: the work area of the one that holds the point (the primary's otherwise).
  std::vector<QRect> screens;
  QRect workAreaAt(const QPoint& point) const override {
    for (const QRect& area : screens)
      if (area.contains(point)) return area;
    return workArea();
  }
};

class Placement : public ::testing::Test {
 protected:
  void SetUp() override { setScreenFacts(&screen); }
  void TearDown() override {
    setScreenFacts(nullptr);
    setPlacementMainWindow(nullptr);
  }
  FakeScreen screen;
};

TEST_F(Placement, RestoreTable) {
  struct Case {
    const char* text;
    int ppi;
    QRect desktop;
    bool applied;
    QRect bounds;  // the form starts at 50, 60, 200 x 100
    bool maximized;
  };
  const QRect big(0, 0, 3840, 2160);
  const QRect hd(0, 0, 1920, 1080);
  const QRect start(50, 60, 200, 100);
  const Case cases[] = {
      {"1,4,10,20,300,200,", 96, hd, true, QRect(10, 20, 300, 200), false},
      {"1,4,10,20,300,200,", 144, hd, true, QRect(10, 20, 300, 200), false},  // no density: no rescaling
      {"", 96, hd, false, start, false},
      {"not a list", 96, hd, false, start, false},
      {"1,3,10,20,300,", 96, hd, false, start, false},
      {"1,6,10,20,300,", 96, hd, false, start, false},  // the count does not match
      {"1,6,100,80,640,480,0,96,", 144, big, true, QRect(150, 120, 960, 720), false},
      {"1,6,100,80,640,480,0,96,", 96, big, true, QRect(100, 80, 640, 480), false},
      {"1,6,100,80,640,480,0,144,", 96, big, true, QRect(66, 53, 426, 320), false},
      {"1,6,100,80,640,480,0,72,", 144, big, true, QRect(100, 80, 640, 480), false},
      {"1,6,100,80,640,480,0,1000,", 144, big, true, QRect(100, 80, 640, 480), false},
      {"1,6,100,80,-1,-1,0,96,", 144, big, true, QRect(150, 120, 200, 100), false},
      {"1,4,100,80,-1,300,", 96, hd, true, QRect(100, 80, 200, 300), false},
      // The bottom 40 pixels are a panel's: the window ends above it.
      {"1,4,10,1030,300,200,", 96, hd, true, QRect(10, 840, 300, 200), false},
      {"1,4,10,1029,300,200,", 96, hd, true, QRect(10, 840, 300, 200), false},
      {"1,4,-300,20,300,200,", 96, hd, true, QRect(0, 20, 300, 200), false},
      {"1,4,1900,20,300,200,", 96, hd, true, QRect(1620, 20, 300, 200), false},
      {"1,4,10,-40,300,200,", 96, hd, true, QRect(10, 0, 300, 200), false},
      // Taller than the screen: cut to its work area, from its top.
      {"1,4,10,1050,300,1200,", 96, hd, true, QRect(10, 0, 300, 1040), false},
      {"1,4,-1,-1,300,200,", 96, hd, true, QRect(0, 0, 300, 200), false},
      {"1,5,10,20,300,200,1,", 96, hd, true, QRect(10, 20, 300, 200), true},
      {"1,4,10,20,300,200,", 96, hd, true, QRect(10, 20, 300, 200), false},  // four values never maximize
      {"1,6,10,20,300,200,0,96,", 96, hd, true, QRect(10, 20, 300, 200), false},
      // Values far out of range neither overflow nor crash.
      {"1,6,2147483647,-2147483648,2147483647,2147483647,0,96,", 960, hd, true,
       QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.ppi));
    screen.ppi = c.ppi;
    screen.desktop = c.desktop;
    QWidget form;
    form.setGeometry(start);
    EXPECT_EQ(applyWindowPlacement(placementText(c.text), &form), c.applied);
    if (c.maximized) {
      EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
    } else {
      EXPECT_FALSE(form.windowState() & Qt::WindowMaximized);
      if (c.bounds.width() == QWIDGETSIZE_MAX) {
        EXPECT_EQ(form.geometry().topLeft(), c.bounds.topLeft());
      } else {
        EXPECT_EQ(form.geometry(), c.bounds);
      }
    }
  }
}

// A stored placement lands whole on the work area of the screen that holds its top-left corner
// (once moved onto the desktop): a side longer than the area is cut to it, a window hanging off an
// edge or under a panel moves onto the area; bounds that fit stay.
TEST_F(Placement, RestoredPlacementLiesWhollyOnItsScreen) {
  struct Case {
    const char* what;
    const char* text;
    QRect placed;
  } cases[] = {
      {"fits: left alone", "1,4,100,80,600,400,", QRect(100, 80, 600, 400)},
      {"larger than the screen", "1,4,180,60,1560,1040,", QRect(0, 24, 1024, 744)},
      {"too wide only", "1,4,100,60,1560,500,", QRect(0, 60, 1024, 500)},
      {"too tall only", "1,4,100,60,600,900,", QRect(100, 24, 600, 744)},
      {"under the top panel", "1,4,500,0,600,400,", QRect(424, 24, 600, 400)},
      {"hangs past the bottom right", "1,4,900,600,300,200,", QRect(724, 568, 300, 200)},
      {"far off the desktop", "1,4,5000,4000,300,200,", QRect(724, 568, 300, 200)},
      {"left of the desktop", "1,4,-500,100,300,200,", QRect(0, 100, 300, 200)},
      {"kept at 192 pixels per inch, shown at 96", "1,6,200,100,1600,1200,0,192,", QRect(100, 50, 800, 600)},
      {"on the right screen of two", "1,4,1500,100,300,200,", QRect(1300, 100, 300, 200)},
      {"larger than the right screen", "1,4,1100,0,1000,900,", QRect(1024, 0, 576, 900)},
  };
  screen.desktop = QRect(0, 0, 1024, 768);
  screen.work = QRect(0, 24, 1024, 744);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool twoScreens = std::string(c.what).find("right screen") != std::string::npos;
    screen.desktop = twoScreens ? QRect(0, 0, 1600, 900) : QRect(0, 0, 1024, 768);
    screen.screens = twoScreens ? std::vector<QRect>{QRect(0, 24, 1024, 744), QRect(1024, 0, 576, 900)}
                                : std::vector<QRect>{};
    QWidget form;
    form.setGeometry(50, 60, 200, 100);
    ASSERT_TRUE(applyWindowPlacement(placementText(c.text), &form));
    EXPECT_EQ(form.geometry(), c.placed);
  }
  // Maximized: the bounds it returns to lie on the screen too.
  screen.desktop = QRect(0, 0, 800, 600);  // the offscreen platform's screen
  screen.work = QRect(0, 0, 800, 600);
  screen.screens.clear();
  QWidget form;
  ASSERT_TRUE(applyWindowPlacement(placementText("1,6,700,500,1600,1200,1,96,"), &form));
  form.show();
  QApplication::processEvents();
  EXPECT_TRUE(form.isMaximized());
  form.showNormal();
  QApplication::processEvents();
  EXPECT_TRUE(screen.work.contains(form.frameGeometry())) << form.frameGeometry().width() << "x"
                                                          << form.frameGeometry().height();
}

TEST_F(Placement, CenterWindowOnOwnerUsesTheSavedPlacement) {
  QWidget form;
  form.setGeometry(50, 60, 200, 100);
  EXPECT_TRUE(centerWindowOnOwner(placementText("1,4,10,20,300,200,"), &form));
  EXPECT_EQ(form.geometry(), QRect(10, 20, 300, 200));
  EXPECT_FALSE(centerWindowOnOwner(placementText("1,4,10,20,300,200,"), nullptr));
  EXPECT_FALSE(applyWindowPlacement(placementText("1,4,10,20,300,200,"), nullptr));
}

TEST_F(Placement, CenterWindowOnOwnerWithoutPlacement) {
  QWidget owner;
  owner.setGeometry(100, 100, 800, 600);
  QWidget dialog(&owner, Qt::Window);
  dialog.resize(200, 100);
  EXPECT_FALSE(centerWindowOnOwner(placementText("1,3,10,20,300,"), &dialog));
  EXPECT_EQ(dialog.geometry(), QRect(400, 350, 200, 100));

  // No owner: the main window, when one is set.
  QWidget mainWindowInstance;
  mainWindowInstance.setGeometry(1000, 200, 400, 400);
  setPlacementMainWindow(&mainWindowInstance);
  QWidget lone;
  lone.resize(200, 100);
  EXPECT_FALSE(centerWindowOnOwner(placementText(""), &lone));
  EXPECT_EQ(lone.geometry(), QRect(1100, 350, 200, 100));

  // Centred on an owner near the screen's corner, or larger than the screen: on the screen whole.
  QWidget corner;
  corner.setGeometry(1700, 900, 400, 300);
  QWidget beside(&corner, Qt::Window);
  beside.resize(600, 400);
  EXPECT_FALSE(centerWindowOnOwner(placementText(""), &beside));
  EXPECT_EQ(beside.geometry(), QRect(1320, 640, 600, 400));
  QWidget large(&owner, Qt::Window);
  large.resize(2400, 1300);
  EXPECT_FALSE(centerWindowOnOwner(placementText(""), &large));
  EXPECT_EQ(large.geometry(), QRect(0, 0, 1920, 1040));

  // The main window itself, or none: the primary screen's work area.
  EXPECT_FALSE(centerWindowOnOwner(placementText(""), &mainWindowInstance));
  EXPECT_EQ(mainWindowInstance.geometry(), QRect(760, 320, 400, 400));
  setPlacementMainWindow(nullptr);
  EXPECT_FALSE(centerWindowOnOwner(placementText(""), &lone));
  EXPECT_EQ(lone.geometry(), QRect(860, 470, 200, 100));
}

TEST_F(Placement, SaveTable) {
  struct Case {
    const char* before;
    Qt::WindowState state;
    unsigned flags;
    int ppi;
    const char* after;
  };
  const Case cases[] = {
      {"", Qt::WindowNoState, 0, 96, "1,6,100,80,640,480,0,96,"},
      {"garbage", Qt::WindowNoState, 0, 120, "1,6,100,80,640,480,0,120,"},
      {"", Qt::WindowNoState, kPlacementSizeOnly, 96, "1,6,-1,-1,640,480,0,96,"},
      {"1,6,5,6,7,8,1,144,", Qt::WindowNoState, kPlacementSizeOnly, 96, "1,6,5,6,640,480,0,96,"},
      {"1,6,5,6,7,8,1,144,", Qt::WindowMinimized, 0, 96, "1,6,5,6,7,8,0,96,"},
      {"", Qt::WindowMinimized, 0, 96, "1,6,-1,-1,-1,-1,0,96,"},
      {"1,7,5,6,7,8,1,144,99,", Qt::WindowNoState, 0, 96, "1,7,100,80,640,480,0,96,99,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    screen.ppi = c.ppi;
    QWidget form;
    form.setGeometry(100, 80, 640, 480);
    form.setWindowState(c.state);
    StrStoreExW t = placementText(c.before);
    EXPECT_TRUE(storeWindowPlacement(t, &form, c.flags));
    EXPECT_EQ(text(t), c.after);
  }
  StrStoreExW t = placementText("1,4,1,2,3,4,");
  EXPECT_FALSE(storeWindowPlacement(t, nullptr));
  EXPECT_EQ(text(t), "1,4,1,2,3,4,");
}

TEST_F(Placement, SizeOnlyTextRestoresAtTheDesktopCorner) {
  QWidget form;
  form.setGeometry(100, 80, 640, 480);
  StrStoreExW t;
  ASSERT_TRUE(storeWindowPlacement(t, &form, kPlacementSizeOnly));
  QWidget other;
  ASSERT_TRUE(applyWindowPlacement(t, &other));
  EXPECT_EQ(other.geometry(), QRect(0, 0, 640, 480));
}

TEST_F(Placement, RoundTripOfShownWindows) {
  screen.desktop = QRect(0, 0, 800, 600);  // the offscreen platform's screen
  QWidget form;
  form.setGeometry(100, 80, 300, 200);
  form.show();
  StrStoreExW normal;
  ASSERT_TRUE(storeWindowPlacement(normal, &form));
  EXPECT_EQ(text(normal), "1,6,100,80,300,200,0,96,");
  form.setGeometry(10, 10, 50, 50);
  ASSERT_TRUE(applyWindowPlacement(normal, &form));
  EXPECT_EQ(form.geometry(), QRect(100, 80, 300, 200));

  form.showMaximized();
  QApplication::processEvents();
  StrStoreExW maximized;
  ASSERT_TRUE(storeWindowPlacement(maximized, &form));
  EXPECT_EQ(text(maximized), "1,6,100,80,300,200,1,96,");
  form.hide();

  QWidget again;
  ASSERT_TRUE(applyWindowPlacement(maximized, &again));
  again.show();
  QApplication::processEvents();
  EXPECT_TRUE(again.isMaximized());
  again.showNormal();
  QApplication::processEvents();
  EXPECT_EQ(again.geometry(), QRect(100, 80, 300, 200));
}

// The message of the Exception that body raises.
std::string failureText(const std::function<void()>& body) {
  try {
    body();
  } catch (const Exception& e) {
    return narrow(e.message());
  }
  return "<no exception>";
}

TEST_F(Placement, FailuresAreWrappedWithTheirTags) {
  QWidget form;
  screen.onRead = [] { throw Exception(u"no screen"); };
  EXPECT_EQ(failureText([&] { applyWindowPlacement(placementText("1,4,10,20,300,200,"), &form); }),
            "2018031902: Exception: no screen");
  EXPECT_EQ(failureText([&] { centerWindowOnOwner(placementText("1,4,10,20,300,200,"), &form); }),
            "2018031901: Exception: 2018031902: Exception: no screen");
  // Centring without a placement fails once wrapped.
  screen.onRead = [] { throw EOutOfMemoryError(u"full"); };
  EXPECT_EQ(failureText([&] { centerWindowOnOwner(placementText(""), &form); }), "2018031901: EOutOfMemoryError: full");
  // Other exceptions pass through unchanged.
  screen.onRead = [] { throw std::runtime_error("other"); };
  EXPECT_THROW(centerWindowOnOwner(placementText("1,4,10,20,300,200,"), &form), std::runtime_error);
}

TEST_F(Placement, BoundsOntoScreen) {
  QWidget form;
  form.setGeometry(100, 80, 300, 200);
  const int top = 1500;
  const int width = 500;
  const int negative = -1;
  setWindowBoundsOnScreen(&form, nullptr, &top, &width, &negative);
  EXPECT_EQ(form.geometry(), QRect(100, 840, 500, 200));
  setWindowBoundsOnScreen(nullptr, nullptr, nullptr, nullptr, nullptr);

  form.setGeometry(-50, 300, 300, 200);
  moveWindowOntoScreen(&form);
  EXPECT_EQ(form.geometry(), QRect(0, 300, 300, 200));
  moveWindowOntoScreen(nullptr);

  int l = 1869, t = 1029;
  EXPECT_FALSE(fitBoundsOntoDesktop(l, t, 300, 200));
  l = 1870;
  EXPECT_TRUE(fitBoundsOntoDesktop(l, t, 300, 200));
  EXPECT_EQ(l, 1620);
  EXPECT_EQ(t, 1029);
}

// Bounds kept from a larger screen fit the one the window opens on: a side longer than its work
// area is cut to it and starts at the area's edge; a side that fits keeps its place.
TEST_F(Placement, BoundsFromALargerScreenFitTheScreen) {
  screen.desktop = QRect(0, 0, 1024, 768);
  screen.work = QRect(0, 24, 1024, 744);
  struct Case {
    QRect stored, placed;
  } cases[] = {
      {QRect(180, 60, 1560, 960), QRect(0, 24, 1024, 744)},  // both sides too long
      {QRect(100, 60, 1560, 500), QRect(0, 60, 1024, 500)},  // too wide only
      {QRect(100, 60, 600, 900), QRect(100, 24, 600, 744)},  // too tall only
      {QRect(100, 60, 600, 400), QRect(100, 60, 600, 400)},  // fits: left alone
  };
  for (const Case& c : cases) {
    QWidget form;
    const int l = c.stored.x(), t = c.stored.y(), w = c.stored.width(), h = c.stored.height();
    setWindowBoundsOnScreen(&form, &l, &t, &w, &h);
    EXPECT_EQ(form.geometry(), c.placed) << c.stored.width() << "x" << c.stored.height();
  }
}

// The frame the window manager puts around the client bounds (title bar above, borders around)
// lands wholly on the area: sides too long for the area less the frame are cut, then the frame is
// moved onto it.
TEST(FrameOntoArea, FitsTheFrameTitleBarIncluded) {
  const QRect area(0, 0, 1024, 768);
  const QMargins openbox(1, 20, 1, 5);
  struct Case {
    const char* what;
    QRect client, fitted;
    QMargins frame;
    QRect area;
  } cases[] = {
      {"cut to the screen: the title bar above its top", QRect(0, 0, 1024, 768), QRect(1, 20, 1022, 743), openbox,
       area},
      {"fits: left alone", QRect(20, 20, 984, 728), QRect(20, 20, 984, 728), openbox, area},
      {"too tall only", QRect(100, 0, 600, 900), QRect(100, 20, 600, 743), openbox, area},
      {"hangs past the bottom right", QRect(700, 600, 400, 300), QRect(623, 463, 400, 300), openbox, area},
      {"left of and above the area", QRect(-50, -30, 300, 200), QRect(1, 20, 300, 200), openbox, area},
      {"no frame", QRect(0, 0, 1024, 768), QRect(0, 0, 1024, 768), QMargins(), area},
      {"a work area below a panel, at scale 2", QRect(0, 0, 512, 438), QRect(1, 34, 510, 347), QMargins(1, 10, 1, 3),
       QRect(0, 24, 512, 360)},
      {"a second screen to the right", QRect(1900, 100, 1200, 600), QRect(1921, 100, 1198, 600), openbox,
       QRect(1920, 0, 1200, 1000)},
      {"a frame larger than the area keeps its top-left corner on it", QRect(0, 0, 10, 10), QRect(1, 20, 1, 1),
       QMargins(1, 20, 1, 5), QRect(0, 0, 1, 1)},
      {"no area: left alone", QRect(5, 5, 10, 10), QRect(5, 5, 10, 10), openbox, QRect()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QRect fitted = fitFrameOntoArea(c.client, c.frame, c.area);
    EXPECT_EQ(fitted, c.fitted);
    if (c.area.width() > c.frame.left() + c.frame.right() && c.area.height() > c.frame.top() + c.frame.bottom()) {
      EXPECT_TRUE(c.area.contains(fitted.marginsAdded(c.frame)));
    }
  }
  // Values far out of range neither overflow nor crash.
  const QRect huge = fitFrameOntoArea(QRect(0, 0, 600, 600), QMargins(2147483647, 0, 0, 2147483647), area);
  EXPECT_EQ(huge.width(), 1);
}

TEST_F(Placement, ShowWithoutActivating) {
  // The offscreen platform activates every window it shows, so only the request is visible here.
  QWidget tip;
  showWindowNoActivate(&tip);
  EXPECT_TRUE(tip.isVisible());
  EXPECT_TRUE(tip.testAttribute(Qt::WA_ShowWithoutActivating));
  showWindowNoActivate(nullptr);
}

TEST_F(Placement, ScaleForDpi) {
  struct Case {
    int ppi;
    int value;
    int scaled;
  };
  const Case cases[] = {{96, 10, 10},  {96, -5, -5},   {96, 7, 7},   {120, 10, 12}, {120, -5, -6},
                        {120, 0, 0},   {144, 5, 7},    {144, -5, -7}, {144, 10, 15}, {72, 10, 7},
                        {960, 2147483647, 2147483647}, {960, -2147483647 - 1, -2147483647 - 1}};
  for (const Case& c : cases) {
    screen.ppi = c.ppi;
    EXPECT_EQ(scaleForDpi(c.value), c.scaled) << c.ppi << " " << c.value;
  }
  struct Density {
    int ppi;
    bool scaled, above96, high;
  };
  for (const Density& d : {Density{96, false, false, false}, Density{72, true, false, false},
                           Density{120, true, true, false}, Density{144, true, true, true}}) {
    screen.ppi = d.ppi;
    EXPECT_EQ(getScreenPixelsPerInch(), d.ppi);
    EXPECT_EQ(isDpiScaled(), d.scaled) << d.ppi;
    EXPECT_EQ(isDpiAbove96(), d.above96) << d.ppi;
    EXPECT_EQ(isHighDpiScreen(), d.high) << d.ppi;
  }
}

TEST_F(Placement, ToolbarMargins) {
  struct Case {
    int ppi;
    bool vertical, caption;
    int margin;  // -1: left alone
  };
  const Case cases[] = {{96, false, true, -1}, {96, true, false, -1}, {120, true, true, 2},  {144, true, false, 3},
                        {120, false, true, 0}, {143, false, true, 0}, {144, false, true, 13}, {192, false, true, 18},
                        {120, false, false, 6}, {144, false, false, 7}, {72, false, false, 3}};
  for (const Case& c : cases) {
    const std::optional<int> m = toolbarItemMargin(c.ppi, c.vertical, c.caption);
    EXPECT_EQ(m.value_or(-1), c.margin) << c.ppi << " " << c.vertical << " " << c.caption;
  }

  QToolBar bar;
  bar.setToolButtonStyle(Qt::ToolButtonIconOnly);
  QAction* plain = bar.addAction(QStringLiteral("Plain"));  // icon-only style without an icon: shows its text
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::red);
  QAction* iconOnly = bar.addAction(QIcon(pixmap), QStringLiteral("Icon"));
  QAction* separator = bar.addSeparator();
  QMenu menu;
  QAction* menuAction = menu.menuAction();
  menuAction->setIcon(QIcon(pixmap));
  menuAction->setText(QStringLiteral("Menu"));
  bar.addAction(menuAction);
  auto* widgetAction = new QWidgetAction(&bar);
  widgetAction->setDefaultWidget(new QLineEdit);
  bar.addAction(widgetAction);

  auto sheet = [&](QAction* a) { return bar.widgetForAction(a) ? bar.widgetForAction(a)->styleSheet() : QString(); };
  screen.ppi = 96;
  scaleToolbarItemMargins(&bar);
  EXPECT_TRUE(sheet(plain).isEmpty());

  screen.ppi = 144;
  scaleToolbarItemMargins(&bar);
  EXPECT_TRUE(sheet(plain).contains(QStringLiteral("padding-left: 13px"))) << sheet(plain).toStdString();
  EXPECT_TRUE(sheet(iconOnly).contains(QStringLiteral("padding-left: 7px"))) << sheet(iconOnly).toStdString();
  EXPECT_TRUE(sheet(menuAction).contains(QStringLiteral("padding-right: 7px")));
  EXPECT_TRUE(sheet(separator).isEmpty());
  EXPECT_TRUE(sheet(widgetAction).isEmpty());

  bar.setOrientation(Qt::Vertical);
  scaleToolbarItemMargins(&bar);
  EXPECT_TRUE(sheet(plain).contains(QStringLiteral("padding-left: 3px")));
}

}  // namespace
