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

}  // namespace
