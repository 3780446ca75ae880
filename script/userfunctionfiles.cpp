// Loading a job's user-function files into the interpreter's program, and the options word that
// the engine configuration gives the interpreter.
#include <string>

#include "core/filestorew.h"
#include "script/interpreter.h"

void InterpreterW::loadUserFunctions(ErrorStoreW& errors, const StrStoreW& path, uint32_t flags) {
  if (program) {
    program->clear(0);
    program.reset();
  }
  FileStoreW all;
  auto loadOne = [&](const std::u16string& piece) -> bool {
    FileStoreW file;
    // One attempt, UTF-8 unless the file says otherwise; a path in double quotes is unquoted.
    if (file.loadFile(piece.c_str(), u"rb", 65001, 0) != FileStoreW::kSuccess) {
      if (file.errors && file.errors->isSet) {
        errors = *file.errors;
      } else {
        std::u16string text = u"can't open \"" + piece + u"\"";
        errors.setErrorEx(2006040600, u"%s", text.c_str());
      }
      return false;
    }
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
  if (loaded->errors && loaded->errors->isSet) errors = *loaded->errors;
  // Compiled now, once, rather than at the first event.
  if (useCompiledCode) codeFor(*loaded);
  program = std::move(loaded);
}

void InterpreterW::setOptionsFromEngine(int32_t engineHandle) {
  // A failed read (a negative answer) leaves the destructive built-ins disabled.
  const int32_t flag = engineHandle < 0 ? 0 : engineOrNone().getFlag(engineHandle, 1039, 0);
  options = flag < 0 ? 0u : static_cast<uint32_t>(flag);
}
