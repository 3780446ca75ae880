// Validating a 200,000-line page through the program's validation job: in document mode (the open
// document's lines handed to the engine one by one) beside file mode (the engine reads the same
// file itself), on the same engine library and configuration in one run: the time of each and
// their ratio.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "app/editorapplication.h"
#include "app/enginebinding.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/validationjob.h"

namespace {

constexpr int kLines = 200000;

struct Setup {
  std::filesystem::path folder;
  std::unique_ptr<QApplication> qt;
  std::unique_ptr<EditorApplication> app;
  std::unique_ptr<Document> document;
  std::u16string path;
  bool ok = false;

  Setup() {
    // Everything the program writes goes to a folder of the benchmark's own.
    folder = std::filesystem::temp_directory_path() / ("orvane-bench-" + std::to_string(::getpid()));
    static std::filesystem::path removeAtExit;
    removeAtExit = folder;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(removeAtExit, ignored);
    });
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
      const std::filesystem::path dir = folder / name;
      std::filesystem::create_directories(dir);
      std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
      setenv(name, dir.c_str(), 1);
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "validatedocument_bench";
    static char* argv[] = {name, nullptr};
    qt = std::make_unique<QApplication>(argc, argv);
    app = std::make_unique<EditorApplication>(&editorApplication);

    void* module = openEngineLibrary(QEL_BENCH_LIBRARY);
    if (!module || bindEngineEntryPoints(module) != 0) return;
    QEL.QELSetInteger3(qel::kEngIdentification, qel::kEditorIdentification);
    const int32_t cfg = QEL.QELGetNewHandle(qel::kKindEditorConfiguration);
    QEL.QELHTMLConfiguration(0, cfg, qel::kOpLoad);
    app->engineState->editorJobHandle = cfg;

    const std::filesystem::path file = folder / "big.html";
    {
      std::ofstream out(file);
      out << "<!DOCTYPE html>\n<html lang=\"en\"><head><title>big</title></head><body>\n";
      for (int i = 3; i < kLines - 1; ++i) out << "<p>Paragraph " << i << " with <b>some</b> text.</p>\n";
      out << "</body></html>\n";
    }
    const std::string p = file.string();
    path.assign(p.begin(), p.end());
    document = std::make_unique<Document>(nullptr);
    DocumentLoadRequest request;
    request.owner = document.get();
    request.fileName = path;
    if (document->loadFromFile(request) != 0) return;
    document->filePath.setString(path.c_str());
    document->hasFilePath = true;
    app->engineState->toolFileName.setString(path.c_str());
    ok = true;
  }
};

Setup& setup() {
  static Setup* s = new Setup;
  return *s;
}

double secondsOf(const std::function<int()>& run, int* result) {
  const auto start = std::chrono::steady_clock::now();
  *result = run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_DocumentModeBesideFileMode(benchmark::State& state) {
  Setup& s = setup();
  if (!s.ok) {
    state.SkipWithError("the engine library or the page could not be loaded");
    return;
  }
  double documentSeconds = 0, fileSeconds = 0;
  for (auto _ : state) {
    int documentResult = 0, fileResult = 0;
    documentSeconds += secondsOf([&] { return validateDocument(s.document.get(), 0, validate_flags::kQuiet); },
                                 &documentResult);
    fileSeconds += secondsOf([&] { return validateDocument(nullptr, 0, validate_flags::kQuiet | validate_flags::kFileMode); },
                             &fileResult);
    if (documentResult != 0 || fileResult != 0) {
      state.SkipWithError("a validation failed");
      return;
    }
  }
  const double runs = double(state.iterations());
  state.counters["document_s"] = documentSeconds / runs;
  state.counters["file_s"] = fileSeconds / runs;
  state.counters["document/file"] = fileSeconds > 0 ? documentSeconds / fileSeconds : 0;
  state.counters["lines"] = kLines;
}
BENCHMARK(BM_DocumentModeBesideFileMode)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
