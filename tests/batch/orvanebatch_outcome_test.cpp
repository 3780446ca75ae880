// How an orvane-batch run ends, on the real engine library: a spell check that checks with the
// program's spell checker; runs in which every target failed (exit status 4 and a closing line
// that says so); a stopped run (Ctrl+C, and the same stop after a count of targets) that says it
// stopped; a run of clean pages that processed its targets; target lists that cannot be read,
// named in words, and a list entry holding a NUL refused whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/batch/shellquote.h"
#include "tests/engine/fixture_server.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

// The last line of a run's output that is not empty.
std::string lastLine(const std::string& out) {
  size_t end = out.find_last_not_of('\n');
  if (end == std::string::npos) return {};
  const size_t start = out.rfind('\n', end);
  return out.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

class OrvaneBatchOutcome : public ::testing::Test {
 protected:
  CommandOutput run(const std::string& arguments) {
    return runCommand(quoted(ORVANE_BATCH) + " " + arguments + " 2>&1");
  }
  void writePage(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    writeFileBytes(file, "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Page</title></head>\n"
                         "<body><p>" + text + "</p></body></html>\n");
  }
  std::string report(const std::string& name) { return "--report " + quoted((dir / "out" / name).string()) + " "; }
  static std::string address(const FixtureServer& server, const std::string& path) {
    const std::u16string url = server.url(path);
    return std::string(url.begin(), url.end());
  }
  void SetUp() override { fs::create_directories(dir / "out"); }
  TempDir dir;
  ScopedXdgHome home;
};

TEST_F(OrvaneBatchOutcome, ASpellCheckReportsTheMisspeltWordsOfEachPage) {
  writePage(dir / "site" / "one.html", "This sentence has a mispeled word.");
  writePage(dir / "site" / "two.html", "Another page with the word qwxzzy in it.");
  const CommandOutput r = run("--tool 8 " + report("spell.html") + quoted((dir / "site").string()));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("No spell checker available."), std::string::npos) << r.out;
  EXPECT_EQ(lastLine(r.out), "Processing complete. TIP: Press Ctrl+R to open or re-open the last report file.");
  std::string all;
  for (const char* page : {"spell.html", "spell1.html"}) all += readFileBytes(dir / "out" / page);
  EXPECT_NE(all.find("Misspelled word: mispeled"), std::string::npos) << all.substr(0, 3000);
  EXPECT_NE(all.find("Misspelled word: qwxzzy"), std::string::npos) << all.substr(0, 3000);
  // The correctly spelt words are not reported.
  EXPECT_EQ(all.find("Misspelled word: sentence"), std::string::npos);
  EXPECT_EQ(all.find("Misspelled word: Another"), std::string::npos);
  // The main page's summary counts one misspelling on each page.
  const std::string summary = readFileBytes(dir / "out" / "spell.html");
  size_t counted = 0;
  for (size_t at = summary.find("(1 unique misspelling, 0 repeated words)"); at != std::string::npos;
       at = summary.find("(1 unique misspelling, 0 repeated words)", at + 1))
    ++counted;
  EXPECT_EQ(counted, 2u) << summary.substr(0, 3000);
}

// A run that had targets and processed none of them is a failure: a spell check whose stored
// configuration lists no dictionary, and pages that are not on the server.
TEST_F(OrvaneBatchOutcome, ARunInWhichEveryTargetFailedIsAFailure) {
  FixtureServer server{dir / "requests.log"};
  ASSERT_TRUE(server.running());
  writePage(dir / "site" / "one.html", "One page.");
  writePage(dir / "site" / "two.html", "Two pages.");
  const fs::path store = home.root() / "XDG_CONFIG_HOME" / "orvane" / "current-user.reg";
  struct Case {
    const char* name;
    std::string arguments;
    bool noDictionary;
    const char* why;
  } cases[] = {
      {"no dictionary", "--tool 8 " + report("a.html") + quoted((dir / "site").string()), true,
       "No spell checker available."},
      {"missing pages", report("b.html") + quoted(address(server, "/missing")) + " " +
                            quoted(address(server, "/site/gone.html")),
       false, "HTTP status 404"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directories(store.parent_path());
    writeFileBytes(store, c.noDictionary ? "[Software\\Kestrune\\Tarnwick v4\\DictionaryV10\\MainDictionaries]\n"
                                           "\"NumberOfStrings\" = dword 0\n"
                                         : "");
    const CommandOutput r = run(c.arguments);
    EXPECT_EQ(r.status, 4) << r.out;
    EXPECT_NE(r.out.find(c.why), std::string::npos) << r.out;
    EXPECT_EQ(lastLine(r.out), "Processing failed: all 2 targets could not be processed.") << r.out;
    EXPECT_EQ(r.out.find("Processing complete."), std::string::npos) << r.out;
  }
  // One target that worked among failed ones: the run is not a failure.
  writeFileBytes(store, "");
  const CommandOutput mixed =
      run(report("c.html") + quoted(address(server, "/missing")) + " " + quoted((dir / "site" / "one.html").string()));
  EXPECT_EQ(mixed.status, 0) << mixed.out;
  EXPECT_EQ(lastLine(mixed.out), "Processing complete. TIP: Press Ctrl+R to open or re-open the last report file.");
}

TEST_F(OrvaneBatchOutcome, AStoppedRunSaysItStopped) {
  for (int i = 1; i <= 12; ++i) writePage(dir / "site" / ("p" + std::to_string(i) + ".html"), "Fine.");
  const CommandOutput r = run("--stop-after 3 " + report("s.html") + quoted((dir / "site").string()));
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(lastLine(r.out),
            "Processing stopped before every target was processed. TIP: Press Ctrl+R to open the report of the "
            "targets processed before the stop.");
  EXPECT_EQ(r.out.find("Processing complete."), std::string::npos) << r.out;

  // Ctrl+C itself, while the run waits for a page that never comes.
  FixtureServer server{dir / "requests.log"};
  ASSERT_TRUE(server.running());
  const fs::path log = dir / "interrupted.txt";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::FILE* out = std::freopen(log.c_str(), "w", stdout);
    if (!out) ::_exit(99);
    ::dup2(::fileno(stdout), 2);
    const std::string target = address(server, "/slow");
    const std::string reportPath = (dir / "out" / "i.html").string();
    ::execl(ORVANE_BATCH, ORVANE_BATCH, "--download-timeout", "600", "--report", reportPath.c_str(), target.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(98);
  }
  // Interrupted once the server has been asked for the page: the run is then waiting for it.
  bool asked = false;
  for (int i = 0; i < 6000 && !asked; ++i) {
    for (const std::string& request : server.requests()) asked |= request.find("\"path\": \"/slow\"") != std::string::npos;
    if (!asked) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(asked);
  ::kill(child, SIGINT);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  const std::string out = readFileBytes(log);
  ASSERT_TRUE(WIFEXITED(status)) << out;
  EXPECT_EQ(WEXITSTATUS(status), 1) << out;
  EXPECT_EQ(lastLine(out).rfind("Processing stopped before every target was processed.", 0), 0u) << out;
}

TEST_F(OrvaneBatchOutcome, ARunOfCleanPagesProcessedThem) {
  writePage(dir / "site" / "clean.html", "Nothing wrong here.");
  const CommandOutput r = run(report("clean.html") + quoted((dir / "site" / "clean.html").string()));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("1 target validated, 0 target reports generated."), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("No targets were processed."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Report created in "), std::string::npos) << r.out;
  EXPECT_NE(readFileBytes(dir / "out" / "clean.html").find("1 document in"), std::string::npos);
  // A folder with nothing in it still has nothing to show.
  fs::create_directories(dir / "empty");
  const CommandOutput none = run(report("none.html") + quoted((dir / "empty").string()));
  EXPECT_NE(none.out.find("No targets were processed."), std::string::npos) << none.out;
}

TEST_F(OrvaneBatchOutcome, ATargetListThatCannotBeReadSaysWhy) {
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  struct Case {
    const char* name;
    std::string text;
    const char* says;
  } cases[] = {
      {"empty", "", "it is empty"},
      {"blank lines", "\n  \n", "it is empty"},
      {"other text", "just some words\n", "it is not a target list"},
      {"other XML", head + "<html><body/></html>\n", "it is not a target list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path list = dir / "bad.lst";
    writeFileBytes(list, c.text);
    const CommandOutput r = run("--list " + quoted(list.string()));
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("orvane-batch: The target list \"" + list.string() + "\" cannot be opened: " + c.says),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("(-"), std::string::npos) << r.out;
  }
  const CommandOutput missing = run("--list " + quoted((dir / "none.lst").string()));
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.out.find("cannot be opened: it does not exist."), std::string::npos)
      << missing.out;
}

TEST_F(OrvaneBatchOutcome, AListEntryWithANulInItsTargetIsRefused) {
  writePage(dir / "site" / "a.html", "Fine.");
  writePage(dir / "site" / "a.html.other", "Fine.");
  const std::string good = (dir / "site" / "a.html").string();
  // The node form and the line form (UTF-8 by its mark) with a NUL byte in a target; the path
  // before the NUL names a file that exists, which a cut path would validate.
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"node form", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<qelbatchwizardtargetlist version=\"8\">\n"
                    " <target flags=\"1069547537\" target=\"" + good + std::string(1, '\0') + ".other\" />\n"
                    " <target flags=\"1069547537\" target=\"" + good + "\" />\n</qelbatchwizardtargetlist>\n"},
      {"line form", "\xEF\xBB\xBF<QELBATCHWIZARDTARGETLIST>\nVERSION=7\n<TARGET>\nFLAGS=1069547537\nTARGET=" + good +
                        std::string(1, '\0') + ".other\n</TARGET>\n<TARGET>\nFLAGS=1069547537\nTARGET=" + good +
                        "\n</TARGET>\n</QELBATCHWIZARDTARGETLIST>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path list = dir / "nul.lst";
    writeFileBytes(list, c.text);
    const CommandOutput r = run(report("nul.html") + "--list " + quoted(list.string()));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("An entry of the target list was left out: its target holds a NUL character"), std::string::npos) << r.out;
    // The other entry alone is run.
    EXPECT_NE(r.out.find("1 initial target to process."), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1 target validated"), std::string::npos) << r.out;
  }
}

}  // namespace
}  // namespace orvane::test
