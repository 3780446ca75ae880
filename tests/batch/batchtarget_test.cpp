// The batch target record: its starting values and unique anchors, the attribute selectors, the
// shared follow-links texts under threads, moving results back to the listed target, trimming and
// destruction against the recording engine, the downloaded copy removed without following a link,
// the icon cache, the run-state reset, and the target list's rows and emptying.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/runtimestate.h"
#include "batch/batchtarget.h"
#include "batch/settingpools.h"
#include "core/errorstorew.h"
#include "core/exceptions.h"
#include "document/webrequest.h"
#include "tests/app/appfakes.h"
#include "tests/batch/u16text.h"
#include "tests/support/fakeengine.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

// A list view that notes what the records ask of it.
class RecordingRowView : public TargetRowView {
 public:
  std::vector<std::string> calls;
  std::set<TargetRowItem*> items;
  void updateTargetRow(BatchTarget& target, int mode) override {
    calls.push_back("update " + narrow(target.text.view()) + " " + std::to_string(mode));
    if (mode == 2 && target.row) {
      items.erase(target.row->item);
      target.row->item = nullptr;
    }
  }
  void removeItem(TargetRowItem* item) override {
    calls.push_back(items.erase(item) ? "remove" : "remove-missing");
  }
  void beginUpdate() override { calls.push_back("begin"); }
  void endUpdate() override { calls.push_back("end"); }
  // Gives target a row with an item of this view.
  void show(BatchTarget& target) {
    BatchWizTargetRow& row = target.ensureRow();
    row.view = this;
    row.item = reinterpret_cast<TargetRowItem*>(&row);  // any unique address stands for the item
    items.insert(row.item);
  }
};

// Counts the icon questions and answers from a small table.
class CountingIconSource : public TargetIconSource {
 public:
  std::vector<std::string> asked;
  bool fail = false;
  int iconIndexOfPath(const char16_t* path) override {
    asked.push_back("path " + narrow(path));
    if (fail) throw Exception(u"no icons today");
    return 7;
  }
  int iconIndexOfFileType(const char16_t* pattern) override {
    asked.push_back("type " + narrow(pattern));
    return std::u16string_view(pattern) == u"*.html" ? 3 : 4;
  }
};

TEST(BatchTarget, ANewTargetHasNoResultsProcessOnAndAnAnchorOfItsOwn) {
  BatchTarget a(nullptr), b(nullptr);
  EXPECT_EQ(a.errors, -1);
  EXPECT_EQ(a.warnings, -1);
  EXPECT_EQ(a.misspellings, -1);
  EXPECT_EQ(a.repeatedWords, -1);
  EXPECT_EQ(a.badLinks, 0);
  EXPECT_EQ(a.linkWarnings, 0);
  EXPECT_EQ(a.reportPage, -1);
  EXPECT_EQ(a.depthLimit, -1);
  EXPECT_EQ(a.flags, 0x3FC00010u);
  EXPECT_EQ(a.flags2, 0u);
  EXPECT_EQ(a.resultHandle, -1);
  EXPECT_EQ(a.jobHandle, -1);
  EXPECT_EQ(a.daysLimit, 0.0);
  EXPECT_EQ(a.failedDownloads, 0);
  EXPECT_EQ(a.row, nullptr);
  EXPECT_EQ(a.getResultCount(8), 1);  // never processed counts as clean
  // "p" and decimal digits, never the same for two live targets.
  for (const BatchTarget* t : {&a, &b}) {
    std::u16string anchor = t->anchorName.toU16String();
    ASSERT_GE(anchor.size(), 2u);
    EXPECT_EQ(anchor[0], u'p');
    EXPECT_EQ(anchor.find_first_not_of(u"0123456789", 1), std::u16string::npos) << narrow(anchor);
  }
  EXPECT_NE(a.anchorName.toU16String(), b.anchorName.toU16String());
  std::set<std::u16string> seen;
  for (int i = 0; i < 200; ++i) {
    auto t = std::make_unique<BatchTarget>(nullptr);
    EXPECT_TRUE(seen.insert(t->anchorName.toU16String()).second);  // freed addresses are reused, anchors not
  }
}

TEST(BatchTarget, TextSelectorsTouchOnlyWhatIsThere) {
  BatchTarget t(nullptr);
  t.setStringAttribute(u"/site/a.html", BatchTarget::kSetText);
  t.setStringAttribute(nullptr, BatchTarget::kSetText);  // null: unchanged
  EXPECT_EQ(t.text.toU16String(), u"/site/a.html");
  // Request-option selectors without request options change nothing and make nothing.
  for (int which : {2, 4, 8, 0x80}) t.setStringAttribute(u"x", which);
  EXPECT_EQ(t.requestOptions, nullptr);
  // Limit-to: interned, then cleared by a null value.
  t.setStringAttribute(u"*://site/", BatchTarget::kSetLimitTo);
  ASSERT_NE(t.limitTo, nullptr);
  EXPECT_EQ(t.limitTo, limitToPool().intern(u"*://site/"));
  t.setStringAttribute(nullptr, BatchTarget::kSetLimitTo);
  EXPECT_EQ(t.limitTo, nullptr);
  // The error: an empty text changes nothing; a text sets code 2008052802, a second replaces it.
  t.setStringAttribute(u"", BatchTarget::kSetError);
  EXPECT_EQ(t.error, nullptr);
  t.setStringAttribute(u"Download failed", BatchTarget::kSetError);
  t.setStringAttribute(u"Timed out", BatchTarget::kSetError);
  ASSERT_NE(t.error, nullptr);
  EXPECT_EQ(t.error->code, 2008052802);
  StrStoreW formatted(0, size_t(0));
  ErrorStoreW::getFormatted(*t.error, formatted);
  EXPECT_NE(formatted.toU16String().find(u"Timed out"), std::u16string::npos);
  EXPECT_EQ(formatted.toU16String().find(u"Download failed"), std::u16string::npos);

  // With request options: the text is their address too; agent, language, user name, password.
  t.requestOptions = std::make_unique<WebRequest>();
  t.setStringAttribute(u"https://site/", BatchTarget::kSetText);
  EXPECT_EQ(t.requestOptions->url.toU16String(), u"https://site/");
  t.setStringAttribute(u"", BatchTarget::kSetUserName);  // equals the missing record
  EXPECT_EQ(t.requestOptions->credentials, nullptr);
  t.setStringAttribute(u"ann", BatchTarget::kSetUserName);
  ASSERT_NE(t.requestOptions->credentials, nullptr);
  auto* record = t.requestOptions->credentials.get();
  t.setStringAttribute(u"ann", BatchTarget::kSetUserName);  // same name: record untouched
  EXPECT_EQ(t.requestOptions->credentials.get(), record);
  t.setStringAttribute(u"s3cret", BatchTarget::kSetPassword);
  t.setStringAttribute(u"Agent/1", BatchTarget::kSetUserAgent);
  t.setStringAttribute(u"de, en", BatchTarget::kSetAcceptLanguage);
  StrStoreW out(0, size_t(0));
  EXPECT_EQ(t.getStringAux(out, 0x100).toU16String(), u"ann");
  EXPECT_EQ(t.getStringAux(out, 0x200 | 0x400).toU16String(), u"s3cret");
  EXPECT_EQ(t.getStringAux(out, 0x80).toU16String(), u"Agent/1");
  EXPECT_EQ(t.getStringAux(out, 0x4000).toU16String(), u"de, en");
  // The first selector bit present decides: 1 before 2.
  t.setStringAttribute(u"https://other/", BatchTarget::kSetText | BatchTarget::kSetUserAgent);
  EXPECT_EQ(t.text.toU16String(), u"https://other/");
  EXPECT_EQ(t.getStringAux(out, 0x80).toU16String(), u"Agent/1");
}

TEST(BatchTarget, NumberSelectorsClearTheSavedFlagOnlyOnAChange) {
  RecordingRowView view;  // outlives the target's row
  BatchWizardTargetList list;
  BatchTarget t(nullptr);
  t.text.setString(u"/a.html");
  view.show(t);
  struct Case {
    int value, which;
    bool savedAfter;
    int32_t depth;
    uint32_t flags;
    const char* viewCall;
  } cases[] = {
      {0x3FC00010, 1, true, -1, 0x3FC00010, nullptr},      // same flags
      {0x3FC00090, 1, false, -1, 0x3FC00090, nullptr},     // follow links: no Proc change
      {0x3FC00080, 1, false, -1, 0x3FC00080, "update /a.html 80"},  // process off
      {-5, 4, true, -1, 0x3FC00080, nullptr},              // below -1 is -1, unchanged
      {3, 4, false, 3, 0x3FC00080, nullptr},
      {3, 4, true, 3, 0x3FC00080, nullptr},
  };
  for (const Case& c : cases) {
    list.saved = true;
    view.calls.clear();
    t.setIntAttribute(&list, c.value, c.which);
    SCOPED_TRACE(std::to_string(c.value) + "/" + std::to_string(c.which));
    EXPECT_EQ(list.saved, c.savedAfter);
    EXPECT_EQ(t.depthLimit, c.depth);
    EXPECT_EQ(t.flags, c.flags);
    EXPECT_EQ(view.calls, c.viewCall ? std::vector<std::string>{c.viewCall} : std::vector<std::string>{});
  }
  // The use-credentials bit needs request options.
  t.setIntAttribute(nullptr, 1, 2);
  EXPECT_EQ(t.getResultCount(0x80), 0);
  t.requestOptions = std::make_unique<WebRequest>();
  t.setIntAttribute(nullptr, 5, 2);
  EXPECT_EQ(t.getResultCount(0x80), 1);
  t.setIntAttribute(nullptr, 0, 2);
  EXPECT_EQ(t.getResultCount(0x80), 0);
  EXPECT_EQ(t.getResultCount(0x100), 3);
  EXPECT_EQ(t.getResultCount(2), -1);
  t.badLinks = 1;
  EXPECT_EQ(t.getResultCount(0x20), 1);
  t.errors = 0;
  t.warnings = 2;
  EXPECT_EQ(t.getResultCount(8), 0);
}

TEST(BatchTarget, EightThreadsSettingLimitTextsShareOneEntryPerText) {
  const std::u16string texts[] = {u"*://one.example/", u"*://ONE.example/", u"/local/dir/", u""};
  std::vector<std::unique_ptr<BatchTarget>> targets;
  for (int i = 0; i < 8 * 50; ++i) targets.push_back(std::make_unique<BatchTarget>(nullptr));
  std::vector<std::thread> threads;
  for (int n = 0; n < 8; ++n)
    threads.emplace_back([&, n] {
      for (int i = 0; i < 50; ++i)
        targets[n * 50 + i]->setStringAttribute(texts[(n + i) % 4].c_str(), BatchTarget::kSetLimitTo);
    });
  for (auto& th : threads) th.join();
  std::set<const StrStoreW*> entries;
  for (auto& t : targets) {
    ASSERT_NE(t->limitTo, nullptr);
    entries.insert(t->limitTo);
  }
  EXPECT_EQ(entries.size(), 4u);  // the two texts that differ in case are two entries
  for (const auto& text : texts) EXPECT_EQ(entries.count(limitToPool().intern(text.c_str())), 1u);
}

TEST(BatchTarget, ResultsMoveIntoTheListedTargetAndLeaveTheCopyEmpty) {
  struct Counts {
    int32_t errors, warnings, repeated, misspelled, bad, linkWarnings;
  };
  struct Case {
    const char* name;
    Counts copy, listed;
    bool moved;
    Counts listedAfter;
  } cases[] = {
      {"first results", {2, 0, -1, 5, 1, 0}, {-1, -1, -1, -1, 0, 0}, true, {2, 0, -1, 5, 1, 0}},
      {"added to earlier ones", {1, 2, 3, 4, 5, 6}, {10, 20, 30, 40, 50, 60}, true, {11, 22, 33, 44, 55, 66}},
      {"nothing to move", {-1, -1, -1, -1, 0, 0}, {4, 4, 4, 4, 4, 4}, false, {4, 4, 4, 4, 4, 4}},
      {"only link counts", {-1, -1, -1, -1, 2, 0}, {-1, -1, -1, -1, 0, 0}, true, {-1, -1, -1, -1, 2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BatchTarget copy(nullptr), listed(nullptr);
    copy.errors = c.copy.errors, copy.warnings = c.copy.warnings, copy.repeatedWords = c.copy.repeated;
    copy.misspellings = c.copy.misspelled, copy.badLinks = c.copy.bad, copy.linkWarnings = c.copy.linkWarnings;
    copy.reportPage = 3, copy.depthLimit = 2;
    listed.errors = c.listed.errors, listed.warnings = c.listed.warnings, listed.repeatedWords = c.listed.repeated;
    listed.misspellings = c.listed.misspelled, listed.badLinks = c.listed.bad;
    listed.linkWarnings = c.listed.linkWarnings;
    EXPECT_EQ(copy.moveResultsTo(listed), c.moved);
    EXPECT_EQ(listed.errors, c.listedAfter.errors);
    EXPECT_EQ(listed.warnings, c.listedAfter.warnings);
    EXPECT_EQ(listed.repeatedWords, c.listedAfter.repeated);
    EXPECT_EQ(listed.misspellings, c.listedAfter.misspelled);
    EXPECT_EQ(listed.badLinks, c.listedAfter.bad);
    EXPECT_EQ(listed.linkWarnings, c.listedAfter.linkWarnings);
    EXPECT_EQ(copy.errors, -1);
    EXPECT_EQ(copy.warnings, -1);
    EXPECT_EQ(copy.badLinks, 0);
    EXPECT_EQ(listed.reportPage, -1);  // not moved
    EXPECT_EQ(listed.depthLimit, -1);
  }
}

TEST(BatchTarget, TrimmingAndDestructionAskTheEngineForTheTargetsHandlesOnly) {
  FakeEngine engine;
  engine.answer("QELSetInteger", FakeEngine::kAny, 0);
  engine.answer("QELFreeHandle", FakeEngine::kAny, 0);
  {
    BatchTarget t(nullptr);
    t.text = StrStoreW(u"/site/page.html");
    t.text.append(u"");  // leaves spare room behind the text
    t.text.setString(u"/x");
    StrStoreW path(0, size_t(0));
    t.getNormalizedPath(path);
    t.jobHandle = 4;
    t.resultHandle = 9;
    t.links = std::make_unique<EditorLinkList>();
    for (int i = 0; i < 30; ++i) {
      auto* location = new EditorLinkLocation;
      location->link = new EditorLinkStore(u"https://site/x", nullptr);
      location->link->note = std::make_unique<StrStoreW>(size_t(400), u"n");
      t.links->items.add(location);
    }
    t.trimTargetMemory();
    EXPECT_EQ(engine.calls(), (std::vector<std::string>{"QELSetInteger(4, 5009, 1)", "QELSetInteger(9, 6021, 1)"}));
    EXPECT_EQ(t.text.capacity, t.text.length + 1);
    EXPECT_EQ(t.anchorName.capacity, t.anchorName.length + 1);
    EXPECT_EQ(t.links->items.allocated, 30u);
    EXPECT_EQ(t.links->items.items[0]->link->note->capacity, 2u);
    EXPECT_EQ(t.jobHandle, 4);  // handles stay attached for the report
    EXPECT_EQ(t.resultHandle, 9);
    engine.clearCalls();
  }
  EXPECT_EQ(engine.calls(), (std::vector<std::string>{"QELFreeHandle(9, 0)", "QELFreeHandle(4, 0)"}));
  engine.clearCalls();
  {
    BatchTarget none(nullptr);
    none.trimTargetMemory();
    none.text.setString(u"");
    none.trimTargetMemory();
    EXPECT_EQ(none.text.buffer, nullptr);  // an empty text gives its block back
  }
  EXPECT_TRUE(engine.calls().empty());  // -1 handles: no engine call at all
}

TEST(BatchTarget, TheDownloadedCopyGoesWithTheTargetAndALinkIsNotFollowed) {
  TempDir dir;
  const std::string kept = (dir.path() / "kept.html").string();
  const std::string link = (dir.path() / "response.lnk").string();
  { std::ofstream(kept) << "keep me"; }
  ASSERT_EQ(::symlink(kept.c_str(), link.c_str()), 0);
  {
    BatchTarget t(nullptr);
    t.requestOptions = std::make_unique<WebRequest>();
    t.requestOptions->downloadFile.setStringAndStringLength(link.c_str());
  }
  struct stat st;
  EXPECT_NE(::lstat(link.c_str(), &st), 0);  // the link is gone
  EXPECT_EQ(::stat(kept.c_str(), &st), 0);   // what it named stays
  {
    BatchTarget t(nullptr);  // options that name no copy delete nothing
    t.requestOptions = std::make_unique<WebRequest>();
  }
  EXPECT_EQ(::stat(kept.c_str(), &st), 0);
}

TEST(BatchTarget, TheIconIsAskedOnceUntilTheTextOrTheFlagsChange) {
  CountingIconSource icons;
  setTargetIconSource(nullptr);
  BatchTarget file(nullptr);
  file.flags |= BatchTarget::kFile;
  file.text.setString(u"/site/a.html");
  EXPECT_EQ(file.getResultCount(1), -1);  // no icon table yet
  setTargetIconSource(&icons);
  file.row->iconValid = false;
  EXPECT_EQ(file.getResultCount(1), 7);
  EXPECT_EQ(file.getResultCount(1), 7);
  file.setStringAttribute(u"/site/a.html", BatchTarget::kSetText);  // same text: still valid
  EXPECT_EQ(file.getResultCount(1), 7);
  EXPECT_EQ(icons.asked, std::vector<std::string>{"path /site/a.html"});
  file.setStringAttribute(u"/site/b.html", BatchTarget::kSetText);
  file.getResultCount(1);
  file.setIntAttribute(nullptr, static_cast<int>(file.flags | BatchTarget::kFollowLinks), 1);
  file.getResultCount(1);
  EXPECT_EQ(icons.asked.size(), 3u);

  struct UrlCase {
    const char16_t* url;
    const char* asked;
    int index;
  } urls[] = {
      {u"https://site.example/docs/", "type *.html", 3},
      {u"https://site.example/a/page.php?x=1.gif#top", "type *.php", 4},
      {u"https://site.example", "type *.example", 4},
      {u"https://site.example/logo.PNG", "type *.PNG", 4},
  };
  for (const UrlCase& c : urls) {
    icons.asked.clear();
    BatchTarget url(nullptr);
    url.flags |= BatchTarget::kUrl;
    url.text.setString(c.url);
    EXPECT_EQ(url.getResultCount(1), c.index) << c.asked;
    EXPECT_EQ(icons.asked, std::vector<std::string>{c.asked});
  }
  icons.asked.clear();
  BatchTarget kindless(nullptr);
  EXPECT_EQ(kindless.getResultCount(1), -1);
  EXPECT_TRUE(icons.asked.empty());

  icons.fail = true;
  BatchTarget failing(nullptr);
  failing.flags |= BatchTarget::kFolder;
  try {
    failing.getResultCount(1);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.message(), u"2018011517: Exception: no icons today");
  }
  setTargetIconSource(nullptr);
}

TEST(BatchTarget, ResetStateByWhat) {
  struct Case {
    int what;
    bool countsReset;
    uint32_t flags, flags2;
  } cases[] = {
      {0, false, 0x3FC00120 | 0x80, 0x400},
      {1, true, 0x3FC00120 | 0x80, 0x400},
      {2, true, 0x3FC00000 | 0x80, 0},
      {3, true, 0x3FC00000 | 0x80, 0},
      {6, true, 0x3FC00010 | 0x80, 0},
      {9, true, 0x3FC00100 | 0x80, 0x400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BatchTarget t(nullptr);
    t.flags = 0x3FC00120 | 0x80;  // handled, download started, follow links; process off
    t.flags2 = 0x400;
    t.errors = 2, t.warnings = 3, t.misspellings = 4, t.repeatedWords = 5, t.badLinks = 6, t.linkWarnings = 7;
    t.resetState(c.what);
    EXPECT_EQ(t.flags, c.flags);
    EXPECT_EQ(t.flags2, c.flags2);
    if (c.countsReset) {
      EXPECT_EQ(std::vector<int>({t.errors, t.warnings, t.misspellings, t.repeatedWords, t.badLinks, t.linkWarnings}),
                std::vector<int>({-1, -1, -1, -1, 0, 0}));
    } else {
      EXPECT_EQ(t.errors, 2);
      EXPECT_EQ(t.linkWarnings, 7);
    }
  }
}

TEST(BatchTarget, BaseFoldersSettingsCopiesAndRedirects) {
  StrStoreW out(0, size_t(0));
  BatchTarget url(nullptr);
  url.flags |= BatchTarget::kUrl;
  url.text.setString(u"HTTPS://site.example//docs/page.html");
  url.resolveTargetText(out, nullptr);
  EXPECT_EQ(out.toU16String(), u"*://site.example/docs/");
  url.text.setString(u"http://site.example/docs/");
  url.resolveTargetText(out, nullptr);
  EXPECT_EQ(out.toU16String(), u"*://site.example/docs/");
  StrStoreW edited(u"ftp://files.example/pub/x.zip");
  url.resolveTargetText(out, &edited);
  EXPECT_EQ(out.toU16String(), u"ftp://files.example/pub/");
  url.resolveTargetText(edited, &edited);  // out may be the given text
  EXPECT_EQ(edited.toU16String(), u"ftp://files.example/pub/");

  BatchTarget file(nullptr);
  file.flags |= BatchTarget::kFile;
  file.text.setString(u"/home/ann//site/index.html");
  file.resolveTargetText(out, nullptr);
  EXPECT_EQ(out.toU16String(), u"/home/ann/site/");
  BatchTarget folder(nullptr);
  folder.flags |= BatchTarget::kFolder;
  folder.text.setString(u"/home/ann/site");
  folder.resolveTargetText(out, nullptr);
  EXPECT_EQ(out.toU16String(), u"/home/ann/site/");
  BatchTarget kindless(nullptr);
  kindless.text.setString(u"relative//x");
  kindless.resolveTargetText(out, nullptr);
  EXPECT_EQ(out.toU16String(), u"relative//x");

  // Settings copied from a folder target: pool entries shared, bits only added.
  folder.daysLimit = 1.5;
  folder.depthLimit = 2;
  folder.limitTo = limitToPool().intern(u"/home/ann/site/");
  folder.followExtensions = followExtensionsPool().intern(u"html,htm");
  folder.flags |= BatchTarget::kIncludeSubfolders | BatchTarget::kFollowLinks;
  BatchTarget child(nullptr);
  child.flags |= BatchTarget::kNeverValidate;
  child.copySettingsFrom(folder, 6);
  EXPECT_EQ(child.daysLimit, 1.5);
  EXPECT_EQ(child.depthLimit, 2);
  EXPECT_EQ(child.limitTo, folder.limitTo);
  EXPECT_EQ(child.followExtensions, folder.followExtensions);
  EXPECT_EQ(child.flags, 0x3FC00010u | 0x40 | 0x8 | 0x80);
  BatchTarget onlyBits(nullptr);
  onlyBits.copySettingsFrom(folder, 4);
  EXPECT_EQ(onlyBits.depthLimit, -1);
  EXPECT_EQ(onlyBits.flags & 0x88u, 0x88u);

  // The redirect location wins when there is one.
  EXPECT_EQ(url.getTargetOrRedirect(), &url.text);
  url.requestOptions = std::make_unique<WebRequest>();
  EXPECT_EQ(url.getTargetOrRedirect(), &url.text);
  url.requestOptions->location.setString(u"https://site.example/moved/");
  url.requestOptions->flags |= WebRequest::kRedirected;
  EXPECT_EQ(url.getTargetOrRedirect()->toU16String(), u"https://site.example/moved/");
}

TEST(BatchTarget, RowsLeaveTheViewWithTheirTargetUnlessTheProgramEnds) {
  RecordingRowView view;
  auto t = std::make_unique<BatchTarget>(nullptr);
  t->text.setString(u"/a.html");
  view.show(*t);
  t.reset();
  EXPECT_EQ(view.calls, std::vector<std::string>{"update /a.html 2"});
  EXPECT_TRUE(view.items.empty());

  // While the program ends the view is not touched.
  auto app = makeSettingsApplication();
  auto u = std::make_unique<BatchTarget>(nullptr);
  view.show(*u);
  view.calls.clear();
  app->engineState->shuttingDown = 1;
  u.reset();
  EXPECT_TRUE(view.calls.empty());
  app->engineState->shuttingDown = 0;
}

TEST(BatchTarget, TheListEmptiesInsideOneUpdateAndDetachesItsRows) {
  auto app = makeSettingsApplication();
  EXPECT_EQ(currentBatchTargetList(), nullptr);
  BatchWizardTargetList* list = ensureBatchTargetList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(ensureBatchTargetList(), list);
  EXPECT_EQ(currentBatchTargetList(), list);

  RecordingRowView view;
  for (const char16_t* text : {u"/a", u"/b", u"/c"}) {
    auto* t = new BatchTarget(nullptr);
    t->text.setString(text);
    list->targets.add(t);
  }
  view.show(*list->targets.items[0]);
  view.show(*list->targets.items[1]);
  list->targets.items[2]->ensureRow();  // a row record without an item
  view.items.erase(list->targets.items[1]->row->item);  // that item is gone from the view already
  list->detachTargetListItems();
  EXPECT_EQ(view.calls, (std::vector<std::string>{"remove", "remove-missing"}));
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(list->targets.items[i]->row->item, nullptr);
    EXPECT_EQ(list->targets.items[i]->row->view, nullptr);
  }

  view.calls.clear();
  view.show(*list->targets.items[0]);
  list->auxiliary = std::make_unique<AppOwned>();
  list->saved = true;
  list->clearTargets(&view);
  EXPECT_EQ(view.calls, (std::vector<std::string>{"begin", "update /a 2", "end"}));
  EXPECT_EQ(list->targets.inarray, 0u);
  EXPECT_EQ(list->auxiliary, nullptr);
  EXPECT_TRUE(list->saved);
  list->clearTargets(nullptr);  // an empty list, no view: nothing to do
}

}  // namespace
}  // namespace orvane::test
