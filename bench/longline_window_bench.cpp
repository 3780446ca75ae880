// Text tools that leave one line of millions of characters, through the main window as a user meets
// it: a fresh home's settings (Word Wrap on), the window at the size a first start gives it, shown on
// the screen the run has (run it under Xvfb with QT_QPA_PLATFORM=xcb to draw real frames). The page
// is a generated page of 12,577 lines (about 1.3 MB), shown as a program started on it shows it; the
// whole text is selected and Change All to References, URL Encode or Join Lines is chosen. Each row
// times, from the menu item, the wall and main-thread processor time until the result is drawn,
// until a menu pressed open on the menu bar right after the result is drawn is painted, until a key
// typed then is drawn, and until the window rests (the loop idle, nothing left to wrap); then Undo
// until drawn, which must give back the page. A wait longer than kGiveUp is cut there and reported
// as that bound. A last row shows such a line in a narrow pane of the split view and times it until
// the window rests.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QSplitter>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "bench/mainwindow_bench_support.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "app/editorsettings.h"
#include "editor/mainwindow.h"

namespace {

using namespace orvane::bench;

constexpr double kGiveUp = 120.0;

// A page of 12,577 lines of about 100 characters of words, in paragraphs and list items.
fs::path generatedPage() {
  static fs::path path = [] {
    const fs::path out = tempFolder() / "page-12577-lines.html";
    std::ofstream file(out, std::ios::binary);
    std::mt19937 rng(176);
    const char* words[] = {"the",   "window", "answers", "while", "a",     "long",  "line", "is",
                           "wrapped", "menus", "open",   "keys",  "draw", "text", "page", "of",
                           "markup", "<b>bold</b>", "&amp;", "caf\xc3\xa9", "na\xc3\xafve", "index", "value", "table"};
    std::uniform_int_distribution<int> pick(0, int(std::size(words)) - 1);
    file << "<!DOCTYPE html>\n<html>\n<head>\n<title>Generated page</title>\n</head>\n<body>\n";
    int lines = 6;
    while (lines < 12577 - 2) {
      std::string line = (lines % 40 == 0) ? "<p>" : (lines % 7 == 0 ? "<li>" : "");
      while (line.size() < 96) {
        line += words[pick(rng)];
        line += ' ';
      }
      file << line << '\n';
      ++lines;
    }
    file << "</body>\n</html>\n";
    return out;
  }();
  return path;
}

// Opens the page in a new tab; the view that shows it. As in the program started on the page (which
// opens it in place of the untitled document of a fresh start), the hidden second tab set's view,
// never shown, shows it too.
EditView* openAsProgram(MainWindow* window, const fs::path& page) {
  openInWindow(window, page);
  untilIdle();
  EditView* view = window->activeEditView();
  if (!view || !view->editDocument()) std::abort();
  if (EditView* second = window->editView2(); second && second != view && !second->isVisible())
    second->setEditDocument(view->editDocument());
  untilIdle();
  return view;
}

// With ORVANE_PERF_CTL naming perf's control fifo (perf record -D -1 --control fifo:<it>), the
// profile holds the tool's run from the item until the window rests, nothing else.
void profiler(const char* command) {
  static std::FILE* control = [] {
    const char* fifo = std::getenv("ORVANE_PERF_CTL");
    return fifo && *fifo ? std::fopen(fifo, "w") : nullptr;
  }();
  if (!control) return;
  std::fprintf(control, "%s\n", command);
  std::fflush(control);
}

// With ORVANE_BENCH_SHOTS naming a folder, the window as drawn is saved there as <name>.png.
void saveShot(QWidget* window, const std::string& name) {
  const char* folder = std::getenv("ORVANE_BENCH_SHOTS");
  if (!folder || !*folder) return;
  const std::string path = std::string(folder) + "/" + name + ".png";
  if (!window->grab().save(QString::fromStdString(path))) std::fprintf(stderr, "could not save %s\n", path.c_str());
}

// Runs the loop until done() or kGiveUp seconds from the stopwatch; false when it gave up.
template <class Done>
bool waitFor(const Stopwatch& from, Done done) {
  while (!done()) {
    if (from.elapsed().wall > kGiveUp) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  return true;
}

// Runs the loop until nothing is left to do (see untilIdle), or kGiveUp seconds from the stopwatch.
bool untilRest(const Stopwatch& from) {
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  int quiet = 0;
  while (quiet < 2) {
    if (from.elapsed().wall > kGiveUp) return false;
    quiet = dispatcher->processEvents(QEventLoop::AllEvents) ? 0 : quiet + 1;
  }
  return true;
}

struct Row {
  const char* name;
  const char* item;  // the menu item's object name
};

const Row kRows[] = {
    {"ChangeAllToReferences", "ConvertToReferences"},
    {"URLEncode", "EditorPopupURLEncode"},
    {"JoinLines", "EditorPopupRemoveLineBreaks"},
};

void report(benchmark::State& state, const char* counter, const char* label, const Times& t, bool reached) {
  state.counters[std::string(counter) + "_wall_ms"] = reached ? t.wall * 1000 : kGiveUp * 1000;
  std::printf("  %s: %s%.0f ms wall, %.0f ms processor\n", label, reached ? "" : "not within ", t.wall * 1000,
              t.cpu * 1000);
}

void BM_LongLineTool(benchmark::State& state, const Row* row) {
  MainWindow* window = userMainWindow();
  auto* item = window->findChild<QAction*>(QString::fromLatin1(row->item));
  if (!item) std::abort();
  for (auto _ : state) {
    EditView* view = openAsProgram(window, generatedPage());
    EditDocument* document = view ? view->editDocument() : nullptr;
    if (!document) std::abort();
    const std::u16string before = document->text();
    view->setFocus();
    view->setSelectionRange(0, document->charsCount());
    untilIdle();
    int views = 0;
    for (EditView* shown : {window->editView1(), window->editView2()})
      if (shown && shown->editDocument() == document) ++views;
    std::printf("%s on %d lines (%zu units), window %dx%d, wrap %s, in %d views:\n", row->name,
                int(document->linesCount()), before.size(), window->width(), window->height(),
                view->wrapMode() == QsciScintilla::WrapNone ? "off" : "on", views);
    MenuWatch menu(window);
    profiler("enable");
    const Stopwatch fromClick;
    item->trigger();
    const Times handler = fromClick.elapsed();
    untilKeysDrawn();
    const Times drawn = fromClick.elapsed();
    const int resultUnits = document->charsCount();
    const int resultLines = int(document->linesCount());
    // A menu pressed open right after the result is drawn.
    menu.press();
    const bool menuShown = waitFor(fromClick, [&] { return menu.painted(); });
    const Times menuDrawn = fromClick.elapsed();
    menu.close();
    // A key typed then, until drawn.
    const Stopwatch fromKey;
    postKey(view, Qt::Key_End);
    untilKeysDrawn();
    const Times key = fromKey.elapsed();
    const bool rested = untilRest(fromClick);
    const Times rest = fromClick.elapsed();
    profiler("disable");
    saveShot(window, std::string("longline-") + row->name);
    if (document->text() == before) std::abort();
    const Stopwatch fromUndo;
    postKey(view, Qt::Key_Z, Qt::ControlModifier);
    untilKeysDrawn();
    const Times undo = fromUndo.elapsed();
    const bool undoRested = untilRest(fromUndo);
    const Times undoRest = fromUndo.elapsed();
    std::printf("  result %d units on %d lines\n", resultUnits, resultLines);
    report(state, "handler", "handler returned", handler, true);
    report(state, "drawn", "result drawn", drawn, true);
    report(state, "menu", "Edit menu drawn", menuDrawn, menuShown);
    report(state, "key", "a key (End) drawn, from the key", key, true);
    report(state, "rest", "window rests", rest, rested);
    report(state, "undo", "Undo drawn, from Ctrl+Z", undo, true);
    report(state, "undo_rest", "window rests after Undo", undoRest, undoRested);
    if (document->text() != before) {
      std::fprintf(stderr, "%s: Undo did not give back the page\n", row->name);
      std::abort();
    }
    window->CloseALLFiles(0x2 | 0x8);
    untilIdle();
  }
}

// A page whose text is one line of about 3.5 million characters: the generated page's lines
// joined by blanks, three times over.
fs::path oneLinePage() {
  static fs::path path = [] {
    std::ifstream in(generatedPage(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    for (char& c : text)
      if (c == '\n') c = ' ';
    const fs::path out = tempFolder() / "page-one-line.html";
    std::ofstream file(out, std::ios::binary);
    for (int i = 0; i < 3; ++i) file << text;
    file << '\n';
    return out;
  }();
  return path;
}

// The split view on, its second pane narrow (kNarrowPane pixels); the page of one long line open in
// the first, then shown in the narrow pane too: the time from giving it to the pane until the
// window rests (the pane's wrap of the line into rows of a few characters each done), and a key
// then.
constexpr int kNarrowPane = 160;

void BM_LongLineNarrowPane(benchmark::State& state) {
  MainWindow* window = userMainWindow();
  for (auto _ : state) {
    // The split view on, its panes side by side.
    const uint32_t flags = appSettings()->Flags40;
    appSettings()->Flags40 = (flags | 0x8000) & ~0x400000u;
    window->applySplitViewSetting();
    untilIdle();
    const int total = window->viewsSplitter->width();
    window->viewsSplitter->setSizes({total - kNarrowPane, kNarrowPane});
    untilIdle();
    openInWindow(window, oneLinePage());
    untilIdle();
    EditView* view = window->activeEditView();
    EditView* narrow = window->editView2();
    if (!view || !view->editDocument() || !narrow || narrow == view || !narrow->isVisible()) std::abort();
    EditDocument* document = view->editDocument();
    std::printf("one line of %d units, window %dx%d, narrow pane %dx%d, wrap %s:\n", document->charsCount(),
                window->width(), window->height(), narrow->viewport()->width(), narrow->viewport()->height(),
                narrow->wrapMode() == QsciScintilla::WrapNone ? "off" : "on");
    profiler("enable");
    const Stopwatch fromShown;
    narrow->setEditDocument(document);
    untilKeysDrawn();
    const Times drawn = fromShown.elapsed();
    const bool rested = untilRest(fromShown);
    const Times rest = fromShown.elapsed();
    profiler("disable");
    const Stopwatch fromKey;
    postKey(narrow, Qt::Key_End, Qt::ControlModifier);
    untilKeysDrawn();
    const Times key = fromKey.elapsed();
    saveShot(window, "longline-narrow-pane");
    report(state, "drawn", "narrow pane drawn", drawn, true);
    report(state, "rest", "window rests", rest, rested);
    report(state, "key", "a key (Ctrl+End) drawn in the pane, from the key", key, true);
    narrow->setEditDocument(nullptr);
    window->CloseALLFiles(0x2 | 0x8);
    appSettings()->Flags40 = flags;
    window->applySplitViewSetting();
    untilIdle();
  }
}

const bool kRowsRegistered = [] {
  for (const Row& row : kRows)
    benchmark::RegisterBenchmark((std::string("BM_LongLineTool/") + row.name).c_str(), BM_LongLineTool, &row)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  benchmark::RegisterBenchmark("BM_LongLineNarrowPane", BM_LongLineNarrowPane)->Unit(benchmark::kMillisecond)->Iterations(1);
  return true;
}();

}  // namespace

int main(int argc, char** argv) { return orvane::bench::runWindowBenchmarks(argc, argv); }
