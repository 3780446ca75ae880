// Sort Lines and Remove Duplicate Lines over a selection of 1,000,000 lines, beside GNU sort and
// "sort -u" on the same lines in a file (LC_ALL=C, the ordinal order of Sort Lines with case).
// Our clocks cover splitting the selected text, the work and joining the result; sort's cover the
// program reading the file and writing its result to /dev/null.
// Text tools through the real main window on a page of Debian's Python library pages joined
// (python3.11-doc): Change All to References, URL Encode and Join Lines over the whole text, and
// the XHTML Basic 1.0 declaration at the text's start; each on the page as it is (many lines) and
// on the same page as one long line, of about 100 KB and 1 MB. Each row times the main thread's
// processor time (and the wall time) from the menu item until its handler returns, until the
// result is drawn, and until the loop is idle; then a key typed on the tool's text until drawn, the
// Undo of that key until drawn, and Undo until drawn, which must give back the page. Pretty Print/Fix
// (HTML Tidy) on the page of many lines, with Undo Last Major Change, which gives it back.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "bench/mainwindow_bench_support.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "document/sortlines.h"
#include "editor/edit/editcommands.h"
#include "editor/mainwindow.h"
#include "editor/selectiontools.h"

namespace {

constexpr int kLines = 1000000;

// Lines of 4 to 40 letters and digits, about one in four repeated.
const std::u16string& selection() {
  static std::u16string text = [] {
    std::mt19937 rng(77);
    std::uniform_int_distribution<int> length(4, 40), unit(0, 61), repeat(0, 3);
    std::vector<std::u16string> earlier;
    std::u16string out;
    for (int i = 0; i < kLines; ++i) {
      std::u16string line;
      if (!earlier.empty() && repeat(rng) == 0) {
        line = earlier[std::uniform_int_distribution<size_t>(0, earlier.size() - 1)(rng)];
      } else {
        const int n = length(rng);
        for (int k = 0; k < n; ++k) {
          const int u = unit(rng);
          line.push_back(static_cast<char16_t>(u < 10 ? u'0' + u : u < 36 ? u'a' + u - 10 : u'A' + u - 36));
        }
        if (earlier.size() < 50000) earlier.push_back(line);
      }
      out += line;
      out += u"\r\n";
    }
    return out;
  }();
  return text;
}

const std::string& selectionFile() {
  static std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string p = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvane-selectiontools-bench-XXXXXX";
    const int fd = ::mkstemp(p.data());
    if (fd < 0) std::abort();
    ::close(fd);
    std::ofstream file(p, std::ios::binary);
    for (char16_t c : selection())
      if (c != u'\r') file.put(static_cast<char>(c));
    return p;
  }();
  return path;
}

void BM_SortLines(benchmark::State& state) {
  const std::u16string& text = selection();
  for (auto _ : state) {
    unsigned n = 0;
    std::u16string sorted = sortTextLines(text, kSortWithCase, u"\r\n", &n);
    benchmark::DoNotOptimize(sorted);
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_RemoveDuplicateLines(benchmark::State& state) {
  const std::u16string& text = selection();
  for (auto _ : state) {
    SelectionToolResult result = runSelectionTool(SelectionTool::RemoveDuplicateLines, text);
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}

void runSort(benchmark::State& state, const char* options) {
  const std::string command =
      std::string("LC_ALL=C sort ") + options + " '" + selectionFile() + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("sort failed");
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_GnuSort(benchmark::State& state) {
  runSort(state, "");
}
void BM_GnuSortUnique(benchmark::State& state) {
  runSort(state, "-u");
}

// ---- Text tools in the main window ----

using namespace orvane::bench;

struct ToolRow {
  const char* name;
  const char* item;  // the menu item's object name
  bool wholeText;    // over the whole text selected, else at the text's start
};

const ToolRow kToolRows[] = {
    {"ChangeAllToReferences", "ConvertToReferences", true},
    {"URLEncode", "EditorPopupURLEncode", true},
    {"JoinLines", "EditorPopupRemoveLineBreaks", true},
    {"XHTMLBasic10Declaration", "TagsXHTMLBasic10", false},
};

struct ToolTimes {
  Times handler, drawn, idle, key, keyUndo, undo;
};

ToolTimes runToolInWindow(const ToolRow& row, const fs::path& page) {
  MainWindow* window = benchMainWindow();
  auto* item = window->findChild<QAction*>(QString::fromLatin1(row.item));
  if (!item) std::abort();
  openInWindow(window, page);
  untilIdle();
  EditView* view = window->activeEditView();
  EditDocument* document = view ? view->editDocument() : nullptr;
  if (!document) std::abort();
  const std::u16string before = document->text();
  view->setFocus();
  if (row.wholeText)
    view->setSelectionRange(0, document->charsCount());
  else
    view->setCursorOffset(0);
  untilIdle();
  ToolTimes t;
  const Stopwatch fromClick;
  item->trigger();
  t.handler = fromClick.elapsed();
  untilKeysDrawn();
  t.drawn = fromClick.elapsed();
  untilIdle();
  t.idle = fromClick.elapsed();
  if (document->text() == before) std::abort();
  // A key typed where the caret is, on the line the tool wrote, until it is drawn.
  view->cancelSelection();
  untilIdle();
  const Stopwatch fromKey;
  postKey(view, Qt::Key_X, Qt::NoModifier);
  untilKeysDrawn();
  t.key = fromKey.elapsed();
  untilIdle();
  const Stopwatch fromKeyUndo;
  postKey(view, Qt::Key_Z, Qt::ControlModifier);
  untilKeysDrawn();
  t.keyUndo = fromKeyUndo.elapsed();
  untilIdle();
  const Stopwatch fromUndo;
  postKey(view, Qt::Key_Z, Qt::ControlModifier);
  untilKeysDrawn();
  t.undo = fromUndo.elapsed();
  if (document->text() != before) {
    std::fprintf(stderr, "%s: one Undo did not give back the page\n", row.name);
    std::abort();
  }
  window->CloseALLFiles(0x2 | 0x8);
  untilIdle();
  return t;
}

void BM_WindowTextTool(benchmark::State& state, const ToolRow* row, bool oneLine, size_t kilobytes) {
  const fs::path page =
      joinedLibraryPages(std::string(oneLine ? "one-line-" : "lines-") + std::to_string(kilobytes) + "k.html",
                         kilobytes * 1024, oneLine);
  ToolTimes t;
  for (auto _ : state) t = runToolInWindow(*row, page);
  state.counters["handler_ms"] = t.handler.cpu * 1000;
  state.counters["drawn_ms"] = t.drawn.cpu * 1000;
  state.counters["idle_ms"] = t.idle.cpu * 1000;
  state.counters["key_drawn_ms"] = t.key.cpu * 1000;
  state.counters["key_undo_drawn_ms"] = t.keyUndo.cpu * 1000;
  state.counters["undo_drawn_ms"] = t.undo.cpu * 1000;
  std::printf(
      "%s on %zu KB (%s), processor ms of the main thread (wall ms): handler %.0f (%.0f), drawn %.0f (%.0f), "
      "idle %.0f (%.0f); a key after it drawn %.0f (%.0f); Undo of the key drawn %.0f (%.0f); Undo drawn %.0f "
      "(%.0f)\n",
      row->name, kilobytes, oneLine ? "one line" : "lines", t.handler.cpu * 1000, t.handler.wall * 1000,
      t.drawn.cpu * 1000, t.drawn.wall * 1000, t.idle.cpu * 1000, t.idle.wall * 1000, t.key.cpu * 1000,
      t.key.wall * 1000, t.keyUndo.cpu * 1000, t.keyUndo.wall * 1000, t.undo.cpu * 1000, t.undo.wall * 1000);
}

// Pretty Print/Fix (HTML Tidy without its dialog) on a page in the main window: processor time
// of the main thread from the menu item until the result is drawn and until the loop is idle, then
// Undo Last Major Change (its question answered Yes) until drawn: it gives back the page as opened.
void BM_WindowTidy(benchmark::State& state, size_t kilobytes) {
  const fs::path page = joinedLibraryPages("lines-" + std::to_string(kilobytes) + "k.html", kilobytes * 1024, false);
  MainWindow* window = benchMainWindow();
  auto* item = window->findChild<QAction*>(QStringLiteral("ToolsTidyNoDialog"));
  if (!item) std::abort();
  Times handler, drawn, idle, undo;
  for (auto _ : state) {
    openInWindow(window, page);
    untilIdle();
    EditView* view = window->activeEditView();
    if (!view || !view->editDocument()) std::abort();
    const std::u16string before = view->editDocument()->text();
    view->setFocus();
    view->setCursorOffset(0);
    untilIdle();
    const Stopwatch fromClick;
    item->trigger();
    handler = fromClick.elapsed();
    untilKeysDrawn();
    drawn = fromClick.elapsed();
    untilIdle();
    idle = fromClick.elapsed();
    view = window->activeEditView();
    if (!view || view->editDocument()->text() == before) {
      state.SkipWithError("Tidy did not change the page");
      break;
    }
    // The tool's output counts as a change of the file, so Undo Last Major Change asks whether to
    // lose it: the answer is Yes.
    QTimer yes;
    yes.setInterval(10);
    QObject::connect(&yes, &QTimer::timeout, [] {
      QWidget* box = QApplication::activeModalWidget();
      if (!box) return;
      for (QPushButton* button : box->findChildren<QPushButton*>())
        if (button->text().remove(QLatin1Char('&')) == QLatin1String("Yes")) {
          button->click();
          return;
        }
    });
    yes.start();
    const Stopwatch fromUndo;
    window->editCommands().EditUndoLastMajorChange->trigger();
    untilKeysDrawn();
    undo = fromUndo.elapsed();
    yes.stop();
    untilIdle();
    view = window->activeEditView();
    if (!view || view->editDocument()->text() != before) {
      std::fprintf(stderr, "Tidy: Undo Last Major Change did not give back the page\n");
      std::abort();
    }
    window->CloseALLFiles(0x2 | 0x8);
    untilIdle();
  }
  state.counters["handler_ms"] = handler.cpu * 1000;
  state.counters["drawn_ms"] = drawn.cpu * 1000;
  state.counters["idle_ms"] = idle.cpu * 1000;
  state.counters["undo_drawn_ms"] = undo.cpu * 1000;
  std::printf(
      "HTML Tidy on %zu KB (lines), processor ms of the main thread (wall ms): handler %.0f (%.0f), drawn %.0f (%.0f), "
      "idle %.0f (%.0f); Undo Last Major Change drawn %.0f (%.0f)\n",
      kilobytes, handler.cpu * 1000, handler.wall * 1000, drawn.cpu * 1000, drawn.wall * 1000, idle.cpu * 1000,
      idle.wall * 1000, undo.cpu * 1000, undo.wall * 1000);
}
BENCHMARK_CAPTURE(BM_WindowTidy, 100KB, size_t(100))->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_WindowTidy, 1MB, size_t(1024))->Unit(benchmark::kMillisecond)->Iterations(1);

const bool kToolRowsRegistered = [] {
  for (const ToolRow& row : kToolRows)
    for (const bool oneLine : {false, true})
      for (const size_t kilobytes : {25u, 100u, 1024u}) {
        // A page of one line has no line break to join: the tool leaves it as it is.
        if (oneLine && std::string(row.name) == "JoinLines") continue;
        const std::string name = std::string("BM_WindowTextTool/") + row.name +
                                 (oneLine ? "/one_line/" : "/lines/") + std::to_string(kilobytes) + "KB";
        benchmark::RegisterBenchmark(name.c_str(), BM_WindowTextTool, &row, oneLine, size_t(kilobytes))
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
      }
  return true;
}();

BENCHMARK(BM_SortLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GnuSort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveDuplicateLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GnuSortUnique)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return orvane::bench::runWindowBenchmarks(argc, argv); }
