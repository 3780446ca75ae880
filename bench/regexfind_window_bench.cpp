// A regular-expression Find that matches nowhere on the 20 MB page (the Python library pages
// joined), through the main window as a user meets it: a fresh home's settings, the window at the
// size a first start gives it, shown on the screen the run has (run it under Xvfb with
// QT_QPA_PLATFORM=xcb to draw real frames). The Find dialog's answer is given (the pattern, from the
// top of the page) and the not-found box is answered at once.
// - Window: from the Search menu's Find item, the handler's return, the Edit menu pressed open right
//   after it until painted, a key (End) typed then until drawn, and the not-found answer.
// - MainThread: the search as it ran before it went to a worker, the same matcher over a copy of the
//   text on the main thread, with the same menu press and key posted just before it.
// With REGEXFIND_SHOTS set to a folder, the window is saved there while the search runs and after.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/messagebox.h"
#include "bench/mainwindow_bench_support.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "document/viewsearch.h"
#include "editor/findreplacedialog.h"
#include "editor/mainwindow.h"
#include "editor/search/searchcommands.h"

namespace {

using namespace orvane::bench;

constexpr size_t kPageBytes = 20u * 1024 * 1024;
constexpr double kGiveUp = 120.0;
constexpr const char16_t* kPattern = u"zq\\d+x";

const fs::path& bigPage() {
  static fs::path path = joinedLibraryPages("python-library.html", kPageBytes);
  return path;
}

// The Find dialog's answer: the pattern, searched from the top.
class GivenFind : public FindDialogUi {
 public:
  FindDialogChoice ask(QWidget*, const QString&, Mode, const std::u16string&, const SearchOptions&) override {
    FindDialogChoice choice;
    choice.action = FindDialogChoice::Find;
    choice.search = kPattern;
    choice.options = search_options::kRegexp;
    choice.start = 1;
    return choice;
  }
};

// Answers every box at once and keeps the caption of the last.
class AnsweredBoxes : public MessageBoxPresenter {
 public:
  AnsweredBoxes() { setMessageBoxPresenter(this); }
  ~AnsweredBoxes() override { setMessageBoxPresenter(nullptr); }
  int present(QWidget*, const char16_t*, const char16_t* caption, unsigned, const char16_t*,
              MessageBoxRequest*) override {
    last = caption ? caption : u"";
    ++count;
    return mb::kIdOk;
  }
  std::u16string last;
  int count = 0;
};

template <class Done>
bool waitFor(const Stopwatch& from, Done done) {
  while (!done()) {
    if (from.elapsed().wall > kGiveUp) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  return true;
}

void saveShot(MainWindow* window, const char* name) {
  const char* folder = std::getenv("REGEXFIND_SHOTS");
  if (!folder || !*folder) return;
  QScreen* screen = window->screen();
  const QPixmap shot = screen ? screen->grabWindow(window->winId()) : window->grab();
  shot.save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QLatin1String(name));
}

void report(benchmark::State& state, const char* counter, const char* label, const Times& t, bool reached) {
  state.counters[std::string(counter) + "_wall_ms"] = reached ? t.wall * 1000 : kGiveUp * 1000;
  std::printf("  %s: %s%.0f ms wall, %.0f ms processor\n", label, reached ? "" : "not within ", t.wall * 1000,
              t.cpu * 1000);
}

EditView* openPage(MainWindow* window) {
  openInWindow(window, bigPage());
  untilIdle();
  EditView* view = window->activeEditView();
  if (!view || !view->editDocument()) std::abort();
  view->setFocus();
  view->setCursorOffset(0);
  untilIdle();
  return view;
}

void BM_RegexFindNoMatch_Window(benchmark::State& state) {
  MainWindow* window = userMainWindow();
  window->searchCommands().findDialogUi = std::make_unique<GivenFind>();
  AnsweredBoxes boxes;
  for (auto _ : state) {
    EditView* view = openPage(window);
    std::printf("Find %s on %d units, window %dx%d, wrap %s:\n",
                QString::fromStdU16String(kPattern).toUtf8().constData(), view->editDocument()->charsCount(),
                window->width(), window->height(),
                view->wrapMode() == QsciScintilla::WrapNone ? "off" : "on");
    MenuWatch menu(window);
    const Stopwatch fromClick;
    window->searchCommands().SearchFind->trigger();
    const Times handler = fromClick.elapsed();
    const bool pending = view->searchPending();
    menu.press();
    const bool menuShown = waitFor(fromClick, [&] { return menu.painted(); });
    const Times menuDrawn = fromClick.elapsed();
    menu.close();
    const Stopwatch fromKey;
    postKey(view, Qt::Key_End);
    untilKeysDrawn();
    const Times key = fromKey.elapsed();
    const bool stillSearching = view->searchPending();
    if (stillSearching) saveShot(window, "regexfind-searching.png");
    const bool answered = waitFor(fromClick, [&] { return boxes.count > 0; });
    const Times answer = fromClick.elapsed();
    untilKeysDrawn();
    saveShot(window, "regexfind-not-found.png");
    std::printf("  the search went on in the background: %s; still running after the menu and the key: %s; box %s\n",
                pending ? "yes" : "no", stillSearching ? "yes" : "no",
                QString::fromStdU16String(boxes.last).toUtf8().constData());
    report(state, "handler", "Find handler returned", handler, true);
    report(state, "menu", "Edit menu drawn", menuDrawn, menuShown);
    report(state, "key", "a key (End) drawn, from the key", key, true);
    report(state, "answer", "not-found answer", answer, answered);
    window->CloseALLFiles(0x2 | 0x8);
    untilIdle();
  }
}
BENCHMARK(BM_RegexFindNoMatch_Window)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RegexFindNoMatch_MainThread(benchmark::State& state) {
  MainWindow* window = userMainWindow();
  for (auto _ : state) {
    EditView* view = openPage(window);
    MenuWatch menu(window);
    const Stopwatch fromClick;
    menu.press();
    postKey(view, Qt::Key_End);
    bool found = false;
    {
      TextMatcher matcher(kPattern, search_options::kRegexp);
      const std::u16string text = view->editDocument()->text();
      matcher.setSubject(text);
      int start = 0;
      int end = 0;
      found = matcher.findForward(0, &start, &end);
    }
    const Times answer = fromClick.elapsed();
    // Where the handler's time on the main thread goes before the pass: the text read out of the
    // control, the matcher given it, and the forward stretch that looks for a match near the start.
    const Stopwatch fromCopy;
    const std::u16string copy = view->editDocument()->text();
    const Times copied = fromCopy.elapsed();
    const Stopwatch fromSetUp;
    TextMatcher deferring(kPattern, search_options::kRegexp);
    deferring.setSubject(copy);
    deferring.setDeferWholeTextPass(true);
    const Times setUp = fromSetUp.elapsed();
    const Stopwatch fromStretch;
    int start = 0;
    int end = 0;
    if (deferring.findForward(0, &start, &end) || !deferring.deferred()) std::abort();
    const Times stretch = fromStretch.elapsed();
    const bool menuShown = waitFor(fromClick, [&] { return menu.painted(); });
    const Times menuDrawn = fromClick.elapsed();
    menu.close();
    untilKeysDrawn();
    const Times key = fromClick.elapsed();
    if (found) std::abort();
    std::printf("The same search on the main thread, as before:\n");
    report(state, "answer", "not-found answer", answer, true);
    report(state, "menu", "Edit menu drawn", menuDrawn, menuShown);
    report(state, "key", "a key (End) drawn, from the search's start", key, true);
    std::printf("The Find handler's parts on the main thread, before the pass:\n");
    report(state, "text_copy", "the text read out of the control", copied, true);
    report(state, "matcher", "the matcher given the text", setUp, true);
    report(state, "stretch", "the forward stretch, deferred", stretch, true);
    window->CloseALLFiles(0x2 | 0x8);
    untilIdle();
  }
}
BENCHMARK(BM_RegexFindNoMatch_MainThread)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return orvane::bench::runWindowBenchmarks(argc, argv); }
