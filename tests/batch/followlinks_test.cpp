// Following a target's links: the filter (image sources, "limit to", the job's filter and
// "onTargetCanAdd", local files, extensions, MIME types, ";jsessionid=") and the walk that makes
// the followed targets within the depth limit and without duplicates. Jobs run without threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/batchjoboptions.h"
#include "app/runtimestate.h"
#include "batch/batchjob.h"
#include "batch/results/targetresults.h"
#include "core/pathprocessorw.h"
#include "script/programstore.h"
#include "tests/app/appfakes.h"
#include "tests/batch/u16text.h"
#include "tests/support/fakeengine.h"

namespace orvane::test {
namespace {

class FollowLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    app = makeSettingsApplication();
    app->engineState->editorJobHandle = 5;
    appBatchJobOptions()->setVerbosity(3);
  }
  void TearDown() override {
    if (pools) LinkListsRecord::destroyLists(pools.get());
  }
  EditorLinkStore* link(const char16_t* address, const char16_t* type = u"a href") {
    if (!pools) pools = std::make_unique<LinkListsRecord>();
    auto* made = new EditorLinkStore(address, pools.get());
    made->typeText = pools->pooledText(LinkListsRecord::linkTypePool, type);
    owned.emplace_back(made);
    return made;
  }
  static BatchTarget* parent(BatchJob& job, const char16_t* text, uint32_t kind) {
    auto* t = new BatchTarget(&job);
    t->text.setString(text);
    t->flags = kind | BatchTarget::kProcess | BatchTarget::kFollowLinks;
    job.temporaryTargets->add(t);
    return t;
  }
  static std::vector<std::string> lines(BatchJob& job) {
    std::vector<std::string> out;
    std::lock_guard<std::recursive_timed_mutex> hold(job.statusLock);
    job.takePendingLines([&](const StrStoreW& text, uint32_t) { out.push_back(narrow(text.view())); });
    return out;
  }
  FakeEngine engine;
  std::unique_ptr<EditorApplication> app;
  RecordingPresenter boxes;
  std::unique_ptr<LinkListsRecord> pools;
  std::vector<std::unique_ptr<EditorLinkStore>> owned;
};

TEST_F(FollowLinks, TheFilterTable) {
  const StrStoreW mimeTypes(u"text/html");
  const StrStoreW limitHost(u"*://host.example");
  const StrStoreW limitStar(u"*:");
  const StrStoreW limitPrefix(u"https://own.example/");
  const StrStoreW blankList(u"htm, html");
  struct Case {
    const char* name;
    uint32_t kind;
    const StrStoreW* limit;
    const StrStoreW* mime;
    const StrStoreW* follow;
    const char16_t* address;
    const char16_t* type;
    bool followed;
    uint32_t out;
  } cases[] = {
      {"IMG SRC", BatchTarget::kUrl, nullptr, nullptr, nullptr, u"https://a.example/p.html", u"IMG SRC", false, 0},
      {"*://host https", BatchTarget::kUrl, &limitHost, nullptr, nullptr, u"https://host.example/a.html",
       u"a href", true, 0},
      {"*://host http", BatchTarget::kUrl, &limitHost, nullptr, nullptr, u"http://host.example/a.html",
       u"a href", true, 0},
      // "//host.example" found at index 6 ("https:" before it) passes; at index 7 it no longer does.
      {"*://host at index 7", BatchTarget::kUrl, &limitHost, nullptr, nullptr, u"abcdef://host.example/a.html",
       u"a href", false, 0},
      {"*: alone", BatchTarget::kUrl, &limitStar, nullptr, nullptr, u"https://a.example/a.html", u"a href",
       false, 0},
      {"prefix", BatchTarget::kUrl, &limitPrefix, nullptr, nullptr, u"https://other.example/a.html", u"a href",
       false, 0},
      {"file parent, URL link", BatchTarget::kFile, nullptr, nullptr, nullptr, u"https://a.example/a.html",
       u"a href", false, 0},
      {"file parent, local file", BatchTarget::kFile, nullptr, nullptr, nullptr, u"/site/b.html", u"a href",
       true, 0},
      {"trailing / with MIME list", BatchTarget::kUrl, nullptr, &mimeTypes, nullptr, u"https://a.example/d/",
       u"a href", true, 1},
      {"trailing / without", BatchTarget::kUrl, nullptr, nullptr, nullptr, u"https://a.example/d/", u"a href",
       true, 0},
      {"\"a, b\" lists", BatchTarget::kUrl, nullptr, nullptr, &blankList, u"https://a.example/x.html",
       u"a href", false, 0},
      {"jsessionid", BatchTarget::kUrl, nullptr, nullptr, nullptr,
       u"https://a.example/page.html;jsessionid=ABC123", u"a href", true, 0},
      {"unknown extension, no MIME list", BatchTarget::kUrl, nullptr, nullptr, nullptr,
       u"https://a.example/x.cgi", u"a href", false, 0},
      {"unknown extension, MIME list", BatchTarget::kUrl, nullptr, &mimeTypes, nullptr,
       u"https://a.example/x.cgi", u"a href", true, 1},
      {"no-follow extension", BatchTarget::kUrl, nullptr, &mimeTypes, nullptr, u"https://a.example/x.PNG",
       u"a href", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BatchJob job(nullptr);
    BatchTarget* p = parent(job, c.kind == BatchTarget::kUrl ? u"https://a.example/" : u"/site/a.html",
                                    c.kind);
    p->limitTo = c.limit;
    p->mimeTypes = c.mime;
    p->followExtensions = c.follow;
    uint32_t out = 77;
    EXPECT_EQ(filterFollowLink(*p, link(c.address, c.type), &out), c.followed);
    EXPECT_EQ(out, c.out);
  }
  // A prefix of the link's own text only passes; a user function's otca_add 0 refuses.
  BatchJob job(nullptr);
  BatchTarget* p = parent(job, u"https://a.example/", BatchTarget::kUrl);
  p->limitTo = &limitPrefix;
  EditorLinkStore* own = link(u"https://own.example/a.html");
  StrStoreW decoded(u"https://elsewhere.example/a.html");
  own->setDecodedAddress(decoded);
  uint32_t out = 0;
  EXPECT_TRUE(filterFollowLink(*p, own, &out));
  EXPECT_FALSE(filterFollowLink(*p, nullptr, &out));
  BatchJob scripted(nullptr);
  BatchTarget* q = parent(scripted, u"https://a.example/", BatchTarget::kUrl);
  {
    std::lock_guard<std::recursive_mutex> hold(scripted.scriptLock);
    auto program = std::make_unique<QZProgramStore>();
    program->tokenize(StrStoreW(u"function onTargetCanAdd() { $otca_add = 0; }"), QZProgramStore::buildFunctionTable);
    scripted.interpreter.program = std::move(program);
    scripted.userFunctionsActive = true;
  }
  EXPECT_FALSE(filterFollowLink(*q, link(u"https://a.example/b.html"), &out));
}

TEST_F(FollowLinks, TheWalkAddsEachNewTargetOnceWithItsDepth) {
  BatchJob job(nullptr);
  BatchTarget* p = parent(job, u"https://a.example/", BatchTarget::kUrl);
  EXPECT_EQ(p->addFLLinks(), -1);  // no link list, no line
  EXPECT_TRUE(lines(job).empty());
  p->links = std::make_unique<EditorLinkList>();
  p->depthLimit = 0;
  EXPECT_EQ(p->addFLLinks(), 0);
  EXPECT_EQ(lines(job), std::vector<std::string>{
                            "Follow links depth limit reached. Not following any links in this target."});
  p->depthLimit = 3;
  EXPECT_EQ(p->addFLLinks(), 0);
  EXPECT_EQ(lines(job), std::vector<std::string>{"Added 0 new link targets to follow."});

  for (const char16_t* address : {u"https://a.example/b.html", u"https://a.example/b.html", u"https://a.example/",
                                  u"/etc/passwd.html", u"https://a.example/c.html"}) {
    auto* location = new EditorLinkLocation;
    location->link = link(address);
    location->ownsLink = false;
    p->links->items.add(location);
  }
  EXPECT_EQ(p->addFLLinks(), 0);
  EXPECT_EQ(lines(job), std::vector<std::string>{"Added 2 new link targets to follow."});
  ASSERT_EQ(job.pendingTargets->inarray, 2u);
  for (uint32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(job.pendingTargets->items[i]->depthLimit, 2);
    EXPECT_TRUE(job.pendingTargets->items[i]->flags & BatchTarget::kUrl);
  }
  // Linked again from deeper and from a target without limit: the waiting targets follow deeper.
  p->depthLimit = 6;
  p->addFLLinks();
  EXPECT_EQ(job.pendingTargets->items[0]->depthLimit, 5);
  p->depthLimit = -1;
  p->addFLLinks();
  EXPECT_EQ(job.pendingTargets->items[0]->depthLimit, -1);
  p->depthLimit = 9;
  p->addFLLinks();
  EXPECT_EQ(job.pendingTargets->items[0]->depthLimit, -1);  // no limit stays no limit
  EXPECT_EQ(job.pendingTargets->inarray, 2u);
  lines(job);
  job.targetLimitReached = true;
  EXPECT_EQ(p->addFLLinks(), 1);
  EXPECT_TRUE(lines(job).empty());
  EXPECT_TRUE(boxes.boxes.empty());
}

// A job whose log throws when a user function logs "boom": a failure inside the walk.
class ThrowingLogJob : public BatchJob {
 public:
  using BatchJob::BatchJob;
  using BatchJob::addJobMessage;
  void addJobMessage(int level, const char16_t* text, unsigned flags) override {
    if (text && std::u16string_view(text) == u"boom") throw Exception(u"the log broke");
    BatchJob::addJobMessage(level, text, flags);
  }
};

void addLocation(BatchTarget& target, EditorLinkStore* link) {
  if (!target.links) target.links = std::make_unique<EditorLinkList>();
  auto* location = new EditorLinkLocation;
  location->link = link;
  location->ownsLink = false;
  target.links->items.add(location);
}

TEST_F(FollowLinks, FileLinksCaseMediaTypesAndTheTargetsOfTheRun) {
  BatchJob job(nullptr);
  BatchTarget* p = parent(job, u"https://a.example/", BatchTarget::kUrl);
  const StrStoreW mime(u"text/html");
  p->mimeTypes = &mime;
  p->depthLimit = 2;
  // A link to the target itself and one differing only in case; a directory (no extension: the
  // media-type check); an upper-case "FILE:" link of a web page (no kind: not followed).
  for (const char16_t* address : {u"https://a.example/", u"https://A.example/Dir/", u"https://a.example/dir/",
                                  u"FILE:///site/x.html"})
    addLocation(*p, link(address));
  EXPECT_EQ(p->addFLLinks(), 0);
  ASSERT_EQ(job.pendingTargets->inarray, 2u);
  for (uint32_t i = 0; i < 2; ++i)
    EXPECT_TRUE(job.pendingTargets->items[i]->flags2 & BatchTarget::kCheckMediaType);
  // Compared case-insensitively ("*"), the two directories are one target.
  BatchJob folded(nullptr);
  folded.setFilterStrings(2, u"*");
  BatchTarget* q = parent(folded, u"https://a.example/", BatchTarget::kUrl);
  q->links = std::move(p->links);
  EXPECT_EQ(q->addFLLinks(), 0);
  EXPECT_EQ(folded.pendingTargets->inarray, 1u);
  // A file target follows its "file:" links as local paths.
  BatchJob files(nullptr);
  BatchTarget* f = parent(files, u"/site/a.html", BatchTarget::kFile);
  EditorLinkStore* local = link(u"FILE:///site/b%20c.html");
  local->setDecodedAddress(StrStoreW(u"FILE:///site/b c.html"));
  addLocation(*f, local);
  EXPECT_EQ(f->addFLLinks(), 0);
  ASSERT_EQ(files.pendingTargets->inarray, 1u);
  EXPECT_EQ(narrow(files.pendingTargets->items[0]->text.view()), "/site/b c.html");
  EXPECT_FALSE(files.pendingTargets->items[0]->flags2 & BatchTarget::kCheckMediaType);
}

TEST_F(FollowLinks, AFailureInsideTheWalkIsShownReleasedAndPassedOn) {
  ThrowingLogJob job(nullptr);
  {
    std::lock_guard<std::recursive_mutex> hold(job.scriptLock);
    auto program = std::make_unique<QZProgramStore>();
    program->tokenize(StrStoreW(u"function onTargetCanAdd() { ProgressMessage(\"boom\"); }"),
                      QZProgramStore::buildFunctionTable);
    job.interpreter.program = std::move(program);
    job.userFunctionsActive = true;
  }
  BatchTarget* p = parent(job, u"https://a.example/", BatchTarget::kUrl);
  addLocation(*p, link(u"https://a.example/b.html"));
  std::string message;
  try {
    p->addFLLinks();
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    message = narrow(e.message());
  }
  // The interpreter names its frames in front of the failure; the same exception comes out.
  EXPECT_EQ(message.substr(message.size() - std::min<size_t>(message.size(), 13)), "the log broke");
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(narrow(boxes.boxes[0].content),
            "BatchWizTargetClass::addFLLinks(): Exception 2011033006: Exception: " + message);
  EXPECT_EQ(narrow(boxes.boxes[0].caption), "Orvane: Error");
  EXPECT_EQ(boxes.boxes[0].type, 0x10010u);
  boxes.boxes.clear();
  bool free = false;
  std::thread([&] {
    std::unique_lock<std::recursive_mutex> a(job.pendingTargetsLock, std::try_to_lock);
    std::unique_lock<std::recursive_mutex> b(job.scriptLock, std::try_to_lock);
    free = a.owns_lock() && b.owns_lock();
  }).join();
  EXPECT_TRUE(free);
  EXPECT_TRUE(lines(job).empty());  // no count line
}

TEST_F(FollowLinks, TheWalkRunsWhileTheJobThreadMovesTheFollowedTargets) {
  BatchJob job(nullptr);
  BatchTarget* p = parent(job, u"https://a.example/", BatchTarget::kUrl);
  for (int i = 0; i < 200; ++i)
    addLocation(*p, link((u"https://a.example/p" + QString::number(i).toStdU16String() + u".html").c_str()));
  std::atomic<bool> done{false};
  std::thread mover([&] {
    // What the job thread does at the start of a pass: take the waiting targets under the lock.
    while (!done.load()) {
      std::lock_guard<std::recursive_mutex> hold(job.pendingTargetsLock);
      job.pendingTargets->clear();
    }
  });
  for (int round = 0; round < 5; ++round) EXPECT_EQ(p->addFLLinks(), 0);
  done = true;
  mover.join();
  lines(job);
}

}  // namespace
}  // namespace orvane::test
