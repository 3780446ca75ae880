// The report's end: the section rule over its truth table, and opening the report (the option,
// the user function onBeforeReportOpen and its variable, the path the engine is asked to show).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/batchjoboptions.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "app/targetlistoptions.h"
#include "batch/batchjob.h"
#include "document/linkrecords.h"
#include "script/programstore.h"
#include "script/symboltable.h"
#include "tests/app/appfakes.h"
#include "tests/batch/u16text.h"
#include "tests/support/fakeengine.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;
using O = BatchWizardJobOptions;
using T = BatchTarget;

class ReportCompile : public ::testing::Test {
 protected:
  void SetUp() override {
    app = makeSettingsApplication();
    app->engineState->editorJobHandle = 5;
    engine.answer("QELFreeHandle", FakeEngine::kAny, 0);
    engine.answer("QELDisplayHelpW", FakeEngine::kAny, 0);
    options().setVerbosity(O::kVerbosityModerate);
  }
  static O& options() { return *appBatchJobOptions(); }
  static void load(BatchJob& j, const std::u16string& program) {
    std::lock_guard<std::recursive_mutex> hold(j.scriptLock);
    auto store = std::make_unique<QZProgramStore>();
    store->tokenize(StrStoreW(program), QZProgramStore::buildFunctionTable);
    ASSERT_FALSE(store->errors && store->errors->isSet);
    j.interpreter.program = std::move(store);
    j.userFunctionsActive = true;
  }
  static std::vector<std::string> lines(BatchJob& j) {
    std::vector<std::string> out;
    std::lock_guard<std::recursive_timed_mutex> hold(j.statusLock);
    j.takePendingLines([&](const StrStoreW& text, uint32_t flags) {
      out.push_back(std::to_string(flags & ~0x200u) + " " + narrow(text.view()));
    });
    return out;
  }
  FakeEngine engine;
  std::unique_ptr<EditorApplication> app;
  const std::string notOpenedLine =
      "1 Report file(s) successfully written. The option to automatically open the report is not enabled.";
};

TEST_F(ReportCompile, SectionRule) {
  struct Case {
    const char* name;
    uint32_t flags;  // the job's first flag word: 0x08 errors only, 0x100 always a link report
    int tool;
    bool linkcheck, failed, links;
    int32_t errors, warnings, badLinks, misspellings;
    bool reported;
  } cases[] = {
      {"option off: every target without a failure", 0, 1, false, false, false, -1, -1, 0, -1, true},
      {"errors only, nothing above zero", 0x08, 1, false, false, false, 0, 0, 0, -1, false},
      {"errors only, a warning", 0x08, 1, false, false, false, 0, 1, 0, -1, true},
      {"errors only, a bad link", 0x08, 1, false, false, false, 0, 0, 2, -1, true},
      {"failed, no link check", 0, 1, false, true, true, 3, 0, 2, -1, false},
      {"failed, link check, bad links", 0, 1, true, true, true, 0, 0, 2, -1, true},
      {"failed, link check, no list", 0, 1, true, true, false, 0, 0, 2, -1, false},
      {"failed spell check with misspellings", 0, 8, false, true, false, 0, 0, 0, 4, true},
      {"failed Validate with misspellings", 0, 1, false, true, false, 0, 0, 0, 4, false},
      {"errors only, links, none bad, no always", 0x08, 1, true, false, true, 0, 0, 0, -1, false},
      {"errors only, links, none bad, always", 0x108, 1, true, false, true, 0, 0, 0, -1, true},
      {"never read, errors only", 0x08, 1, false, false, false, -1, -1, 0, -1, false},
  };
  for (const Case& c : cases) {
    BatchJob job(nullptr);
    job.optionFlags = c.flags;
    job.tool = c.tool;
    if (c.linkcheck) {
      std::lock_guard<std::recursive_mutex> hold(job.scriptLock);
      job.jobVariable().arraySetString(u"1", u"linkcheck", 0);
    }
    T target(&job);
    if (c.failed) target.flags2 |= T::kNotProcessed;
    if (c.links) target.links = std::make_unique<EditorLinkList>();
    target.errors = c.errors;
    target.warnings = c.warnings;
    target.badLinks = c.badLinks;
    target.misspellings = c.misspellings;
    EXPECT_EQ(job.isTargetReported(&target), c.reported) << c.name;
  }
}

TEST_F(ReportCompile, OpeningTheReport) {
  TempDir dir;
  const std::string report = (dir / "site.html").string();
  writeFileBytes(dir / "site.html", "<p>report</p>");
  writeFileBytes(dir / "other.html", "<p>other</p>");
  const std::string notOpened =
      "1 Report file(s) successfully written. The option to automatically open the report is not enabled.";
  struct Case {
    const char* name;
    bool option;
    const char16_t* program;  // null: no user functions
    bool opened;
    const char* obro;  // "<none>", "<undefined>" or the value's text after the decision
    std::string path = "";
  } cases[] = {
      {"no event, option off", false, nullptr, false, "<none>"},
      {"no event, option on", true, u"function other() { }", true, "<none>"},
      {"option off, event sets 1", false, u"function onBeforeReportOpen() { $obro_open = 1; }", true, "1"},
      {"option on, event sets 0", true, u"function onBeforeReportOpen() { $obro_open = 0; }", false, "0"},
      {"option on, event sets \"0\"", true, u"function onBeforeReportOpen() { $obro_open = \"0\"; }", false, "0"},
      {"event removes the variable", false, u"function onBeforeReportOpen() { unDefine(\"obro_open\"); }", true,
       "<none>"},
      {"a script error: the option decides", true, u"function onBeforeReportOpen() { $x = nosuch(1); }", true, "1"},
      {"a new file name", false,
       u"function onBeforeReportOpen() { $obro_open = 1; $_JOB[\"report\"][\"filename\"] = $newname; }", true, "1",
       (dir / "other.html").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BatchJob job(nullptr);
    job.takeOptionSnapshot();
    job.jobOptions->Flags40 = c.option ? 0x10000u : 0u;
    job.setReportFilename(StrStoreW(wide(report).c_str()));
    if (c.program) {
      load(job, c.program);
      std::lock_guard<std::recursive_mutex> hold(job.scriptLock);
      job.interpreter.globals.getOrAddValue(u"newname", 0)->value.setUnicodeStringValue(
          wide((dir / "other.html").string()));
    }
    engine.clearCalls();
    job.openReport();
    const std::string shown = c.path.empty() ? report : c.path;
    std::vector<std::string> log = lines(job);
    std::erase_if(log, [](const std::string& l) { return l.find("Executing user function") != std::string::npos ||
                                                         l.find("An error occurred") != std::string::npos; });
    if (c.opened) {
      EXPECT_EQ(log, (std::vector<std::string>{"1 Opening HTML report file..."}));
      ASSERT_EQ(engine.callsOf("QELDisplayHelpW").size(), 1u);
      EXPECT_NE(engine.callsOf("QELDisplayHelpW")[0].find("35001, \"" + shown + "\""), std::string::npos)
          << engine.callsOf("QELDisplayHelpW")[0];
      EXPECT_EQ(narrow(options().getString(O::kGetLastReportFile)->view()), shown);
    } else {
      EXPECT_EQ(log, (std::vector<std::string>{notOpened}));
      EXPECT_TRUE(engine.callsOf("QELDisplayHelpW").empty());
    }
    SymbolEntry* obro = job.interpreter.globals.findValue(u"obro_open", 0);
    EXPECT_EQ(obro ? std::to_string(readAnswerNumber(obro->value)) : "<none>", c.obro);
  }

  // Minimum verbosity: no "Opening" line. An empty or missing path: no display, the new line.
  BatchJob quiet(nullptr);
  quiet.takeOptionSnapshot();
  quiet.jobOptions->Flags40 = 0x10000u;
  quiet.optionFlags2 = O::kFlags2VerbosityMinimum;
  quiet.setReportFilename(StrStoreW(wide(report).c_str()));
  engine.clearCalls();
  quiet.openReport();
  EXPECT_TRUE(lines(quiet).empty());
  EXPECT_EQ(engine.callsOf("QELDisplayHelpW").size(), 1u);
  for (const std::string& path : {std::string(), (dir / "gone.html").string(), dir.path().string()}) {
    BatchJob missing(nullptr);
    missing.takeOptionSnapshot();
    missing.jobOptions->Flags40 = 0x10000u;
    missing.setReportFilename(StrStoreW(wide(path).c_str()));
    engine.clearCalls();
    missing.openReport();
    EXPECT_EQ(lines(missing), (std::vector<std::string>{"1 Can't open the report file \"" + path + "\"."}));
    EXPECT_TRUE(engine.callsOf("QELDisplayHelpW").empty());
    EXPECT_EQ(narrow(options().getString(O::kGetLastReportFile)->view()), path);
  }
}


// A job of targets with counts, as the run leaves them, and its report in a temporary folder.
class CompiledReport : public ReportCompile {
 protected:
  template <class Job = BatchJob>
  std::unique_ptr<Job> makeJob(int targets, uint32_t flags, uint32_t flags2, int tool = 1, int perPage = 10) {
    auto j = std::make_unique<Job>(nullptr);
    j->takeOptionSnapshot();
    j->jobOptions->reportsPerPage = perPage;
    j->jobOptions->Flags40 = 0;
    j->optionFlags = flags;
    j->optionFlags2 = flags2;
    j->tool = tool;
    j->setReportFilename(StrStoreW(wide((dir / "site.htm").string()).c_str()));
    for (int i = 0; i < targets; ++i) {
      auto* t = new T(j.get());
      t->text.setString(wide("https://site.example/p" + std::to_string(i) + ".html").c_str());
      t->anchorName.setString(wide("p" + std::to_string(i)).c_str());
      t->flags |= T::kHandled | T::kUrl;
      t->errors = i % 3 == 0 ? 2 : 0;
      t->warnings = i % 3 == 1 ? 1 : 0;
      t->reportFragment = std::make_unique<FileStoreW>();
      t->reportFragment->addText(wide("<h3 class=\"target\">section " + std::to_string(i) + "</h3>").c_str(), 0);
      j->temporaryTargets->add(t);
      j->assignReportPage(t);
    }
    return j;
  }
  std::string page(const std::string& name) { return fs::exists(dir / name) ? readFileBytes(dir / name) : "<none>"; }
  std::string parses(const std::string& name) {
    const std::string command = "/usr/bin/python3 -c 'import sys, html5lib\nhtml5lib.HTMLParser(strict=True).parse("
                                "open(sys.argv[1], \"rb\").read())\nprint(\"parsed\")' '" +
                                (dir / name).string() + "' 2>&1";
    return runCommand(command).out;
  }
  TempDir dir;
};

TEST_F(CompiledReport, MultiplePagesInOrderWithTheSummaryAndTotals) {
  auto j = makeJob(25, 0x10 | 0x08000000 | 0x8000, 0);
  j->compileReports();
  for (const char* name : {"site.htm", "site1.htm", "site2.htm", "site3.htm"}) {
    SCOPED_TRACE(name);
    const std::string text = page(name);
    ASSERT_NE(text, "<none>");
    EXPECT_EQ(parses(name), "parsed\n");
    EXPECT_NE(text.find("</body>\r\n</html>"), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(dir / "site4.htm"));
  const std::string second = page("site2.htm");
  size_t at = 0;
  for (int i = 10; i < 20; ++i) {
    const size_t next = second.find("section " + std::to_string(i) + "<", at);
    ASSERT_NE(next, std::string::npos) << i;
    at = next;
  }
  EXPECT_EQ(second.find("section 9<"), std::string::npos);
  EXPECT_EQ(second.find("section 20<"), std::string::npos);
  EXPECT_NE(second.find("<h2><a id=\"validationreports\">Validation Reports</a></h2>"), std::string::npos);
  EXPECT_NE(second.find("[ <a href=\"site.htm#top\">Summary</a> ] [ <a href=\"#top\">To the top</a> ]"),
            std::string::npos);
  EXPECT_NE(second.find("Summary Report (Partial)"), std::string::npos);
  EXPECT_EQ(second.find("Grand Totals Report"), std::string::npos);
  const std::string main = page("site.htm");
  EXPECT_NE(main.find("Summary Report (Complete)"), std::string::npos);
  EXPECT_NE(main.find("Grand Totals Report"), std::string::npos);
  // The main page links each document into its numbered page.
  EXPECT_NE(main.find("<li><a href=\"site2.htm#p12\">https://site.example/p12.html</a> (2), [and 0 warnings]</li>"),
            std::string::npos);
  EXPECT_EQ(j->reportedTargetCount, 25u);
  const std::vector<std::string> log = lines(*j);
  EXPECT_EQ(log.front(), "385 Creating report (this could take awhile for large jobs)...");
  // The first progress line (25.0%, 1<>4) was replaced by the last.
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.find("Report pages") != std::string::npos; }), 1);
  EXPECT_NE(std::find(log.begin(), log.end(), "25 Report pages are 100.0% complete [4<>4]..."), log.end());
  EXPECT_EQ(log.back(), notOpenedLine);
}

TEST_F(CompiledReport, RejectedPagesFailuresAndTheOneFileReport) {
  // Page 2's targets all rejected by the section rule: no file, but counted.
  auto j = makeJob(25, 0x10 | 0x08, 0);
  for (uint32_t i = 0; i < j->temporaryTargets->inarray; ++i) {
    T* t = j->temporaryTargets->items[i];
    if (t->reportPage == 2) t->errors = t->warnings = 0;
  }
  j->compileReports();
  EXPECT_TRUE(fs::exists(dir / "site1.htm"));
  EXPECT_FALSE(fs::exists(dir / "site2.htm"));
  EXPECT_TRUE(fs::exists(dir / "site3.htm"));

  // A writer that fails on numbered page 2 of 4: pages 3 and the main page stay unwritten.
  fs::remove_all(dir.path());
  fs::create_directories(dir.path());
  auto failing = makeJob(35, 0x10, 0x10);
  {
    std::lock_guard<std::recursive_mutex> hold(failing->scriptLock);
    failing->jobVariable().arraySetString(u"1", u"linkcheck", 0);
  }
  failing->reportWriters.linkReport = [](BatchJob&, BatchTarget& target) {
    if (target.reportPage == 2) throw Exception(u"broken link table");
  };
  failing->compileReports();
  EXPECT_TRUE(fs::exists(dir / "site1.htm"));
  EXPECT_TRUE(fs::exists(dir / "site2.htm"));  // what was written of it
  EXPECT_FALSE(fs::exists(dir / "site3.htm"));
  EXPECT_FALSE(fs::exists(dir / "site.htm"));
  EXPECT_TRUE(fs::exists(dir / "site_imsgs.htm"));  // the separate pass still runs
  const std::vector<std::string> log = lines(*failing);
  EXPECT_NE(std::find(log.begin(), log.end(), "3 reports_Compile2() failed, aborting further report compilation."),
            log.end());

  // One file, the summary on: start, summary, heading, targets, page end.
  auto one = makeJob(3, 0x8000 | 0x08000000, 0);
  one->compileReports();
  const std::string text = page("site.htm");
  const size_t totals = text.find("Grand Totals Report"), summary = text.find("Summary Report (Complete)"),
               heading = text.find("Validation Reports"), target = text.find("section 2<"), end = text.find("</html>");
  EXPECT_LT(totals, summary);
  EXPECT_LT(summary, heading);
  EXPECT_LT(heading, target);
  EXPECT_LT(target, end);
  EXPECT_EQ(parses("site.htm"), "parsed\n");
  EXPECT_NE(text.find("<li><a href=\"#p0\">https://site.example/p0.html</a> (2), [and 0 warnings]</li>"),
            std::string::npos);
  EXPECT_NE(text.find("<li>1 document not listed here because the reporting option to do so was not enabled.</li>"),
            std::string::npos);

  // An empty "filename": no file, nothing processed, still offered for opening.
  fs::remove_all(dir.path());
  fs::create_directories(dir.path());
  auto empty = makeJob(0, 0, 0);
  {
    std::lock_guard<std::recursive_mutex> hold(empty->scriptLock);
    empty->jobReportMember().arraySetString(u"", u"filename", 0);
  }
  empty->compileReports();
  EXPECT_TRUE(fs::is_empty(dir.path()));
  const std::vector<std::string> emptyLog = lines(*empty);
  EXPECT_EQ(emptyLog[emptyLog.size() - 2], notOpenedLine);
  EXPECT_EQ(emptyLog.back(), "1 No targets were processed.");
}


TEST_F(CompiledReport, SummaryListsByTool) {
  auto summaryOf = [&](BatchJob& j) {
    j.currentReportPage = -1;
    j.reportPage.page.clear();
    j.writeSummaryPage();
    StrStoreW out(0, size_t(0));
    j.reportPage.page.getText(out, 0);
    return narrow(out.view());
  };
  // Link check, one file: bad links listed, the others counted in the notice.
  auto links = makeJob(4, 0, 0, 7);
  {
    std::lock_guard<std::recursive_mutex> hold(links->scriptLock);
    links->jobVariable().arraySetString(u"1", u"linkcheck", 0);
  }
  links->temporaryTargets->items[1]->badLinks = 3;
  links->temporaryTargets->items[1]->text.setString(u"https://site.example/R&D \"x\".html");
  const std::string l = summaryOf(*links);
  EXPECT_NE(l.find("<h3><a id=\"docswithbadlinks\">1. Documents with bad links (1 listed)</a></h3>\n<ul>\n"
                   "<li><a href=\"#p1\">https://site.example/R&amp;D \"x\".html</a> (3)</li>\n</ul>"),
            std::string::npos)
      << l;
  EXPECT_NE(l.find("<li>3 documents not listed here because the reporting option to do so was not enabled.</li>"),
            std::string::npos);
  // Spell check: the engine's answer chooses the headings; repeated words -1 leaves them out.
  auto spelling = makeJob(2, 0, 0, 8);
  spelling->temporaryTargets->items[0]->misspellings = 3;
  spelling->temporaryTargets->items[1]->misspellings = 0;
  spelling->temporaryTargets->items[1]->repeatedWords = 0;
  engine.answer("QELGetFlag", 1035, 1);
  const std::string s1 = summaryOf(*spelling);
  EXPECT_NE(s1.find("1. Documents with possible misspellings or repeated words"), std::string::npos);
  EXPECT_NE(s1.find("(3 unique misspellings)</li>"), std::string::npos) << s1;
  EXPECT_NE(s1.find("<li><a href=\"#p1\">https://site.example/p1.html</a></li>"), std::string::npos);
  engine.answerOnly("QELGetFlag", 1035, 0);
  const std::string s2 = summaryOf(*spelling);
  EXPECT_NE(s2.find("1. Documents with possible misspellings</a></h3>"), std::string::npos) << s2;
  // Other tools: the heading alone.
  auto tidy = makeJob(2, 0, 0, 10);
  EXPECT_EQ(summaryOf(*tidy), "\n<h2><a id=\"summaryreport\">Summary Report (Complete)</a></h2>\n");
}

// A job that notes every line as it is logged (a progress line replaces the one before it in the
// window's list) and can fail to name one report page.
class RecordingJob : public BatchJob {
 public:
  explicit RecordingJob(BatchJobWindow* window) : BatchJob(window) {}
  using BatchJob::addJobMessage;
  void addJobMessage(int level, const char16_t* text, unsigned flags) override {
    if (text) every.push_back(narrow(text));
    BatchJob::addJobMessage(level, text, flags);
  }
  StrStoreW& getReportPageFileName(StrStoreW& out, int page, int withExtension, int flags) override {
    if (page == failingName && flags == 0) throw Exception(u"no name for it");
    return BatchJob::getReportPageFileName(out, page, withExtension, flags);
  }
  std::vector<std::string> every;
  int failingName = -1000;  // none
};

TEST_F(CompiledReport, ProgressLinesOfManyPagesAndAPageWithoutAName) {
  // 22 targets, one a page: 22 numbered pages and the main page; a line after pages 1, 6, 11, 16,
  // 21 and the last.
  auto j = makeJob<RecordingJob>(22, 0x10, 0, 1, 1);
  j->compileReports();
  std::vector<std::string> progress;
  for (const std::string& line : j->every)
    if (line.rfind("Report pages are ", 0) == 0) progress.push_back(line);
  EXPECT_EQ(progress, (std::vector<std::string>{
                          "Report pages are 4.3% complete [1<>23]...", "Report pages are 26.1% complete [6<>23]...",
                          "Report pages are 47.8% complete [11<>23]...", "Report pages are 69.6% complete [16<>23]...",
                          "Report pages are 91.3% complete [21<>23]...", "Report pages are 100.0% complete [23<>23]..."}))
      << ::testing::PrintToString(j->every);
  EXPECT_TRUE(fs::exists(dir / "site22.htm"));
  EXPECT_TRUE(fs::exists(dir / "site.htm"));

  // The duplicate descriptions report cannot be named: its line, and the titles report is still
  // written.
  fs::remove_all(dir.path());
  fs::create_directories(dir.path());
  auto named = makeJob<RecordingJob>(3, 0x10, 0x80 | 0x100);
  named->failingName = -5;
  named->compileReports();
  const std::vector<std::string> log = lines(*named);
  EXPECT_NE(std::find(log.begin(), log.end(), "131 2011120606: Exception: no name for it"), log.end())
      << ::testing::PrintToString(log);
  EXPECT_TRUE(fs::exists(dir / "site_DPT.htm"));
  EXPECT_FALSE(fs::exists(dir / "site_DMD.htm"));
  EXPECT_TRUE(fs::exists(dir / "site.htm"));
}

// What reaches the page's file at each write.
std::vector<size_t> gWrites;
int recordWrite(FileStoreW& lines, FILE* file, unsigned flags) {
  gWrites.push_back(lines.getLineCount());
  return lines.writeFile(file, nullptr, flags);
}

TEST_F(CompiledReport, LongSectionsReachTheFileInSeveralWritesAndInOrder) {
  // A one-file report of five targets of 500 lines each.
  auto j = makeJob(5, 0x08000000, 0);
  for (uint32_t i = 0; i < j->temporaryTargets->inarray; ++i) {
    T* t = j->temporaryTargets->items[i];
    for (int k = 1; k < 500; ++k)
      t->reportFragment->addText(wide("<p>target " + std::to_string(i) + " line " + std::to_string(k) + "</p>").c_str(), 0);
  }
  gWrites.clear();
  j->reportPage.writeLines = recordWrite;
  j->compileReports();
  EXPECT_GE(gWrites.size(), 3u) << ::testing::PrintToString(gWrites);
  for (size_t lines : gWrites) EXPECT_LE(lines, 1600u);
  const std::string text = page("site.htm");
  size_t at = 0;
  for (int i = 0; i < 5; ++i)
    for (int k : {1, 250, 499}) {
      const size_t next = text.find("<p>target " + std::to_string(i) + " line " + std::to_string(k) + "</p>", at);
      ASSERT_NE(next, std::string::npos) << i << " " << k;
      at = next;
    }
  EXPECT_NE(text.find("</html>", at), std::string::npos);
  EXPECT_EQ(parses("site.htm"), "parsed\n");
}

}  // namespace
}  // namespace orvane::test
