// A 20 MB page in the real main window beside QScintilla alone: the time from asking the window to
// open the file until a key posted then is answered and until the event loop has nothing left to
// do, and the time from a typed character until it is drawn and the loop is idle again. The peer is
// a shown QsciScintilla with the HTML lexer given the same text by setText, with the same key.
// The page is Debian's Python library pages (python3.11-doc) joined into one file.
// F6 on the page: the opening until the loop is idle; while the validation's results are taken in,
// clicks on the menu bar's first menu (the processor time of the main thread and the wait from the
// click until the menu is shown); the first Ctrl+End pressed as soon as the results are in, until
// drawn; F6 until the loop is idle; a later Ctrl+End once idle, and a character typed at the end
// until drawn; closing the page with its messages; beside a bare QMenuBar's click and the bare
// control's typing.
// Every other way to validate the page (a click on the Messages panel's caption, Next Message with
// no result yet, an item of the mode submenu, Validate All, validation on opening, revalidation
// after Reload, and Revalidate Last Document as the drop window runs it, in file mode): the same
// menu clicks while the validation runs and its result comes in.
// A regular-expression Find and Find Next (F3) on the page, with a pattern whose first match is
// near the top.
// Each measure is the processor time of the main thread (where the window and all its work run),
// so other processes on the machine disturb the ratio little; the wall time is printed beside it.
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>
#include <benchmark/benchmark.h>

#include <QFile>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/enginebackground.h"
#include "bench/mainwindow_bench_support.h"
#include "document/document.h"
#include "document/editview.h"
#include "document/validationjob.h"
#include "editor/files/filecommands.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "editor/validation/validationcommands.h"
#include "editor/results/resultscommands.h"

namespace fs = std::filesystem;

namespace {

using namespace orvane::bench;

constexpr size_t kPageBytes = 20u * 1024 * 1024;
constexpr int kTypedCharacters = 20;

// The library pages joined (again from the first while short of 20 MB).
const fs::path& bigPage() {
  static fs::path path = joinedLibraryPages("python-library.html", kPageBytes);
  return path;
}

Qt::Key letterKey(int i) {
  return Qt::Key(Qt::Key_A + i % 26);
}

// Notes when the first key press reaches the widget.
class KeySeen : public QObject {
 public:
  bool seen = false;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) seen = true;
    return false;
  }
};

struct Measures {
  Times toInput;      // asking to open until a key posted then is answered
  Times burstTyping;  // then kTypedCharacters typed at once until drawn (the idle-time work waiting)
  Times toIdle;       // asking to open until the loop is idle
  Times typingShown;  // then at the end of the text: one typed character until drawn (average)
  Times typing;       // the same character until idle again (average)
  Times ctrlEnd;      // opened again: Ctrl+End right after the first input, until drawn
  long peakRssKb = 0;
};

// Times the opening and the typing of one editor: open() shows the text, close() lets it go;
// target() is the widget that takes the keys. The text is opened twice: once to type while the
// idle-time work runs and then to wait for that work's end, and to type at the end of the text;
// once for Ctrl+End at once after the first input.
template <class Open, class Close, class Target>
Measures measure(Open open, Close close, Target target) {
  Measures m;
  auto openAndAnswer = [&](Times* toInput) {
    const Stopwatch fromOpen;
    open();
    QWidget* keys = target();
    KeySeen seen;
    keys->installEventFilter(&seen);
    postKey(keys, Qt::Key_X);
    while (!seen.seen) QCoreApplication::processEvents(QEventLoop::AllEvents);
    keys->removeEventFilter(&seen);
    if (toInput) *toInput = fromOpen.elapsed();
    return keys;
  };
  {
    const Stopwatch fromOpen;
    QWidget* keys = openAndAnswer(&m.toInput);
    const Stopwatch burst;
    for (int i = 0; i < kTypedCharacters; ++i) postKey(keys, letterKey(i));
    untilKeysDrawn();
    m.burstTyping = burst.elapsed();
    untilIdle();
    m.toIdle = fromOpen.elapsed();
    postKey(keys, Qt::Key_End, Qt::ControlModifier);
    untilIdle();
    Times shown, typed;
    for (int i = 0; i < kTypedCharacters; ++i) {
      const Stopwatch typing;
      postKey(keys, letterKey(i));
      untilKeysDrawn();
      const Times drawn = typing.elapsed();
      untilIdle();
      const Times done = typing.elapsed();
      shown.cpu += drawn.cpu, shown.wall += drawn.wall;
      typed.cpu += done.cpu, typed.wall += done.wall;
    }
    m.typingShown = {shown.cpu / kTypedCharacters, shown.wall / kTypedCharacters};
    m.typing = {typed.cpu / kTypedCharacters, typed.wall / kTypedCharacters};
    close();
  }
  {
    QWidget* keys = openAndAnswer(nullptr);
    const Stopwatch toEnd;
    postKey(keys, Qt::Key_End, Qt::ControlModifier);
    untilKeysDrawn();
    m.ctrlEnd = toEnd.elapsed();
    untilIdle();
    close();
  }
  m.peakRssKb = peakRssKb();
  return m;
}

MainWindow* mainWindow() {
  return benchMainWindow();
}

Measures withMainWindow() {
  MainWindow* window = mainWindow();
  return measure([&] { openInWindow(window, bigPage()); },
                 [&] {
                   // Closed without saving.
                   window->CloseALLFiles(0x2 | 0x8);
                   untilIdle();
                 },
                 [&]() -> QWidget* { return window->activeEditView(); });
}

Measures withQsciScintilla() {
  auto control = std::make_unique<QsciScintilla>();
  QsciLexerHTML lexer;
  control->resize(1100, 760);
  control->setUtf8(true);
  control->setLexer(&lexer);
  control->show();
  untilIdle();
  Measures m = measure(
      [&] {
        QFile file(QString::fromStdString(bigPage().string()));
        if (!file.open(QIODevice::ReadOnly)) std::abort();
        control->setText(QString::fromUtf8(file.readAll()));
        control->setFocus();
      },
      [&] {
        control->clear();
        untilIdle();
      },
      [&]() -> QWidget* { return control.get(); });
  control.reset();
  untilIdle();
  return m;
}

// A click posted on the bar's first menu title: the menu it opens and when it was posted.
struct PostedClick {
  QMenu* menu = nullptr;
  Stopwatch since;
};

PostedClick postMenuClick(QMenuBar* bar) {
  QAction* first = bar->actions().value(0);
  PostedClick click;
  click.menu = first ? first->menu() : nullptr;
  if (!click.menu) std::abort();
  const QPointF at = QRectF(bar->actionGeometry(first)).center();
  const QPointF global = bar->mapToGlobal(at);
  QCoreApplication::postEvent(bar, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                   Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(bar, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                                   Qt::NoButton, Qt::NoModifier));
  return click;
}

// Runs the loop (sleeping while nothing is due) until the clicked menu is shown, then closes it
// again: the time from the click until shown.
Times untilMenuShown(const PostedClick& click) {
  while (!click.menu->isVisible())
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  const Times shown = click.since.elapsed();
  click.menu->hide();
  return shown;
}

Times clickMenu(QMenuBar* bar) {
  return untilMenuShown(postMenuClick(bar));
}

// The average and the longest of a run's menu clicks.
void summariseClicks(const std::vector<Times>& clicks, Times& average, Times& longest) {
  for (const Times& t : clicks) {
    average.cpu += t.cpu / double(clicks.size());
    average.wall += t.wall / double(clicks.size());
    longest.cpu = std::max(longest.cpu, t.cpu);
    longest.wall = std::max(longest.wall, t.wall);
  }
}

struct ValidationMeasures {
  Times openToIdle;  // asking to open until the loop is idle
  int clicks = 0;
  Times clickAverage, clickMax;  // a menu click while the results come in
  Times toResults;               // F6 until the results are in and the work queued with them is done
  Times ctrlEnd;                 // then at once the first Ctrl+End until drawn
  Times toIdle;                  // F6 until the loop is idle (the Ctrl+End's work included)
  Times laterCtrlEnd;            // once idle, Ctrl+Home and again Ctrl+End: the second until drawn
  Times laterCtrlEndToIdle;      // and until the loop is idle again
  Times typingShown;             // then a character typed at the end until drawn (average)
  Times close;                   // closing the page with its messages until the loop is idle
  int messages = 0;
};

// Opens the page, waits until idle, presses F6 and clicks the menu bar over and over until the
// results are in (the page holds them and awaits no more); at once presses Ctrl+End, then runs
// the loop until idle; then jumps to the top and to the end again and types at the end of the
// text.
ValidationMeasures validateWithMainWindow() {
  MainWindow* window = mainWindow();
  ValidationMeasures m;
  const Stopwatch fromOpen;
  Document* page = openInWindow(window, bigPage());
  untilIdle();
  m.openToIdle = fromOpen.elapsed();
  if (!page) std::abort();
  QMenuBar* bar = window->mainMenuBar();
  std::vector<Times> clicks;
  bool returned = false;
  const Stopwatch fromF6;
  // The first click goes in right behind F6.
  PostedClick pending;
  QTimer::singleShot(0, [&] {
    pending = postMenuClick(bar);
    window->validationCommands().ValidateMenu->trigger();
    returned = true;
  });
  while (!returned) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  // A click waits in the queue at every moment until the results are in: the next one is posted as
  // soon as a menu has shown, so that no step of the window's work goes unmeasured.
  for (;;) {
    clicks.push_back(untilMenuShown(pending));
    const bool in = page->resultHandle >= 0 && !validationAwaited(page);
    pending = postMenuClick(bar);
    if (in) break;
  }
  // The work queued with the results' last part.
  clicks.push_back(untilMenuShown(pending));
  m.toResults = fromF6.elapsed();
  summariseClicks(clicks, m.clickAverage, m.clickMax);
  m.clicks = int(clicks.size());
  m.messages = page->getInteger(1) + page->getInteger(2);
  // The user jumps to the end as soon as the messages are shown, whatever work is still waiting.
  QWidget* keys = window->activeEditView();
  const Stopwatch toEnd;
  postKey(keys, Qt::Key_End, Qt::ControlModifier);
  untilKeysDrawn();
  m.ctrlEnd = toEnd.elapsed();
  untilIdle();
  m.toIdle = fromF6.elapsed();
  postKey(keys, Qt::Key_Home, Qt::ControlModifier);
  untilKeysDrawn();
  untilIdle();
  const Stopwatch toEndAgain;
  postKey(keys, Qt::Key_End, Qt::ControlModifier);
  untilKeysDrawn();
  m.laterCtrlEnd = toEndAgain.elapsed();
  untilIdle();
  m.laterCtrlEndToIdle = toEndAgain.elapsed();
  Times shown;
  for (int i = 0; i < kTypedCharacters; ++i) {
    const Stopwatch typing;
    postKey(keys, letterKey(i));
    untilKeysDrawn();
    const Times drawn = typing.elapsed();
    untilIdle();
    shown.cpu += drawn.cpu, shown.wall += drawn.wall;
  }
  m.typingShown = {shown.cpu / kTypedCharacters, shown.wall / kTypedCharacters};
  const Stopwatch closing;
  window->CloseALLFiles(0x2 | 0x8);
  untilIdle();
  m.close = closing.elapsed();
  return m;
}

// A bare main window's menu bar: the click on an idle window.
Times bareMenuClick() {
  QMainWindow bare;
  QMenu* menu = bare.menuBar()->addMenu(QStringLiteral("&File"));
  for (int i = 0; i < 12; ++i) menu->addAction(QStringLiteral("Item %1").arg(i));
  bare.resize(1100, 760);
  bare.show();
  untilIdle();
  Times total;
  constexpr int kClicks = 10;
  for (int i = 0; i < kClicks; ++i) {
    const Times t = clickMenu(bare.menuBar());
    total.cpu += t.cpu / kClicks, total.wall += t.wall / kClicks;
    untilIdle();
  }
  return total;
}

void BM_BigPageValidation(benchmark::State& state) {
  mainWindow();
  ValidationMeasures ours;
  Times bareClick;
  for (auto _ : state) {
    bareClick = bareMenuClick();
    ours = validateWithMainWindow();
  }
  const Measures bare = withQsciScintilla();
  state.counters["click_cpu_ms"] = ours.clickAverage.cpu * 1000;
  state.counters["click_max_wall_ms"] = ours.clickMax.wall * 1000;
  state.counters["typing_after_f6_ms"] = ours.typingShown.cpu * 1000;
  state.counters["open_to_idle_ms"] = ours.openToIdle.cpu * 1000;
  state.counters["f6_to_results_ms"] = ours.toResults.cpu * 1000;
  state.counters["f6_to_idle_ms"] = ours.toIdle.cpu * 1000;
  state.counters["ctrl_end_at_results_ms"] = ours.ctrlEnd.cpu * 1000;
  state.counters["later_ctrl_end_ms"] = ours.laterCtrlEnd.cpu * 1000;
  state.counters["close_ms"] = ours.close.cpu * 1000;
  std::printf(
      "F6 on the 20 MB page (%d messages), processor ms of the main thread (wall ms):\n"
      "  opening until the loop is idle         %8.0f (%8.0f)\n"
      "  F6 until the results are in            %8.0f (%8.0f)\n"
      "  then at once the first Ctrl+End: drawn %8.0f (%8.0f)\n"
      "  F6 until the loop is idle              %8.0f (%8.0f)\n"
      "  once idle, a later Ctrl+End: drawn     %8.0f (%8.0f)\n"
      "                               idle      %8.0f (%8.0f)\n"
      "  a menu click meanwhile (%3d clicks)     %8.1f (%8.1f) average, %8.1f (%8.1f) the longest\n"
      "  a bare QMenuBar's click (idle)         %8.1f (%8.1f)\n"
      "  a character typed at the end then      %8.1f (%8.1f) until drawn\n"
      "  the bare control's, the same           %8.1f (%8.1f)\n"
      "  closing the page with its messages     %8.0f (%8.0f)\n",
      ours.messages, ours.openToIdle.cpu * 1000, ours.openToIdle.wall * 1000, ours.toResults.cpu * 1000,
      ours.toResults.wall * 1000, ours.ctrlEnd.cpu * 1000, ours.ctrlEnd.wall * 1000, ours.toIdle.cpu * 1000,
      ours.toIdle.wall * 1000, ours.laterCtrlEnd.cpu * 1000, ours.laterCtrlEnd.wall * 1000,
      ours.laterCtrlEndToIdle.cpu * 1000, ours.laterCtrlEndToIdle.wall * 1000, ours.clicks,
      ours.clickAverage.cpu * 1000, ours.clickAverage.wall * 1000, ours.clickMax.cpu * 1000,
      ours.clickMax.wall * 1000, bareClick.cpu * 1000, bareClick.wall * 1000, ours.typingShown.cpu * 1000,
      ours.typingShown.wall * 1000, bare.typingShown.cpu * 1000, bare.typingShown.wall * 1000, ours.close.cpu * 1000,
      ours.close.wall * 1000);
}
BENCHMARK(BM_BigPageValidation)->Unit(benchmark::kMillisecond)->Iterations(1);

Document* openBigPage(MainWindow* window, int afterOpening = 0) {
  NewFileTabRequest request;
  request.codePage = -1;
  request.hasFileName = true;
  request.fileName = bigPage().u16string();
  request.afterOpening = afterOpening;
  if (window->windowTabs().addNewFileTab(&request) != 0 || !request.newDocument) std::abort();
  return request.newDocument;
}

struct PathMeasures {
  int clicks = 0;
  Times clickAverage, clickMax;  // a menu click while the validation runs and its result comes in
  Times toEnd;                    // the command until the validation has ended
};

// Runs `start` from the event loop with a menu click posted right behind it, and clicks the menu
// bar over and over until `ended` (checked after each shown menu), then until the loop is idle.
PathMeasures clicksWhileValidating(MainWindow* window, const std::function<void()>& start,
                                   const std::function<bool()>& ended) {
  QMenuBar* bar = window->mainMenuBar();
  PathMeasures m;
  std::vector<Times> clicks;
  bool returned = false;
  const Stopwatch fromStart;
  PostedClick pending;
  QTimer::singleShot(0, [&] {
    pending = postMenuClick(bar);
    start();
    returned = true;
  });
  while (!pending.menu) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  for (;;) {
    clicks.push_back(untilMenuShown(pending));
    const bool done = returned && ended();
    pending = postMenuClick(bar);
    if (done) break;
  }
  clicks.push_back(untilMenuShown(pending));
  untilIdle();
  m.toEnd = fromStart.elapsed();
  summariseClicks(clicks, m.clickAverage, m.clickMax);
  m.clicks = int(clicks.size());
  return m;
}

bool resultIn(const Document* page) { return page->resultHandle >= 0 && !validationAwaited(page); }

void BM_BigPageValidationPaths(benchmark::State& state) {
  MainWindow* window = mainWindow();
  EditorSettings* settings = appSettings();
  settings->Flags4 &= ~0x800000u;  // no Validate All summary box
  struct Row {
    const char* what;
    PathMeasures m;
  };
  std::vector<Row> rows;
  for (auto _ : state) {
    rows.clear();
    auto onOpenedPage = [&](const char* what, const std::function<void(Document*)> start) {
      Document* page = openBigPage(window);
      untilIdle();
      rows.push_back({what, clicksWhileValidating(window, [&] { start(page); }, [&] { return resultIn(page); })});
      window->CloseALLFiles(0x2 | 0x8);
      untilIdle();
    };
    onOpenedPage("a click on the Messages panel's caption", [&](Document*) { window->validationCommands().validateFromInformationPanel(nullptr); });
    onOpenedPage("Next Message with no result yet", [&](Document*) { window->resultsCommands().ViewNextMessage->trigger(); });
    QAction modeItem;
    modeItem.setData(settings->getEngineConfigInteger());
    onOpenedPage("an item of the mode submenu", [&](Document*) { window->validationCommands().validateInMode(&modeItem); });
    onOpenedPage("Validate All", [&](Document*) { window->validationCommands().validateAllDocuments(nullptr); });
    {
      Document* page = nullptr;
      rows.push_back({"validation on opening", clicksWhileValidating(
                                                   window, [&] { page = openBigPage(window, 1); },
                                                   [&] { return page && resultIn(page); })});
      // Reloaded with its result, the page is validated again (the settings' option).
      const uint32_t kept = settings->Flags2V45;
      settings->Flags2V45 |= 0x20000000;
      rows.push_back({"revalidation after Reload",
                      clicksWhileValidating(
                          window, [&] { window->fileCommands().reloadDocument(page, 0); }, [&] { return resultIn(page); })});
      settings->Flags2V45 = kept;
      window->CloseALLFiles(0x2 | 0x8);
      untilIdle();
    }
    // The last validated file is closed: Revalidate Last Document validates it from disk.
    rows.push_back({"Revalidate Last Document (file mode)",
                    clicksWhileValidating(
                        window, [&] { window->validationCommands().revalidateLastDocument(nullptr); },
                        [&] { return backgroundEngineWorkRunning() == 0; })});
  }
  std::printf("Other ways to validate the 20 MB page: menu clicks while it runs, processor ms of the main thread "
              "(wall ms)\n");
  for (const Row& row : rows) {
    std::printf("  %-40s until ended %8.0f (%8.0f); %3d clicks: %7.1f (%7.1f) average, %7.1f (%8.1f) the longest\n",
                row.what, row.m.toEnd.cpu * 1000, row.m.toEnd.wall * 1000, row.m.clicks, row.m.clickAverage.cpu * 1000,
                row.m.clickAverage.wall * 1000, row.m.clickMax.cpu * 1000, row.m.clickMax.wall * 1000);
  }
}
BENCHMARK(BM_BigPageValidationPaths)->Unit(benchmark::kMillisecond)->Iterations(1);

// A regular-expression Find from the top of the page and Find Next ten times, with a pattern whose
// matches are near one another from the top: processor ms of the main thread each.
void BM_BigPageRegexFind(benchmark::State& state) {
  MainWindow* window = mainWindow();
  Document* page = openBigPage(window);
  untilIdle();
  EditView* view = window->activeEditView();
  constexpr int kNext = 10;
  Times find, next;
  bool found = true;
  for (auto _ : state) {
    EditView::SearchArguments arguments;
    arguments.text = u"class=\"\\w+\"";
    arguments.options = search_options::kRegexp;
    arguments.fromCaret = false;
    const Stopwatch first;
    found = view->searchFirst(arguments);
    find = first.elapsed();
    const Stopwatch then;
    for (int i = 0; i < kNext; ++i) found = view->searchNext() && found;
    next = then.elapsed();
  }
  if (!found) state.SkipWithError("a match was not found");
  (void)page;
  std::printf("Find of class=\"\\w+\" on the 20 MB page: %.1f ms (%.1f wall); each Find Next: %.1f ms (%.1f wall)\n",
              find.cpu * 1000, find.wall * 1000, next.cpu * 1000 / kNext, next.wall * 1000 / kNext);
  state.counters["find_ms"] = find.cpu * 1000;
  state.counters["find_next_ms"] = next.cpu * 1000 / kNext;
  window->CloseALLFiles(0x2 | 0x8);
  untilIdle();
}
BENCHMARK(BM_BigPageRegexFind)->Unit(benchmark::kMillisecond)->Iterations(1);

void report(benchmark::State& state, const std::string& prefix, const Measures& m) {
  state.counters[prefix + "_open_to_input_ms"] = m.toInput.cpu * 1000;
  state.counters[prefix + "_burst_typing_ms"] = m.burstTyping.cpu * 1000;
  state.counters[prefix + "_ctrl_end_ms"] = m.ctrlEnd.cpu * 1000;
  state.counters[prefix + "_open_to_idle_ms"] = m.toIdle.cpu * 1000;
  state.counters[prefix + "_typing_shown_ms"] = m.typingShown.cpu * 1000;
  state.counters[prefix + "_typing_ms"] = m.typing.cpu * 1000;
  state.counters[prefix + "_peak_rss_MB"] = double(m.peakRssKb) / 1024;
  std::printf(
      "  %s: processor ms (wall ms)\n"
      "    open to first input %8.0f (%8.0f)\n"
      "    %d keys typed then  %8.0f (%8.0f)\n"
      "    open to idle        %8.0f (%8.0f)\n"
      "    a typed character   %8.1f (%8.1f) at the text's end, once idle: until drawn\n"
      "                        %8.1f (%8.1f) until idle again\n"
      "    Ctrl+End after the first input of a new opening %8.0f (%8.0f)\n"
      "    peak RSS %.0f MB\n",
      prefix.c_str(), m.toInput.cpu * 1000, m.toInput.wall * 1000, kTypedCharacters, m.burstTyping.cpu * 1000,
      m.burstTyping.wall * 1000, m.toIdle.cpu * 1000, m.toIdle.wall * 1000, m.typingShown.cpu * 1000,
      m.typingShown.wall * 1000, m.typing.cpu * 1000, m.typing.wall * 1000, m.ctrlEnd.cpu * 1000,
      m.ctrlEnd.wall * 1000, double(m.peakRssKb) / 1024);
}

// Both in each iteration, the peer first (its peak memory is then not the window's); the ratios
// are of processor times.
void BM_BigPageWindowVersusSetText(benchmark::State& state) {
  mainWindow();
  std::printf("page: %s (%.1f MB)\n", bigPage().c_str(), double(fs::file_size(bigPage())) / 1048576);
  Measures ours, theirs;
  for (auto _ : state) {
    theirs = withQsciScintilla();
    ours = withMainWindow();
  }
  report(state, "setText", theirs);
  report(state, "window", ours);
  auto ratio = [&](const char* name, double a, double b) {
    state.counters[std::string(name) + "_ratio"] = b > 0 ? a / b : 0;
    std::printf(" %s %.2f", name, b > 0 ? a / b : 0);
  };
  std::printf("20 MB page, main window / QsciScintilla::setText (processor time):");
  ratio("open_to_input", ours.toInput.cpu, theirs.toInput.cpu);
  ratio("burst_typing", ours.burstTyping.cpu, theirs.burstTyping.cpu);
  ratio("ctrl_end", ours.ctrlEnd.cpu, theirs.ctrlEnd.cpu);
  ratio("open_to_idle", ours.toIdle.cpu, theirs.toIdle.cpu);
  ratio("typing_shown", ours.typingShown.cpu, theirs.typingShown.cpu);
  ratio("typing", ours.typing.cpu, theirs.typing.cpu);
  std::printf("\n");
  // The typing figures side by side.
  std::printf(
      "a character typed at the end of the text, processor ms (wall ms):\n"
      "                  window            QsciScintilla::setText\n"
      "  until drawn   %7.1f (%7.1f)   %7.1f (%7.1f)\n"
      "  until idle    %7.1f (%7.1f)   %7.1f (%7.1f)\n",
      ours.typingShown.cpu * 1000, ours.typingShown.wall * 1000, theirs.typingShown.cpu * 1000,
      theirs.typingShown.wall * 1000, ours.typing.cpu * 1000, ours.typing.wall * 1000,
      theirs.typing.cpu * 1000, theirs.typing.wall * 1000);
}
BENCHMARK(BM_BigPageWindowVersusSetText)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return orvane::bench::runWindowBenchmarks(argc, argv); }
