// The main window's status text (hold, colours, single line, tags, caption, update notices, beep,
// debug log) on a fake clock and date, and its message boxes over a scripted task dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QStatusBar>

#include <memory>

#include "app/debuglog.h"
#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "app/readablecolour.h"
#include "app/runtimestate.h"
#include "app/splashwindow.h"
#include "editor/mainwindow.h"
#include "editor/statusbar/statustext.h"
#include "tests/app/appfakes.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/fakeengine.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

class StatusTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    xdg = new ScopedXdgHome;
    qtApp();
    suitePresenter = new RecordingPresenter;
    engine = new FakeEngine;
    app = makeSettingsApplication().release();
    useFakeEngineModule();
    window = new MainWindow;
    destroySplashWindow();
    StatusText::setTickSourceForTesting([] { return now; });
    StatusText::setBeepForTesting([] { ++beeps; });
    setLocalDateSource([] { return today; });
  }
  static void TearDownTestSuite() {
    app->engineState->engineModule = nullptr;
    delete window;
    MainWindow::setEngineLoaderForTesting({});
    StatusText::setTickSourceForTesting({});
    StatusText::setBeepForTesting({});
    setLocalDateSource({});
    delete app;
    delete engine;
    delete suitePresenter;
    delete xdg;
  }
  void SetUp() override {
    now += 10000;  // any hold of an earlier test has ended
    StatusText::resetHoldForTesting();
    beeps = 0;
    window->mainStatusBar->show();
    window->setStatusBarText(u"start", 0);
  }

  int say(const char16_t* text, int flags) { return window->setStatusBarText(text, flags); }
  QString shown() const { return window->StatusTextStatusBarLabel->text(); }
  QColor colour() const { return window->StatusTextStatusBarLabel->palette().color(QPalette::WindowText); }
  bool bold() const { return window->StatusTextStatusBarLabel->font().bold(); }

  static inline ScopedXdgHome* xdg = nullptr;
  static inline RecordingPresenter* suitePresenter = nullptr;
  static inline FakeEngine* engine = nullptr;
  static inline EditorApplication* app = nullptr;
  static inline MainWindow* window = nullptr;
  static inline uint64_t now = 1000000;
  static inline int beeps = 0;
  static inline LocalDate today{2026, 1, 1};
};

TEST_F(StatusTest, HoldTable) {
  struct Step {
    int advanceMs;
    const char16_t* text;
    int flags;
    int result;
    const char* shownAfter;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"plain within 2 s of red is held, after 2 s shown",
       {{0, u"red", 2, 1, "red"}, {1000, u"plain", 0, 2, "red"}, {1000, u"plain", 0, 2, "red"},
        {1, u"plain", 0, 1, "plain"}}},
      {"green replaces green at once and restarts the hold",
       {{0, u"g1", 4, 1, "g1"}, {1000, u"g2", 4, 1, "g2"}, {1500, u"plain", 0, 2, "g2"}, {600, u"plain", 0, 1, "plain"}}},
      {"navy after red waits", {{0, u"red", 2, 1, "red"}, {1000, u"navy", 8, 2, "red"}}},
      {"red after red shows", {{0, u"red", 2, 1, "red"}, {10, u"red2", 0x12, 1, "red2"}}},
      {"clear within 2 s of green is held", {{0, u"green", 4, 1, "green"}, {1000, nullptr, 1, 2, "green"}}},
      {"clear without a hold", {{0, nullptr, 1, 1, ""}}},
      {"empty red changes nothing, not even the hold",
       {{0, u"", 2, 1, "start"}, {0, nullptr, 2, 1, "start"}, {10, u"plain", 0, 1, "plain"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    now += 10000;
    StatusText::resetHoldForTesting();
    say(u"start", 0);
    for (const Step& s : c.steps) {
      now += uint64_t(s.advanceMs);
      EXPECT_EQ(say(s.text, s.flags), s.result) << (s.text ? QString::fromUtf16(s.text).toStdString() : "null");
      EXPECT_EQ(shown(), QString::fromLatin1(s.shownAfter));
    }
  }
}

// Red, green and navy texts are bold, keep their hue and read on the status bar: on the light
// palette as they are (a contrast of 4.5 at least), on a dark one made lighter. Plain text takes
// the status bar's own colour, and a held colour follows a palette changed under it.
TEST_F(StatusTest, ColoursAndStyle) {
  enum Hue { kPlain, kReddish, kGreenish, kBluish };
  auto hueOf = [](const QColor& c) {
    if (c.red() > c.green() + 60 && c.red() > c.blue() + 60) return kReddish;
    if (c.green() > c.red() + 40 && c.green() > c.blue() + 40) return kGreenish;
    if (c.blue() > c.red() + 60 && c.blue() > c.green() + 60) return kBluish;
    return kPlain;
  };
  const QPalette light = QApplication::palette();
  QPalette dark = light;
  dark.setColor(QPalette::Window, QColor(45, 45, 48));
  dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
  struct Case {
    int flags;
    Hue hue;
  };
  for (const QPalette& palette : {light, dark}) {
    QApplication::setPalette(palette);
    QCoreApplication::processEvents();
    const QColor bar = window->mainStatusBar->palette().color(QPalette::Window);
    for (const Case& c : {Case{2, kReddish}, Case{4, kGreenish}, Case{8, kBluish}, Case{6, kReddish},
                          Case{0xC, kGreenish}, Case{0, kPlain}}) {
      now += 10000;
      say(u"text", c.flags);
      EXPECT_EQ(hueOf(colour()), c.hue) << c.flags << " " << colour().name().toStdString();
      EXPECT_GE(contrastRatio(colour(), bar), 4.5) << c.flags << " " << colour().name().toStdString();
      EXPECT_EQ(bold(), c.hue != kPlain) << c.flags;
      if (c.hue == kPlain) EXPECT_EQ(colour(), palette.color(QPalette::WindowText));
    }
  }
  // Navy held on the light palette: it turns readable when the palette turns dark, and plain text
  // follows the palette back.
  QApplication::setPalette(light);
  now += 10000;
  say(u"navy", 8);
  EXPECT_EQ(colour(), QColor(0, 0, 128));
  QApplication::setPalette(dark);
  QCoreApplication::processEvents();
  EXPECT_GE(contrastRatio(colour(), dark.color(QPalette::Window)), 4.5) << colour().name().toStdString();
  now += 10000;
  say(u"plain", 0);
  QApplication::setPalette(light);
  QCoreApplication::processEvents();
  EXPECT_EQ(colour(), light.color(QPalette::WindowText));
}

TEST_F(StatusTest, TextForms) {
  say(u"two\n\n\nwords", 0);
  EXPECT_EQ(shown(), QStringLiteral("two words"));
  say(u"a\nb\r\nc", 0);
  EXPECT_EQ(shown(), QStringLiteral("a b\r c"));
  say(u"a&b", 0);
  EXPECT_EQ(shown(), QStringLiteral("a&b"));
  now += 10000;
  say(u"<blink><b>Stopping link check</b> before exiting...</blink>", 0x28);
  EXPECT_EQ(shown(), QStringLiteral("Stopping link check before exiting..."));
  EXPECT_EQ(colour(), QColor(0, 0, 128));
  EXPECT_TRUE(bold());
  now += 10000;
  window->setWindowTitle(QStringLiteral("Before"));
  say(u"Green only", 4);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Before"));
  now += 10000;
  say(u"Starting\nup", 0x104);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Starting up"));
}

TEST_F(StatusTest, UpdateNoticeBoxOnTheFirstDayAndAgainAfter21Days) {
  RecordingPresenter boxes;
  EditorSettings* settings = appSettings();
  settings->QuickUpdateCheckLastMessage_proV180.setString(u"");
  settings->QuickUpdateCheckLastMessageDays_proV180 = 0;
  struct Day {
    LocalDate date;
    size_t boxesAfter;
  };
  for (const Day& d : {Day{{2026, 1, 1}, 1}, Day{{2026, 1, 2}, 1}, Day{{2026, 1, 21}, 1}, Day{{2026, 1, 22}, 2}}) {
    today = d.date;
    now += 10000;
    say(u"<b>Version 18.1</b> is out", 0xE8);
    EXPECT_EQ(boxes.boxes.size(), d.boxesAfter) << d.date.day;
    EXPECT_EQ(shown(), QStringLiteral("Version 18.1 is out"));
  }
  ASSERT_FALSE(boxes.boxes.empty());
  EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: New Update Notification");
  EXPECT_EQ(boxes.boxes[0].instruction, u"Version 18.1 is out");
  EXPECT_EQ(boxes.boxes[0].content, u"");
  EXPECT_EQ(boxes.boxes[0].type, 0x10040u);
  EXPECT_EQ(settings->QuickUpdateCheckLastMessage_proV180.view(), u"<b>Version 18.1</b> is out");
  // A new text shows a box at once.
  now += 10000;
  say(u"Other notice", 0xC8);
  EXPECT_EQ(boxes.boxes.size(), 3u);
  today = {2026, 1, 1};
}

TEST_F(StatusTest, BeepOnlyWithTheBarVisibleOrWithTags) {
  struct Case {
    bool visible;
    int flags;
    int beeps;
  };
  for (const Case& c : {Case{true, 0x10, 1}, Case{false, 0x10, 0}, Case{false, 0x30, 1}, Case{true, 0x12, 1},
                        Case{true, 0, 0}}) {
    now += 10000;
    beeps = 0;
    window->mainStatusBar->setVisible(c.visible);
    say(u"beep", c.flags);
    EXPECT_EQ(beeps, c.beeps) << c.visible << " " << c.flags;
  }
  window->mainStatusBar->show();
}

TEST_F(StatusTest, DebugLogLineWithoutPasswords) {
  app->flags |= EditorApplication::kDebugLogOn;
  const std::string path = QString::fromUtf16(getDebugLogPath(app)).toStdString();
  say(u"Plain text", 0);
  say(u"Undo failed.", 0x12);
  now += 10000;
  say(u"Could not reach https://u:pw@host/page and ftp://me@x/", 8);
  app->flags &= ~EditorApplication::kDebugLogOn;
  const std::string log = readFileBytes(path);
  EXPECT_EQ(log.find("Plain text"), std::string::npos);
  EXPECT_NE(log.find("TQELQEForm::setStatusBarText(): Undo failed., flags: 18"), std::string::npos);
  EXPECT_NE(log.find("Could not reach https://host/page and ftp://x/, flags: 8"), std::string::npos);
  EXPECT_EQ(log.find("pw"), std::string::npos);
}

TEST_F(StatusTest, MessageBoxTypes) {
  RecordingPresenter boxes;
  struct Case {
    int flags;
    unsigned type;
  };
  for (const Case& c : {Case{4, 0x10024}, Case{5, 0x10024}, Case{6, 0x10024}, Case{0xC, 0x10034}, Case{0x40C, 0x10034},
                        Case{2, 0x10040}, Case{3, 0x10040}, Case{0xA, 0x10070}, Case{0xB, 0x10070}, Case{1, 0x10010},
                        Case{9, 0x10030}, Case{8, 0x10030}, Case{0, 0x10000}, Case{0x102, 0x10040}}) {
    boxes.boxes.clear();
    now += 10000;
    window->showMessage(u"content", u"Orvane: Test", c.flags, u"instruction", nullptr);
    ASSERT_EQ(boxes.boxes.size(), 1u) << c.flags;
    EXPECT_EQ(boxes.boxes[0].type, c.type) << c.flags;
    EXPECT_EQ(boxes.boxes[0].owner, window);
  }
}

TEST_F(StatusTest, MessageEchoCaptionAndResults) {
  RecordingPresenter boxes;
  // A null or empty caption.
  window->showMessage(u"x", nullptr, 0x100, nullptr, nullptr);
  window->showMessage(u"x", u"", 0x100, nullptr, nullptr);
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].caption, u"Orvane Ruv");
  EXPECT_EQ(boxes.boxes[1].caption, u"Orvane Ruv");
  // 0x201: the status bar only, in red; the instruction when there is no content.
  boxes.boxes.clear();
  now += 10000;
  EXPECT_EQ(window->showMessage(nullptr, u"c", 0x201, u"Only the instruction", nullptr), 0);
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(shown(), QStringLiteral("Only the instruction"));
  EXPECT_EQ(colour().hslHue(), 0) << colour().name().toStdString();  // red
  // 0x102: a box, nothing in the status bar.
  now += 10000;
  say(u"unchanged", 0);
  window->showMessage(u"Information", u"c", 0x102, nullptr, nullptr);
  EXPECT_EQ(shown(), QStringLiteral("unchanged"));
  // 2 echoes plainly.
  now += 10000;
  window->showMessage(u"Echoed", u"c", 2, nullptr, nullptr);
  EXPECT_EQ(shown(), QStringLiteral("Echoed"));
  EXPECT_FALSE(bold());
  // Results: 0 without 0x400 whatever the button, the button with it, Yes 6 and No 7.
  struct Case {
    int flags;
    int answer;
    int result;
  };
  for (const Case& c : {Case{2, 1, 0}, Case{2, 2, 0}, Case{0x402, 2, 2}, Case{0x401, 100, 100}, Case{4, 6, 6},
                        Case{4, 7, 7}, Case{0x40C, 7, 7}}) {
    boxes.answer = c.answer;
    MessageBoxRequest request;
    request.addButton(u"&Custom");
    now += 10000;
    EXPECT_EQ(window->showMessage(u"q", u"c", c.flags, nullptr, &request), c.result) << c.flags << " " << c.answer;
  }
}

TEST_F(StatusTest, BackslashNShownAsWrittenOnlyWith0x800) {
  RecordingPresenter boxes;
  const char16_t* content = u"Cannot find \"a\\nb\" in /home/new\\name.";
  window->showMessage(content, u"c", 0x802, nullptr, nullptr);
  // The status echo reads as the box does: a text shown as written keeps its backslashes.
  EXPECT_EQ(shown(), QString::fromUtf16(content));
  window->showMessage(content, u"c", 0x002, nullptr, nullptr);
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(displayText(boxes.boxes[0].content), content);
  EXPECT_EQ(displayText(boxes.boxes[1].content), u"Cannot find \"a\nb\" in /home/new\name.");
  // Otherwise backslash, n breaks the box's line, and the status bar's one line shows a blank there.
  EXPECT_EQ(shown(), QStringLiteral("Cannot find \"a b\" in /home/new ame."));
}

}  // namespace
}  // namespace orvane::test
