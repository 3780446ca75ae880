// Loading a 50 MB HTML file into an EditDocument and resolving 100,000 random UTF-16 offsets to a
// line and a column, beside QScintilla alone: the same file read and decoded into a QString, given
// to QsciScintilla::setText, and 100,000 random byte positions resolved to a line and a byte
// column. Both clocks cover reading, decoding, filling the control and the lookups.
// BM_EditDocumentVersusSetText runs both in each iteration and prints their ratio.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <Qsci/qsciscintilla.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "bench/qtbench_support.h"
#include "document/editdocument.h"

namespace {

void ensureApplication() { orvane::bench::ensureBenchApplication(); }

const std::string& sampleFile() {
  static std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string p = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvane-editdocument-bench-XXXXXX.html";
    int fd = ::mkstemps(p.data(), 5);
    if (fd < 0) std::abort();
    ::close(fd);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    const std::string row =
        "<tr><td class=\"name\">Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80</td><td>na\xC3\xAFve</td>"
        "<td><a href=\"https://example.org/x?y=1&amp;z=2\">link</a></td></tr>\n";
    out << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>t</title></head><body><table>\n";
    size_t written = 0;
    while (written < 50u * 1024 * 1024) {
      out << row;
      written += row.size();
    }
    out << "</table></body></html>\n";
    static char removeAtExit[4096];
    std::snprintf(removeAtExit, sizeof removeAtExit, "%s", p.c_str());
    std::atexit([] { std::remove(removeAtExit); });
    return p;
  }();
  return path;
}

constexpr int kLookups = 100000;

double withEditDocument() {
  const std::string& p = sampleFile();
  const std::u16string path(p.begin(), p.end());
  auto start = std::chrono::steady_clock::now();
  {
    EditDocument document;
    if (!document.loadFromFile(path, 65001)) std::abort();
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, document.charsCount());
    long long sum = 0;
    for (int i = 0; i < kLookups; ++i) {
      const int offset = pick(random);
      const int line = document.lineByOffset(offset);
      int lineStart = 0;
      document.getLine(line, &lineStart, nullptr);
      sum += line + (offset - lineStart);
    }
    benchmark::DoNotOptimize(sum);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double withSetText() {
  auto start = std::chrono::steady_clock::now();
  {
    QFile file(QString::fromStdString(sampleFile()));
    if (!file.open(QIODevice::ReadOnly)) std::abort();
    const QString text = QString::fromUtf8(file.readAll());
    QsciScintilla control;
    control.setUtf8(true);
    control.setText(text);
    const long length = control.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    std::mt19937 random(7);
    std::uniform_int_distribution<long> pick(0, length);
    long long sum = 0;
    for (int i = 0; i < kLookups; ++i) {
      const long pos = pick(random);
      const long line = control.SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, pos);
      sum += line + (pos - control.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line));
    }
    benchmark::DoNotOptimize(sum);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_EditDocument_LoadAndResolveOffsets(benchmark::State& state) {
  ensureApplication();
  for (auto _ : state) withEditDocument();
}
BENCHMARK(BM_EditDocument_LoadAndResolveOffsets)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_QsciSetText_LoadAndResolveBytePositions(benchmark::State& state) {
  ensureApplication();
  for (auto _ : state) withSetText();
}
BENCHMARK(BM_QsciSetText_LoadAndResolveBytePositions)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_EditDocumentVersusSetText(benchmark::State& state) {
  ensureApplication();
  orvane::bench::runVersus(state, "EditDocument", "setText", "EditDocument / QsciScintilla::setText",
                           withEditDocument, withSetText);
}
BENCHMARK(BM_EditDocumentVersusSetText)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
