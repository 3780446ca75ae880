// orvane-batch end to end on the real engine library: a folder page's own section lists the bad
// links the validation found itself (a missing file, a missing anchor) with totals equal to the
// summary, Grand Totals and the Master Link Report; a run whose only target is a folder that is gone
// fails; the log is printed while a pass runs; and Ctrl+C during a spell check of pages written on
// one long line ends the run at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>

#include "tests/batch/shellquote.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

std::string lastLine(const std::string& out) {
  const size_t end = out.find_last_not_of('\n');
  if (end == std::string::npos) return {};
  const size_t start = out.rfind('\n', end);
  const size_t from = start == std::string::npos ? 0 : start + 1;
  return out.substr(from, end - from + 1);
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Every page of a report folder, joined.
std::string allPages(const fs::path& folder) {
  std::string all;
  for (const auto& entry : fs::directory_iterator(folder)) all += readFileBytes(entry.path());
  return all;
}

class OrvaneBatchSections : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(dir / "out"); }
  CommandOutput run(const std::string& arguments) {
    return runCommand(quoted(ORVANE_BATCH) + " " + arguments + " 2>&1");
  }
  std::string report(const std::string& name) { return "--report " + quoted((dir / "out" / name).string()) + " "; }
  static void writePage(const fs::path& file, const std::string& body) {
    fs::create_directories(file.parent_path());
    writeFileBytes(file, "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Page</title></head>\n"
                         "<body>" + body + "</body></html>\n");
  }
  TempDir dir;
  ScopedXdgHome home;
};

TEST_F(OrvaneBatchSections, APageSectionListsTheBadLinksTheValidationFoundItself) {
  writePage(dir / "site" / "a.html",
            "<p><a href=\"missing.html\">gone</a> <a href=\"b.html#nowhere\">no anchor</a> "
            "<a href=\"b.html#here\">fine</a></p>");
  writePage(dir / "site" / "b.html", "<p id=\"here\">Here.</p>");
  const CommandOutput r =
      run("--link-check on --multiple-pages off " + report("r.html") + quoted((dir / "site").string()));
  EXPECT_EQ(r.status, 0) << r.out;
  const std::string page = readFileBytes(dir / "out" / "r.html");
  // a.html's own table lists both bad links with what the validation found, and excludes none.
  const size_t section = page.find("a.html</a></h3>");
  ASSERT_NE(section, std::string::npos) << page;
  const size_t tableEnd = page.find("</table>", page.find("<table class=\"linkcheck\">", section));
  ASSERT_NE(tableEnd, std::string::npos) << page;
  const std::string table = page.substr(section, tableEnd - section);
  EXPECT_NE(table.find("missing.html"), std::string::npos) << table;
  EXPECT_NE(table.find("b.html#nowhere"), std::string::npos) << table;
  EXPECT_EQ(table.find("b.html#here"), std::string::npos) << table;
  EXPECT_NE(table.find("<span class=\"linkstatus badlinkstatus\">File not found</span>"), std::string::npos) << table;
  EXPECT_NE(table.find("<span class=\"linkstatus warninglinkstatus\">Anchor not found</span>"), std::string::npos)
      << table;
  EXPECT_NE(table.find("3 links extracted; 1 bad, 1 warning, 1 good, 0 not checked, 0 excluded, 2 in this link report"),
            std::string::npos)
      << table;
  // The summary list, Grand Totals and the Master Link Report count the same bad link, and the
  // Master Link Report the same warning.
  EXPECT_NE(page.find("a.html</a> (1)</li>"), std::string::npos) << page;
  std::smatch totals;
  ASSERT_TRUE(std::regex_search(page, totals,
                                std::regex("Bad links</a></td><td class=\"grandtotaldata1\">([0-9]+)</td><td "
                                           "class=\"grandtotaldata1\">[^<]*</td><td class=\"grandtotaldata1\">([0-9]+)<")))
      << page;
  EXPECT_EQ(totals[1].str(), "1");
  EXPECT_EQ(totals[2].str(), "1");
  EXPECT_NE(page.find("Bad Links (1)"), std::string::npos) << page;
  EXPECT_NE(page.find("Warning Links (1)"), std::string::npos) << page;
}

TEST_F(OrvaneBatchSections, ARunWhoseOnlyFolderIsGoneFails) {
  const fs::path moved = dir / "site";
  const fs::path list = dir / "moved.lst";
  writeFileBytes(list, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<qelbatchwizardtargetlist version=\"8\">\n"
                       " <target flags=\"1069547546\" target=\"" + moved.string() + "\" />\n"
                       "</qelbatchwizardtargetlist>\n");
  const CommandOutput r = run(report("gone.html") + "--list " + quoted(list.string()));
  EXPECT_EQ(r.status, 4) << r.out;
  EXPECT_NE(r.out.find("Cannot read the folder"), std::string::npos) << r.out;
  EXPECT_EQ(lastLine(r.out),
            "Processing failed: there was nothing to process, as no target gave a file or an address to work on.");
  EXPECT_EQ(r.out.find("Processing complete."), std::string::npos) << r.out;
  // The folder back in place: the same list runs.
  writePage(moved / "a.html", "<p>Here.</p>");
  const CommandOutput back = run(report("back.html") + "--list " + quoted(list.string()));
  EXPECT_EQ(back.status, 0) << back.out;
  EXPECT_NE(back.out.find("1 target validated"), std::string::npos) << back.out;
}

// Pages written on one line of about a million characters, with a misspelling in every few
// hundred words: the log is printed while the pass works on them, and Ctrl+C then ends the run with
// a report of the pages done.
TEST_F(OrvaneBatchSections, CtrlCDuringASpellCheckOfLongLinesEndsTheRun) {
  std::string words;
  for (int i = 0; words.size() < 1000000; ++i)
    words += i % 200 == 0 ? "qwxzvb" + std::string(1, char('a' + i / 200 % 26)) + " " : "the cat sat on a mat ";
  constexpr int kPages = 12;
  for (int i = 0; i < kPages; ++i) writePage(dir / "site" / ("p" + std::to_string(i) + ".html"), "<p>" + words + "</p>");
  const fs::path log = dir / "spell.txt";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::FILE* out = std::freopen(log.c_str(), "w", stdout);
    if (!out) ::_exit(99);
    ::dup2(::fileno(stdout), 2);
    const std::string reportPath = (dir / "out" / "spell.html").string();
    const std::string folder = (dir / "site").string();
    ::execl(ORVANE_BATCH, ORVANE_BATCH, "--tool", "8", "--report", reportPath.c_str(), folder.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(98);
  }
  // The pass's first line is printed while the pass runs (the run cannot end before every page
  // was checked, and the interrupt comes as soon as the line is seen).
  bool seen = false;
  int status = 0;
  bool ended = false;
  for (int i = 0; i < 30000 && !seen && !ended; ++i) {
    seen = readFileBytes(log).find("Processing targets...") != std::string::npos;
    ended = ::waitpid(child, &status, WNOHANG) == child;
    if (!seen && !ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(seen) << "the pass's first line was not printed within ten minutes";
  EXPECT_FALSE(ended) << "the run ended before its log was printed:\n" << readFileBytes(log);
  if (!ended) {
    ::kill(child, SIGINT);
    ASSERT_EQ(::waitpid(child, &status, 0), child);
  }
  const std::string out = readFileBytes(log);
  ASSERT_TRUE(WIFEXITED(status)) << out;
  EXPECT_EQ(WEXITSTATUS(status), 1) << out;
  EXPECT_EQ(lastLine(out).rfind("Processing stopped before every target was processed.", 0), 0u) << out;
  // Stopped before the last page: the report names fewer than all of them.
  const std::string pages = allPages(dir / "out");
  size_t named = 0;
  for (int i = 0; i < kPages; ++i) named += pages.find("p" + std::to_string(i) + ".html</a>") != std::string::npos;
  EXPECT_LT(named, size_t(kPages)) << out;
}

}  // namespace
}  // namespace orvane::test
