// A report made from a hostile web site runs no script and makes no request when it is opened. The
// job holds what a crawl of such a site leaves (target addresses, page titles, meta descriptions,
// message texts, link addresses, status texts, content types and log lines carrying markup, scripts,
// event handlers and entity tricks that would set a marker or fetch a beacon if they ran); the real
// report compiler writes it as one file and as a multiple page report, and every page is opened in
// headless Chromium behind a recording proxy (tests/batch/hostile_report_check.py). The crawl form:
// orvane-batch validates the fixture server's hostile site (/hostile/), following its links and
// checking them, and the pages it writes go through the same check.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <tuple>
#include <utility>
#include <string>
#include <vector>

#include "app/batchjoboptions.h"
#include "app/runtimestate.h"
#include "batch/batchjob.h"
#include "batch/results/targetresults.h"
#include "tests/app/appfakes.h"
#include "tests/engine/fixture_server.h"
#include "tests/support/fakeengine.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;
using T = BatchTarget;

std::u16string wide(const std::string& text) { return QString::fromStdString(text).toStdU16String(); }

// What a script of the site would do: set the marker on the document and fetch a beacon.
const std::u16string kRun =
    u"document.documentElement.setAttribute('data-'+'owned','yes');new Image().src='http://beacon.invalid/'+1";
const std::u16string kScript = u"<script>" + kRun + u"</script>";
const std::u16string kBreakOut = u"\"><img src=x onerror=\"" + kRun + u"\">";
const std::u16string kJavaScript = u"javascript:" + kRun;
const std::u16string kData = u"data:text/html,<script>" + kRun + u"</script>";
const std::u16string kEntities = u"&amp;lt;script&amp;gt;" + kRun + u"&amp;lt;/script&amp;gt;&#60;script&#62;" + kRun;
const std::u16string kElements = u"<svg onload=\"" + kRun +
                                 u"\"></svg><iframe src=\"http://beacon.invalid/f\"></iframe><link rel=stylesheet "
                                 u"href=\"http://beacon.invalid/c\"><a href=\"" + kJavaScript + u"\">x</a>";

// Runs the check script over a folder of report pages; "clean N" when nothing ran or was fetched.
std::string check(const fs::path& folder) {
  const std::string command = "/usr/bin/python3 " + std::string(HOSTILE_REPORT_CHECK) + " '" + folder.string() +
                              "' 'data-owned' 2>&1";
  return runCommand(command).out;
}

class HostileReport : public ::testing::Test {
 protected:
  void SetUp() override {
    app = makeSettingsApplication();
    app->engineState->editorJobHandle = 5;
    engine.answer("QELFreeHandle", FakeEngine::kAny, 0);
    engine.answer("QELDisplayHelpW", FakeEngine::kAny, 0);
    engine.answer("QELGetIntegerEZ", 4017, 100);
    engine.answer("QELGetIntegerEZ", 4018, 500);
  }
  void TearDown() override {
    owned.clear();
    LinkListsRecord::destroyLists(&pools);
  }
  // One message of the engine's result for the target being written.
  void answerMessage(const std::u16string& text, const std::u16string& other) {
    engine.answerOnly("QELGetIntegerEZ", 6003, 1);
    engine.answerText("QELGetStringW", 9005, other);
    for (const auto& [key, value] : std::vector<std::pair<int, int32_t>>{
             {15000, 1}, {15013, 0x40}, {15001, 1}, {15002, 2}, {15003, 5}, {15018, 0}, {15015, -1}})
      engine.answer("QELGetInteger2EZ", key, value);
    engine.answerText("QELGetString2W", 12001, text);
    engine.answerText("QELGetString2W", 12004, other);
    engine.answerText("QELGetString2W", 12008, text);
    engine.answerText("QELGetString6W", 27003, other);
    engine.answerText("QELGetString6W", 27000, other);
    engine.answerText("QELGetString2W", 10000, kScript + kBreakOut);
  }
  EditorLinkStore* link(const std::u16string& address, int8_t status, const std::u16string& statusText, bool local) {
    auto* made = new EditorLinkStore(address, &pools);
    made->status = status;
    made->statusText = pools.pooledText(LinkListsRecord::linkStatusPool, statusText);
    made->typeText = pools.pooledText(LinkListsRecord::linkTypePool, kElements);
    made->contentType = std::make_unique<StrStoreW>(kBreakOut);
    made->note = std::make_unique<StrStoreW>(kEntities);
    made->comments = std::make_unique<StrStoreW>(kScript);
    made->flags |= EditorLinkStore::kVetoed;
    made->isLocal = local;
    made->byteCount = 10;
    made->responseTime = 200;
    owned.emplace_back(made);
    return made;
  }
  std::unique_ptr<BatchJob> makeJob(const fs::path& folder, bool multiplePages) {
    auto job = std::make_unique<BatchJob>(nullptr);
    job->takeOptionSnapshot();
    job->jobOptions->reportsPerPage = 2;
    job->jobOptions->Flags40 = 0;
    job->tool = 1;
    job->optionFlags = 0x7 | 0x100 | 0x100000 | 0x80 | 0x80000 | 0x1000000 | (multiplePages ? 0x10 : 0);
    job->optionFlags2 = 0x4000 | 0x80 | 0x100 | 0x40 | 0x10 | 0x20000 | 0x400 | 0x200 | 0x2 | 0x2000 | 0x10000;
    job->setReportFilename(StrStoreW(wide((folder / "site.htm").string()).c_str()));
    {
      std::lock_guard<std::recursive_mutex> hold(job->scriptLock);
      job->jobLinkCheckMember()->setInteger(1);
    }
    job->messageEntries = std::make_unique<ByMessageEntryList>();
    job->messageEntries->owner = job.get();
    job->titleDescriptionRecords = std::make_unique<PointerArrayManagerT<PageTextRecord>>(true);
    job->masterLinkLists = std::make_unique<MasterLinkLists>();
    const std::vector<std::u16string> addresses = {
        u"https://hostile.example/" + kBreakOut, kJavaScript, u"https://hostile.example/?q=" + kScript,
        u"/site/" + kElements + u".html", kData};
    const std::vector<std::u16string> titles = {kScript, kScript, kElements, kEntities, kBreakOut};
    for (size_t i = 0; i < addresses.size(); ++i) {
      auto* t = new T(job.get());
      t->text.setString(addresses[i].c_str());
      t->anchorName.setString(wide("p" + std::to_string(i)).c_str());
      t->flags |= T::kHandled | (addresses[i][0] == u'/' ? T::kFile : T::kUrl);
      t->errors = 1;
      t->warnings = 0;
      t->badLinks = 2;
      t->linkWarnings = 1;
      t->resultHandle = 9;
      t->jobHandle = 7;
      job->temporaryTargets->add(t);
      report_Prepare(t);
      answerMessage(titles[i] + u" see https://a.example/" + kBreakOut, kElements + kEntities);
      writeMessageTable(*job, *t);
      t->links = std::make_unique<EditorLinkList>();
      t->links->newCounts(1);
      for (const auto& [address, status, local] : std::vector<std::tuple<std::u16string, int8_t, bool>>{
               {kJavaScript, EditorLinkStore::kBad, false},
               {kData, EditorLinkStore::kBad, false},
               {u"https://b.example/" + kBreakOut, EditorLinkStore::kWarning, false},
               {u"page.html#" + kScript, EditorLinkStore::kBad, true},
               {u"[error computing path] (" + kScript + u")", EditorLinkStore::kBad, false}}) {
        auto* location = new EditorLinkLocation;
        location->link = link(address, status, i % 2 ? kScript : kElements, local);
        location->line = 3;
        location->ownsLink = false;
        t->links->items.add(location);
      }
      auto record = std::make_unique<PageTextRecord>();
      record->target = t;
      record->title = std::make_unique<StrStoreW>(titles[i].c_str());
      record->metaDescription = std::make_unique<StrStoreW>((i < 3 ? kBreakOut : kEntities).c_str());
      job->titleDescriptionRecords->add(record.release());
    }
    job->collectImportantLine(StrStoreW((u"Failed: " + kScript + u" https://c.example/" + kBreakOut).c_str()), 0x02);
    job->collectImportantLine(StrStoreW(kElements.c_str()), 0x400);
    return job;
  }
  FakeEngine engine;
  std::unique_ptr<EditorApplication> app;
  LinkListsRecord pools;
  std::vector<std::unique_ptr<EditorLinkStore>> owned;
  TempDir dir;
};

TEST_F(HostileReport, NoPageRunsAScriptOrMakesARequest) {
  ASSERT_TRUE(fs::exists("/usr/bin/chromium")) << "tools/install-deps.sh installs chromium";
  const fs::path one = dir / "one", many = dir / "many";
  fs::create_directories(one);
  fs::create_directories(many);
  makeJob(one, false)->compileReports();
  makeJob(many, true)->compileReports();
  // Every report file was written: one file, and the main page, three numbered pages and five of
  // their own.
  EXPECT_TRUE(fs::exists(one / "site.htm"));
  for (const char* name : {"site.htm", "site1.htm", "site2.htm", "site3.htm", "site_bymsg.htm", "site_imsgs.htm",
                           "site_MLR.htm", "site_DPT.htm", "site_DMD.htm"})
    EXPECT_TRUE(fs::exists(many / name)) << name;
  // The hostile texts did reach the pages, as text.
  const std::string text = readFileBytes(one / "site.htm");
  EXPECT_NE(text.find("&lt;script&gt;document.documentElement.setAttribute"), std::string::npos);
  EXPECT_NE(text.find("Bad Links (20)"), std::string::npos);
  // The check itself sees a page that does run the site's script.
  const fs::path control = dir / "control";
  fs::create_directories(control);
  writeFileBytes(control / "unsafe.htm", "<!DOCTYPE html><html><head><title>t</title></head><body>" +
                                             QString::fromStdU16String(kScript).toStdString() + "</body></html>");
  const std::string caught = check(control);
  EXPECT_NE(caught.find("unsafe.htm: the marker was set"), std::string::npos) << caught;
  EXPECT_NE(caught.find("unsafe.htm: request GET http://beacon.invalid/1"), std::string::npos) << caught;
  EXPECT_EQ(check(one), "clean 1\n");
  EXPECT_EQ(check(many), "clean 9\n");
}

// A Validate job with link checking, following links and every detail report (the job options'
// defaults have By Message, Important Messages, Master Link and the duplicates reports on) over the
// hostile site, written as a multiple page report and as one file.
TEST(HostileCrawl, NoPageOfTheSitesReportRunsAScriptOrMakesARequest) {
  ASSERT_TRUE(fs::exists("/usr/bin/chromium")) << "tools/install-deps.sh installs chromium";
  TempDir dir;
  ScopedXdgHome home;
  FixtureServer server{dir / "requests.log"};
  ASSERT_TRUE(server.running());
  const std::u16string address = server.url("/hostile/");
  const std::string root(address.begin(), address.end());
  struct Form {
    const char* folder;
    const char* multiplePages;
    std::vector<const char*> pages;
  } forms[] = {
      {"many", "on",
       {"site.html", "site1.html", "site_bymsg.html", "site_imsgs.html", "site_MLR.html", "site_DPT.html",
        "site_DMD.html"}},
      {"one", "off", {"site.html"}},
  };
  for (const Form& form : forms) {
    SCOPED_TRACE(form.folder);
    const fs::path folder = dir / form.folder;
    fs::create_directories(folder);
    const std::string command = std::string(ORVANE_BATCH) + " --follow 1 --link-check on --verbosity moderate --multiple-pages " +
                                form.multiplePages + " --download-timeout 20 --report '" +
                                (folder / "site.html").string() + "' '" + root + "' 2>&1";
    const auto [out, status] = runCommand(command);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("Following 6 of 6 new targets from last pass."), std::string::npos) << out;
    EXPECT_NE(out.find("Report created in "), std::string::npos) << out;
    // The failed downloads of the site are important lines, reason phrases and all.
    EXPECT_NE(out.find("HTTP status 404 <script>document.documentElement"), std::string::npos) << out;
    EXPECT_EQ(out.find("No important messages or errors were generated"), std::string::npos) << out;
    size_t htmlFiles = 0;
    for (const auto& entry : fs::directory_iterator(folder)) htmlFiles += entry.path().extension() == ".html";
    EXPECT_EQ(htmlFiles, form.pages.size());
    std::string all;
    for (const char* name : form.pages) {
      EXPECT_TRUE(fs::exists(folder / name)) << name;
      all += readFileBytes(folder / name);
    }
    // The site's texts reached the report, as text: a title, a meta description, an address, a
    // reason phrase; and both duplicates reports found the twins.
    for (const char* text : {"Duplicate Page Titles (1)", "Duplicate Meta Descriptions (1)",
                             "&lt;svg onload=", "/hostile/twin1", "HTTP status 404 &lt;script&gt;document.",
                             "HTTP status 500 &lt;svg onload=", "%3Cscript%3Edocument.documentElement"})
      EXPECT_NE(all.find(text), std::string::npos) << text;
    EXPECT_EQ(check(folder), "clean " + std::to_string(form.pages.size()) + "\n");
  }
  EXPECT_GE(server.countOf("\"path\": \"/hostile/twin2"), 1);
  EXPECT_GE(server.countOf("\"path\": \"/hostile/ctype"), 1);
}

}  // namespace
}  // namespace orvane::test
