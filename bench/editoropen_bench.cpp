// Opening a 20 MB HTML page in an editor view until the first input is answered, beside
// QScintilla alone. Ours: the file loaded into an EditDocument, shown in a word-wrapping EditView
// with the HTML lexer, the event loop run until a queued call posted after the opening is answered.
// QScintilla: the same file read and decoded into a QString, given to a shown QsciScintilla's
// setText, and the same queued call answered. The page is one of Debian's Python documentation
// pages repeated (python3.11-doc), or a generated table when that package is missing.
// BM_EditorOpenVersusSetText runs both in each iteration and prints their ratio.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "bench/qtbench_support.h"
#include "document/editdocument.h"
#include "document/editview.h"

namespace {

void ensureApplication() {
  orvane::bench::ensureBenchApplication(
      [] { setSchemeLexerFactory([](const QString&, const QString&) -> QsciLexer* { return new QsciLexerHTML; }); });
}

constexpr size_t kPageBytes = 20u * 1024 * 1024;

const std::string& samplePage() {
  static std::string path = [] {
    std::string piece;
    std::ifstream real("/usr/share/doc/python3.11/html/library/stdtypes.html", std::ios::binary);
    if (real) piece.assign(std::istreambuf_iterator<char>(real), {});
    if (piece.empty()) {
      piece = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>t</title></head><body><table>\n";
      for (int i = 0; i < 2000; ++i)
        piece += "<tr><td class=\"name\">Caf\xC3\xA9 " + std::to_string(i) +
                 "</td><td><a href=\"https://example.org/x?y=1&amp;z=2\">link</a> text with words</td></tr>\n";
      piece += "</table></body></html>\n";
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string p = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvane-editoropen-bench-XXXXXX.html";
    int fd = ::mkstemps(p.data(), 5);
    if (fd < 0) std::abort();
    ::close(fd);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    for (size_t written = 0; written < kPageBytes; written += piece.size()) out << piece;
    static char removeAtExit[4096];
    std::snprintf(removeAtExit, sizeof removeAtExit, "%s", p.c_str());
    std::atexit([] { std::remove(removeAtExit); });
    return p;
  }();
  return path;
}

// Runs the event loop until a queued call posted now is answered (the first input after the
// opening would be answered then).
void untilQueuedCallAnswered() {
  bool answered = false;
  QTimer::singleShot(0, [&answered] { answered = true; });
  while (!answered) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

double withEditView() {
  const std::string& p = samplePage();
  const std::u16string path(p.begin(), p.end());
  EditView view;
  view.resize(900, 600);
  view.setWrapMode(QsciScintilla::WrapWord);
  view.show();
  QCoreApplication::processEvents();
  auto start = std::chrono::steady_clock::now();
  EditDocument document;
  if (!document.loadFromFile(path, 65001)) std::abort();
  document.setSchemes(QStringLiteral("HTML"), QStringLiteral("Default"));
  view.setEditDocument(&document);
  untilQueuedCallAnswered();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  view.setEditDocument(nullptr);
  return seconds;
}

double withSetText() {
  QsciScintilla control;
  control.resize(900, 600);
  control.setUtf8(true);
  control.show();
  QCoreApplication::processEvents();
  auto start = std::chrono::steady_clock::now();
  QFile file(QString::fromStdString(samplePage()));
  if (!file.open(QIODevice::ReadOnly)) std::abort();
  control.setText(QString::fromUtf8(file.readAll()));
  untilQueuedCallAnswered();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_EditorOpen_LoadShowAndAnswer(benchmark::State& state) {
  ensureApplication();
  for (auto _ : state) withEditView();
}
BENCHMARK(BM_EditorOpen_LoadShowAndAnswer)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_QsciSetText_ShowAndAnswer(benchmark::State& state) {
  ensureApplication();
  for (auto _ : state) withSetText();
}
BENCHMARK(BM_QsciSetText_ShowAndAnswer)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_EditorOpenVersusSetText(benchmark::State& state) {
  ensureApplication();
  orvane::bench::runVersus(state, "EditView", "setText",
                           "20 MB page open to first answered input, EditView / QsciScintilla::setText", withEditView,
                           withSetText);
}
BENCHMARK(BM_EditorOpenVersusSetText)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
