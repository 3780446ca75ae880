// Fuzz target for the editor's syntax and colour scheme files: any bytes (cut at the first zero
// byte) as a syntax scheme file and a colour scheme file. Each loads or fails with the one error
// loading promises (std::runtime_error); two that load make a lexer (or none, for plain text) whose
// styles are coloured without a crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include <QApplication>
#include <Qsci/qscilexer.h>

#include "platform/schemes/schemedocument.h"

namespace {

const std::string& folder() {
  static const std::string path = [] {
    char name[] = "/tmp/orvane-fuzz-schemes-XXXXXX";
    const char* made = mkdtemp(name);
    return std::string(made ? made : "/tmp");
  }();
  return path;
}

std::u16string writeFile(const char* name, std::string_view bytes) {
  const std::string path = folder() + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return QString::fromStdString(path).toStdU16String();
}

// Loads the file into a new item of the collection; false when it does not load.
bool load(SchemeCollection& collection, const std::u16string& name, const std::u16string& path) {
  SchemeItem* item = collection.Add();
  item->Name = name;
  try {
    item->loadFromFile(path);
  } catch (const std::runtime_error&) {
    return false;
  }
  return item->loaded();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_schemes";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  (void)app;
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const size_t split = all.find('\0');
  const std::u16string syntaxPath = writeFile("syntax.xml", all.substr(0, split));
  const std::u16string colorPath =
      writeFile("colors.xml", split == std::string_view::npos ? std::string_view() : all.substr(split + 1));

  SchemeDocument document;
  const bool syntax = load(document.SyntaxSchemes, u"s", syntaxPath);
  const bool colors = load(document.ColorSchemes, u"c", colorPath);
  if (syntax && colors) {
    QsciLexer* lexer = createSchemeLexer(document, u"s", u"c");
    delete lexer;
  }
  return 0;
}
