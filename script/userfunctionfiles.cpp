// Loading a job's user-function files into the interpreter's program, and the options word that
// the engine configuration gives the interpreter.
#include <string>
#include <vector>

#include "core/filestorew.h"
#include "script/interpreter.h"

namespace {

// Appends text to the message of a set error record.
void appendToError(ErrorStoreW& errors, std::u16string_view text) {
  if (!errors.message) errors.message = new StrStoreW(0, size_t(0));
  errors.message->append(std::u16string(text).c_str());
}

std::u16string decimalText(uint64_t v) {
  const std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}

}  // namespace

void InterpreterW::loadUserFunctions(ErrorStoreW& errors, const StrStoreW& path, uint32_t flags) {
  if (program) {
    program->clear(0);
    program.reset();
  }
  FileStoreW all;
  // Which lines of the joined text came from which file, for the error of a file that fails.
  struct Piece {
    std::u16string path;
    uint32_t firstLine, lineCount;
  };
  std::vector<Piece> pieces;
  auto loadOne = [&](const std::u16string& piece) -> bool {
    FileStoreW file;
    // One attempt, UTF-8 unless the file says otherwise; a path in double quotes is unquoted.
    if (file.loadFile(piece.c_str(), u"rb", 65001, 0) != FileStoreW::kSuccess) {
      if (file.errors && file.errors->isSet) {
        errors = *file.errors;
        // The loader's own texts do not all name the file.
        if (!errors.message || errors.message->view().find(piece) == std::u16string_view::npos)
          appendToError(errors, u" (file \"" + piece + u"\")");
      } else {
        std::u16string text = u"can't open \"" + piece + u"\"";
        errors.setErrorEx(2006040600, u"%s", text.c_str());
      }
      return false;
    }
    pieces.push_back({piece, all.lines.inarray, file.lines.inarray});
    all.appendLinesFrom(file.lines);
    return true;
  };
  const std::u16string text = path.toU16String();
  if (flags & 1) {
    size_t start = 0;
    for (;;) {
      const size_t end = text.find(u';', start);
      const std::u16string piece = text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
      if (!piece.empty() && !loadOne(piece)) return;
      if (end == std::u16string::npos) break;
      start = end + 1;
    }
  } else if (!loadOne(text)) {
    return;
  }
  auto loaded = std::make_unique<QZProgramStore>();
  StrStoreW source(0, size_t(0));
  all.getText(source, 0);
  loaded->tokenize(source, QZProgramStore::buildFunctionTable);
  if (loaded->errors && loaded->errors->isSet) {
    errors = *loaded->errors;
    // The excerpt shows the joined text: name the file and its line where the error lies.
    const uint32_t at = loaded->errorOffset;
    if (at != QZProgramStore::kNoErrorOffset) {
      const std::u16string_view joined = source.view();
      uint32_t line = 0;
      for (size_t i = 0; i < joined.size() && i < at; ++i) line += joined[i] == u'\n';
      for (const Piece& p : pieces) {
        if (line >= p.firstLine && (line < p.firstLine + p.lineCount || &p == &pieces.back())) {
          appendToError(errors, u" (file \"" + p.path + u"\", line " + decimalText(line - p.firstLine + 1) + u")");
          break;
        }
      }
    }
  }
  // Compiled now, once, rather than at the first event.
  codeFor(*loaded);
  program = std::move(loaded);
}

void InterpreterW::setOptionsFromEngine(int32_t engineHandle) {
  // A failed read (a negative answer) leaves the destructive built-ins disabled.
  const int32_t flag = engineHandle < 0 ? 0 : engineOrNone().getFlag(engineHandle, 1039, 0);
  options = flag < 0 ? 0u : static_cast<uint32_t>(flag);
}
