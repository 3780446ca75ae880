// The main of a test program built from several test sources (cmake/OrvaneHelpers.cmake): with
// --orvane_source=<file name> it runs only the tests defined in that source, so that each source keeps
// its own CTest entry and its own process, as when it was a program of its own. Without it every test
// runs. GoogleTest's own flags (--gtest_filter among them) narrow the choice further.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The file names of the program's test sources, separated by ';' (written by the build).
extern const char* const kOrvaneTestProgramSources;

namespace {

constexpr std::string_view kSourceFlag = "--orvane_source=";

std::string_view baseName(std::string_view path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// GoogleTest's pattern: '*' any run of characters, '?' one character.
bool globMatches(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool anyMatches(std::string_view patterns, std::string_view name) {
  while (true) {
    const auto colon = patterns.find(':');
    if (globMatches(patterns.substr(0, colon), name)) return true;
    if (colon == std::string_view::npos) return false;
    patterns.remove_prefix(colon + 1);
  }
}

// GoogleTest's filter: positive patterns, then after '-' the negative ones; no positive part is "*".
bool filterMatches(std::string_view filter, std::string_view name) {
  const auto dash = filter.find('-');
  const std::string_view positive = filter.substr(0, dash);
  const std::string_view negative = dash == std::string_view::npos ? std::string_view() : filter.substr(dash + 1);
  if (!positive.empty() && !anyMatches(positive, name)) return false;
  return negative.empty() || !anyMatches(negative, name);
}

// The sources this program is built from, separated by ';' (set by the build).
std::set<std::string, std::less<>> programSources() {
  std::set<std::string, std::less<>> sources;
  std::string_view list = kOrvaneTestProgramSources;
  while (!list.empty()) {
    const auto semi = list.find(';');
    sources.emplace(list.substr(0, semi));
    if (semi == std::string_view::npos) break;
    list.remove_prefix(semi + 1);
  }
  return sources;
}

}  // namespace

int main(int argc, char** argv) {
  std::string source;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.substr(0, kSourceFlag.size()) == kSourceFlag) {
      source = arg.substr(kSourceFlag.size());
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  argv[argc] = nullptr;
  testing::InitGoogleTest(&argc, argv);

  const auto sources = programSources();
  if (!source.empty() && !sources.count(source)) {
    std::fprintf(stderr, "--orvane_source=%s names no source of this program\n", source.c_str());
    return 2;
  }
  // Every test must belong to one of the program's sources, or no source's run would include it.
  const testing::UnitTest& all = *testing::UnitTest::GetInstance();
  std::string chosen;
  int inSource = 0;
  const std::string filter = GTEST_FLAG_GET(filter);
  for (int s = 0; s < all.total_test_suite_count(); ++s) {
    const testing::TestSuite& suite = *all.GetTestSuite(s);
    for (int t = 0; t < suite.total_test_count(); ++t) {
      const testing::TestInfo& test = *suite.GetTestInfo(t);
      const std::string_view file = baseName(test.file());
      const std::string name = std::string(test.test_suite_name()) + "." + test.name();
      if (!sources.count(file)) {
        std::fprintf(stderr, "%s is defined in %s, which is no source of this program\n", name.c_str(),
                     test.file());
        return 2;
      }
      if (source.empty() || file != source) continue;
      ++inSource;
      if (!filterMatches(filter, name)) continue;
      if (!chosen.empty()) chosen += ':';
      chosen += name;
    }
  }
  if (!source.empty()) {
    if (inSource == 0) {
      std::fprintf(stderr, "%s defines no test\n", source.c_str());
      return 2;
    }
    // An empty positive filter would run every test.
    GTEST_FLAG_SET(filter, chosen.empty() ? std::string("-*") : chosen);
  }
  return RUN_ALL_TESTS();
}
