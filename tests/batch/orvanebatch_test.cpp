// orvane-batch end to end, on the real engine library: a fixture folder of pages validated into a
// report on disk; a run stopped after five targets (the log and the report of what was done); a
// crawl of the fixture server's site that stays on it; one request per linked page; pages decoded
// by their declared character set; a redirect to a page the job has already; a report that could
// not be written; a server that never answers; bad command lines.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>

#include "tests/batch/shellquote.h"
#include "tests/engine/fixture_server.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

using Outcome = CommandOutput;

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
  // The requests the fixture server recorded on one of its ports with a method and a path.
  static std::vector<std::string> requestsFor(const FixtureServer& server, bool second, const std::string& method,
                                              const std::string& path) {
    std::vector<std::string> out;
    const std::string port = "\"port\": " + std::to_string(second ? server.secondPort() : server.firstPort()) + ",";
    for (const std::string& r : server.requests())
      if (r.find(port) != std::string::npos && r.find("\"method\": \"" + method + "\"") != std::string::npos &&
          r.find("\"path\": \"" + path + "\"") != std::string::npos)
        out.push_back(r);
    return out;
  }
  static std::string address(const FixtureServer& server, const std::string& path, bool second = false) {
    const std::u16string url = server.url(path, second);
    return std::string(url.begin(), url.end());
  }
  std::string reportOption() { return "--report " + quoted((dir / "out" / "site.html").string()) + " "; }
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
  for (int k = 0; k < 5; ++k)
    EXPECT_EQ(server.countOf("\"path\": \"/pages/5/page/10/" + std::to_string(k) + "\""), 1) << k;
  // Depth 1: the pages' own links are not followed.
  EXPECT_EQ(r.out.find("Following 0 of"), std::string::npos) << r.out;
}

TEST_F(OrvaneBatch, AFollowedCrawlStaysOnItsOwnSiteAndNamesTheReferringPage) {
  FixtureServer server{dir / "requests.log"};
  ASSERT_TRUE(server.running());
  fs::create_directories(dir / "out");
  const std::string index = address(server, "/site/index.html");
  const Outcome r = run("--follow -1 --link-check on " + reportOption() + quoted(index));
  EXPECT_EQ(r.status, 0) << r.out;
  // The index and its five pages, each fetched once; the missing page is reported, not followed
  // off the site.
  EXPECT_NE(r.out.find("6 targets validated"), std::string::npos) << r.out;
  for (int k = 0; k < 5; ++k) {
    const std::vector<std::string> got = requestsFor(server, false, "GET", "/site/p" + std::to_string(k) + ".html");
    ASSERT_EQ(got.size(), 1u) << k;
    // The page that linked to it is the referring address its request sends.
    EXPECT_NE(got[0].find("\"referer\": \"" + index + "\""), std::string::npos) << got[0];
  }
  // The second server's page is only link-checked: none of its pages is fetched as a target.
  EXPECT_TRUE(requestsFor(server, true, "GET", "/site/p0.html").empty()) << r.out;
  EXPECT_EQ(requestsFor(server, true, "HEAD", "/site/p0.html").size(), 1u);
  EXPECT_EQ(r.out.find(address(server, "/site/p0.html", true) + "\" (Try"), std::string::npos) << r.out;
}

TEST_F(OrvaneBatch, ALinkCheckAsksOncePerPageWhateverTheFragments) {
  FixtureServer server{dir / "requests.log"};
  ASSERT_TRUE(server.running());
  fs::create_directories(dir / "out");
  const std::string page = address(server, "/frags/10");
  const Outcome r = run("--link-check on " + reportOption() + quoted(page));
  EXPECT_EQ(r.status, 0) << r.out;
  // Ten fragments of a page, and ten of a missing page: one request each.
  EXPECT_EQ(server.countOf("\"path\": \"/site/p0.html"), 1) << r.out;
  EXPECT_EQ(server.countOf("\"path\": \"/site/gone.html"), 1) << r.out;
  // The Master Link Report names the missing page once for the page linking to it, with the
  // number of its links.
  const std::string mlr = readFileBytes(dir / "out" / "site_MLR.html");
  EXPECT_EQ(count(mlr, "mlr_linkedfrom"), 1u) << mlr;
  EXPECT_NE(mlr.find("/site/gone.html"), std::string::npos) << mlr;
  EXPECT_EQ(mlr.find("gone.html#f"), std::string::npos) << mlr;
  EXPECT_NE(mlr.find(" (10)</span></li>"), std::string::npos) << mlr;
}

TEST_F(OrvaneBatch, AFetchedPageIsDecodedByItsDeclaredCharacterSet) {
  FixtureServer server{dir / "requests.log"};
  ASSERT_TRUE(server.running());
  // The title of the Shift_JIS page, as the report (UTF-8) must show it.
  const std::string title = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe3\x83\x9a\xe3\x83\xbc\xe3\x82\xb8";
  for (const char* path : {"/sjis", "/sjismeta"}) {
    SCOPED_TRACE(path);
    fs::remove_all(dir / "out");
    fs::create_directories(dir / "out");
    const Outcome r = run("--multiple-pages off " + reportOption() + quoted(address(server, path)));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("1 target validated"), std::string::npos) << r.out;
    const std::string report = readFileBytes(dir / "out" / "site.html");
    EXPECT_NE(report.find(title), std::string::npos) << report;
  }
}

TEST_F(OrvaneBatch, ARedirectToATargetOfTheJobIsNotProcessedTwice) {
  FixtureServer server{dir / "requests.log"};
  ASSERT_TRUE(server.running());
  fs::create_directories(dir / "out");
  const std::string page = address(server, "/site/p1.html");
  const std::string moved = address(server, "/redirect/301?to=/site/p1.html");
  const Outcome r = run("--link-check on --verbosity moderate " + reportOption() + quoted(page) + " " + quoted(moved));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("1 target validated"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"" + moved + "\" redirects to \"" + page + "\", which is already a target of this job"),
            std::string::npos)
      << r.out;
  // The redirect is not followed to the page: the page is fetched once, as its own target.
  EXPECT_EQ(requestsFor(server, false, "GET", "/site/p1.html").size(), 1u);
}

TEST_F(OrvaneBatch, AFolderGivesOnlyItsDocuments) {
  writePages(dir / "site", 2);
  writeFileBytes(dir / "site" / "objects.inv", std::string("# Sphinx inventory\n\x78\x9c\x00\x01", 22));
  writeFileBytes(dir / "site" / ".buildinfo", "config: 1\n");
  writeFileBytes(dir / "site" / "page.html.gz", std::string("\x1f\x8b\x08\x00\x00", 5));
  writeFileBytes(dir / "site" / "style.css", "p { color: red; }\n");
  fs::create_directories(dir / "out");
  const Outcome r = run(reportOption() + quoted((dir / "site").string()));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("3 targets validated"), std::string::npos) << r.out;
  std::string all;
  for (const fs::path& p : reportPages()) all += readFileBytes(p);
  for (const char* name : {"objects.inv", ".buildinfo", "page.html.gz"}) EXPECT_EQ(all.find(name), std::string::npos) << name;
}

TEST_F(OrvaneBatch, TheCountLineNamesEveryTargetSectionLinkOnlyOnesToo) {
  // One page with an error, one without any but with a broken link: two sections.
  writePages(dir / "site", 1);
  writeFileBytes(dir / "site" / "clean.html",
                 "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Clean</title></head>\n"
                 "<body><p><a href=\"missing.html\">gone</a></p></body></html>\n");
  fs::create_directories(dir / "out");
  const Outcome r = run("--link-check on " + reportOption() + quoted((dir / "site").string()));
  EXPECT_EQ(r.status, 0) << r.out;
  std::string all;
  for (const fs::path& p : reportPages()) all += readFileBytes(p);
  EXPECT_NE(all.find("clean.html"), std::string::npos) << all;
  EXPECT_NE(r.out.find("2 targets validated, 2 target reports generated."), std::string::npos) << r.out;
}

// A report folder whose writes fail: a full small tmpfs (where the system lets the test mount
// one), and a file-size limit of one block on the run.
TEST_F(OrvaneBatch, AReportThatCannotBeWrittenFailsTheRun) {
  writePages(dir / "site", 12);
  struct Way {
    const char* name;
    bool tmpfs;
  } ways[] = {{"a full tmpfs", true}, {"a file-size limit", false}};
  bool mounted = false;
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    const fs::path out = dir / (way.tmpfs ? "full" : "limited");
    fs::create_directories(out);
    std::string prefix;
    if (way.tmpfs) {
      if (::mount("tmpfs", out.c_str(), "tmpfs", 0, "size=64k") != 0) {
        std::printf("skipped the tmpfs case: mounting a tmpfs is not allowed here (%s)\n", std::strerror(errno));
        continue;
      }
      mounted = true;
      // Filled up to its last block before the run.
      if (FILE* filler = std::fopen((out / "filler").c_str(), "wb")) {
        const std::string block(4096, 'x');
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
        }
        std::fclose(filler);
      }
    } else {
      // Writes past one block of a file fail (EFBIG) instead of ending the program.
      prefix = "ulimit -f 1; trap '' XFSZ; ";
    }
    const std::string command = prefix + quoted(ORVANE_BATCH) + " --report " + quoted((out / "site.html").string()) +
                                " " + quoted((dir / "site").string()) + " 2>&1";
    const Outcome r = runCommand(way.tmpfs ? command : "sh -c " + quoted(command));
    if (way.tmpfs) ::umount2(out.c_str(), MNT_DETACH);
    EXPECT_EQ(r.status, 3) << r.out;
    // The failed files are named, the main page among them, each in one error line.
    std::smatch named;
    ASSERT_TRUE(std::regex_search(r.out, named, std::regex("\\*\\*\\* The report is incomplete: ([0-9]+) report files? "
                                                           "could not be written: ([^\\n]*)\\. \\*\\*\\*")))
        << r.out;
    EXPECT_NE(named[2].str().find("\"" + (out / "site.html").string() + "\""), std::string::npos) << named[2];
    EXPECT_EQ(count(r.out, "\n*** Error writing report file \"" + (out / "site.html").string()), 1u) << r.out;
    EXPECT_EQ(count(r.out, "\n*** Error appending to report file \"" + (out / "site.html").string()), 0u) << r.out;
    EXPECT_NE(r.out.find("Processing ended, but "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Processing complete."), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Report created in "), std::string::npos) << r.out;
  }
  if (!mounted) std::printf("only the file-size limit case ran\n");
}

TEST_F(OrvaneBatch, AServerThatNeverAnswersIsGivenUp) {
  FixtureServer server{dir / "requests.log"};
  ASSERT_TRUE(server.running());
  fs::create_directories(dir / "out");
  const std::u16string address = server.url("/slow");
  const std::string slow(address.begin(), address.end());
  const Outcome r = run("--download-timeout 1 --report " + quoted((dir / "out" / "site.html").string()) + " " +
                    quoted(slow));
  // Its one target failed: the run failed.
  EXPECT_EQ(r.status, 4) << r.out;
  EXPECT_NE(r.out.find("0 targets validated"), std::string::npos) << r.out;
  EXPECT_NE(r.out.rfind("Processing failed: the target could not be processed."), std::string::npos) << r.out;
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
      {"--list " + quoted((dir / "none.lst").string()), "cannot be opened: it does not exist."},
      {"--bogus 1 a.html", "unknown option --bogus"},
      {"--report " + quoted((dir / "none" / "r.html").string()) + " a.html", "the report folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome r = run(c.arguments);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
  }
  // A report folder that cannot be written to is a start-up error, named.
  fs::create_directories(dir / "locked");
  fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  if (::access((dir / "locked").c_str(), W_OK) != 0) {
    const Outcome locked = run("--report " + quoted((dir / "locked" / "r.html").string()) + " a.html");
    EXPECT_EQ(locked.status, 2) << locked.out;
    EXPECT_NE(locked.out.find("cannot be written to"), std::string::npos) << locked.out;
  }
  fs::permissions(dir / "locked", fs::perms::owner_all);
  // A target too long to use is refused before the run, and not printed whole.
  const std::string longPath = "/" + std::string(200000, 'a') + ".html";
  for (const std::string& target : {longPath, "http://example.invalid/" + std::string(200000, 'b')}) {
    const bool web = target[0] == 'h';
    writeFileBytes(dir / "long.lst", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<qelbatchwizardtargetlist version=\"8\">\n"
                                     " <target flags=\"" + std::string(web ? "1069547540" : "1069547537") +
                                         "\" target=\"" + target + "\" />\n</qelbatchwizardtargetlist>\n");
    const Outcome r = run("--list " + quoted((dir / "long.lst").string()));
    EXPECT_EQ(r.status, 2) << r.out.substr(0, 2000);
    EXPECT_NE(r.out.find(web ? "the longest web address a job can use is 65536 characters"
                             : "the longest path a job can use is 4095 bytes"),
              std::string::npos)
        << r.out.substr(0, 2000);
    EXPECT_LT(r.out.size(), 2000u);
  }
  const Outcome help = run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: orvane-batch"), std::string::npos);
}

}  // namespace
}  // namespace orvane::test
