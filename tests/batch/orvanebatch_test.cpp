// orvane-batch end to end, on the real engine library: a fixture folder of pages validated into a
// report on disk; a run stopped after five targets (the log and the report of what was done); a
// crawl of the fixture server's site; a server that never answers; bad command lines.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include "tests/engine/fixture_server.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

using Outcome = CommandOutput;

std::string quoted(const std::string& text) {
  std::string q = "'";
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class OrvaneBatch : public ::testing::Test {
 protected:
  Outcome run(const std::string& arguments) {
    const std::string command = quoted(ORVANE_BATCH) + " " + arguments + " 2>&1";
    return runCommand(command);
  }
  // A page with one error in it (an unknown element) and a link to the next page.
  void writePages(const fs::path& folder, int count) {
    fs::create_directories(folder);
    for (int i = 1; i <= count; ++i)
      writeFileBytes(folder / ("page" + std::to_string(i) + ".html"),
                     "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Page " +
                         std::to_string(i) + "</title></head>\n<body><fnord>x</fnord><p><a href=\"page" +
                         std::to_string(i + 1) + ".html\">next</a></p></body></html>\n");
  }
  // The report's pages, main page first.
  std::vector<fs::path> reportPages() {
    std::vector<fs::path> pages;
    for (const auto& entry : fs::directory_iterator(dir.path() / "out")) {
      const std::string name = entry.path().filename().string();
      if (std::regex_match(name, std::regex("site[0-9]*\\.html"))) pages.push_back(entry.path());
    }
    std::sort(pages.begin(), pages.end());
    return pages;
  }
  static size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
  }
  TempDir dir;
  ScopedXdgHome home;
};

TEST_F(OrvaneBatch, AFolderOfPagesBecomesAReport) {
  writePages(dir / "site", 12);
  fs::create_directories(dir / "out");
  const Outcome r = run("--report " + quoted((dir / "out" / "site.html").string()) + " " + quoted((dir / "site").string()));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Processing targets..."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("12 targets validated, 12 target reports generated."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Report created in "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("*** Processing aborted"), std::string::npos) << r.out;
  EXPECT_NE(r.out.rfind("Processing complete. TIP: Press Ctrl+R"), std::string::npos) << r.out;
  // The main page and two numbered pages of ten; every page is whole and names each target once.
  const std::vector<fs::path> pages = reportPages();
  ASSERT_EQ(pages.size(), 3u) << r.out;
  std::string all;
  for (const fs::path& page : pages) {
    const std::string text = readFileBytes(page);
    EXPECT_NE(text.find("</html>"), std::string::npos) << page;
    all += text;
  }
  for (int i = 1; i <= 12; ++i)
    EXPECT_GE(count(all, "page" + std::to_string(i) + ".html"), 1u) << i;
  EXPECT_NE(readFileBytes(pages[0]).find("Grand Totals"), std::string::npos);
}

TEST_F(OrvaneBatch, AFolderIsWalkedWithItsSubfolders) {
  writePages(dir / "site", 2);
  writePages(dir / "site" / "sub", 2);
  writePages(dir / "site" / "sub" / "deeper", 1);
  fs::create_directories(dir / "out");
  const Outcome r = run("--report " + quoted((dir / "out" / "site.html").string()) + " " + quoted((dir / "site").string()));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("5 targets validated, 5 target reports generated."), std::string::npos) << r.out;
}

TEST_F(OrvaneBatch, WithoutAReportOptionTheReportAndItsStyleGoToTheDataFolder) {
  // A first run on a new installation: neither the report nor its style sheet is named, and the
  // data folder does not exist yet. Nothing of it is an error.
  writePages(dir / "site", 1);
  const Outcome r = run(quoted((dir / "site").string()));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("Cannot write to the report file"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("External CSS file"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("No important messages or errors were generated for this job."), std::string::npos) << r.out;
  const fs::path data = home.root() / "XDG_DATA_HOME" / "orvane";
  EXPECT_NE(readFileBytes(data / "batchreport.html").find("</html>"), std::string::npos);
  EXPECT_TRUE(fs::exists(data / "batchreporttemplate.css"));
}

TEST_F(OrvaneBatch, AFileNameThatIsNotUtf8IsNamedAndSkipped) {
  writePages(dir / "site", 2);
  writeFileBytes(dir / "site" / "bad\xff\xfe.html", "<!DOCTYPE html><title>x</title>");
  fs::create_directories(dir / "out");
  const Outcome r = run("--report " + quoted((dir / "out" / "site.html").string()) + " " + quoted((dir / "site").string()));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("2 targets validated"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(".html\") is not UTF-8 text, so it is not added."), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("does not exist"), std::string::npos) << r.out;
}

TEST_F(OrvaneBatch, AStopAfterFiveTargetsReportsWhatWasDone) {
  writePages(dir / "site", 12);
  fs::create_directories(dir / "out");
  const Outcome r = run("--stop-after 5 --report " + quoted((dir / "out" / "site.html").string()) + " " +
                    quoted((dir / "site").string()));
  EXPECT_EQ(r.status, 1) << r.out;
  // The abort line is logged once, and is among the important lines repeated at the end.
  EXPECT_EQ(count(r.out, "\n*** Processing aborted due to problem or by user request. ***"), 1u) << r.out;
  EXPECT_TRUE(std::regex_search(r.out, std::regex("\n[0-9]+: \\*\\*\\* Processing aborted due to problem")))
      << r.out;
  std::smatch done;
  ASSERT_TRUE(std::regex_search(r.out, done, std::regex("([0-9]+) targets validated, ([0-9]+) target reports")))
      << r.out;
  const int validated = std::stoi(done[1]);
  EXPECT_GE(validated, 5);
  EXPECT_LT(validated, 12);
  EXPECT_EQ(std::stoi(done[2]), validated);
  // The report is still compiled, whole, from the targets done: each of them once, no other.
  EXPECT_NE(r.out.find("Report created in "), std::string::npos) << r.out;
  int listed = 0;
  std::string all;
  for (const fs::path& page : reportPages()) {
    const std::string text = readFileBytes(page);
    EXPECT_NE(text.find("</html>"), std::string::npos) << page;
    all += text;
  }
  for (int i = 1; i <= 12; ++i)
    if (all.find("/page" + std::to_string(i) + ".html\"") != std::string::npos ||
        all.find(">page" + std::to_string(i) + ".html<") != std::string::npos)
      ++listed;
  EXPECT_EQ(listed, validated) << all.substr(0, 4000);
}

TEST_F(OrvaneBatch, ACrawlOfTheFixtureSiteFollowsItsLinks) {
  FixtureServer server{dir / "requests.log"};
  ASSERT_TRUE(server.running());
  fs::create_directories(dir / "out");
  const std::u16string address = server.url("/pages/5/10");
  const std::string root(address.begin(), address.end());
  const Outcome r = run("--follow 1 --link-check off --max-requests 10 --verbosity moderate --report " +
                        quoted((dir / "out" / "site.html").string()) + " " + quoted(root));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Following 5 of 5 new targets from last pass."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("6 targets validated"), std::string::npos) << r.out;
  EXPECT_EQ(server.countOf("\"path\": \"/pages/5/10"), 1);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(server.countOf("\"path\": \"/page/10/" + std::to_string(k) + "\""), 1) << k;
  // Depth 1: the pages' own links are not followed.
  EXPECT_EQ(r.out.find("Following 0 of"), std::string::npos) << r.out;
}

TEST_F(OrvaneBatch, AServerThatNeverAnswersIsGivenUp) {
  FixtureServer server{dir / "requests.log"};
  ASSERT_TRUE(server.running());
  fs::create_directories(dir / "out");
  const std::u16string address = server.url("/slow");
  const std::string slow(address.begin(), address.end());
  const Outcome r = run("--download-timeout 1 --report " + quoted((dir / "out" / "site.html").string()) + " " +
                    quoted(slow));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("0 targets validated"), std::string::npos) << r.out;
  EXPECT_NE(r.out.rfind("Processing complete."), std::string::npos) << r.out;
}

// Hostile files in the user's reach end promptly: a settings store with one key line of 10,000
// levels (the line does not read and the run goes on with the rest), and a target list nested
// deeper than any is refused in one sentence with the refused element named once.
TEST_F(OrvaneBatch, HostileSettingsAndTargetListsAreRefusedPromptly) {
  std::string path;
  for (int i = 0; i < 9999; ++i) path += "a\\";
  const fs::path store = home.root() / "XDG_CONFIG_HOME" / "orvane" / "current-user.reg";
  fs::create_directories(store.parent_path());
  writeFileBytes(store, "[" + path + "b]\n\"Value\" = dword 1\n");
  writePages(dir / "site", 1);
  fs::create_directories(dir / "out");
  const Outcome r = run("--report " + quoted((dir / "out" / "site.html").string()) + " " + quoted((dir / "site").string()));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("1 target validated, 1 target report generated."), std::string::npos) << r.out;

  std::string nested = "<?xml version=\"1.0\"?>\n<qelbatchwizardtargetlist version=\"8\">\n";
  for (int i = 0; i < 2000; ++i) nested += "<target>\n";
  const fs::path list = dir / "nested.lst";
  writeFileBytes(list, nested);
  const Outcome refused = run("--list " + quoted(list.string()));
  EXPECT_EQ(refused.status, 2) << refused.out;
  EXPECT_NE(refused.out.find("orvane-batch: The target list \"" + list.string() +
                             "\" cannot be opened: it nests elements more than 512 levels deep, which no target "
                             "list does.\n"),
            std::string::npos)
      << refused.out;
  EXPECT_EQ(count(refused.out, "2004120706: "), 1u) << refused.out;
  EXPECT_EQ(count(refused.out, "2002071604: "), 1u) << refused.out;
  EXPECT_EQ(count(refused.out, "is nested more than 512 levels deep near/on line 514"), 1u) << refused.out;
  EXPECT_LT(refused.out.size(), 1000u) << refused.out;
}

TEST_F(OrvaneBatch, BadCommandLinesSayWhy) {
  struct Case {
    std::string arguments, says;
  } cases[] = {
      {"", "give either --list FILE or targets"},
      {"--tool 12 a.html", "the tool is a number from 1 to 11"},
      {"--verbosity loud a.html", "--verbosity takes minimum, moderate or maximum"},
      {"--multiple-pages 1 a.html", "--multiple-pages takes on or off"},
      {"--list", "missing value after --list"},
      {"--list " + quoted((dir / "none.lst").string()), "cannot read the target list"},
      {"--bogus 1 a.html", "unknown option --bogus"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome r = run(c.arguments);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
  }
  const Outcome help = run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: orvane-batch"), std::string::npos);
}

}  // namespace
}  // namespace orvane::test
