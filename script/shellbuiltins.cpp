// Built-ins that hand a request to the world outside the script: ShellExecute opens a file,
// folder, program or address described by an array, playSound plays a sound file, clearCookies
// asks the engine to forget every cookie it holds. The system's launcher starts programs with an argument list, never through a
// shell, so a text taken from a page stays data.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/codepages.h"
#include "core/shellopen.h"
#include "core/strcut.h"
#include "platform/processlaunch.h"
#include "platform/utf8text.h"
#include "script/builtinframe.h"
#include "script/variablearraystore.h"

namespace {

constexpr int32_t kAccepted = 42, kFileNotFound = 2, kPathNotFound = 3, kNoAssociation = 31, kNotStarted = 0;

// The text of an array's key as ShellExecute reads it; false when the key is missing or holds
// neither a string nor a number.
bool keyText(VariableStore& array, const char16_t* key, std::u16string& out) {
  uint32_t index = 0;
  if (!array.array->findKey(&index, key, 0)) return false;
  VariableStore* v = array.array->elementAt(index);
  if (!v) return false;
  if (v->type == VariableStore::typeString) {
    out = std::u16string(v->stringView());
    return true;
  }
  if (v->type != VariableStore::typeInteger && v->type != VariableStore::typeFloat) return false;
  StrStoreW* text = v->getText();
  out = text ? text->toU16String() : std::u16string();
  return true;
}

bool isExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The program a name without "/" stands for on PATH, or empty.
std::string findOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path || name.empty()) return {};
  std::string all(path);
  for (size_t start = 0; start <= all.size();) {
    size_t end = all.find(':', start);
    if (end == std::string::npos) end = all.size();
    const std::string folder = end == start ? "." : all.substr(start, end - start);
    const std::string candidate = folder + "/" + name;
    if (isExecutableFile(candidate)) return candidate;
    start = end + 1;
  }
  return {};
}

// The words of a parameter text: blanks separate, double quotes group; nothing is expanded.
std::vector<std::string> parameterWords(const std::u16string& parameters) {
  std::vector<std::string> words;
  const char16_t* cursor = parameters.c_str();
  const char16_t* last = nullptr;
  const char16_t* next = nullptr;
  for (int kind; (kind = nextCommandToken(&cursor, &last, &next)) >= 0; cursor = next) {
    words.push_back(utf16ToUtf8(std::u16string_view(cursor, last ? static_cast<size_t>(last + 1 - cursor) : 0)));
    if (!next || next == cursor) break;
  }
  return words;
}

bool hasNul(const std::u16string& s) { return s.find(char16_t(0)) != std::u16string::npos; }

}  // namespace

int32_t ScriptLauncher::open(const std::u16string& file, const std::u16string* parameters,
                             const std::u16string* directory) {
  if (file.empty() || hasNul(file) || (parameters && hasNul(*parameters)) || (directory && hasNul(*directory)))
    return kFileNotFound;
  std::string folder;
  if (directory && !directory->empty()) {
    folder = utf16ToUtf8(*directory);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kPathNotFound;
  }
  const std::u16string lower = [&] {
    std::u16string l = file.substr(0, 8);
    for (char16_t& c : l)
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return l;
  }();
  const bool address = lower.rfind(u"http://", 0) == 0 || lower.rfind(u"https://", 0) == 0 ||
                       lower.rfind(u"mailto:", 0) == 0;
  if (address) return openWithDesktop(0, file.c_str(), 0) ? kAccepted : kNoAssociation;

  // A relative name is taken from the working folder, as the program started there would.
  std::string native = utf16ToUtf8(file);
  std::string program;
  if (native.find('/') == std::string::npos) {
    program = findOnPath(native);
    if (!folder.empty() && program.empty()) native = folder + "/" + native;
  } else if (native[0] != '/' && !folder.empty()) {
    native = folder + "/" + native;
  }
  if (program.empty() && isExecutableFile(native)) program = native;
  if (!program.empty()) {
    std::vector<std::string> argv{program};
    if (parameters)
      for (std::string& w : parameterWords(*parameters)) argv.push_back(std::move(w));
    return startDetachedProgram(argv, folder) == 0 ? kAccepted : kNotStarted;
  }
  struct stat st {};
  if (::stat(native.c_str(), &st) != 0) return kFileNotFound;
  return openWithDesktop(0, orvane::platform::utf8ToUtf16(native).c_str(), 1) ? kAccepted : kNoAssociation;
}

ScriptLauncher& ScriptLauncher::system() {
  static ScriptLauncher launcher;
  return launcher;
}

int32_t InterpreterW::process_ShellExecute(QZProgramStore& p) {
  return BuiltinFrame::run(*this, p, 53, [&](BuiltinFrame& frame) -> int32_t {
    if (!frame.enter()) return -1;
    if (!nextTokenIsVariable(p)) {
      const std::u16string text = u"variable array reference required for ShellExecute()" +
                                  QZScriptToken::constantNote(p.tokenAt(p.cursor), u"not a variable");
      p.setError(p.errors, 2012061501, text.c_str());
      return -1;
    }
    VariableStore* array = getVariableReference(frame.text(), p, false);
    if (scriptErrorPending(p)) return -1;
    if (!array || !array->isArray() || !array->array) {
      p.setError(p.errors, 2012061502, u"valid variable array reference required for ShellExecute()");
      return -1;
    }
    std::u16string file, parameters, directory;
    const bool hasFile = keyText(*array, u"File", file);
    const bool hasParameters = keyText(*array, u"Parameters", parameters);
    const bool hasDirectory = keyText(*array, u"Directory", directory);
    int32_t status;
    if (!hasFile) {
      status = -3;
    } else if (!(options & 1)) {
      status = 3;
    } else {
      try {
        const int32_t answer = launcherOrSystem().open(file, hasParameters ? &parameters : nullptr,
                                                       hasDirectory ? &directory : nullptr);
        if (answer > 32) {
          status = 1;
        } else {
          const uint32_t index = array->array->getOrAddKey(u"returncode", 0);
          VariableStore* code = array->array->elementAt(index);
          if (code) code->setInteger(answer);
          status = 0;
        }
      } catch (const Exception&) {
        status = -2;
      }
    }
    // The closing parenthesis is taken only after the request was made.
    if (!scriptErrorPending(p)) frame.close();
    return status;
  });
}

void InterpreterW::process_clearCookies(QZProgramStore& p) {
  BuiltinFrame::run(*this, p, 66, [&](BuiltinFrame& frame) {
    if (!frame.enter() || frame.failed() || !frame.close()) return;
    // No cookie text and the address "*": the engine's request to forget them all. Its answer is
    // not looked at.
    engineOrNone().setCookie(nullptr, u"*");
  });
}

bool ScriptSound::play(const std::u16string& file, int32_t flags) {
  if (file.empty() || hasNul(file)) return false;
  const std::string native = utf16ToUtf8(file);
  struct stat st {};
  if (::stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;  // no default sound
  const std::string player = findOnPath("paplay");
  if (player.empty()) return false;
  const std::vector<std::string> argv{player, "--", native};
  if (flags & 3) return startDetachedProgram(argv, std::string()) == 0;
  return runProgramAndWait(argv) == 0;
}

ScriptSound& ScriptSound::system() {
  static ScriptSound sound;
  return sound;
}

int32_t InterpreterW::playSoundFile(const StrStoreW& file, int32_t flags) {
  return soundOrSystem().play(file.toU16String(), flags) ? 1 : 0;
}

int32_t InterpreterW::process_playSound(QZProgramStore& p) {
  return BuiltinFrame::run(*this, p, 119, [&](BuiltinFrame& frame) -> int32_t {
    if (!frame.enter()) return 0;
    StrStoreW& file = frame.text();
    getStringArgument(file, p);
    if (scriptErrorPending(p)) return 0;
    int32_t flags = 0;
    if (frame.optionalComma()) flags = getIntArgument(p);
    // An error in the flags or at ")" is recorded and ends the script once the sound started.
    if (!scriptErrorPending(p)) frame.close();
    return playSoundFile(file, flags);
  });
}
