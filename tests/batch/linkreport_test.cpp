// A target's link-check table and the Master Link tally: the link-check switch, the driver's
// conditions, the tally's records and counts, the table with its optional columns, totals row and
// "onLinkReportAdding" vetoes, the cells, and hostile link texts read back by a strict HTML parser.
// Jobs run without threads; link lists are made from link records; events run through the script
// interpreter.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <tuple>
#include <memory>
#include <string>
#include <vector>

#include "app/batchjoboptions.h"
#include "app/runtimestate.h"
#include "batch/batchjob.h"
#include "batch/results/targetresults.h"
#include "core/filestorew.h"
#include "document/webrequest.h"
#include "engine/include/qelvalidator.h"
#include "script/programstore.h"
#include "script/symboltable.h"
#include "tests/app/appfakes.h"
#include "tests/batch/batchtestsupport.h"
#include "tests/batch/u16text.h"
#include "tests/support/fakeengine.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

std::vector<std::string> storeLines(const FileStoreW& store) {
  std::vector<std::string> out;
  for (uint32_t i = 0; i < store.lines.inarray; ++i) out.push_back(narrow(store.lines.items[i]->view()));
  return out;
}

constexpr uint32_t kBadAndWarningRows = 0x80000 | 0x1000000;
constexpr uint32_t kLinkAddresses = 0x100000;
constexpr uint32_t kAllColumns = 0x400 | 0x200 | 0x2 | 0x2000 | 0x10000;

struct LinkFixture {
  const char16_t* address;
  int8_t status;
  const char16_t* statusText;  // null: none
  bool handedToChecker = true;
  int32_t line = 0, column = 0;
  const char16_t* type = u"a href";
  const char16_t* note = nullptr;
  const char16_t* extraction = nullptr;
  const char16_t* contentType = nullptr;
  uint32_t bytes = 0;
  int32_t responseTime = -1;
  bool local = false;
};

class LinkReport : public ::testing::Test {
 protected:
  void SetUp() override {
    app = makeSettingsApplication();
    app->engineState->editorJobHandle = 5;
    engine.answer("QELGetIntegerEZ", qel::kIntFastResponseMs, 100);
    engine.answer("QELGetIntegerEZ", qel::kIntSlowResponseMs, 500);
  }
  void TearDown() override {
    owned.clear();
    LinkListsRecord::destroyLists(&pools);
  }
  EditorLinkStore* makeLink(const LinkFixture& wanted) {
    auto* link = new EditorLinkStore(wanted.address, &pools);
    link->status = wanted.status;
    if (wanted.statusText) link->statusText = pools.pooledText(LinkListsRecord::linkStatusPool, wanted.statusText);
    if (wanted.type) link->typeText = pools.pooledText(LinkListsRecord::linkTypePool, wanted.type);
    if (wanted.handedToChecker) link->flags |= EditorLinkStore::kVetoed;
    if (wanted.note) link->note = std::make_unique<StrStoreW>(wanted.note);
    if (wanted.extraction) link->comments = std::make_unique<StrStoreW>(wanted.extraction);
    if (wanted.contentType) link->contentType = std::make_unique<StrStoreW>(wanted.contentType);
    link->byteCount = wanted.bytes;
    link->responseTime = wanted.responseTime;
    link->isLocal = wanted.local;
    owned.emplace_back(link);
    return link;
  }
  // Adds an occurrence of link (null: an empty slot) to the target's list.
  static void addEntry(BatchTarget& target, EditorLinkStore* link, int32_t line = 0, int32_t column = 0) {
    if (!target.links) {
      target.links = std::make_unique<EditorLinkList>();
      target.links->newCounts(1);
    }
    auto* location = new EditorLinkLocation;
    location->link = link;
    location->line = line;
    location->column = column;
    location->ownsLink = false;
    target.links->items.add(location);
  }
  static void setSwitch(BatchJob& job, const std::function<void(VariableStore&)>& set) {
    std::lock_guard<std::recursive_mutex> hold(job.scriptLock);
    set(*job.jobLinkCheckMember());
  }
  static std::unique_ptr<BatchJob> makeJob(uint32_t options, uint32_t options2) {
    auto job = std::make_unique<BatchJob>(nullptr);
    job->optionFlags = options;
    job->optionFlags2 = options2;
    job->masterLinkLists = std::make_unique<MasterLinkLists>();
    setSwitch(*job, [](VariableStore& v) { v.setInteger(1); });
    return job;
  }
  static BatchTarget* target(BatchJob& job, const char16_t* text) {
    auto* t = new BatchTarget(&job);
    t->text.setString(text);
    t->flags = BatchTarget::kFile | BatchTarget::kHandled;
    t->anchorName.setString(u"p1");
    job.temporaryTargets->add(t);
    return t;
  }
  static void loadFunctions(BatchJob& job, const char16_t* source) {
    std::lock_guard<std::recursive_mutex> hold(job.scriptLock);
    auto program = std::make_unique<QZProgramStore>();
    program->tokenize(StrStoreW(source), QZProgramStore::buildFunctionTable);
    job.interpreter.program = std::move(program);
    job.userFunctionsActive = true;
  }
  FakeEngine engine;
  std::unique_ptr<EditorApplication> app;
  RecordingPresenter boxes;
  LinkListsRecord pools;
  std::vector<std::unique_ptr<EditorLinkStore>> owned;
  TempDir dir;
};

const char* kHead =
    "  <table class=\"linkcheck\">\n   <thead>\n    <tr>";
const char* kFixedHead =
    "<th scope=\"col\">Absolute URL</th><th scope=\"col\" class=\"status\">Status</th><th scope=\"col\" "
    "style=\"min-width:6em\">Type</th>";
const char* kHeadEnd = "<th scope=\"col\">Comment</th></tr>\n   </thead>\n   <tbody>\n";

TEST_F(LinkReport, TheLinkCheckSwitchReadsItsValueByOneRule) {
  struct Case {
    const char* name;
    std::function<void(VariableStore&)> set;
    bool on;
  } cases[] = {
      {"string 0", [](VariableStore& v) {
         v.setType(VariableStore::typeString);
         v.setUnicodeStringValue(u"0");
       }, false},
      {"empty string", [](VariableStore& v) {
         v.setType(VariableStore::typeString);
         v.setUnicodeStringValue(u"");
       }, false},
      {"letters", [](VariableStore& v) {
         v.setType(VariableStore::typeString);
         v.setUnicodeStringValue(u"abc");
       }, false},
      {"0.9", [](VariableStore& v) { v.setFloat(0.9); }, false},
      {"an array", [](VariableStore& v) { v.setType(VariableStore::typeArray); }, false},
      {"no value", [](VariableStore& v) { v.setUndefined(); }, false},
      {"blank 12x", [](VariableStore& v) {
         v.setType(VariableStore::typeString);
         v.setUnicodeStringValue(u" 12x");
       }, true},
      {"-1", [](VariableStore& v) { v.setInteger(-1); }, true},
      {"1.5", [](VariableStore& v) { v.setFloat(1.5); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto job = makeJob(kBadAndWarningRows, 0x40);
    setSwitch(*job, c.set);
    BatchTarget* t = target(*job, u"/site/a.html");
    t->badLinks = 1;
    addEntry(*t, makeLink({u"https://gone.example/", EditorLinkStore::kBad, u"404 Not Found"}));
    t->ProcessLinkReport();
    EXPECT_EQ(t->reportFragment != nullptr, c.on);
    EXPECT_EQ(job->masterLinkLists->badLinkCount, c.on ? 1u : 0u);
  }
}

TEST_F(LinkReport, TheDriverWritesForBadLinksOrWhenAlwaysAsked) {
  // No job: raised before anything else.
  BatchTarget orphan(nullptr);
  try {
    orphan.ProcessLinkReport();
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(narrow(e.message()), "BatchWizTargetClass::ProcessLinkReport: jobconfig is NULL");
  }
  // No bad link and the always option clear: no heading, no table, no tally, no lookup.
  auto job = makeJob(kBadAndWarningRows, 0x40);
  BatchTarget* t = target(*job, u"/site/a.html");
  addEntry(*t, makeLink({u"https://slow.example/", EditorLinkStore::kWarning, u"Slow"}));
  t->ProcessLinkReport();
  EXPECT_EQ(t->reportFragment, nullptr);
  EXPECT_EQ(job->masterLinkLists->warningLinkCount, 0u);
  EXPECT_EQ(job->eventFunctionIndex[kEventLinkReportAdding].load(), -2);
  // With it: the heading once, the table, the warning link tallied, the event looked up (none).
  job->optionFlags = kBadAndWarningRows | 0x100;
  t->ProcessLinkReport();
  const std::string text = fragmentText(*t);
  EXPECT_EQ(text.find("  <h3 class=\"target\"><a class=\"target\" id=\"p1\" href=\"file:///site/a.html\">"), 0u);
  EXPECT_NE(text.find("<table class=\"linkcheck\">"), std::string::npos);
  EXPECT_EQ(job->masterLinkLists->warningLinkCount, 1u);
  EXPECT_EQ(job->eventFunctionIndex[kEventLinkReportAdding].load(), -1);
  // A target without a link list gets nothing, whatever the options.
  BatchTarget* bare = target(*job, u"/site/b.html");
  bare->badLinks = 3;
  bare->ProcessLinkReport();
  EXPECT_EQ(bare->reportFragment, nullptr);
}

TEST_F(LinkReport, TheTallyCountsEveryReferenceAndListsEachLinkOncePerTarget) {
  auto job = makeJob(kBadAndWarningRows, 0x40);
  BatchTarget* t = target(*job, u"https://site.example/start");
  t->flags = BatchTarget::kUrl | BatchTarget::kHandled | BatchTarget::kRedirected;
  t->requestOptions = std::make_unique<WebRequest>();
  t->requestOptions->flags |= WebRequest::kRedirected;
  t->requestOptions->location.setString(u"https://site.example/moved");
  EditorLinkStore* gone = makeLink({u"https://gone.example/", EditorLinkStore::kBad, u"404 Not Found"});
  EditorLinkStore* silent = makeLink({u"https://silent.example/", EditorLinkStore::kBad, nullptr});
  LinkFixture local{u"page.html#a#b", EditorLinkStore::kWarning, u"Missing anchor"};
  local.local = true;
  EditorLinkStore* anchor = makeLink(local);
  addEntry(*t, gone);
  addEntry(*t, makeLink({u"https://fine.example/", EditorLinkStore::kGood, u"200 OK"}));
  addEntry(*t, silent);
  addEntry(*t, gone);
  addEntry(*t, nullptr);
  addEntry(*t, anchor);
  addEntry(*t, gone);
  addEntry(*t, makeLink({u"https://later.example/", EditorLinkStore::kNotChecked, u"[not checked]"}));
  t->addMLRLinks();
  const MasterLinkLists& lists = *job->masterLinkLists;
  EXPECT_EQ(lists.badLinkCount, 4u);
  EXPECT_EQ(lists.warningLinkCount, 1u);
  EXPECT_EQ(storeLines(lists.badLinks),
            (std::vector<std::string>{"404 Not Found\r\nhttps://gone.example/\r\nhttps://site.example/moved\r\n3",
                                      "\r\nhttps://silent.example/\r\nhttps://site.example/moved\r\n1"}));
  EXPECT_EQ(storeLines(lists.warningLinks),
            std::vector<std::string>{"Missing anchor\r\npage.html#a#b\r\nhttps://site.example/moved\r\n1"});
  // Text added later starts a line of its own.
  EXPECT_EQ(job->masterLinkLists->badLinks.settings[2], 0);
  // Tallied again: the references count again, no record is added.
  t->addMLRLinks();
  EXPECT_EQ(lists.badLinkCount, 8u);
  EXPECT_EQ(lists.badLinks.lines.inarray, 2u);
  // The Master Link Report off, or no store: nothing tallied.
  job->optionFlags2 = 0;
  t->addMLRLinks();
  EXPECT_EQ(lists.badLinkCount, 8u);
  job->optionFlags2 = 0x40;
  job->masterLinkLists.reset();
  t->addMLRLinks();
}

TEST_F(LinkReport, ALocalLinkSharedByManyDocumentsIsListedOncePerDocument) {
  // Every page of a folder links one missing file; the validation checked it (a local link) and
  // the job pooled the pages' links into one record. Each page that links it is named.
  auto job = makeJob(kBadAndWarningRows, 0x40);
  LinkFixture missing{u"file:///site/missing.html", EditorLinkStore::kBad, u"File not found"};
  missing.local = true;
  EditorLinkStore* shared = makeLink(missing);
  for (const char16_t* page : {u"/site/a.html", u"/site/b.html", u"/site/a.html"}) {
    BatchTarget* t = target(*job, page);
    addEntry(*t, shared);
    t->addMLRLinks();
  }
  EXPECT_EQ(job->masterLinkLists->badLinkCount, 3u);
  EXPECT_EQ(storeLines(job->masterLinkLists->badLinks),
            (std::vector<std::string>{"File not found\r\nfile:///site/missing.html\r\n/site/a.html\r\n1",
                                      "File not found\r\nfile:///site/missing.html\r\n/site/b.html\r\n1"}));
}

TEST_F(LinkReport, TheTableWithAllColumnsAndWithNone) {
  const std::string allHead = std::string(kHead) +
                              "<th scope=\"col\" style=\"min-width:3em\">Order</th><th scope=\"col\" "
                              "style=\"min-width:5em\">Line:Char</th>" +
                              kFixedHead +
                              "<th scope=\"col\" class=\"bytes\">Bytes</th><th scope=\"col\" class=\"rtime\">Time "
                              "(ms)</th><th scope=\"col\" style=\"min-width:10em\">Content-Type</th>" +
                              kHeadEnd;
  struct Case {
    const char* name;
    uint32_t columns;
    std::string expected;
  } cases[] = {
      {"all five", kAllColumns,
       "\n" + allHead +
           "    <tr><td class=\"linkordercell\">1</td><td class=\"linkloc\">12:0</td><td><a "
           "href=\"https://gone.example/a?b=1&amp;c=2\">https://gone.example/a?b=1&amp;c=2</a></td><td><span "
           "class=\"linkstatus badlinkstatus\">404 Not Found</span></td><td>a href</td><td "
           "class=\"bytes\">-</td><td class=\"rtime\">-</td><td>text/html</td><td>Gone; \"was\" here</td></tr>\n"
           "    <tr><td class=\"linkordercell\">3</td><td class=\"linkloc\">&nbsp;</td><td><a "
           "href=\"file:///site/my%20page.html\">/site/my page.html</a></td><td><span class=\"linkstatus "
           "warninglinkstatus\">Slow</span></td><td>link href</td><td class=\"bytes\">1234</td><td "
           "class=\"rtime\"><span class=\"rtime\">100</span></td><td></td><td></td></tr>\n"
           "    <tr><td class=\"linksummary\" colspan=\"9\">4 links extracted; 1 bad, 1 warning, 1 good, 0 not "
           "checked, 1 excluded, 2 in this link report</td></tr>\n   </tbody>\n  </table>\n"},
      {"none", 0,
       "\n" + std::string(kHead) + kFixedHead + kHeadEnd +
           "    <tr><td><a href=\"https://gone.example/a?b=1&amp;c=2\">https://gone.example/a?b=1&amp;c=2</a></td>"
           "<td><span class=\"linkstatus badlinkstatus\">404 Not Found</span></td><td>a href</td><td>Gone; \"was\" "
           "here</td></tr>\n"
           "    <tr><td><a href=\"file:///site/my%20page.html\">/site/my page.html</a></td><td><span "
           "class=\"linkstatus warninglinkstatus\">Slow</span></td><td>link href</td><td></td></tr>\n"
           "    <tr><td class=\"linksummary\" colspan=\"4\">4 links extracted; 1 bad, 1 warning, 1 good, 0 not "
           "checked, 1 excluded, 2 in this link report</td></tr>\n   </tbody>\n  </table>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto job = makeJob(kBadAndWarningRows | kLinkAddresses, c.columns);
    BatchTarget* t = target(*job, u"/site/a.html");
    t->badLinks = 1;
    t->linkWarnings = 1;
    LinkFixture bad{u"https://gone.example/a?b=1&c=2", EditorLinkStore::kBad, u"404 Not Found"};
    bad.line = 12;
    bad.note = u"Gone";
    bad.extraction = u"\"was\" here";
    bad.contentType = u"text/html";
    addEntry(*t, makeLink(bad), 12, 0);
    addEntry(*t, makeLink({u"https://fine.example/", EditorLinkStore::kGood, u"200 OK"}));  // not reported
    LinkFixture slow{u"/site/my page.html", EditorLinkStore::kWarning, u"Slow"};
    slow.type = u"link href";
    slow.bytes = 1234;
    slow.responseTime = 100;
    addEntry(*t, makeLink(slow));
    LinkFixture skipped{u"https://skipped.example/", EditorLinkStore::kBad, u"Excluded"};
    skipped.handedToChecker = false;
    addEntry(*t, makeLink(skipped));
    (*t->links->counts)[kLinkCountGood] = 1;
    (*t->links->counts)[kLinkCountNotChecked] = 0;
    t->reportFragment = std::make_unique<FileStoreW>();
    t->writeLinkCheckTable();
    EXPECT_EQ(fragmentText(*t), c.expected);
  }
}

TEST_F(LinkReport, TheTotalsRowAndTheEmptyTable) {
  // The example of twelve links: 2 bad and 1 warning reported, 8 good and 1 not checked not.
  auto job = makeJob(kBadAndWarningRows, 0x400 | 0x200 | 0x2 | 0x2000);
  BatchTarget* t = target(*job, u"/site/a.html");
  t->badLinks = 2;
  t->linkWarnings = 1;
  for (int i = 0; i < 2; ++i) addEntry(*t, makeLink({u"https://bad.example/", EditorLinkStore::kBad, u"404"}));
  addEntry(*t, makeLink({u"https://warn.example/", EditorLinkStore::kWarning, u"Slow"}));
  for (int i = 0; i < 8; ++i) addEntry(*t, makeLink({u"https://ok.example/", EditorLinkStore::kGood, u"200"}));
  addEntry(*t, makeLink({u"https://later.example/", EditorLinkStore::kNotChecked, u"[not checked]"}));
  (*t->links->counts)[kLinkCountGood] = 8;
  (*t->links->counts)[kLinkCountNotChecked] = 1;
  t->writeLinkCheckTable();
  EXPECT_NE(fragmentText(*t).find("<td class=\"linksummary\" colspan=\"8\">12 links extracted; 2 bad, 1 warning, 8 "
                                  "good, 1 not checked, 0 excluded, 3 in this link report</td>"),
            std::string::npos);

  // One link of a status not reported: no table unless always asked; then "1 link" and no row.
  auto single = makeJob(kBadAndWarningRows, 0);
  BatchTarget* one = target(*single, u"/site/b.html");
  addEntry(*one, makeLink({u"https://ok.example/", EditorLinkStore::kGood, u"200"}));
  one->links->counts.reset();  // no count store: -1 for good and not checked
  one->writeLinkCheckTable();
  EXPECT_EQ(one->reportFragment, nullptr);
  single->optionFlags = kBadAndWarningRows | 0x100;
  one->writeLinkCheckTable();
  EXPECT_EQ(fragmentText(*one), "\n" + std::string(kHead) + kFixedHead + kHeadEnd +
                                    "    <tr><td class=\"linksummary\" colspan=\"4\">1 link extracted; 0 bad, 0 "
                                    "warning, -1 good, -1 not checked, 0 excluded, 0 in this link report</td></tr>\n"
                                    "   </tbody>\n  </table>\n");
}

TEST_F(LinkReport, OnLinkReportAddingVetoesRowsAndSeesTheStoredTexts) {
  struct Case {
    const char16_t* value;
    bool kept;
  } cases[] = {
      {u"0", false},   {u"0.9", false}, {u"\"0\"", false}, {u"\"\"", false}, {u"\"x\"", false},
      {u"$array", false}, {u"2", true},  {u"-1", true},     {u"1.5", true},  {u"\"3\"", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(narrow(c.value));
    auto job = makeJob(kBadAndWarningRows | kLinkAddresses, 0x400);
    loadFunctions(*job, (u"function onLinkReportAdding() { $seen = $olra_link + \"|\" + $olra_statusstring + \"|\" + "
                         u"$olra_linktype + \"|\" + $olra_comment; $olra_link = \"changed\"; $array[\"k\"] = 1; $olra_add = " +
                         std::u16string(c.value) + u"; }")
                            .c_str());
    BatchTarget* t = target(*job, u"/site/a.html");
    t->badLinks = 2;
    LinkFixture first{u"https://a.example/?x=1&y=<2>", EditorLinkStore::kBad, u"404 <Not> Found"};
    first.note = u"note & more";
    addEntry(*t, makeLink(first));
    t->ProcessLinkReport();
    ASSERT_GE(job->eventFunctionIndex[kEventLinkReportAdding].load(), 0);
    const std::string text = fragmentText(*t);
    // A dropped row leaves no row, and without the always option no table at all.
    EXPECT_EQ(text.find("<td class=\"linkordercell\">1</td>") != std::string::npos, c.kept);
    EXPECT_EQ(text.find("<table") != std::string::npos, c.kept);
    std::lock_guard<std::recursive_mutex> hold(job->scriptLock);
    SymbolEntry* seen = job->interpreter.globals.findValue(u"seen", 4);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(narrow(seen->value.stringView()), "https://a.example/?x=1&y=<2>|404 <Not> Found|a href|note & more");
    // The row shows the record's own address, not what the function put into olra_link.
    if (c.kept) EXPECT_NE(text.find("https://a.example/?x=1&amp;y=&lt;2&gt;"), std::string::npos);
  }
  // A function that leaves olra_add alone lets the row through.
  auto job = makeJob(kBadAndWarningRows, 0);
  loadFunctions(*job, u"function onLinkReportAdding() { $n = 1; }");
  BatchTarget* t = target(*job, u"/site/a.html");
  t->badLinks = 1;
  addEntry(*t, makeLink({u"https://a.example/", EditorLinkStore::kBad, u"404"}));
  t->ProcessLinkReport();
  EXPECT_NE(fragmentText(*t).find(", 1 in this link report"), std::string::npos);
}

TEST_F(LinkReport, TheCellsOfOneRow) {
  struct Case {
    const char* name;
    LinkFixture link;
    bool linkAddresses;
    std::string expected;
  } cases[] = {
      {"fast", {u"https://a.example/", EditorLinkStore::kGood, u"200", true, 3, 7, u"a href", nullptr, nullptr,
                nullptr, 1, 99},
       true,
       "<td class=\"linkloc\">3:7</td><td><a href=\"https://a.example/\">https://a.example/</a></td><td><span "
       "class=\"linkstatus oklinkstatus\">200</span></td><td>a href</td><td class=\"bytes\">1</td><td "
       "class=\"rtime\"><span class=\"rtime rtime_fast\">99</span></td><td></td>"},
      {"at the slow limit, not checked", {u"https://a.example/", EditorLinkStore::kNotChecked, nullptr, true, 0, 0,
                                          nullptr, nullptr, u"only extraction", nullptr, 0, 500},
       true,
       "<td class=\"linkloc\">&nbsp;</td><td><a href=\"https://a.example/\">https://a.example/</a></td><td><span "
       "class=\"linkstatus notcheckedlinkstatus\"></span></td><td></td><td class=\"bytes\">-</td><td "
       "class=\"rtime\"><span class=\"rtime rtime_slow\">500</span></td><td>only extraction</td>"},
      {"address not computed", {u"[error computing path] (x y)", EditorLinkStore::kBad, u"Can't compute abs path",
                                true, 1, 1, u"a href", u"a <hint>", u"", nullptr, 0, -1},
       true,
       "<td class=\"linkloc\">1:1</td><td>[error computing path] (x y)</td><td><span class=\"linkstatus "
       "badlinkstatus\">Can't compute abs path</span></td><td>a href</td><td class=\"bytes\">-</td><td "
       "class=\"rtime\">-</td><td>a &lt;hint&gt;</td>"},
      {"switch off", {u"https://a.example/?a&b", EditorLinkStore::kBad, u"404", true, 1, 1, u"a href", nullptr,
                      nullptr, nullptr, 0, -1},
       false,
       "<td class=\"linkloc\">1:1</td><td>https://a.example/?a&amp;b</td><td><span class=\"linkstatus "
       "badlinkstatus\">404</span></td><td>a href</td><td class=\"bytes\">-</td><td class=\"rtime\">-</td><td></td>"},
      {"no target to link", {u"javascript:alert(1)", EditorLinkStore::kWarning, u"?", true, 1, 1, u"a href", nullptr,
                             nullptr, nullptr, 0, -1},
       true,
       "<td class=\"linkloc\">1:1</td><td>javascript:alert(1)</td><td><span class=\"linkstatus "
       "warninglinkstatus\">?</span></td><td>a href</td><td class=\"bytes\">-</td><td class=\"rtime\">-</td><td></td>"},
  };
  LinkCheckRowSettings settings;
  settings.orderColumn = false;
  settings.fastLimit = 100;
  settings.slowLimit = 500;
  StrStoreW comment(u"stale");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings.linkAddresses = c.linkAddresses;
    EditorLinkLocation entry;
    entry.link = makeLink(c.link);
    entry.ownsLink = false;
    entry.line = c.link.line;
    entry.column = c.link.column;
    StrStoreW table(0, size_t(0));
    appendLinkCheckCells(table, entry, 1, settings, entry.link->text, comment);
    EXPECT_EQ(narrow(table.view()), c.expected);
  }
  // A time at the fast limit is neither fast nor slow; limits not in order make everything fast or slow.
  for (const auto& [fast, slow, time, span] : std::vector<std::tuple<int, int, int, std::string>>{
           {100, 500, 100, "<span class=\"rtime\">"}, {100, 500, 0, "<span class=\"rtime rtime_fast\">"},
           {500, 100, 499, "<span class=\"rtime rtime_fast\">"}, {500, 100, 500, "<span class=\"rtime rtime_slow\">"},
           {0, 500, 0, "<span class=\"rtime\">"}}) {
    settings.fastLimit = fast;
    settings.slowLimit = slow;
    LinkFixture wanted{u"https://a.example/", EditorLinkStore::kGood, u"200"};
    wanted.responseTime = time;
    EditorLinkLocation entry;
    entry.link = makeLink(wanted);
    entry.ownsLink = false;
    StrStoreW table(0, size_t(0));
    appendLinkCheckCells(table, entry, 1, settings, entry.link->text, comment);
    EXPECT_NE(narrow(table.view()).find(span + std::to_string(time) + "</span>"), std::string::npos) << fast << " " << time;
  }
}

// Parses HTML strictly with html5lib (Debian's, under the system Python) and prints each element
// with its attributes and every href, one per line.
std::string parsedElements(const std::filesystem::path& dir, const std::string& html) {
  writeFileBytes(dir / "fragment.html", "<!DOCTYPE html><html><head><title>t</title></head><body>" + html + "</body></html>");
  writeFileBytes(dir / "parse.py",
                 "import sys, html5lib\n"
                 "doc = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False).parse(open(sys.argv[1], 'rb'))\n"
                 "for e in doc.iter():\n"
                 "    print(e.tag, ' '.join(sorted(e.attrib.keys())), e.attrib.get('href', ''))\n");
  const std::string command =
      "/usr/bin/python3 " + (dir / "parse.py").string() + " " + (dir / "fragment.html").string() + " 2>&1";
  return runCommand(command).out;
}

TEST_F(LinkReport, HostileLinkTextsStayText) {
  auto job = makeJob(kBadAndWarningRows | kLinkAddresses, kAllColumns);
  BatchTarget* t = target(*job, u"https://site.example/");
  t->badLinks = 3;
  LinkFixture script{u"https://a.example/x", EditorLinkStore::kBad, u"<script>document.title='pwned'</script>"};
  script.contentType = u"text/html\"><img src=x onerror=alert(1)>";
  script.type = u"<b onclick=x>";
  script.note = u"</td><script>x</script>";
  addEntry(*t, makeLink(script), 1, 1);
  addEntry(*t, makeLink({u"javascript:alert(1)", EditorLinkStore::kBad, u"bad"}), 2, 1);
  addEntry(*t, makeLink({u"https://b.example/\"><img src=x onerror=alert(1)>", EditorLinkStore::kBad, u"bad"}), 3, 1);
  addEntry(*t, makeLink({u"data:text/html,<script>alert(1)</script>", EditorLinkStore::kBad, u"bad"}), 4, 1);
  t->ProcessLinkReport();
  const std::string row = "tr  \ntd class \ntd class \ntd  \n";
  const std::string cells = "td  \nspan class \ntd  \ntd class \ntd class \ntd  \ntd  \n";
  EXPECT_EQ(parsedElements(dir.path(), fragmentText(*t)),
            "html  \nhead  \ntitle  \nbody  \nh3 class \na class href id https://site.example/\n"
            "table class \nthead  \ntr  \nth scope style \nth scope style \nth scope \nth class scope \n"
            "th scope style \nth class scope \nth class scope \nth scope style \nth scope \ntbody  \n" +
                row + "a href https://a.example/x\n" + cells + row + cells + row +
                "a href https://b.example/\"><img src=x onerror=alert(1)>\n" + cells + row + cells +
                "tr  \ntd class colspan \n");
}

}  // namespace
}  // namespace orvane::test
