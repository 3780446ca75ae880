// orvane-batch stopped where a run spends its time, on the real engine library: Ctrl+C during the
// link check keeps and reports the links checked by then and says the check was stopped; Ctrl+C
// while the report is written, once every target was processed, ends a complete run with its whole
// report; Ctrl+C during the engine's run of one large page ends the run without waiting for the
// page. And a missing anchor is one kind of result wherever it points (the page itself, another
// page), over files and over HTTP alike, listed with its fragment.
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
#include <vector>

#include "tests/batch/shellquote.h"
#include "tests/engine/fixture_server.h"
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

// An orvane-batch run in a child process whose log goes to a file, so that the test can look at
// the log while it runs and interrupt it.
class Child {
 public:
  Child(const fs::path& log, const std::vector<std::string>& arguments) : log_(log) {
    pid_ = ::fork();
    if (pid_ != 0) return;
    std::FILE* out = std::freopen(log.c_str(), "w", stdout);
    if (!out) ::_exit(99);
    ::dup2(::fileno(stdout), 2);
    std::vector<char*> argv{const_cast<char*>(ORVANE_BATCH)};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(ORVANE_BATCH, argv.data());
    ::_exit(98);
  }
  bool started() const { return pid_ > 0; }
  // Waits (looking every 20 ms, ten minutes at most) until the log matches, or the run ended.
  bool waitForLog(const std::regex& pattern) {
    for (int i = 0; i < 30000; ++i) {
      if (std::regex_search(readFileBytes(log_), pattern)) return true;
      if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
        ended_ = true;
        return std::regex_search(readFileBytes(log_), pattern);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // Ctrl+C (unless the run ended already) and the exit status; -1 when it did not exit normally.
  int interruptAndWait() {
    if (!ended_) {
      ::kill(pid_, SIGINT);
      ::waitpid(pid_, &status_, 0);
      ended_ = true;
    }
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }
  bool endedBeforeInterrupt() const { return ended_; }
  std::string log() const { return readFileBytes(log_); }

 private:
  fs::path log_;
  pid_t pid_ = -1;
  int status_ = 0;
  bool ended_ = false;
};

class OrvaneBatchStops : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(dir / "out"); }
  static void writePage(const fs::path& file, const std::string& body) {
    fs::create_directories(file.parent_path());
    writeFileBytes(file, "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Page</title></head>\n"
                         "<body>" + body + "</body></html>\n");
  }
  static std::string address(const FixtureServer& server, const std::string& path) {
    const std::u16string url = server.url(path);
    return std::string(url.begin(), url.end());
  }
  // The Grand Totals' count of bad links (its row: documents, their share, links).
  static std::string grandTotalBadLinks(const std::string& page) {
    std::smatch totals;
    if (!std::regex_search(page, totals,
                           std::regex("Bad links</a></td><td class=\"grandtotaldata1\">[0-9]+</td><td "
                                      "class=\"grandtotaldata1\">[^<]*</td><td class=\"grandtotaldata1\">([0-9]+)<")))
      return "(none)";
    return totals[1].str();
  }
  TempDir dir;
  ScopedXdgHome home;
};

// 2,000 links to a slow server, every tenth of them missing: stopped while the checker works, the
// report lists the missing links checked by then, in the page's section, the Grand Totals and the
// Master Link Report alike, and the summary page and the Master Link Report say how far the check
// came.
TEST_F(OrvaneBatchStops, AStopDuringTheLinkCheckKeepsTheLinksCheckedSoFar) {
  FixtureServer server{dir / "requests.log"};
  std::string links;
  for (int k = 0; k < 2000; ++k)
    links += "<a href=\"" + address(server, k % 10 == 0 ? "/missing?" + std::to_string(k)
                                                        : "/delay/400?" + std::to_string(k)) +
             "\">" + std::to_string(k) + "</a>\n";
  writePage(dir / "site" / "links.html", "<p>" + links + "</p>");
  Child run(dir / "log.txt", {"--link-check", "on", "--multiple-pages", "off", "--report",
                              (dir / "out" / "r.html").string(), (dir / "site" / "links.html").string()});
  ASSERT_TRUE(run.started());
  // Stopped once the check is under way and has answers.
  ASSERT_TRUE(run.waitForLog(std::regex("Link checking [1-9][0-9]*\\.[0-9]% complete"))) << run.log();
  ASSERT_FALSE(run.endedBeforeInterrupt()) << run.log();
  EXPECT_EQ(run.interruptAndWait(), 1) << run.log();
  const std::string out = run.log();
  EXPECT_EQ(lastLine(out).rfind("Processing stopped before every target was processed.", 0), 0u) << out;
  std::smatch stopped;
  ASSERT_TRUE(std::regex_search(out, stopped, std::regex("Link checking was stopped: ([0-9]+) of ([0-9]+) links checked\\.")))
      << out;
  const int checked = std::stoi(stopped[1].str()), total = std::stoi(stopped[2].str());
  EXPECT_GT(checked, 0);
  EXPECT_LT(checked, total);
  EXPECT_EQ(total, 2000);

  const std::string page = readFileBytes(dir / "out" / "r.html");
  const std::string note = "Link checking was stopped: " + stopped[1].str() + " of 2000 links checked.";
  // Said on the summary page and in the Master Link Report.
  size_t notes = 0;
  for (size_t at = page.find(note); at != std::string::npos; at = page.find(note, at + 1)) ++notes;
  EXPECT_EQ(notes, 2u) << page.substr(0, 4000);
  EXPECT_EQ(page.find("No bad links to report."), std::string::npos);
  // Every missing link checked is a bad link, counted alike everywhere.
  const std::string bad = grandTotalBadLinks(page);
  ASSERT_NE(bad, "(none)") << page.substr(0, 4000);
  EXPECT_GT(std::stoi(bad), 0);
  EXPECT_NE(page.find("Bad Links (" + bad + ")"), std::string::npos);
  EXPECT_NE(page.find("links.html</a> (" + bad + ")</li>"), std::string::npos);
}

// A page of many dead links makes the report take a while; Ctrl+C while it is written, after every
// target was processed, ends the run as complete, with its whole report.
TEST_F(OrvaneBatchStops, AStopWhileTheReportIsWrittenEndsACompleteRun) {
  std::string links;
  for (int k = 0; k < 30000; ++k) links += "<p><a href=\"missing/page" + std::to_string(k) + ".html\">x</a></p>\n";
  writePage(dir / "site" / "dead.html", links);
  Child run(dir / "log.txt", {"--link-check", "on", "--multiple-pages", "off", "--report",
                              (dir / "out" / "r.html").string(), (dir / "site" / "dead.html").string()});
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.waitForLog(std::regex("Creating report"))) << run.log();
  const bool interrupted = !run.endedBeforeInterrupt();
  EXPECT_EQ(run.interruptAndWait(), 0) << run.log();
  const std::string out = run.log();
  EXPECT_EQ(lastLine(out), "Processing complete. TIP: Press Ctrl+R to open or re-open the last report file.") << out;
  EXPECT_EQ(out.find("Processing stopped"), std::string::npos) << out;
  EXPECT_EQ(out.find("*** Processing aborted"), std::string::npos) << out;
  // When the interrupt came before the report was done, the log says the report was finished.
  if (interrupted && out.find("Report created in") > out.find("Creating report"))
    EXPECT_NE(out.find("The stop came after every target was processed: the report was finished and is complete."),
              std::string::npos)
        << out;
  // The whole report: every dead link in the page's section and in the Master Link Report.
  const std::string page = readFileBytes(dir / "out" / "r.html");
  EXPECT_EQ(grandTotalBadLinks(page), "30000");
  EXPECT_NE(page.find("Bad Links (30000)"), std::string::npos);
  EXPECT_NE(page.find("missing/page29999.html"), std::string::npos);
  EXPECT_NE(page.find("</html>"), std::string::npos);
}

// Ctrl+C while the engine validates one large page: the run ends at the engine's next step, with
// the page not counted as validated, and the report of what was done.
TEST_F(OrvaneBatchStops, CtrlCDuringTheValidationOfALargePageEndsTheRun) {
  std::string body;
  for (int k = 0; body.size() < 8'000'000; ++k)
    body += "<div class=\"c" + std::to_string(k % 50) + "\"><p>Paragraph <b>" + std::to_string(k) +
            "</b> of a large page.</p></div>\n";
  writePage(dir / "site" / "large.html", body);
  Child run(dir / "log.txt", {"--report", (dir / "out" / "r.html").string(), (dir / "site" / "large.html").string()});
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.waitForLog(std::regex("Processing targets"))) << run.log();
  ASSERT_FALSE(run.endedBeforeInterrupt()) << run.log();
  EXPECT_EQ(run.interruptAndWait(), 1) << run.log();
  const std::string out = run.log();
  EXPECT_EQ(lastLine(out).rfind("Processing stopped before every target was processed.", 0), 0u) << out;
  // The page's run was cut short: it is not counted as validated.
  EXPECT_NE(out.find("0 targets validated"), std::string::npos) << out;
}

// The three anchor cases, over files and over HTTP: "#top" on the page itself is there,
// "#nowhere" is not; "b.html#here" is on the other page, "b.html#nothere" is not. Both missing
// anchors are warnings "Anchor not found" in the page's section, the totals and the Master Link
// Report, where each is listed with its fragment.
TEST_F(OrvaneBatchStops, AMissingAnchorIsAWarningWhereverItPoints) {
  FixtureServer server{dir / "requests.log"};
  writePage(dir / "site" / "a.html",
            "<p id=\"top\">A.</p>\n<p><a href=\"#top\">1</a> <a href=\"#nowhere\">2</a> <a href=\"b.html#here\">3</a> "
            "<a href=\"b.html#nothere\">4</a> <a href=\"gone.html\">5</a></p>\n");
  writePage(dir / "site" / "b.html", "<p id=\"here\">B.</p>\n<p><a href=\"a.html\">back</a></p>\n");
  struct Case {
    const char* name;
    std::vector<std::string> target;
  } cases[] = {
      {"files", {(dir / "site" / "a.html").string()}},
      {"HTTP", {"--follow", "1", address(server, "/anchors/a.html")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path out = dir / "out" / c.name;
    fs::create_directories(out);
    std::vector<std::string> arguments{"--link-check", "on", "--multiple-pages", "off", "--report",
                                       (out / "r.html").string()};
    arguments.insert(arguments.end(), c.target.begin(), c.target.end());
    std::string command = quoted(ORVANE_BATCH);
    for (const std::string& a : arguments) command += " " + quoted(a);
    const CommandOutput r = runCommand(command + " 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string page = readFileBytes(out / "r.html");
    // a.html's own table: the two missing anchors as warnings, with their fragments.
    const size_t section = page.find("a.html</a></h3>");
    ASSERT_NE(section, std::string::npos) << page.substr(0, 4000);
    const size_t tableEnd = page.find("</table>", page.find("<table class=\"linkcheck\">", section));
    ASSERT_NE(tableEnd, std::string::npos) << page.substr(0, 4000);
    const std::string table = page.substr(section, tableEnd - section);
    for (const char* missing : {"a.html#nowhere", "b.html#nothere"}) {
      const size_t row = table.find(missing);
      ASSERT_NE(row, std::string::npos) << missing << "\n" << table;
      const size_t rowEnd = table.find("</tr>", row);
      EXPECT_NE(table.substr(row, rowEnd - row)
                    .find("<span class=\"linkstatus warninglinkstatus\">Anchor not found</span>"),
                std::string::npos)
          << table.substr(row, rowEnd - row);
    }
    // The one bad link is the missing page (which gives a.html its section).
    EXPECT_NE(table.find("gone.html"), std::string::npos) << table;
    EXPECT_EQ(table.find("badlinkstatus"), table.rfind("badlinkstatus")) << table;
    EXPECT_NE(table.find("5 links extracted; 1 bad, 2 warning, 2 good, 0 not checked"), std::string::npos) << table;
    // Totals: the one bad link and the two warnings; the Master Link Report names both missing
    // anchors with their fragments.
    EXPECT_EQ(grandTotalBadLinks(page), "1") << page.substr(0, 4000);
    EXPECT_NE(page.find("Bad Links (1)"), std::string::npos);
    EXPECT_NE(page.find("Warning Links (2)"), std::string::npos) << page.substr(page.find("Master Link Report"));
    const std::string master = page.substr(page.find("mlr_warning"));
    EXPECT_NE(master.find("a.html#nowhere"), std::string::npos) << master.substr(0, 3000);
    EXPECT_NE(master.find("b.html#nothere"), std::string::npos) << master.substr(0, 3000);
    EXPECT_EQ(master.find("b.html#here"), std::string::npos);
  }
}

}  // namespace
}  // namespace orvane::test
