// The detail reports of a run: By Message, Important Messages, the duplicate page titles and meta
// descriptions, and the Master Link Report, as sections of a one-file report and as files of their
// own. Jobs run without threads; their records are filled as the run leaves them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/batchjoboptions.h"
#include "app/productfacts.h"
#include "app/runtimestate.h"
#include "batch/batchjob.h"
#include "batch/report/reportpages.h"
#include "document/webrequest.h"
#include "tests/app/appfakes.h"
#include "tests/batch/u16text.h"
#include "tests/support/fakeengine.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;
using T = BatchTarget;

std::string linesOf(const FileStoreW& store) {
  std::string out;
  for (uint32_t i = 0; i < store.lines.inarray; ++i) out += narrow(store.lines.items[i]->view()) + "\n";
  return out;
}

size_t occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// A window that runs its work at once on the calling thread and stores the important lines.
class DirectWindow : public BatchJobWindow {
 public:
  std::atomic<uint32_t>& controlWord() override { return control; }
  void setCurrentJob(BatchJob* job) override { current = job; }
  BatchJob* currentJob() const override { return current; }
  void runOnMainThread(const std::function<void()>& work) override { work(); }
  void updateFromJob(BatchJob& job) override {
    if (failing) {
      failing = false;
      throw Exception(u"window gone");
    }
    job.takePendingLines([&](const StrStoreW& text, uint32_t flags) { job.collectImportantLine(text, flags); });
  }
  void returnResultsToEditor(BatchJob&) override {}
  bool editTargetProperties(BatchTarget&) override { return false; }
  void sortTargetList() override {}
  void refillTargetList() override {}
  QWidget* ownerWidget() override { return nullptr; }
  std::atomic<uint32_t> control{0};
  BatchJob* current = nullptr;
  bool failing = false;
};

class DetailReports : public ::testing::Test {
 protected:
  void SetUp() override {
    app = makeSettingsApplication();
    app->engineState->editorJobHandle = 5;
  }
  std::unique_ptr<BatchJob> makeJob(uint32_t flags, uint32_t flags2, BatchJobWindow* window = nullptr) {
    auto j = std::make_unique<BatchJob>(window);
    j->takeOptionSnapshot();
    j->jobOptions->reportsPerPage = 10;
    j->optionFlags = flags;
    j->optionFlags2 = flags2;
    j->setReportFilename(StrStoreW(wide((dir / "site.htm").string()).c_str()));
    return j;
  }
  static T* addTarget(BatchJob& job, const std::u16string& text, int page = -1) {
    auto* t = new T(&job);
    t->text.setString(text.c_str());
    t->anchorName.setString(wide("p" + std::to_string(job.temporaryTargets->inarray)).c_str());
    t->flags |= T::kHandled | (text.rfind(u"/", 0) == 0 ? T::kFile : T::kUrl);
    t->reportPage = page;
    job.temporaryTargets->add(t);
    return t;
  }
  static std::vector<std::string> lines(BatchJob& j) {
    std::vector<std::string> out;
    std::lock_guard<std::recursive_timed_mutex> hold(j.statusLock);
    j.takePendingLines([&](const StrStoreW& text, uint32_t flags) {
      out.push_back(std::to_string(flags & ~0x200u) + " " + narrow(text.view()));
    });
    return out;
  }
  // Writes what the page buffer still holds to the page's file, and reads the file.
  std::string finishFile(BatchJob& job) {
    job.saveReportFile(job.reportPage.pagePath, &job.reportPage.page, 1);
    const fs::path path = narrow(job.reportPage.pagePath.view());
    return fs::exists(path) ? readFileBytes(path) : "<none>";
  }
  void usePageFile(BatchJob& job, const std::string& name) {
    job.reportPage.pagePath.setString(wide((dir / name).string()).c_str());
    fs::remove(dir / name);
  }
  FakeEngine engine;
  std::unique_ptr<EditorApplication> app;
  TempDir dir;
};

TEST_F(DetailReports, ByMessageWithoutMessages) {
  auto job = makeJob(0, 0x4000);
  job->currentReportPage = report_page::kOneFile;
  FileStoreW page;
  job->reports_CompileByMessage_HTML(page);
  EXPECT_EQ(linesOf(page),
            "\n<h1 class=\"title\"><a id=\"bymessagereport\">By Message Report</a></h1>\n\n"
            "<h2 class=\"bymsg_header\">Errors (0)</h2>\n\n<ol class=\"bymsg_errors\">\n</ol>\n\n"
            "<h2 class=\"bymsg_header\">Warnings (0)</h2>\n\n<ol class=\"bymsg_warnings\">\n</ol>\n\n"
            "<p class=\"reportfooter\">[ <a href=\"#bymessagereport\">By Message Report</a> ] [ <a href=\"#top\">To "
            "the top</a> ]</p>\n\n");
  ASSERT_NE(job->messageEntries, nullptr);
}

TEST_F(DetailReports, ByMessageListsEntriesAndTheirTargets) {
  auto job = makeJob(0x10, 0x4000 | 0x20000);
  job->messageEntries = std::make_unique<ByMessageEntryList>();
  job->messageEntries->owner = job.get();
  ByMessageEntryList* list = job->messageEntries.get();
  T* home = addTarget(*job, u"https://site.example/R&D \"x\".html", 2);
  T* other = addTarget(*job, u"/site/b.html", 1);
  // An error on one target thrice, a warning with the id of an earlier error joins the error.
  for (int i = 0; i < 3; ++i) {
    ByMessageEntry* e = BatchJob::getMessageEntry(list, 12, 1, u"A & B < \"C\" see https://w.example/x");
    if (e->targets.inarray == 0) e->targets.add(home);
  }
  BatchJob::getMessageEntry(list, 12, 2, u"other text")->targets.add(other);
  ByMessageEntry* warning = BatchJob::getMessageEntry(list, -1, 2, u"No id");
  warning->targets.add(other);
  // 101 targets of one message: 100 listed, the note.
  ByMessageEntry* many = BatchJob::getMessageEntry(list, -1, 1, u"Common");
  for (int i = 0; i < 100; ++i) many->targets.add(other);
  many->overflowCount = 1;

  for (const int code : {report_page::kOneFile, report_page::kByMessage}) {
    SCOPED_TRACE(code);
    job->currentReportPage = code;
    FileStoreW page;
    job->reports_CompileByMessage_HTML(page);
    const std::string text = linesOf(page);
    EXPECT_EQ(text.find("By Message Report</a></h1>") != std::string::npos, code == report_page::kOneFile);
    EXPECT_NE(text.find("<h2 class=\"bymsg_header\">Errors (2)</h2>"), std::string::npos);
    EXPECT_NE(text.find("<h2 class=\"bymsg_header\">Warnings (1)</h2>"), std::string::npos);
    EXPECT_NE(text.find(" <li class=\"error\"><span>A &amp; B &lt; \"C\" see <a href=\"https://w.example/x\" "
                        "title=\"Opens in new window\" target=\"_blank\">https://w.example/x</a> "
                        "[MSGID:12]</span>\n  <ol>\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(" <li class=\"warning\"><span>No id [MSGID:NONE]</span>"), std::string::npos);
    // The target's link: its own page's file before the anchor in the report's own file.
    const std::string link = code == report_page::kOneFile ? "#p0" : "site2.htm#p0";
    EXPECT_NE(text.find("   <li><a href=\"" + link + "\">https://site.example/R&amp;D \"x\".html</a></li>"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("   <li>&#x26a0; NOTE: Target list limited to first 100 of 101 targets.</li>\n  </ol>\n "
                        "</li>\n"),
              std::string::npos);
    EXPECT_EQ(occurrences(text, "<a href=\"" + std::string(code == -1 ? "#p1" : "site1.htm#p1") + "\">"), 102u);
  }
  // Identifiers off: no suffix.
  job->optionFlags2 = 0x4000;
  FileStoreW page;
  job->reports_CompileByMessage_HTML(page);
  EXPECT_EQ(linesOf(page).find("MSGID"), std::string::npos);
}

TEST_F(DetailReports, ImportantMessages) {
  // None: the count 0 and the paragraph, no foot links.
  auto none = makeJob(0, 0x10);
  none->currentReportPage = report_page::kImportant;
  FileStoreW page;
  none->reports_CompileImportantMessages_HTML(page);
  EXPECT_EQ(linesOf(page),
            "\n<h2 class=\"impmsgs_header\">Important Messages/Errors From Job Run (0)</h2>\n\n<p>No important "
            "messages/errors to report.</p>\n");

  // Lines still waiting when the report starts reach it; the summary counts the same.
  DirectWindow window;
  auto job = makeJob(0, 0x10, &window);
  job->jobThread = true;
  job->collectImportantLine(StrStoreW(u"Stored & <early> \"one\" https://a.example/?a=1"), 0x02);
  job->addJobMessage(1, u"Late error", 0x02);
  job->addJobMessage(1, u"Not important", 0x01);
  job->currentReportPage = report_page::kOneFile;
  FileStoreW one;
  job->reports_CompileImportantMessages_HTML(one);
  EXPECT_EQ(linesOf(one),
            "\n<h1 class=\"title\"><a id=\"importantmsgs\">Important Messages/Errors From Job Run</a></h1>\n\n"
            "<h2 class=\"impmsgs_header\">Important Messages/Errors From Job Run (2)</h2>\n"
            "<ol class=\"importantmessages\">\n"
            "<li>Stored &amp; &lt;early&gt; \"one\" <a href=\"https://a.example/?a=1\" title=\"Opens in new window\" "
            "target=\"_blank\">https://a.example/?a=1</a></li>\n<li>Late error</li>\n</ol>\n\n"
            "<p class=\"reportfooter\">[ <a href=\"#importantmsgs\">Important Messages Report</a> ] [ <a "
            "href=\"#top\">To the top</a> ]</p>\n\n");
  job->reportPage.page.clear();
  job->writeSummaryPage();
  EXPECT_NE(linesOf(job->reportPage.page).find("Important Messages/Errors From Job Run (2)</a>"), std::string::npos);

  // 2,000 lines: written to the file in order across the flushes.
  auto big = makeJob(0, 0x10);
  big->currentReportPage = report_page::kImportant;
  usePageFile(*big, "site_imsgs.htm");
  for (int i = 0; i < 2000; ++i) big->collectImportantLine(StrStoreW(wide("line " + std::to_string(i)).c_str()), 0x400);
  big->reports_CompileImportantMessages_HTML(big->reportPage.page);
  EXPECT_LT(big->reportPage.page.getLineCount(), 1001u);
  const std::string file = finishFile(*big);
  size_t at = 0;
  for (int i = 0; i < 2000; ++i) {
    const size_t next = file.find("<li>line " + std::to_string(i) + "</li>", at);
    ASSERT_NE(next, std::string::npos) << i;
    at = next;
  }
  EXPECT_NE(file.find("</ol>", at), std::string::npos);

  // A failure inside: logged, both locks released, the compilation goes on.
  window.failing = true;
  job->addJobMessage(1, u"Waiting", 0x02);
  FileStoreW failed;
  job->reports_CompileImportantMessages_HTML(failed);
  bool free = false;
  std::thread([&] {
    std::unique_lock<std::recursive_timed_mutex> a(job->importantMessagesLock, std::try_to_lock);
    std::unique_lock<std::recursive_timed_mutex> b(job->statusLock, std::try_to_lock);
    free = a.owns_lock() && b.owns_lock();
  }).join();
  EXPECT_TRUE(free);
  // The line is an error line: handed to the window at once, which stored it as important.
  const StringArrayItemW* last = job->importantMessages.items[job->importantMessages.inarray - 1];
  EXPECT_EQ(narrow(last->text.view()), "2015090102 in reports_CompileImportantMessages_HTML(): Exception: window gone");
}

TEST_F(DetailReports, DuplicateTitlesAndDescriptions) {
  struct Record {
    const char16_t* target;
    const char16_t* title;        // null: none
    const char16_t* description;  // null: none
  };
  struct Case {
    const char* name;
    std::vector<Record> records;
    int mode;
    int32_t groups;
    std::vector<std::string> expected;  // in this order
    std::vector<std::string> absent;
  } cases[] = {
      {"no records", {}, 1, 0, {"<li>No duplicate page titles to report (out of 0 titles extracted)</li>"}, {"note"}},
      {"one title", {{u"/s/a.html", u"Home", nullptr}}, 1, 0,
       {"<li>No duplicate page titles to report (out of 1 title extracted)</li>"}, {"note"}},
      {"Home and HOME, e and é",
       {{u"/s/a.html", u"Home", nullptr}, {u"/s/b.html", u"HOME", nullptr}, {u"/s/c.html", u"Caf\u00e9", nullptr},
        {u"/s/d.html", u"Cafe", nullptr}},
       1, 1,
       {"<h2 class=\"dpt_header\">Duplicate Page Titles (1)</h2>", "<li><span class=\"dpt_title\">Title: \"Home\"</span>",
        "<ul class=\"dpt_targets\">", "<li><a href=\"file:///s/a.html\">/s/a.html</a></li>",
        "<li><a href=\"file:///s/b.html\">/s/b.html</a></li>", "</ul>\n</li>", "<div class=\"note\">",
        std::string("href=\"") + narrow(product::kWcagF25Page) + "\">F25</a>"},
       {"Caf"}},
      {"two empty titles first, a description without a title",
       {{u"/s/z.html", u"Zed", nullptr}, {u"/s/y.html", u"Zed", nullptr}, {u"/s/a.html", u"", nullptr},
        {u"/s/b.html", u"", nullptr}, {u"/s/c.html", nullptr, u"Only a description"}},
       1, 2,
       {"<li><span class=\"dpt_title\">Title: \"\" (empty/missing)</span>", "/s/a.html", "/s/b.html",
        "Title: \"Zed\"", "/s/y.html", "/s/z.html"},
       {"/s/c.html"}},
      {"one address reached twice counts once",
       {{u"https://s.example/a", u"Same", u"D"}, {u"https://s.example/old", u"Same", u"D"}}, 1, 0,
       {"(out of 1 title extracted)"}, {}},
      {"3+2 documents, markup in titles and names",
       {{u"/s/1 a.html", u"<b> & \"q\"", nullptr}, {u"/s/2.html", u"<B> & \"Q\"", nullptr},
        {u"/s/3.html", u"<b> & \"q\"", nullptr}, {u"https://s.example/R&D\"x\"", u"Two", nullptr},
        {u"/s/5.html", u"two", nullptr}},
       1, 2,
       {"Title: \"&lt;b&gt; &amp; \"q\"\"</span>", "<li><a href=\"file:///s/1%20a.html\">/s/1 a.html</a></li>",
        "Title: \"two\"",
        "<li><a href=\"https://s.example/R&amp;D&quot;x&quot;\">https://s.example/R&amp;D&quot;x&quot;</a></li>"},
       {}},
      {"descriptions have no note",
       {{u"/s/a.html", u"T", u"Desc"}, {u"/s/b.html", u"T", u"desc"}}, 2, 1,
       {"<h2 class=\"dmd_header\">Duplicate Meta Descriptions (1)</h2>", "<ul class=\"dmd_descriptions\">",
        "<li><span class=\"dmd_desc\">Description: \"Desc\"</span>", "<ul class=\"dmd_targets\">"},
       {"note"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto job = makeJob(0, 0x180);
    job->titleDescriptionRecords = std::make_unique<PointerArrayManagerT<PageTextRecord>>(true);
    for (const Record& r : c.records) {
      T* t = addTarget(*job, r.target);
      if (std::u16string_view(r.target) == u"https://s.example/old") {
        t->requestOptions = std::make_unique<WebRequest>();
        t->requestOptions->flags |= WebRequest::kRedirected;
        t->requestOptions->location.setString(u"https://s.example/a");
      }
      auto record = std::make_unique<PageTextRecord>();
      record->target = t;
      if (r.title) record->title = std::make_unique<StrStoreW>(r.title);
      if (r.description) record->metaDescription = std::make_unique<StrStoreW>(r.description);
      job->titleDescriptionRecords->add(record.release());
    }
    job->currentReportPage = report_page::kDuplicateTitles;
    FileStoreW page;
    job->reports_CompileDup_Work(page, c.mode);
    const std::string text = linesOf(page);
    EXPECT_EQ(c.mode == 1 ? job->duplicateTitleGroups : job->duplicateDescriptionGroups, c.groups);
    size_t at = 0;
    for (const std::string& part : c.expected) {
      const size_t next = text.find(part, at);
      EXPECT_NE(next, std::string::npos) << part << "\n" << text;
      if (next != std::string::npos) at = next;
    }
    for (const std::string& part : c.absent) EXPECT_EQ(text.find(part), std::string::npos) << part;
    EXPECT_EQ(text.find("<h1"), std::string::npos);
  }
  // A job without records (a stopped run): 0 extracted; one file: the title first; a bad mode.
  auto job = makeJob(0, 0x180);
  job->currentReportPage = report_page::kOneFile;
  FileStoreW page;
  job->reports_CompileDup_Work(page, 2);
  EXPECT_EQ(linesOf(page).find("\n<h1 class=\"title\"><a id=\"dupmetadescreport\">Duplicate Meta Descriptions</a></h1>\n"
                               "\n<h2 class=\"dmd_header\">Duplicate Meta Descriptions (0)</h2>\n<ul "
                               "class=\"dmd_descriptions\">\n<li>No duplicate meta descriptions to report (out of 0 "
                               "descriptions extracted)</li>\n</ul>\n"),
            0u);
  EXPECT_THROW(job->reports_CompileDup_Work(page, 3), Exception);
}

// A Master Link record as the tally makes it.
std::u16string record(const std::u16string& status, const std::u16string& link, const std::u16string& from,
                      int count) {
  return status + u"\r\n" + link + u"\r\n" + from + u"\r\n" + wide(std::to_string(count));
}

TEST_F(DetailReports, MasterLinkReportWithoutLinks) {
  auto job = makeJob(0x100000, 0x40);
  job->currentReportPage = report_page::kOneFile;
  FileStoreW page;
  job->reports_CompileMasterLinkReport_HTML(page);  // no lists at all
  EXPECT_EQ(linesOf(page),
            "\n<h1 class=\"title\"><a id=\"masterlinkreport\">Master Link Report</a></h1>\n\n"
            "<p>NOTE: One line listed per link per document.</p>\n\n"
            "<h2 class=\"mlr_header\"><a id=\"mlr_bad\">Bad Links (0)</a></h2>\n\n"
            "<ul><li>No bad links to report.</li></ul>\n\n"
            "<h2><a class=\"mlr_header\" id=\"mlr_warning\">Warning Links (0)</a></h2>\n\n"
            "<ul><li>No warning links to report.</li></ul>\n\n");
}

TEST_F(DetailReports, MasterLinkReportLines) {
  struct Case {
    const char* name;
    uint32_t options;
    std::vector<std::u16string> bad;
    std::vector<std::string> expected;  // in this order
  } cases[] = {
      {"three references, two documents, case-folded status order", 0x100000,
       {record(u"404 Not Found", u"https://gone.example/a&b", u"https://site.example/p1", 3),
        record(u"404 not found", u"https://gone.example/a&b", u"https://site.example/p2", 1),
        record(u"200 but slow", u"https://slow.example/", u"/site/my page.html", 1)},
       {"<li><span class=\"mlr_status\">200 but slow</span>, <a href=\"https://slow.example/\">https://slow.example/</a>"
        "<span class=\"mlr_linkedfrom\"> (linked from <a href=\"file:///site/my%20page.html\">/site/my "
        "page.html</a>)</span></li>",
        "<li><span class=\"mlr_status\">404 Not Found</span>, <a "
        "href=\"https://gone.example/a&amp;b\">https://gone.example/a&amp;b</a><span class=\"mlr_linkedfrom\"> "
        "(linked from <a href=\"https://site.example/p1\">https://site.example/p1</a>) (3)</span></li>",
        "<li><span class=\"mlr_status\">404 not found</span>, <a "
        "href=\"https://gone.example/a&amp;b\">https://gone.example/a&amp;b</a><span class=\"mlr_linkedfrom\"> "
        "(linked from <a href=\"https://site.example/p2\">https://site.example/p2</a>)</span></li>"}},
      {"link option off, a path not computed, a broken record", 0,
       {record(u"bad", u"https://a.example/?x=1&y", u"https://site.example/", 2), u"only\r\ntwo\r\nfields",
        record(u"broken", u"[error computing path] (x)", u"https://site.example/", 1)},
       {"<li><span class=\"mlr_status\">bad</span>, https://a.example/?x=1&amp;y<span class=\"mlr_linkedfrom\"> "
        "(linked from https://site.example/) (2)</span></li>",
        "<li><span class=\"mlr_status\">broken</span>, [error computing path] (x)<span class=\"mlr_linkedfrom\"> "
        "(linked from https://site.example/)</span></li>"}},
      {"a path not computed stays text with the option on", 0x100000,
       {record(u"bad", u"[error computing path] (x)", u"https://site.example/", 1)},
       {"<li><span class=\"mlr_status\">bad</span>, [error computing path] (x)<span class=\"mlr_linkedfrom\"> (linked "
        "from <a href=\"https://site.example/\">https://site.example/</a>)</span></li>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto job = makeJob(c.options, 0x40);
    job->masterLinkLists = std::make_unique<MasterLinkLists>();
    for (const std::u16string& r : c.bad) job->masterLinkLists->badLinks.lines.add(new StrStoreW(r));
    job->masterLinkLists->badLinkCount = 5;
    job->currentReportPage = report_page::kMasterLink;
    usePageFile(*job, "site_MLR.htm");
    job->reports_CompileMasterLinkReport_HTML(job->reportPage.page);
    const std::string file = finishFile(*job);
    size_t at = file.find("<h2 class=\"mlr_header\"><a id=\"mlr_bad\">Bad Links (5)</a></h2>\r\n\r\n<ul class=\"mlr_errors\">");
    ASSERT_NE(at, std::string::npos) << file;
    for (const std::string& line : c.expected) {
      const size_t next = file.find(line + "\r\n", at);
      EXPECT_NE(next, std::string::npos) << line << "\n" << file;
      if (next != std::string::npos) at = next;
    }
    EXPECT_EQ(occurrences(file, "<li><span class=\"mlr_status\">"), c.expected.size());
    EXPECT_EQ(occurrences(file, "<a href=\"#masterlinkreport\">"), 0u);
    EXPECT_NE(file.find("</ul>\r\n\r\n<p class=\"reportfooter\">[ <a href=\"#top\">To the top</a> ]</p>", at),
              std::string::npos);
    EXPECT_NE(file.find("No warning links to report."), std::string::npos);
  }
}

TEST_F(DetailReports, MasterLinkReportChunksAndFailures) {
  for (const int records : {200, 401}) {
    SCOPED_TRACE(records);
    auto job = makeJob(0x100000, 0x40);
    job->masterLinkLists = std::make_unique<MasterLinkLists>();
    for (int i = 0; i < records; ++i) {
      char number[16];
      std::snprintf(number, sizeof number, "%04d", i);
      job->masterLinkLists->warningLinks.lines.add(
          new StrStoreW(record(u"Slow", u"https://w.example/" + wide(number), u"/site/a.html", 1)));
    }
    job->currentReportPage = report_page::kOneFile;
    usePageFile(*job, "site.htm");
    job->reports_CompileMasterLinkReport_HTML(job->reportPage.page);
    const std::string file = finishFile(*job);
    EXPECT_EQ(occurrences(file, "<li><span class=\"mlr_status\">Slow</span>"), static_cast<size_t>(records));
    EXPECT_LT(file.find("https://w.example/0000"), file.find("https://w.example/0199"));
    EXPECT_LT(file.find("https://w.example/0199"), file.find("</ul>", file.find("mlr_warnings")));
    EXPECT_NE(file.find("[ <a href=\"#masterlinkreport\">Master Link Report</a> ] [ <a href=\"#top\">To the top</a> ]"),
              std::string::npos);
  }

  // A failure while the bad list is written: what was written stays, the rest is skipped, both lists
  // are emptied and the line logged.
  auto job = makeJob(0x100000, 0x40);
  job->masterLinkLists = std::make_unique<MasterLinkLists>();
  job->masterLinkLists->badLinks.lines.add(new StrStoreW(record(u"404", u"https://a.example/", u"/s/a.html", 1)));
  job->masterLinkLists->warningLinks.lines.add(new StrStoreW(record(u"W", u"https://b.example/", u"/s/a.html", 1)));
  job->currentReportPage = report_page::kMasterLink;
  usePageFile(*job, "site_MLR.htm");
  const std::string temporary = (dir / "page.tmp").string();
  job->reportPage.tempFile = std::fopen(temporary.c_str(), "wb");
  job->reportPage.tempPath = temporary;
  static int writes;
  writes = 0;
  job->reportPage.writeLines = [](FileStoreW& lines, FILE*, unsigned) -> int {
    if (++writes == 2) throw EOutOfMemoryError(u"FileStoreW::saveFile()");
    lines.clear();
    return 0;
  };
  job->reports_CompileMasterLinkReport_HTML(job->reportPage.page);
  EXPECT_EQ(writes, 2);
  EXPECT_EQ(job->masterLinkLists->badLinks.getLineCount(), 0u);
  EXPECT_EQ(job->masterLinkLists->warningLinks.getLineCount(), 0u);
  EXPECT_EQ(linesOf(job->reportPage.page).find("Warning Links"), std::string::npos);
  const std::vector<std::string> log = lines(*job);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "131 2015090100 in reports_CompileMasterLinkReport_HTML(): EOutOfMemoryError: "
                        "FileStoreW::saveFile()");
  std::fclose(job->reportPage.tempFile);
  job->reportPage.tempFile = nullptr;
}

}  // namespace
}  // namespace orvane::test
