// The frame of report pages: names, links and anchors of every page code, the page count, the
// navigation bar, the page-foot links, the head with the default style sheet (against the golden
// file and an outside CSS parser), page start and end, the footer and script elements, the Grand
// Totals table and the _JOB texts (also under a German locale), and pages written whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/batchjoboptions.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "app/targetlistoptions.h"
#include "batch/batchjob.h"
#include "batch/report/reportpages.h"
#include "script/programstore.h"
#include "script/symboltable.h"
#include "script/variablearraystore.h"
#include "tests/app/appfakes.h"
#include "tests/batch/u16text.h"
#include "tests/support/fakeengine.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;
using O = BatchWizardJobOptions;

constexpr uint32_t kMultiplePages = 0x10;
constexpr uint32_t kGrandTotals = 0x08000000;
constexpr uint32_t kMasterLinkReport = 0x40;

class ReportPages : public ::testing::Test {
 protected:
  void SetUp() override {
    app = makeSettingsApplication();
    app->engineState->editorJobHandle = 5;
    engine.answer("QELFreeHandle", FakeEngine::kAny, 0);
    options().setVerbosity(O::kVerbosityModerate);
    options().reportsPerPage = 10;
    options().reportNavSpread = 3;
  }
  void TearDown() override { setCurrentTargetListOptions(nullptr); }
  static O& options() { return *appBatchJobOptions(); }
  static TargetListOptions& list() {
    if (!currentTargetListOptions) setCurrentTargetListOptions(std::make_unique<TargetListOptions>());
    return *currentTargetListOptions;
  }
  // A job whose report is path, with the run's copies of the options.
  std::unique_ptr<BatchJob> job(const std::string& path, uint32_t flags = 0, uint32_t flags2 = 0) {
    auto j = std::make_unique<BatchJob>(nullptr);
    j->takeOptionSnapshot();
    j->optionFlags = flags;
    j->optionFlags2 = flags2;
    j->setReportFilename(StrStoreW(wide(path).c_str()));
    return j;
  }
  static void setMember(BatchJob& j, const std::u16string& assignment) {
    std::lock_guard<std::recursive_mutex> hold(j.scriptLock);
    auto program = std::make_unique<QZProgramStore>();
    program->tokenize(StrStoreW(u"function set() { " + assignment + u" }"), QZProgramStore::buildFunctionTable);
    ASSERT_FALSE(program->errors && program->errors->isSet);
    j.interpreter.program = std::move(program);
    j.userFunctionsActive = true;
    j.runEventFunction(u"set", -1, nullptr, 0);
    j.userFunctionsActive = false;
  }
  static std::string name(BatchJob& j, int page, int flags) {
    StrStoreW out(u"old text");
    return narrow(j.getReportPageFileName(out, page, 1, flags).view());
  }
  static std::vector<std::string> lines(BatchJob& j) {
    std::vector<std::string> out;
    std::lock_guard<std::recursive_timed_mutex> hold(j.statusLock);
    j.takePendingLines([&](const StrStoreW& text, uint32_t flags) {
      out.push_back(std::to_string(flags & ~0x200u) + " " + narrow(text.view()));
    });
    return out;
  }
  static std::string text(const FileStoreW& page) {
    StrStoreW out(0, size_t(0));
    page.getText(out, 0);
    return narrow(out.view());
  }
  FakeEngine engine;
  std::unique_ptr<EditorApplication> app;
};

TEST_F(ReportPages, NamesLinksAnchorsAndThePageCount) {
  auto site = job("/reports/site.htm", kMultiplePages);
  site->currentReportPage = 0;
  struct Case {
    int page, flags;
    const char* expected;
  } cases[] = {
      {3, 0, "/reports/site3.htm"}, {3, 1, "site3.htm"},        {0, 0, "/reports/site.htm"},
      {-1, 1, "site.htm"},          {-6, 1, "site_bymsg.htm"}, {-5, 0, "/reports/site_DMD.htm"},
      {-4, 1, "site_DPT.htm"},      {-3, 5, "site_imsgs.htm"}, {7, 2, "/reports/site*.htm"},
      {-2, 3, "site*.htm"},         {-2, 1, ""},               {-2, 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(name(*site, c.page, c.flags), c.expected) << c.page << " " << c.flags;

  // The Master Link Report's file exists with the switch and the option both on.
  setMember(*site, u"$_JOB[\"linkcheck\"] = 1;");
  EXPECT_EQ(name(*site, -2, 1), "");
  site->optionFlags2 = kMasterLinkReport;
  EXPECT_EQ(name(*site, -2, 1), "site_MLR.htm");
  struct Switch {
    const char16_t* value;
    bool on;
  } switches[] = {{u"\"0\"", false}, {u"\"abc\"", false}, {u"\"\"", false}, {u"\"2\"", true},
                  {u"2", true},      {u"0.5", false}};
  for (const Switch& s : switches) {
    setMember(*site, std::u16string(u"$_JOB[\"linkcheck\"] = ") + s.value + u";");
    EXPECT_EQ(name(*site, -2, 1).empty(), !s.on) << narrow(s.value);
  }

  // A one-file report: the separate reports' anchors; other pages are still files.
  auto one = job("/reports/site.htm");
  one->currentReportPage = -1;
  EXPECT_EQ(name(*one, -6, 5), "#bymessagereport");
  EXPECT_EQ(name(*one, -2, 5), "#masterlinkreport");
  EXPECT_EQ(name(*one, -4, 4), "#duppagetitlereport");
  EXPECT_EQ(name(*one, 0, 5), "site.htm");
  EXPECT_EQ(name(*one, 3, 5), "site3.htm");
  EXPECT_EQ(name(*one, -2, 2), "/reports/site*.htm");

  // The letter case of the report name carries over; without an extension there is no dot.
  auto upper = job("/reports/Site.HTM");
  EXPECT_EQ(name(*upper, 3, 1), "Site3.HTM");
  EXPECT_EQ(name(*upper, -4, 1), "Site_DPT.HTM");
  auto bare = job("/reports/site");
  EXPECT_EQ(name(*bare, 3, 1), "site3");
  EXPECT_EQ(name(*bare, -5, 0), "/reports/site_DMD");
  auto dotted = job("/my.reports/site");
  EXPECT_EQ(name(*dotted, 3, 0), "/my.reports/site3");
  EXPECT_EQ(name(*dotted, 1, 2), "/my.reports/site*");

  // An empty base: nothing, but a one-file report's anchors.
  BatchJob empty(nullptr);
  empty.currentReportPage = -1;
  for (int flags : {0, 1, 2}) EXPECT_EQ(name(empty, 3, flags), "");
  EXPECT_EQ(name(empty, -3, 5), "#importantmsgs");

  // Link forms are relative URLs; paths and patterns keep the name.
  struct Link {
    const char* report;
    const char* link;
    const char* path;
  } links[] = {
      {"/r/my report.htm", "my%20report3.htm", "/r/my report3.htm"},
      {"/r/a#b.htm", "a%23b3.htm", "/r/a#b3.htm"},
      {"/r/100%.htm", "100%253.htm", "/r/100%3.htm"},
      {"/r/R&D.htm", "R%26D3.htm", "/r/R&D3.htm"},
      {"/r/say\"hi.htm", "say%22hi3.htm", "/r/say\"hi3.htm"},
      {"/r/caf\xc3\xa9.htm", "caf%C3%A93.htm", "/r/caf\xc3\xa9" "3.htm"},
  };
  for (const Link& l : links) {
    auto j = job(l.report);
    EXPECT_EQ(name(*j, 3, 1), l.link) << l.report;
    EXPECT_EQ(name(*j, 3, 0), l.path) << l.report;
  }

  // The page count, 10 targets a page.
  struct Count {
    uint32_t assignments;
    int32_t pages;
  } counts[] = {{0, 1}, {1, 2}, {10, 2}, {11, 3}, {20, 3}, {21, 4}};
  for (const Count& c : counts) EXPECT_EQ(site->reportPageCountFor(c.assignments), c.pages) << c.assignments;
}

// The items of a navigation bar: "text>href" for a link, "text" for plain text.
std::vector<std::string> navItems(const std::string& bar) {
  std::vector<std::string> out;
  static const std::regex item(
      "<a href=\"([^\"]*)\"><span class=\"navbarlink\">([^<]*)</span></a>|<span class=\"navbarnolink\">([^<]*)</span>");
  for (auto it = std::sregex_iterator(bar.begin(), bar.end(), item); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    out.push_back(m[1].matched ? m[2].str() + ">" + m[1].str() : m[3].str());
  }
  return out;
}

TEST_F(ReportPages, NavigationBar) {
  auto j = job("/reports/site.htm", kMultiplePages);
  StrStoreW bar(u"old");
  auto build = [&](uint32_t assignments, int current) {
    j->reportPageCounter = assignments;
    j->buildNavBar(bar, current);
    return narrow(bar.view());
  };
  EXPECT_EQ(build(0, 0), "<p class=\"navbar\">0 page report (summary page only)</p>");
  EXPECT_EQ(j->reportPageCount, 1);

  const std::string one = build(5, 0);
  EXPECT_EQ(j->reportPageCount, 2);
  EXPECT_EQ(one.rfind("<p class=\"navbar\">1 page report: ", 0), 0u);
  EXPECT_EQ(one.substr(one.size() - 4), "</p>");
  EXPECT_NE(one.find("&#x2009;&bull;&#x2009;"), std::string::npos);
  EXPECT_EQ(navItems(one), (std::vector<std::string>{"&laquo;&nbsp;Prev", "Summary", "First>site1.htm", "1>site1.htm",
                                                     "Last&nbsp;(1)>site1.htm", "Next&nbsp;&raquo;>site1.htm"}));
  EXPECT_EQ(navItems(build(5, 1)),
            (std::vector<std::string>{"&laquo;&nbsp;Prev>site.htm", "Summary>site.htm#top", "First", "1",
                                      "Last&nbsp;(1)", "Next&nbsp;&raquo;"}));

  // 20 numbered pages, spread 3.
  auto pages = [](std::initializer_list<std::string> items) { return std::vector<std::string>(items); };
  auto p = [](int k) { return std::to_string(k) + ">site" + std::to_string(k) + ".htm"; };
  EXPECT_EQ(navItems(build(200, 10)),
            pages({"&laquo;&nbsp;Prev>site9.htm", "Summary>site.htm#top", "First>site1.htm", p(3), p(7), p(8), p(9),
                   "10", p(11), p(12), p(13), p(17), "Last&nbsp;(20)>site20.htm", "Next&nbsp;&raquo;>site11.htm"}));
  EXPECT_EQ(navItems(build(200, 1)),
            pages({"&laquo;&nbsp;Prev>site.htm", "Summary>site.htm#top", "First", "1", p(2), p(3), p(4), p(5), p(6),
                   p(7), p(14), "Last&nbsp;(20)>site20.htm", "Next&nbsp;&raquo;>site2.htm"}));
  EXPECT_EQ(navItems(build(200, 20)),
            pages({"&laquo;&nbsp;Prev>site19.htm", "Summary>site.htm#top", "First>site1.htm", p(7), p(14), p(15),
                   p(16), p(17), p(18), p(19), "20", "Last&nbsp;(20)", "Next&nbsp;&raquo;"}));
  EXPECT_EQ(navItems(build(200, 0)),
            pages({"&laquo;&nbsp;Prev", "Summary", "First>site1.htm", p(1), p(2), p(3), p(4), p(5), p(6), p(7), p(14),
                   "Last&nbsp;(20)>site20.htm", "Next&nbsp;&raquo;>site1.htm"}));
  // Spread 0 (and a negative one): the current page alone; on the main page, page 1.
  for (int spread : {0, -2}) {
    j->jobOptions->reportNavSpread = spread;
    EXPECT_EQ(navItems(build(200, 0)),
              pages({"&laquo;&nbsp;Prev", "Summary", "First>site1.htm", p(1), p(11), "Last&nbsp;(20)>site20.htm",
                     "Next&nbsp;&raquo;>site1.htm"}));
  }
  // lo 5: no lower jump; lo 6: a jump to page 3.
  j->jobOptions->reportNavSpread = 3;
  EXPECT_EQ(navItems(build(200, 8))[3], p(5));
  EXPECT_EQ(navItems(build(200, 9))[3], p(3));
  // The separate reports' pages: Next to the next higher code, plain from the Master Link page.
  auto separate = navItems(build(200, -6));
  EXPECT_EQ(separate.front(), "&laquo;&nbsp;Prev");
  EXPECT_EQ(separate.back(), "Next&nbsp;&raquo;>site_DMD.htm");
  EXPECT_EQ(navItems(build(200, -3)).back(), "Next&nbsp;&raquo;");  // no Master Link Report
  setMember(*j, u"$_JOB[\"linkcheck\"] = 1;");
  j->optionFlags2 = kMasterLinkReport;
  EXPECT_EQ(navItems(build(200, -3)).back(), "Next&nbsp;&raquo;>site_MLR.htm");
  EXPECT_EQ(navItems(build(200, -2)).back(), "Next&nbsp;&raquo;");

  // A one-file report has none; the count stays.
  auto single = job("/reports/site.htm");
  single->reportPageCount = 7;
  single->buildNavBar(bar, -1);
  EXPECT_TRUE(bar.isEmpty());
  EXPECT_EQ(single->reportPageCount, 7);
}

TEST_F(ReportPages, PageFootLinks) {
  struct Case {
    bool multiple;
    unsigned flags;
    const char* links;
  } cases[] = {
      {false, 0, ""},
      {true, 0, "[ <a href=\"site.htm#top\">Summary</a> ] "},
      {false, 1, "[ <a href=\"#masterlinkreport\">Master Link Report</a> ] "},
      {false, 7,
       "[ <a href=\"#masterlinkreport\">Master Link Report</a> ] [ <a href=\"#importantmsgs\">Important Messages "
       "Report</a> ] [ <a href=\"#bymessagereport\">By Message Report</a> ] "},
      {true, 4, "[ <a href=\"site.htm#top\">Summary</a> ] [ <a href=\"#bymessagereport\">By Message Report</a> ] "},
  };
  for (const Case& c : cases) {
    auto j = job("/reports/site.htm", c.multiple ? kMultiplePages : 0);
    FileStoreW page;
    page.addText(u"before", 0);
    j->addPageFootLinks(page, c.flags);
    EXPECT_EQ(text(page), std::string("before\n\n<p class=\"reportfooter\">") + c.links +
                              "[ <a href=\"#top\">To the top</a> ]</p>\n")
        << c.flags;
    EXPECT_EQ(page.getLineCount(), 4u);
  }
}

std::string runPython(const std::string& script, const fs::path& file) {
  // Debian's interpreter, where the packages of install-deps.sh are.
  const std::string command = "/usr/bin/python3 -c '" + script + "' '" + file.string() + "' 2>&1";
  auto [out, status] = runCommand(command);
  if (status != 0) out += " (exit " + std::to_string(status) + ")";
  return out;
}

TEST_F(ReportPages, HeadWithTheDefaultOrExternalStyleSheet) {
  const std::string golden = readFileBytes(sourceDir() / "tests/batch/data/default-report-style.txt");
  EXPECT_EQ(narrow(kDefaultReportStyle), golden);
  TempDir dir;
  writeFileBytes(dir / "style.css", golden.substr(golden.find('\n') + 1, golden.rfind("  </style>") - golden.find('\n') - 1));
  EXPECT_EQ(runPython("import sys, tinycss2\n"
                      "rules = tinycss2.parse_stylesheet(open(sys.argv[1]).read(), skip_whitespace=True, "
                      "skip_comments=True)\n"
                      "bad = [r for r in rules if r.type == \"error\"]\n"
                      "bad += [d for r in rules if r.type == \"qualified-rule\" for d in "
                      "tinycss2.parse_declaration_list(r.content, skip_whitespace=True) if d.type == \"error\"]\n"
                      "print(len(rules), len(bad))",
                      dir / "style.css"),
            "58 0\n");

  auto j = job("/reports/site.htm");
  j->reportPage.pageTitle.setString(u"T");
  j->reportPage.pageLabel.setString(u"[Page 3] ");
  StrStoreW head(u"stale text");
  j->writeReportPageHead(head);
  const std::string inlineHead = narrow(head.view());
  EXPECT_EQ(inlineHead.rfind("<!DOCTYPE html>\n\n<!-- Created by Orvane v2018 (18.0400). Visit ", 0), 0u);
  EXPECT_NE(inlineHead.find(golden), std::string::npos);
  EXPECT_EQ(inlineHead.find("<link"), std::string::npos);
  EXPECT_NE(inlineHead.find("<title>T</title>"), std::string::npos);
  const std::string end =
      "<h1 class=\"title\"><a id=\"top\">[Page 3] Batch Wizard Report</a></h1>\n\n<div id=\"customareatop\"><!-- "
      "user customization area --></div>\n";
  EXPECT_EQ(inlineHead.substr(inlineHead.size() - end.size()), end);

  j->reportPage.useExternalStyleSheet = true;
  j->cssFileName.setString(u"R&D \"x\".css");
  j->writeReportPageHead(head);
  const std::string linked = narrow(head.view());
  EXPECT_NE(linked.find("<link rel=\"stylesheet\" href=\"R%26D%20%22x%22.css\" type=\"text/css\">\n"),
            std::string::npos);
  EXPECT_EQ(linked.find("<style"), std::string::npos);
}

TEST_F(ReportPages, PageStartLabelsTitlesAndOneStartPerPage) {
  TempDir dir;
  const std::string report = (dir / "site.htm").string();
  struct Label {
    int page;
    const char* label;
  } labels[] = {{12, "[Page 12] "},
                {0, "[Summary Page] "},
                {-1, ""},
                {-2, "[Master Link Report] "},
                {-3, "[Important Messages Report] "},
                {-4, "[Duplicate Page Titles Report] "},
                {-5, "[Duplicate Meta Descriptions Report] "},
                {-6, "[By Message Report] "}};
  for (const Label& l : labels) {
    auto j = job(report);
    j->currentReportPage = l.page;
    j->targetListName.setString(u"R&D sites.lst");
    j->reportPage.reset();
    j->reportPage.pagePath.setString(wide(report).c_str());
    j->beginReportPage();
    j->finishReportPage(true);
    const std::string page = readFileBytes(report);
    EXPECT_NE(page.find(std::string("<a id=\"top\">") + l.label + "Batch Wizard Report</a>"), std::string::npos)
        << l.page;
    EXPECT_NE(page.find("<title>R&amp;D sites.lst - Batch Wizard Report by Orvane</title>"), std::string::npos);
  }
  // A job over editor documents: the title alone; a second start writes nothing.
  auto docs = job(report);
  docs->currentReportPage = -1;
  docs->reportPage.reset();
  docs->reportPage.pagePath.setString(wide(report).c_str());
  docs->beginReportPage();
  EXPECT_EQ(docs->reportPage.pageBuffer->getLineCount(), 0u);
  docs->reportPage.pageBuffer->addText(u"<p>body</p>", 0);
  docs->saveReportFile(docs->reportPage.pagePath, docs->reportPage.pageBuffer, 1);
  docs->beginReportPage();
  docs->finishReportPage(true);
  const std::string page = readFileBytes(report);
  EXPECT_NE(page.find("<title>Batch Wizard Report by Orvane</title>"), std::string::npos);
  EXPECT_EQ(page.find("<!DOCTYPE html>", 10), std::string::npos);
  EXPECT_NE(page.find("<p>body</p>"), std::string::npos);
  EXPECT_TRUE(lines(*docs).empty());
}

TEST_F(ReportPages, PageEndFooterAndScripts) {
  auto end = [&](BatchJob& j) {
    j.reportPage.pageBuffer->clear();
    j.endReportPage();
    return text(*j.reportPage.pageBuffer);
  };
  auto j = job("/reports/site.htm");
  {
    std::lock_guard<std::recursive_mutex> hold(j->scriptLock);
    j->jobVariable().arraySetString(u"Monday, 5 May 2025", u"startdate", 0);
    j->jobVariable().arraySetString(u"10:15", u"starttime", 0);
  }
  j->targetListNameHtml.setString(u"R&amp;D.lst");
  list().setString(TargetListOptions::kReportScripts, u"");
  j->takeOptionSnapshot();
  const std::string defaultEnd = end(*j);
  EXPECT_EQ(defaultEnd,
            "\n\n<!-- Begin default footer (can be changed in the Batch Wizard Options) -->\n<p class=\"footer\">Report "
            "created by <a target=\"_blank\" title=\"Open Orvane home page in a new window.\" "
            "href=\"https://orvane.example/\">Orvane 2018 (v18.0400)</a>.<br>\n  Target list: R&amp;D.lst<br>\n  "
            "Created Monday, 5 May 2025 at 10:15. Copyright \xc2\xa9 Kestrune. All rights reserved.</p>\n<!-- End "
            "default footer -->\n\n</body>\n</html>");

  struct Footer {
    const char16_t* assignment;
    const char* footer;  // what replaces the default footer lines
  } footers[] = {
      {u"$_JOB[\"report\"][\"footer\"] = \"\";", "\n\n\n</body>\n</html>"},
      {u"$_JOB[\"report\"][\"footer\"] = 42;", "\n42\n\n</body>\n</html>"},
      {u"$_JOB[\"report\"][\"footer\"] = \"<p>mine</p>\"; $_JOB[\"report\"][\"footer2\"] = \"\";",
       "\n<p>mine</p>\n\n</body>\n</html>"},
      {u"$_JOB[\"report\"][\"footer\"] = \"<p>mine</p>\"; $_JOB[\"report\"][\"footer2\"] = \"<p>two</p>\";",
       "\n<p>mine</p>\n\n<p>two</p>\n\n</body>\n</html>"},
  };
  for (const Footer& f : footers) {
    setMember(*j, f.assignment);
    EXPECT_EQ(end(*j), f.footer) << narrow(f.assignment);
  }

  // The navigation bar above the footer; the scripts after it, built once per job.
  auto scripted = job("/reports/site.htm");
  setMember(*scripted, u"$_JOB[\"report\"][\"footer\"] = \"F\";");
  scripted->reportPage.navigationBar.setString(u"<p class=\"navbar\">nav</p>");
  list().setString(TargetListOptions::kReportScripts, u"  a.js ; ;b&c.js; a.js;");
  scripted->takeOptionSnapshot();
  EXPECT_EQ(end(*scripted),
            "<p class=\"navbar\">nav</p>\nF\n\n<script src=\"a.js\"></script>\n<script src=\"b&amp;c.js\"></script>\n"
            "<script src=\"a.js\"></script>\n\n</body>\n</html>");
  list().setString(TargetListOptions::kReportScripts, u"changed.js");
  scripted->takeOptionSnapshot();
  EXPECT_NE(end(*scripted).find("b&amp;c.js"), std::string::npos);  // kept for the job

  struct Scripts {
    const char16_t* listSetting;  // null: no target list
    const char16_t* defaults;
    uint32_t startFlags;
    const char* scripts;
  } cases[] = {
      {u"(default)", u"", 0, ""},  // the built-in default names no script
      {u"(default)", u"https://cdn.example/s.js", 0, "<script src=\"https://cdn.example/s.js\"></script>\n"},
      {nullptr, u"d.js", BatchJob::kDocumentRun, "<script src=\"d.js\"></script>\n"},
      {nullptr, u"(default)", BatchJob::kDocumentRun, ""},
      {nullptr, u"x.js", 0, ""},
  };
  EXPECT_TRUE(O().defaultReportScripts.isEmpty());
  for (const Scripts& c : cases) {
    setCurrentTargetListOptions(nullptr);
    if (c.listSetting) list().setString(TargetListOptions::kReportScripts, c.listSetting);
    options().defaultReportScripts.setString(c.defaults);
    auto s = job("/reports/site.htm");
    s->startFlags = c.startFlags;
    EXPECT_EQ(narrow(s->getReportScriptElements()->view()), c.scripts) << narrow(c.defaults);
  }
  options().defaultReportScripts.setString(u"");
}

TEST_F(ReportPages, JobVariableTextAndGrandTotals) {
  auto j = job("/reports/site.htm", kGrandTotals);
  auto appended = [&](const char16_t* key) {
    StrStoreW out(u"[");
    j->appendJobVariableText(key, out);
    return narrow(out.view());
  };
  setMember(*j,
            u"$_JOB[\"startdate\"] = \"Monday, 5 May 2025\"; $_JOB[\"a\"] = \"R&D <b> \\\"q\\\"\"; $_JOB[\"i\"] = -12; "
            u"$_JOB[\"f\"] = 2.5; $_JOB[\"arr\"][] = 1;");
  EXPECT_EQ(appended(u"startdate"), "[Monday, 5 May 2025");
  EXPECT_EQ(appended(u"a"), "[R&amp;D &lt;b&gt; &quot;q&quot;");
  EXPECT_EQ(appended(u"i"), "[-12");
  EXPECT_EQ(appended(u"f"), "[2.500000");
  EXPECT_EQ(appended(u"arr"), "[");
  EXPECT_EQ(appended(u"startDate"), "[");
  EXPECT_EQ(appended(u"missing"), "[");

  struct Case {
    const char* name;
    int tool;
    uint32_t processed, clean, errorDocs, errors, warningDocs, warnings, badDocs, badLinks;
    const char16_t* linkcheck;
    std::vector<std::string> rows;  // the row labels written
    std::string firstPercent;
  } cases[] = {
      {"validate, nothing processed", 1, 0, 0, 0, 0, 0, 0, 0, 0, u"0",
       {"Errors", "Warnings", "No errors or warnings"}, "-"},
      {"3 of 8 with errors", 1, 8, 4, 3, 9, 1, 1, 0, 0, u"0", {"Errors", "Warnings", "No errors or warnings"},
       "37.5%"},
      {"link check, all clean, switch on", 7, 3, 3, 0, 0, 0, 0, 0, 0, u"1", {"Bad links"}, "0.0%"},
      {"link check, some not clean", 7, 3, 2, 0, 0, 0, 0, 1, 4, u"0", {"No errors or warnings", "Bad links"},
       "66.7%"},
      {"switch as a text beginning with 1", 1, 3, 1, 1, 1, 1, 1, 0, 0, u"\"1x\"",
       {"Errors", "Warnings", "No errors or warnings", "Bad links"}, "33.3%"},
      {"switch as a text without a number", 1, 3, 1, 1, 1, 1, 1, 0, 0, u"\"x\"",
       {"Errors", "Warnings", "No errors or warnings"}, "33.3%"},
  };
  auto check = [&](const Case& c) {
    SCOPED_TRACE(c.name);
    auto t = job("/reports/site.htm", kGrandTotals);
    t->tool = c.tool;
    t->validatedTargetCount = c.processed;
    t->cleanDocumentCount = c.clean;
    t->errorDocumentCount = c.errorDocs;
    t->totalErrorCount = c.errors;
    t->warningDocumentCount = c.warningDocs;
    t->totalWarningCount = c.warnings;
    t->badLinkDocumentCount = c.badDocs;
    t->totalBadLinkCount = c.badLinks;
    setMember(*t, u"$_JOB[\"linkcheck\"] = " + std::u16string(c.linkcheck) +
                      u"; $_JOB[\"startdate\"] = \"5 May & co\"; $_JOB[\"starttime\"] = \"10:15\";");
    StrStoreW out(u"old");
    for (int page : {1, -3, 2}) {
      t->writeGrandTotalsTable(out, page);
      EXPECT_TRUE(out.isEmpty());
    }
    t->writeGrandTotalsTable(out, c.processed % 2 ? 0 : -1);
    const std::string table = narrow(out.view());
    std::vector<std::string> rows;
    static const std::regex label("<tr><td><a href=\"#[a-z]+\">([^<]+)</a>");
    for (auto it = std::sregex_iterator(table.begin(), table.end(), label); it != std::sregex_iterator(); ++it)
      rows.push_back((*it)[1].str());
    EXPECT_EQ(rows, c.rows);
    if (!c.rows.empty())
      EXPECT_NE(table.find("</a></td><td class=\"grandtotaldata1\">" +
                           std::to_string(c.rows[0] == "Errors" ? c.errorDocs
                                          : c.rows[0] == "Bad links" ? c.badDocs
                                                                     : c.clean) +
                           "</td><td class=\"grandtotaldata1\">" + c.firstPercent + "</td>"),
                std::string::npos)
          << table;
    const std::string word = c.processed == 1 ? " document in " : " documents in ";
    EXPECT_NE(table.find("<tr><td>Total documents processed</td><td class=\"grandtotaldata2\" colspan=\"3\">" +
                         std::to_string(c.processed) + word),
              std::string::npos);
    EXPECT_NE(table.find("colspan=\"3\">5 May &amp; co at 10:15</td></tr>\n</table>\n"), std::string::npos);
    EXPECT_EQ(table.rfind("\n<h2><a id=\"grandtotalsreport\">Grand Totals Report</a></h2>\n\n", 0), 0u);
    EXPECT_NE(t->endTick.load(), 0u);
  };
  for (const Case& c : cases) check(c);
  // The same under a locale with a decimal comma.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8")) {
    for (const Case& c : cases) check(c);
    std::setlocale(LC_ALL, "C");
  }
  // The option off: nothing on any page; the run time of 250 and 1000 ms.
  auto off = job("/reports/site.htm");
  StrStoreW out(u"x");
  off->writeGrandTotalsTable(out, 0);
  EXPECT_TRUE(out.isEmpty());
  // A clock that stands still, so that the run time is exactly the one set.
  app->getTickCount64 = [] { return uint64_t{5'000'000}; };
  for (auto [ms, text] : {std::pair<uint64_t, const char*>{250, "0.25 seconds"}, {1000, "1.00 second"}}) {
    j->startTick = app->tickCount() - ms;
    j->writeGrandTotalsTable(out, 0);
    EXPECT_NE(narrow(out.view()).find(std::string(" in ") + text) , std::string::npos) << narrow(out.view());
  }
  app->getTickCount64 = nullptr;
}

TEST_F(ReportPages, PagesAreWrittenWhole) {
  TempDir dir;
  const fs::path report = dir / "site.htm";
  writeFileBytes(report, "old page");
  auto j = job(report.string());
  j->currentReportPage = -1;
  j->reportPage.reset();
  j->reportPage.pagePath.setString(wide(report.string()).c_str());
  j->beginReportPage();
  std::atomic<bool> done{false};
  std::atomic<int> oldSeen{0}, otherSeen{0};
  std::thread reader([&] {
    while (!done.load()) {
      const std::string now = readFileBytes(report);
      if (now == "old page")
        ++oldSeen;
      else if (now.find("line 2499") == std::string::npos || now.find("</html>") == std::string::npos)
        ++otherSeen;
    }
  });
  while (oldSeen.load() == 0) std::this_thread::yield();  // the reader runs while the page is written
  for (int chunk = 0; chunk < 25; ++chunk) {
    for (int i = 0; i < 100; ++i) j->reportPage.pageBuffer->addText(wide("line " + std::to_string(chunk * 100 + i)).c_str(), 0);
    j->saveReportFile(j->reportPage.pagePath, j->reportPage.pageBuffer, 1);
  }
  j->endReportPage();
  j->saveReportFile(j->reportPage.pagePath, j->reportPage.pageBuffer, 1);
  EXPECT_EQ(readFileBytes(report), "old page");
  j->finishReportPage(true);
  done = true;
  reader.join();
  EXPECT_EQ(otherSeen.load(), 0);
  const std::string page = readFileBytes(report);
  EXPECT_NE(page.find("line 2499"), std::string::npos);
  auto leftovers = [&] {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) n += e.path().extension() == ".tmp";
    return n;
  };
  EXPECT_EQ(leftovers(), 0);

  // The page parses as HTML without an error.
  EXPECT_EQ(runPython("import sys, html5lib\n"
                      "html5lib.HTMLParser(strict=True).parse(open(sys.argv[1], \"rb\").read())\n"
                      "print(\"parsed\")",
                      report),
            "parsed\n");

  // A write that fails keeps the old page and leaves no temporary file.
  auto failing = job(report.string());
  failing->currentReportPage = -1;
  failing->reportPage.reset();
  failing->reportPage.pagePath.setString(wide(report.string()).c_str());
  failing->beginReportPage();
  failing->reportPage.writeLines = [](FileStoreW&, FILE*, unsigned) { return -1; };
  failing->reportPage.pageBuffer->addText(u"more", 0);
  failing->saveReportFile(failing->reportPage.pagePath, failing->reportPage.pageBuffer, 1);
  failing->saveReportFile(failing->reportPage.pagePath, failing->reportPage.pageBuffer, 1);
  failing->finishReportPage(true);
  EXPECT_EQ(readFileBytes(report), page);
  EXPECT_EQ(leftovers(), 0);
  // One line for the file, however many of its pieces failed; the file is named for the end.
  const std::vector<std::string> log = lines(*failing);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "2 *** Error appending to report file \"" + report.string() + "\". ***");
  EXPECT_EQ(failing->reportWriteFailures(), std::vector<std::u16string>{wide(report.string())});

  // A page not written at all keeps the old one too.
  auto unused = job(report.string());
  unused->reportPage.pagePath.setString(wide(report.string()).c_str());
  unused->currentReportPage = -1;
  unused->beginReportPage();
  unused->finishReportPage(false);
  EXPECT_EQ(readFileBytes(report), page);
  EXPECT_EQ(leftovers(), 0);
}

}  // namespace
}  // namespace orvane::test
