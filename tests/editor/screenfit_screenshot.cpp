// The real program's main window on a 1024x768 screen managed by a real window manager (openbox on an
// X server of the test's own), at scale 1 and 2, on a first start and with bounds kept from a larger
// screen: once the window manager has framed the window, the whole frame (title bar included) lies
// on the screen's available area, and the status bar and the results window's lower edge are drawn
// on the screen. The same for a dialog whose kept placement is larger than the screen.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QSet>
#include <QStatusBar>
#include <QTimer>
#include <QWindow>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "document/inserters.h"
#include "editor/documenttabbar.h"
#include "editor/idletasks.h"
#include "editor/mainwindow.h"
#include "platform/registry.h"
#include "tests/app/appfakes.h"
#include "tests/editor/realprogram.h"
#include "tests/support/screenshot.h"
#include "tests/support/testsupport.h"

extern char** environ;

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

// The program of that name on PATH, or nothing.
std::optional<std::string> onPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string rest = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= rest.size()) {
    const size_t end = std::min(rest.find(':', start), rest.size());
    const fs::path candidate = fs::path(rest.substr(start, end - start)) / name;
    if (!rest.substr(start, end - start).empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return std::nullopt;
}

// Reads from fd until a line ends or the process behind it ends; the line, or nothing when none
// came within the deadline (minutes: it is only reached when the program hangs).
std::optional<std::string> readLine(int fd, int deadlineMs) {
  std::string line;
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < deadlineMs) {
    pollfd p{fd, POLLIN, 0};
    const int r = ::poll(&p, 1, int(deadlineMs - waited.elapsed()));
    if (r <= 0) continue;
    char c;
    const ssize_t n = ::read(fd, &c, 1);
    if (n <= 0) return std::nullopt;  // the writer ended first
    if (c == '\n') return line;
    line += c;
  }
  return std::nullopt;
}

// An X server of its own (Xvfb) of the given size with openbox managing its screen, for the life of
// the object. ready() says whether both run; why() says what is missing otherwise.
class ManagedScreen {
 public:
  explicit ManagedScreen(const std::string& size) {
    const std::optional<std::string> xvfb = onPath("Xvfb");
    const std::optional<std::string> openbox = onPath("openbox");
    if (!xvfb) {
      why_ = "Xvfb is not installed";
      return;
    }
    if (!openbox) {
      why_ = "openbox is not installed (tools/install-deps.sh installs it)";
      return;
    }
    // The server writes its display number to the pipe once it accepts connections.
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) {
      why_ = "no pipe";
      return;
    }
    const std::string fdText = "3";
    std::vector<std::string> serverArgs{*xvfb, "-displayfd", fdText, "-screen", "0", size, "-nolisten", "tcp"};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    server_ = spawn(serverArgs, &actions, nullptr);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ready[1]);
    const std::optional<std::string> number = server_ > 0 ? readLine(ready[0], 120000) : std::nullopt;
    ::close(ready[0]);
    if (!number || number->empty()) {
      why_ = "Xvfb did not start";
      return;
    }
    display_ = ":" + *number;

    // openbox runs its start-up command once it manages the screen: that line says it is ready.
    int started[2];
    if (::pipe2(started, O_CLOEXEC) != 0) {
      why_ = "no pipe";
      return;
    }
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, started[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (std::string(*e).rfind("DISPLAY=", 0) != 0) env.emplace_back(*e);
    env.push_back("DISPLAY=" + display_);
    manager_ = spawn({*openbox, "--sm-disable", "--startup", "echo managing"}, &actions, &env);
    posix_spawn_file_actions_destroy(&actions);
    ::close(started[1]);
    std::optional<std::string> line;
    while (manager_ > 0 && (line = readLine(started[0], 120000)) && *line != "managing") {
    }
    ::close(started[0]);
    if (!line) {
      why_ = "openbox did not start on " + display_;
      return;
    }
  }
  ~ManagedScreen() {
    for (pid_t pid : {manager_, server_}) {
      if (pid <= 0) continue;
      ::kill(pid, SIGTERM);
      int status = 0;
      ::waitpid(pid, &status, 0);
    }
  }
  bool ready() const { return why_.empty(); }
  const std::string& why() const { return why_; }
  const std::string& display() const { return display_; }

 private:
  static pid_t spawn(const std::vector<std::string>& args, posix_spawn_file_actions_t* actions,
                     const std::vector<std::string>* env) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    if (env) {
      for (const std::string& e : *env) envp.push_back(const_cast<char*>(e.c_str()));
      envp.push_back(nullptr);
    }
    pid_t pid = 0;
    if (::posix_spawn(&pid, args[0].c_str(), actions, nullptr, argv.data(), env ? envp.data() : environ) != 0)
      return 0;
    return pid;
  }
  std::string why_;
  std::string display_;
  pid_t server_ = 0;
  pid_t manager_ = 0;
};

// Sets an environment variable for the object's life.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* v = std::getenv(name)) old_ = v;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Processes events until done() holds or the deadline (minutes: reached only when it never does).
bool waitUntil(const std::function<bool()>& done, int deadlineMs) {
  QElapsedTimer waited;
  waited.start();
  while (!done() && waited.elapsed() < deadlineMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  return done();
}

std::string text(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height());
}

// The share of the widget's own drawing that the screen (its image in 32-bit RGB) shows where
// the widget stands.
double shareDrawnOnScreen(QWidget* widget, const QImage& screen, double ratio) {
  const QImage own = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QPoint at = widget->mapToGlobal(QPoint(0, 0)) * ratio;
  int64_t same = 0;
  for (int y = 0; y < own.height(); ++y)
    for (int x = 0; x < own.width(); ++x) {
      const QPoint p = at + QPoint(x, y);
      if (screen.rect().contains(p) && screen.pixel(p) == own.pixel(x, y)) ++same;
    }
  return own.isNull() ? 0.0 : double(same) / (double(own.width()) * own.height());
}

// The part of the widget's rectangle (in its own coordinates) that its parents up to its window
// leave uncut.
QRect uncutByParents(QWidget* widget) {
  QRect shown = widget->rect();
  QPoint offset(0, 0);  // the widget's place in the parent reached so far
  for (QWidget* w = widget; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
    offset += w->pos();
    shown &= w->parentWidget()->rect().translated(-offset);
  }
  return shown;
}

// What the screen shows of a title bar: the frame's part above the client area, in device pixels,
// holds more than two colours (openbox's shaded bar and its caption).
int titleBarColours(const QImage& shot, const QRect& frame, const QRect& client, double scale) {
  const QRect title(QPoint(frame.left(), frame.top()), QPoint(frame.right(), client.top() - 1));
  const QRect drawn(title.topLeft() * scale, title.size() * scale);
  QSet<QRgb> colours;
  for (int y = std::max(0, drawn.top()); y <= std::min(shot.height() - 1, drawn.bottom()); ++y)
    for (int x = std::max(0, drawn.left()); x <= std::min(shot.width() - 1, drawn.right()); ++x)
      colours.insert(shot.pixel(x, y));
  return int(colours.size());
}

struct Case {
  const char* name;
  double scale;
  bool keptFromLargerScreen;
};

class ScreenFit : public ::testing::TestWithParam<Case> {};

// The window on a 1024x768 screen with openbox, once started and framed: the frame (title bar
// included) on the screen's available area, the status bar and the whole results window drawn on
// the screen.
TEST_P(ScreenFit, TheWholeWindowLiesOnTheScreen) {
  const Case c = GetParam();
  ManagedScreen managed("1024x768x24");
  if (!managed.ready()) GTEST_SKIP() << "no window manager could be started: " << managed.why();
  ScopedEnv display("DISPLAY", managed.display());
  ScopedEnv platform("QT_QPA_PLATFORM", "xcb");
  ScopedEnv scale("QT_SCALE_FACTOR", std::to_string(c.scale));
  TempDir home;
  ScopedEnv homeVar("HOME", home.path().string());
  ScopedXdgHome xdg;
  if (c.keptFromLargerScreen) {
    // The bounds a run on a 1920x1200 screen kept.
    Registry registry;
    ASSERT_TRUE(registry.openKey(std::u16string(kSettingsRootKey) + u"\\Editor\\Interface", true));
    registry.writeInteger(u"MainFormLeft", 180);
    registry.writeInteger(u"MainFormTop", 60);
    registry.writeInteger(u"MainFormWidth", 1560);
    registry.writeInteger(u"MainFormHeight", 1040);
  }
  runRealProgram({}, [&](MainWindow* window, RecordingPresenter&) {
    // The start-up's idle passes finish the window (the inserters' toolbar among its rows); once
    // their stages are over the window is at rest.
    ASSERT_TRUE(waitUntil([&] { return window->idleTasks->idlePassCount >= 10; }, 300000));
    EXPECT_NE(window->StatusTextStatusBarLabel->text(), QStringLiteral("Finishing up..."));
    QWindow* handle = window->windowHandle();
    ASSERT_NE(handle, nullptr);
    QScreen* screen = window->screen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->devicePixelRatio(), c.scale);
    const QRect area = screen->availableGeometry();
    // Framed by openbox and fitted, with the document's tab strip shown (the last row the start
    // adds), every part given its minimum height, and the window laid out in its new size: the
    // status bar and the whole results window inside the client area, on the screen, above one
    // another.
    auto frame = [&] { return handle->frameGeometry(); };
    auto partsFit = [&] { return window->minimumSizeHint().height() <= window->height(); };
    QStatusBar* bar = window->statusBar();
    QWidget* results = window->ResultsWindow;
    auto globalRect = [](QWidget* part) { return QRect(part->mapToGlobal(QPoint(0, 0)), part->size()); };
    auto laidOut = [&] {
      for (QWidget* part : {static_cast<QWidget*>(bar), results})
        if (!window->geometry().contains(globalRect(part)) || uncutByParents(part) != part->rect()) return false;
      return globalRect(bar).bottom() == window->geometry().bottom() &&
             globalRect(results).bottom() < globalRect(bar).top();
    };
    const bool onScreen = waitUntil(
        [&] {
          return handle->isExposed() && !handle->frameMargins().isNull() && area.contains(frame()) &&
                 window->primaryTabs->isVisible() && partsFit() && laidOut();
        },
        60000);
    // The screen shows the window as it now stands once it has been drawn so: the status bar and
    // the results window where they are.
    QImage shot;
    auto drawn = [&] {
      shot = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
      for (QWidget* part : {static_cast<QWidget*>(bar), results})
        if (shareDrawnOnScreen(part, shot, c.scale) <= 0.9) return false;
      return true;
    };
    EXPECT_TRUE(onScreen && waitUntil(drawn, 60000));
    if (shot.isNull()) shot = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    saveScreenshotImage(shot, std::string("screenfit_") + c.name);
    ASSERT_FALSE(handle->frameMargins().isNull()) << "openbox framed no window";
    EXPECT_TRUE(onScreen) << "frame " << text(frame()) << " (client " << text(window->geometry())
                          << ", minimum height " << window->minimumHeight() << ", its parts' "
                          << window->minimumSizeHint().height() << ") on the available area " << text(area);
    EXPECT_TRUE(partsFit()) << "the parts' minimum height " << window->minimumSizeHint().height() << " in "
                            << window->height();
    // The title bar: openbox's drawing (a shaded bar with the caption) stands above the client
    // area, on the screen.
    const QRect client = window->geometry();
    EXPECT_GT(client.top(), frame().top());
    EXPECT_GE(frame().top(), area.top());
    const QRect title = QRect(QPoint(frame().left(), frame().top()), QPoint(frame().right(), client.top() - 1));
    const QRect titleDrawn(title.topLeft() * c.scale, title.size() * c.scale);
    EXPECT_TRUE(shot.rect().contains(titleDrawn)) << text(titleDrawn);
    EXPECT_GT(titleBarColours(shot, frame(), client, c.scale), 2);
    // The status bar and the results window lie inside the client area, on the screen, not cut by
    // a parent, and the screen shows what they draw.
    ASSERT_TRUE(bar->isVisible());
    for (QWidget* part : {static_cast<QWidget*>(bar), results}) {
      SCOPED_TRACE(part->objectName().toStdString());
      const QRect global = globalRect(part);
      EXPECT_TRUE(client.contains(global)) << text(global) << " in " << text(client);
      EXPECT_TRUE(area.contains(global)) << text(global) << " on " << text(area);
      EXPECT_EQ(uncutByParents(part), part->rect()) << text(uncutByParents(part));
      EXPECT_GT(shareDrawnOnScreen(part, shot, c.scale), 0.9);
    }
    // The status bar ends at the client area's bottom; the results window above it.
    EXPECT_EQ(globalRect(bar).bottom(), client.bottom());
    EXPECT_LT(globalRect(results).bottom(), globalRect(bar).top());
  }, {}, [](EntryServices& services) { installInserters(services.factories); });
}

class DialogFit : public ::testing::TestWithParam<double> {};

// A dialog whose placement was kept on a larger screen (the Editor Options, larger than this screen
// and hanging off its bottom right), opened from the started window's Options menu on a 1024x768
// screen with openbox: once framed, the dialog's whole frame, title bar included, lies on the
// screen's available area, and the screen shows the dialog's drawing where it stands.
TEST_P(DialogFit, ADialogKeptFromALargerScreenOpensOnTheScreen) {
  const double scale = GetParam();
  ManagedScreen managed("1024x768x24");
  if (!managed.ready()) GTEST_SKIP() << "no window manager could be started: " << managed.why();
  ScopedEnv display("DISPLAY", managed.display());
  ScopedEnv platform("QT_QPA_PLATFORM", "xcb");
  ScopedEnv scaleVar("QT_SCALE_FACTOR", std::to_string(scale));
  TempDir home;
  ScopedEnv homeVar("HOME", home.path().string());
  ScopedXdgHome xdg;
  {
    // The bounds a run on a 1920x1200 screen kept: 1500x1100 from 400,300.
    Registry registry;
    ASSERT_TRUE(registry.openKey(std::u16string(kSettingsRootKey) + u"\\Editor\\Interface", true));
    registry.writeString(u"EditorOptionsFormPosition", u"1,6,400,300,1500,1100,0,96,");
  }
  const std::string name = std::string("screenfit_dialog_scale") + (scale == 1 ? "1" : "2");
  runRealProgram({}, [&](MainWindow* window, RecordingPresenter&) {
    ASSERT_TRUE(waitUntil([] { return appEngineState()->startupFinished.load(); }, 300000));
    QAction* item = window->findChild<QAction*>(QStringLiteral("OptionsEditorOptions"));
    ASSERT_NE(item, nullptr);
    // The dialog runs its own event loop: it is looked at from there, once it is the modal window.
    bool looked = false;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog || looked) return;
      looked = true;
      poll.stop();
      QWindow* handle = dialog->windowHandle();
      QScreen* screen = dialog->screen();
      if (!handle || !screen) {
        ADD_FAILURE() << "the dialog has no window or screen";
        dialog->reject();
        return;
      }
      const QRect area = screen->availableGeometry();
      auto frame = [&] { return handle->frameGeometry(); };
      const bool onScreen = waitUntil(
          [&] { return handle->isExposed() && !handle->frameMargins().isNull() && area.contains(frame()); }, 60000);
      QImage shot;
      auto drawn = [&] {
        shot = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        return shareDrawnOnScreen(dialog, shot, scale) > 0.9;
      };
      EXPECT_TRUE(onScreen && waitUntil(drawn, 60000));
      if (shot.isNull()) shot = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
      saveScreenshotImage(shot, name);
      EXPECT_FALSE(handle->frameMargins().isNull()) << "openbox framed no dialog";
      EXPECT_TRUE(onScreen) << "frame " << text(frame()) << " (client " << text(dialog->geometry())
                            << ") on the available area " << text(area);
      const QRect client = dialog->geometry();
      EXPECT_GT(client.top(), frame().top());
      EXPECT_GE(frame().top(), area.top());
      EXPECT_GT(titleBarColours(shot, frame(), client, scale), 2);
      dialog->reject();
    });
    poll.start();
    item->trigger();
    EXPECT_TRUE(looked) << "the Editor Options dialog never came up";
  }, {}, [](EntryServices& services) { installInserters(services.factories); });
}

INSTANTIATE_TEST_SUITE_P(, DialogFit, ::testing::Values(1.0, 2.0),
                         [](const auto& info) { return std::string(info.param == 1.0 ? "scale1" : "scale2"); });

INSTANTIATE_TEST_SUITE_P(, ScreenFit,
                         ::testing::Values(Case{"first_start_scale1", 1, false}, Case{"first_start_scale2", 2, false},
                                           Case{"larger_screen_scale1", 1, true},
                                           Case{"larger_screen_scale2", 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvane::test
