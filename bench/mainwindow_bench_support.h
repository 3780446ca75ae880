// Shared by the benchmarks that run the real main window: a private home folder, the started
// window with the real engine library, the Python library pages joined into one page, clocks of
// the main thread, runs of the event loop until an event is handled, drawn or all is idle, and the
// main that ends the run with the window's exit sequence.
// A benchmark that includes it links the window's layers and defines QEL_BENCH_LIBRARY (see
// bigpage_window_bench.cmake).
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/runtimestate.h"
#include "app/splashwindow.h"
#include "bench/qtbench_support.h"
#include "document/document.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "editor/welcome/welcomescreen.h"

namespace orvane::bench {

namespace fs = std::filesystem;

// A folder of this run's own, removed at exit.
inline fs::path tempFolder() {
  static fs::path folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string p = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvane-window-bench-XXXXXX";
    if (!::mkdtemp(p.data())) std::abort();
    static char removeAtExit[4096];
    std::snprintf(removeAtExit, sizeof removeAtExit, "%s", p.c_str());
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(removeAtExit, ignored);
    });
    return fs::path(p);
  }();
  return folder;
}

// Debian's Python library pages (python3.11-doc) joined in name order (again from the first while
// short of `bytes`: whole pages, so a little more), written to `name` in the run's folder. With `oneLine`,
// every line break becomes a blank: the same page as one long line.
inline fs::path joinedLibraryPages(const std::string& name, size_t bytes, bool oneLine = false) {
  std::vector<fs::path> pages;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/usr/share/doc/python3.11/html/library", error))
    if (entry.path().extension() == ".html") pages.push_back(entry.path());
  if (pages.empty()) {
    std::fprintf(stderr, "python3.11-doc is missing (tools/install-deps.sh --bench)\n");
    std::abort();
  }
  std::sort(pages.begin(), pages.end());
  const fs::path out = tempFolder() / name;
  std::ofstream file(out, std::ios::binary | std::ios::trunc);
  size_t written = 0;
  for (size_t i = 0; written < bytes; i = (i + 1) % pages.size()) {
    std::ifstream in(pages[i], std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    if (oneLine)
      std::replace_if(
          text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    file << text;
    written += text.size();
  }
  return out;
}

inline double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

inline double wallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Times {
  double cpu = 0, wall = 0;
};

// The main thread's processor time and the wall time since it was made.
class Stopwatch {
 public:
  Times elapsed() const { return {threadSeconds() - cpu_, wallSeconds() - wall_}; }

 private:
  double cpu_ = threadSeconds(), wall_ = wallSeconds();
};

inline long peakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Runs the event loop until nothing is left to do: a pass that finds no posted event, no due
// timer and no other source ready, twice in a row.
inline void untilIdle() {
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  int quiet = 0;
  while (quiet < 2) quiet = dispatcher->processEvents(QEventLoop::AllEvents) ? 0 : quiet + 1;
}

// Runs the event loop until a queued call posted now is answered.
inline void untilQueuedCallAnswered() {
  bool answered = false;
  QTimer::singleShot(0, [&answered] { answered = true; });
  while (!answered) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Runs the event loop until what the events posted before did is drawn: they are handled, then
// the repaints they asked for (posted while they were handled) are done, whatever other work (the
// control's idle-time wrapping and colouring) is still waiting.
inline void untilKeysDrawn() {
  untilQueuedCallAnswered();
  untilQueuedCallAnswered();
}

// Posts a press and release of a key to the widget (a letter: its text too).
inline void postKey(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  const QString text = (key >= Qt::Key_A && key <= Qt::Key_Z && modifiers == Qt::NoModifier)
                           ? QString(QChar(char16_t(u'a' + (key - Qt::Key_A))))
                           : QString();
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, modifiers, text));
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, modifiers, text));
}

// The started main window, once a benchmark asked for it; null before and after it is closed.
inline QPointer<MainWindow>& startedBenchWindow() {
  static QPointer<MainWindow> window;
  return window;
}

// The started main window with the real engine library, built once, in a home folder of the run's
// own: at the benchmarks' fixed size (1100 x 760), or with userSize at the size a first start gives
// it on the screen, as a user meets it. One run makes one of the two.
inline MainWindow* startBenchMainWindow(bool userSize) {
  static const bool madeAtUserSize = userSize;
  if (madeAtUserSize != userSize) {
    std::fprintf(stderr, "one run starts the window at one size only\n");
    std::abort();
  }
  static MainWindow* window = [userSize] {
    const fs::path home = tempFolder() / "home";
    for (const char* name :
         {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
      const fs::path folder = std::string(name) == "HOME" ? home : home / name;
      fs::create_directories(folder);
      ::setenv(name, folder.c_str(), 1);
    }
    ensureBenchApplication();
    AppFactories factories;
    addSettingsFactories(factories);
    static auto* application = new EditorApplication(&editorApplication, factories);
    (void)application;
    installDocumentLayer();
    appSettings()->Flags5 &= ~EditorSettings::kStartupTipsShown;
    appSettings()->TipFlags &= ~EditorSettings::kStartupTips;
    WelcomeScreen::setFocusForTesting([](MainWindow*) { return false; });
    MainWindow::setEngineLoaderForTesting([](RuntimeState* state, QWidget* owner) {
      void* module = openEngineLibrary(QEL_BENCH_LIBRARY);
      if (!module || bindEngineEntryPoints(module) < 0) std::abort();
      state->engineModule = module;
      return RuntimeState::announceEditorToEngine(state, owner);
    });
    auto* made = new MainWindow;
    destroySplashWindow();
    if (!userSize) made->resize(1100, 760);
    made->show();
    editorApplication->engineState->startupFinished = 1;
    while (made->idleTasks->idlePassCount < 10) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    untilIdle();
    startedBenchWindow() = made;
    return made;
  }();
  return window;
}

inline MainWindow* benchMainWindow() { return startBenchMainWindow(false); }
inline MainWindow* userMainWindow() { return startBenchMainWindow(true); }

// Ends a run that started the window as the program ends: the window is closed through its exit
// sequence (the benchmarks close their pages unsaved, so it asks nothing), the loop handles what
// the close posted, then the application object goes and the window after it. Left to the static
// destructors after main returns, the window outlived what it uses and freed it twice.
inline void closeBenchMainWindow() {
  QPointer<MainWindow>& window = startedBenchWindow();
  if (!window) return;
  window->close();
  untilIdle();
  delete editorApplication;
  editorApplication = nullptr;
  delete window.data();
  untilIdle();
}

// The main of a benchmark that runs the window: the benchmarks, then the window's exit.
inline int runWindowBenchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  closeBenchMainWindow();
  return 0;
}

// Watches for the first menu that pops up to be painted, after a press posted on the menu bar's
// title of the Edit menu.
class MenuWatch : public QObject {
 public:
  explicit MenuWatch(MainWindow* window) : bar_(window->findChild<QMenuBar*>(QStringLiteral("EditorMainMenuSPX"))) {
    if (!bar_) std::abort();
    qApp->installEventFilter(this);
  }
  ~MenuWatch() override { qApp->removeEventFilter(this); }

  void press() {
    QAction* edit = nullptr;
    for (QAction* action : bar_->actions())
      if (action->menu() && action->text().remove(QLatin1Char('&')) == QLatin1String("Edit")) edit = action;
    if (!edit) std::abort();
    const QPoint at = bar_->actionGeometry(edit).center();
    const QPoint global = bar_->mapToGlobal(at);
    QCoreApplication::postEvent(bar_, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                      Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(bar_, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                                      Qt::NoButton, Qt::NoModifier));
    painted_ = false;
  }
  bool painted() const { return painted_; }
  void close() {
    if (menu_) menu_->hide();
    menu_ = nullptr;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint)
      if (auto* menu = qobject_cast<QMenu*>(watched); menu && menu->isVisible()) {
        painted_ = true;
        menu_ = menu;
      }
    return false;
  }

 private:
  QMenuBar* bar_;
  QPointer<QMenu> menu_;
  bool painted_ = false;
};

// Opens a file in a new tab of the window; the tab's document.
inline Document* openInWindow(MainWindow* window, const fs::path& path) {
  NewFileTabRequest request;
  request.codePage = -1;
  request.hasFileName = true;
  request.fileName = path.u16string();
  if (window->windowTabs().addNewFileTab(&request) != 0) std::abort();
  return request.newDocument;
}

}  // namespace orvane::bench
