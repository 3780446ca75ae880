// Runs the script case files of tests/script/cases through the script runner. A case file holds
// cases, each a header line "=== title", a line "args: ..." with the runner's options, the
// user-function file (may be empty), a line "---" and the output the runner must print.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/testsupport.h"
#include "tools/orvane-script/scriptrunner.h"

namespace fs = std::filesystem;

namespace {

struct Case {
  std::string file;
  int line = 0;
  std::string title, args, script, expected;
};

// Splits an option line as a shell would for plain words and '...' or "..." quoting.
std::vector<std::string> splitArgs(const std::string& line) {
  std::vector<std::string> out;
  std::string cur;
  bool inWord = false;
  char quote = 0;
  for (char c : line) {
    if (quote) {
      if (c == quote) {
        quote = 0;
      } else {
        cur += c;
      }
    } else if (c == '\'' || c == '"') {
      quote = c;
      inWord = true;
    } else if (c == ' ' || c == '\t') {
      if (inWord) out.push_back(cur);
      cur.clear();
      inWord = false;
    } else {
      cur += c;
      inWord = true;
    }
  }
  if (inWord) out.push_back(cur);
  return out;
}

std::vector<Case> readCases(const fs::path& path) {
  std::ifstream in(path);
  std::vector<Case> cases;
  std::string line;
  int n = 0;
  enum { outside, script, expected } part = outside;
  while (std::getline(in, line)) {
    ++n;
    if (line.rfind("=== ", 0) == 0) {
      cases.push_back({path.filename().string(), n, line.substr(4), "", "", ""});
      part = script;
      continue;
    }
    if (cases.empty()) continue;
    Case& c = cases.back();
    if (part == script && line.rfind("args:", 0) == 0 && c.args.empty() && c.script.empty()) {
      c.args = line.substr(5);
    } else if (part == script && line == "---") {
      part = expected;
    } else if (part == script) {
      c.script += line + "\n";
    } else if (part == expected) {
      c.expected += line + "\n";
    }
  }
  return cases;
}

// Trailing line breaks (the blank line between cases) do not count.
std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

TEST(ScriptCases, EveryCaseFilePrintsWhatItExpects) {
  const fs::path dir = fs::path(orvane::test::sourceDir()) / "tests/script/cases";
  orvane::test::TempDir tmp;
  int count = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".cases") continue;
    for (const Case& c : readCases(entry.path())) {
      ++count;
      std::vector<std::string> args = splitArgs(c.args);
      if (!c.script.empty()) {
        fs::path file = fs::path(tmp.path()) / "functions.txt";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.script;
        args.push_back(file.string());
      }
      std::string out;
      runScriptCommand(args, out);
      EXPECT_EQ(trimmed(out), trimmed(c.expected)) << c.file << ":" << c.line << ": case '" << c.title << "'";
    }
  }
  EXPECT_GT(count, 0);
}

// A function whose name is a named constant could never be called: loading its file says so,
// with the file and line.
TEST(ScriptCases, AFunctionNamedByAConstantIsALoadError) {
  orvane::test::TempDir tmp;
  struct {
    const char* name;
    const char* note;
  } cases[] = {{"t", "'t' is the constant 1"}, {"f", "'f' is the constant 0"}, {"MSG_ERROR", "'MSG_ERROR' is the constant 16"}};
  for (const auto& c : cases) {
    const fs::path file = fs::path(tmp.path()) / "functions.txt";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        << "function onStart() { $ran = 1; }\nfunction " << c.name << "() { return 2; }\n";
    std::string out;
    runScriptCommand({"--event", "onStart", file.string()}, out);
    EXPECT_EQ(out.rfind("load error 2026121307: function name " + std::string(c.note) + " and cannot name a function", 0), 0u)
        << out;
    EXPECT_NE(out.find("(file \"" + file.string() + "\", line 2)"), std::string::npos) << out;
  }
  // A name that only begins with a constant's letter loads and runs.
  const fs::path file = fs::path(tmp.path()) / "functions.txt";
  std::ofstream(file, std::ios::binary | std::ios::trunc) << "function onStart() { $ran = tt(); }\nfunction tt() { return 2; }\n";
  std::string out;
  runScriptCommand({"--event", "onStart", "--dump", "ran", file.string()}, out);
  EXPECT_EQ(trimmed(out), "$ran = 2");
}

// Calls with 100,000 arguments load and run: integer literals that the loader takes into
// getValueInt's list (the list ends at a variable, which the call then reads), variable
// references that isSetAny reads one after another, and a user function called with arguments,
// which runs before its call reports the first of them.
TEST(ScriptCases, CallsWithAHundredThousandArguments) {
  constexpr int kArguments = 100000;
  std::string literals, references;
  for (int i = 0; i < kArguments; ++i) {
    if (i) {
      literals += ", ";
      references += ", ";
    }
    literals += std::to_string(i);
    references += "$a" + std::to_string(i);
  }
  orvane::test::TempDir tmp;
  const fs::path file = fs::path(tmp.path()) / "functions.txt";
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      << "function onStart() { $code = 5; $r = getValueInt(" << literals << ", $code); $a" << kArguments - 1
      << " = 1; $set = isSetAny(" << references << "); }\n"
      << "function g() { $ran = 1; }\n"
      << "function onEnd() { g(" << literals << "); }\n";
  std::string out;
  runScriptCommand({"--event", "onStart", "--event", "onEnd", "--dump", "r", "--dump", "set", "--dump", "ran",
                    file.string()},
                   out);
  const std::string error =
      "log 1 0x0002 An error occurred in the onEnd() user function: 98012903: misplaced or "
      "missing right parenthesis where token '0' found for function call (source: ...";
  EXPECT_EQ(out.rfind(error, 0), 0u) << out.substr(0, 400);
  EXPECT_EQ(out.substr(out.find('\n') + 1), "$r = 1\n$set = 1\n$ran = 1\n");
}

// A text of 200,000 characters taken apart by characters through the runner and put back
// reversed.
TEST(ScriptCases, ATextTakenApartByCharacters) {
  std::string out;
  std::string text(200000, 'a');
  for (size_t i = 0; i < text.size(); i += 7) text[i] = char('b' + i % 20);
  const std::string reversed(text.rbegin(), text.rend());
  runScriptCommand({"-e",
                    "$s = \"" + text + "\"; $r = \"\"; $n = strlen($s);"
                    " for ($i = $n - 1; $i >= 0; $i--) { $r += getMidString($s, $i, 1); }"
                    " $same = $r == \"" + reversed + "\";",
                    "--dump", "same", "--dump", "n"},
                   out);
  EXPECT_EQ(trimmed(out), "$same = 1\n$n = 200000");
}

}  // namespace
