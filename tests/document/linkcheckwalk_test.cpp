// The link-check walk against the recording engine: what is queued, in which order, with which
// request values; the queued mark, the reset; the batch job's user function and credentials; a
// batch walk on a worker thread beside an editor walk; the credential address test.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/editorapplication.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "document/linkcheckwalk.h"
#include "tests/app/widgettestapp.h"
#include "tests/support/fakeengine.h"

namespace {

using orvane::test::FakeEngine;
using Calls = std::vector<std::string>;

class CountingPresenter : public MessageBoxPresenter {
 public:
  CountingPresenter() { setMessageBoxPresenter(this); }
  ~CountingPresenter() override { setMessageBoxPresenter(nullptr); }
  int present(QWidget*, const char16_t*, const char16_t* caption, unsigned, const char16_t*,
              MessageBoxRequest*) override {
    captions.push_back(QString::fromStdU16String(caption ? caption : u"").toStdString());
    return mb::kIdOk;
  }
  std::vector<std::string> captions;
};

// Options a user function attached: a "useragent" string, or a value of another type (none).
class FixedOptions : public LinkOptions {
 public:
  explicit FixedOptions(const char16_t* agent) : hasAgent_(agent != nullptr), agent_(agent ? agent : u"") {}
  const StrStoreW* userAgent() const override { return hasAgent_ ? &agent_ : nullptr; }

 private:
  bool hasAgent_;
  StrStoreW agent_;
};

struct Links {
  LinkListsRecord pools;  // outlives the list's records
  EditorLinkList list;

  EditorLinkStore* add(const std::u16string& address) {
    auto* location = new EditorLinkLocation();
    location->link = new EditorLinkStore(address, &pools);
    list.items.add(location);
    return location->link;
  }
  EditorLinkStore* addOrdinary(const std::u16string& address) {
    EditorLinkStore* link = add(address);
    link->userAgent = pools.pooledText(LinkListsRecord::userAgentPool, u"Agent/1");
    link->acceptLanguage = std::make_unique<StrStoreW>(u"en");
    return link;
  }
};

class FakeJob : public LinkCheckJob {
 public:
  std::function<bool(EditorLinkStore*)> answer = [](EditorLinkStore*) { return true; };
  std::vector<LinkCredentialEntry> entries;
  std::vector<std::u16string> asked;

  bool fireLinkCanLinkCheck(EditorLinkStore* link) override {
    asked.push_back(link->text.toU16String());
    return answer(link);
  }
  // Addresses the job answers itself; the links it was asked about.
  std::vector<std::u16string> ownPages;
  std::vector<EditorLinkStore*> answered;
  bool answersLinkItself(EditorLinkStore* link) override {
    for (const std::u16string& page : ownPages)
      if (link->text.view() == page) {
        answered.push_back(link);
        return true;
      }
    return false;
  }
  const LinkCredentialEntry* findCredentialEntry(const EditorLinkStore* link) override {
    for (const LinkCredentialEntry& entry : entries)
      if (credentialAddressCovers(entry.address.view(), link->text.view())) return &entry;
    return nullptr;
  }
  void addEntry(const char16_t* address, const char16_t* user, const char16_t* password) {
    entries.emplace_back();
    entries.back().address.setString(address);
    entries.back().userName.setString(user);
    entries.back().password.setString(password);
  }
};

class LinkCheckWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app.engineState->editorJobHandle = 3;
    fake.answer("QELSetInteger", FakeEngine::kAny, 0);
    fake.answer("QELSetString3W", FakeEngine::kAny, 10);
    fake.answer("QELSetString7W", FakeEngine::kAny, 0);
    fake.answer("QELSetFlag6", FakeEngine::kAny, 0);
  }
  void TearDown() override { app.engineState->editorJobHandle = -1; }

  FakeEngine fake;
  EditorApplication app{&editorApplication};
  CountingPresenter presenter;
};

const std::string kNewSpan = "QELSetInteger(3, 4016, 0)";

Calls ordinaryCalls(const std::string& address, int id, const std::string& agent, const std::string& user) {
  const std::string i = std::to_string(id);
  return {"QELSetString3W(17009, \"" + address + "\")", "QELSetString7W(28002, " + i + ", " + agent + ")",
          "QELSetString7W(28003, " + i + ", \"en\")", "QELSetString7W(28000, " + i + ", " + user + ")",
          "QELSetFlag6(39000, " + i + ", 2048, 0)"};
}

Calls join(Calls a, const Calls& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// ---- The editor's walk ----

TEST_F(LinkCheckWalkTest, AnEditorListIsQueuedOnceAfterANewSpan) {
  Links links;
  links.addOrdinary(u"https://site.example/a");
  EditorLinkStore* finished = links.addOrdinary(u"https://site.example/done");
  finished->isLocal = true;
  links.list.items.add(new EditorLinkLocation());  // an occurrence without its link
  links.addOrdinary(u"https://site.example/b");

  Document::linkCheckWalk(&links.list, nullptr);
  EXPECT_EQ(fake.calls(), join(join({kNewSpan}, ordinaryCalls("https://site.example/a", 10, "\"Agent/1\"", "\"\"")),
                               ordinaryCalls("https://site.example/b", 10, "\"Agent/1\"", "\"\"")));
  EXPECT_FALSE(finished->flags & EditorLinkStore::kQueued);

  // Walked again: every link is queued already.
  fake.clearCalls();
  Document::linkCheckWalk(&links.list, nullptr);
  EXPECT_EQ(fake.calls(), Calls{kNewSpan});

  // After the reset the unfinished links go again; a link without an address keeps its mark.
  EditorLinkStore* noAddress = links.add(u"[error computing path] (x)");
  noAddress->flags |= EditorLinkStore::kQueued | EditorLinkStore::kNoAddress;
  Document document(nullptr);
  document.linkList = std::make_unique<EditorLinkList>();
  document.linkList->items = std::move(links.list.items);
  AppOwnedList open(false);
  open.add(nullptr);
  open.add(&document);
  resetLinkQueuedFlags(&open);
  resetLinkQueuedFlags(nullptr);
  EXPECT_TRUE(noAddress->flags & EditorLinkStore::kQueued);
  fake.clearCalls();
  Document::linkCheckWalk(document.linkList.get(), nullptr);
  EXPECT_EQ(fake.calls(), join(join({kNewSpan}, ordinaryCalls("https://site.example/a", 10, "\"Agent/1\"", "\"\"")),
                               ordinaryCalls("https://site.example/b", 10, "\"Agent/1\"", "\"\"")));
  EXPECT_TRUE(presenter.captions.empty());
}

TEST_F(LinkCheckWalkTest, EmptyAndFinishedListsSendLittleOrNothing) {
  Document::linkCheckWalk(nullptr, nullptr);
  Links empty;
  Document::linkCheckWalk(&empty.list, nullptr);
  EXPECT_TRUE(fake.calls().empty());

  Links finished;
  finished.addOrdinary(u"https://site.example/a")->isLocal = true;
  Document::linkCheckWalk(&finished.list, nullptr);
  EXPECT_EQ(fake.calls(), Calls{kNewSpan});

  // With a job no new span is started.
  fake.clearCalls();
  FakeJob job;
  Document::linkCheckWalk(&finished.list, &job);
  EXPECT_TRUE(fake.calls().empty());
}

TEST_F(LinkCheckWalkTest, RequestValuesOfOneLink) {
  struct Case {
    const char* name;
    std::function<void(EditorLinkStore*, Links&)> setUp;
    Calls expected;  // after the queueing call, without the final flag
  };
  const std::string id = "10";
  const std::vector<Case> cases = {
      {"no default user agent", [](EditorLinkStore* l, Links&) { l->userAgent = nullptr; },
       {"QELSetString7W(28002, 10, null)", "QELSetString7W(28003, 10, \"en\")", "QELSetString7W(28000, 10, \"\")"}},
      {"an empty default user agent",
       [](EditorLinkStore* l, Links& k) { l->userAgent = k.pools.pooledText(LinkListsRecord::userAgentPool, u""); },
       {"QELSetString7W(28002, 10, \"\")", "QELSetString7W(28003, 10, \"en\")", "QELSetString7W(28000, 10, \"\")"}},
      {"a useragent string in the options",
       [](EditorLinkStore* l, Links&) { l->setOptions(std::make_unique<FixedOptions>(u"Script/2")); },
       {"QELSetString7W(28002, 10, \"Script/2\")", "QELSetString7W(28003, 10, \"en\")",
        "QELSetString7W(28000, 10, \"\")"}},
      {"a useragent that is no string",
       [](EditorLinkStore* l, Links&) { l->setOptions(std::make_unique<FixedOptions>(nullptr)); },
       {"QELSetString7W(28002, 10, \"Agent/1\")", "QELSetString7W(28003, 10, \"en\")",
        "QELSetString7W(28000, 10, \"\")"}},
      {"no accepted languages", [](EditorLinkStore* l, Links&) { l->acceptLanguage.reset(); },
       {"QELSetString7W(28002, 10, \"Agent/1\")", "QELSetString7W(28003, 10, \"\")",
        "QELSetString7W(28000, 10, \"\")"}},
      {"a manifest in other letter case",
       [](EditorLinkStore* l, Links& k) {
         l->typeText = k.pools.pooledText(LinkListsRecord::linkTypePool, u"HTML Manifest");
       },
       {"QELSetString7W(28002, 10, \"Agent/1\")", "QELSetString7W(28003, 10, \"en\")",
        "QELSetString7W(28000, 10, \"\")", "QELSetString7W(28004, 10, \"HTML Manifest\")"}},
      {"another link type",
       [](EditorLinkStore* l, Links& k) {
         l->typeText = k.pools.pooledText(LinkListsRecord::linkTypePool, u"html manifests");
       },
       {"QELSetString7W(28002, 10, \"Agent/1\")", "QELSetString7W(28003, 10, \"en\")",
        "QELSetString7W(28000, 10, \"\")"}},
      {"the document's credentials",
       [](EditorLinkStore* l, Links&) {
         l->flags |= EditorLinkStore::kSameSite;
         l->userName = std::make_unique<StrStoreW>(u"ann");
         l->password = std::make_unique<StrStoreW>(u"secret");
       },
       {"QELSetString7W(28002, 10, \"Agent/1\")", "QELSetString7W(28003, 10, \"en\")",
        "QELSetString7W(28000, 10, \"ann\")", "QELSetString7W(28001, 10, \"secret\")"}},
      {"the credentials bit without texts", [](EditorLinkStore* l, Links&) { l->flags |= EditorLinkStore::kSameSite; },
       {"QELSetString7W(28002, 10, \"Agent/1\")", "QELSetString7W(28003, 10, \"en\")",
        "QELSetString7W(28000, 10, null)", "QELSetString7W(28001, 10, null)"}},
      {"texts without the credentials bit",
       [](EditorLinkStore* l, Links&) {
         l->userName = std::make_unique<StrStoreW>(u"ann");
         l->password = std::make_unique<StrStoreW>(u"secret");
       },
       {"QELSetString7W(28002, 10, \"Agent/1\")", "QELSetString7W(28003, 10, \"en\")",
        "QELSetString7W(28000, 10, \"\")"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.clearCalls();
    Links links;
    c.setUp(links.addOrdinary(u"https://site.example/a"), links);
    Document::linkCheckWalk(&links.list, nullptr);
    Calls expected = {kNewSpan, "QELSetString3W(17009, \"https://site.example/a\")"};
    expected = join(join(expected, c.expected), {"QELSetFlag6(39000, 10, 2048, 0)"});
    EXPECT_EQ(fake.calls(), expected);
  }
}

TEST_F(LinkCheckWalkTest, DnsPrefetchLinksGoAsUnicodeHostNames) {
  Links links;
  EditorLinkStore* prefetch = links.addOrdinary(u"https://b\u00FCcher.example/x");
  prefetch->flags |= EditorLinkStore::kDnsPrefetch;
  prefetch->checkAddress = std::make_unique<StrStoreW>(u"old.example");
  EditorLinkStore* unparsable = links.addOrdinary(u"not an address");
  unparsable->flags |= EditorLinkStore::kDnsPrefetch;
  fake.answer("QELSetString3W", FakeEngine::kAny, 21);  // after the first answer, 10

  Document::linkCheckWalk(&links.list, nullptr);
  // The fake writes units above U+007F as "?".
  EXPECT_EQ(fake.calls(), join({kNewSpan, "QELSetString3W(17018, \"b?cher.example\")",
                                "QELSetFlag6(39000, 10, 33554432, 1)", "QELSetFlag6(39000, 10, 2048, 0)"},
                               ordinaryCalls("not an address", 21, "\"Agent/1\"", "\"\"")));
  ASSERT_TRUE(prefetch->checkAddress);
  EXPECT_EQ(prefetch->checkAddress->toU16String(), u"b\u00FCcher.example");
  EXPECT_FALSE(unparsable->checkAddress);
}

TEST_F(LinkCheckWalkTest, AFailedQueueingEndsThatLinkOnly) {
  Links links;
  links.addOrdinary(u"https://site.example/a");
  EditorLinkStore* failed = links.addOrdinary(u"https://site.example/b");
  links.addOrdinary(u"https://site.example/c");
  fake.answer("QELSetString3W", FakeEngine::kAny, -1);  // after the first answer, 10
  fake.answer("QELSetString3W", FakeEngine::kAny, 11);

  Document::linkCheckWalk(&links.list, nullptr);
  EXPECT_EQ(fake.calls(),
            join(join(join({kNewSpan}, ordinaryCalls("https://site.example/a", 10, "\"Agent/1\"", "\"\"")),
                      {"QELSetString3W(17009, \"https://site.example/b\")"}),
                 ordinaryCalls("https://site.example/c", 11, "\"Agent/1\"", "\"\"")));
  EXPECT_TRUE(failed->flags & EditorLinkStore::kQueued);  // stays queued without a check until a reset
  EXPECT_EQ(presenter.captions, std::vector<std::string>{"Orvane: QELSetString3() Failed"});
}

// ---- With a batch job ----

TEST_F(LinkCheckWalkTest, TheJobsUserFunctionAndCredentialsDecide) {
  Links links;
  EditorLinkStore* refused = links.addOrdinary(u"https://site.example/refused");
  EditorLinkStore* noAddress = links.addOrdinary(u"[error computing path] (x)");
  noAddress->flags |= EditorLinkStore::kQueued | EditorLinkStore::kNoAddress;
  links.addOrdinary(u"https://site.example/docs/page");
  links.addOrdinary(u"https://site.example.evil.test/docs/page");
  FakeJob job;
  job.answer = [](EditorLinkStore* link) { return link->text.view() != u"https://site.example/refused"; };
  job.addEntry(u"https://site.example/docs", u"ann", u"secret");

  Document::linkCheckWalk(&links.list, &job);
  EXPECT_EQ(fake.calls(), join({"QELSetString3W(17009, \"https://site.example/docs/page\")",
                                "QELSetString7W(28002, 10, \"Agent/1\")", "QELSetString7W(28003, 10, \"en\")",
                                "QELSetString7W(28000, 10, \"ann\")", "QELSetString7W(28001, 10, \"secret\")",
                                "QELSetFlag6(39000, 10, 2048, 0)"},
                               ordinaryCalls("https://site.example.evil.test/docs/page", 10, "\"Agent/1\"", "\"\"")));
  EXPECT_TRUE(refused->flags & EditorLinkStore::kQueued);
  EXPECT_EQ(job.asked, (std::vector<std::u16string>{u"https://site.example/refused", u"[error computing path] (x)",
                                                     u"https://site.example/docs/page",
                                                     u"https://site.example.evil.test/docs/page"}));

  // Walked again: the refused link is not offered again; the one without an address is.
  fake.clearCalls();
  job.asked.clear();
  Document::linkCheckWalk(&links.list, &job);
  EXPECT_TRUE(fake.calls().empty());
  EXPECT_EQ(job.asked, std::vector<std::u16string>{u"[error computing path] (x)"});
}

TEST_F(LinkCheckWalkTest, LinksTheJobAnswersItselfAreNotQueued) {
  Links links;
  EditorLinkStore* own = links.addOrdinary(u"https://site.example/own");
  EditorLinkStore* refused = links.addOrdinary(u"https://site.example/refused");
  links.addOrdinary(u"https://site.example/other");
  EditorLinkStore* prefetch = links.add(u"https://site.example/own");
  prefetch->flags |= EditorLinkStore::kDnsPrefetch;
  FakeJob job;
  job.ownPages = {u"https://site.example/own", u"https://site.example/refused"};
  job.answer = [](EditorLinkStore* link) { return link->text.view() != u"https://site.example/refused"; };

  Document::linkCheckWalk(&links.list, &job);
  // Only the other page goes to the checker, and the host of the prefetch: the job is asked after
  // its user function let a link be checked, and never for a host look-up.
  const Calls calls = fake.calls();
  ASSERT_GE(calls.size(), 6u);
  EXPECT_EQ(Calls(calls.begin(), calls.begin() + 5), ordinaryCalls("https://site.example/other", 10, "\"Agent/1\"", "\"\""));
  EXPECT_EQ(calls[5], "QELSetString3W(17018, \"site.example\")");
  EXPECT_EQ(job.answered, std::vector<EditorLinkStore*>{own});
  EXPECT_TRUE(own->flags & EditorLinkStore::kQueued);
  EXPECT_TRUE(refused->flags & EditorLinkStore::kQueued);

  // A link the job could not answer after all goes with the request values of the walk, without
  // asking the user function again.
  fake.clearCalls();
  job.asked.clear();
  queueLinkWithChecker(*own, &job);
  EXPECT_EQ(fake.calls(), ordinaryCalls("https://site.example/own", 10, "\"Agent/1\"", "\"\""));
  EXPECT_TRUE(job.asked.empty());
}

TEST_F(LinkCheckWalkTest, AnEntryWithoutAddressCoversEveryLink) {
  Links links;
  links.addOrdinary(u"https://other.example/");
  FakeJob job;
  job.addEntry(u"", u"bob", u"pw");
  Document::linkCheckWalk(&links.list, &job);
  EXPECT_EQ(fake.callsOf("QELSetString7W(2800"),
            (Calls{"QELSetString7W(28002, 10, \"Agent/1\")", "QELSetString7W(28003, 10, \"en\")",
                   "QELSetString7W(28000, 10, \"bob\")", "QELSetString7W(28001, 10, \"pw\")"}));
}

TEST_F(LinkCheckWalkTest, TheUserFunctionMayTurnALinkIntoAnOrdinaryOne) {
  Links links;
  EditorLinkStore* link = links.addOrdinary(u"https://cdn.example/");
  link->flags |= EditorLinkStore::kDnsPrefetch;
  FakeJob job;
  job.answer = [](EditorLinkStore* l) {
    l->flags = (l->flags & ~EditorLinkStore::kDnsPrefetch) | EditorLinkStore::kVetoed;
    return true;
  };
  Document::linkCheckWalk(&links.list, &job);
  EXPECT_EQ(fake.calls(), ordinaryCalls("https://cdn.example/", 10, "\"Agent/1\"", "\"\""));
}

TEST_F(LinkCheckWalkTest, ABatchWalkOnAWorkerBesideAnEditorWalk) {
  constexpr int kLinks = 200;
  Links editor;
  Links batch;
  for (int i = 0; i < kLinks; ++i) {
    const std::u16string n = QString::number(i).toStdU16String();
    editor.addOrdinary(u"https://site.example/e" + n);
    batch.addOrdinary(u"https://site.example/b" + n);
  }
  FakeJob job;
  job.addEntry(u"https://site.example/", u"ann", u"pw");
  std::thread worker([&] { Document::linkCheckWalk(&batch.list, &job); });
  Document::linkCheckWalk(&editor.list, nullptr);
  worker.join();

  EXPECT_EQ(fake.callsOf("QELSetString3W(17009").size(), size_t(2 * kLinks));
  EXPECT_EQ(fake.callsOf("QELSetString7W(28001, 10, \"pw\")").size(), size_t(kLinks));
  EXPECT_EQ(fake.callsOf("QELSetInteger").size(), size_t(1));
  EXPECT_EQ(job.asked.size(), size_t(kLinks));
  for (uint32_t i = 0; i < kLinks; ++i) {
    EXPECT_TRUE(editor.list.items.at(i)->link->flags & EditorLinkStore::kQueued);
    EXPECT_TRUE(batch.list.items.at(i)->link->flags & EditorLinkStore::kQueued);
  }
}

// ---- Credential addresses ----

TEST(CredentialAddress, CoversTheSameOriginOnFolderBoundaries) {
  struct Case {
    const char16_t* entry;
    const char16_t* link;
    bool covers;
  };
  const Case cases[] = {
      {u"", u"https://anything.example/x", true},
      {u"", u"not an address", true},
      {u"https://site.example", u"https://site.example/a/b", true},
      {u"https://site.example/", u"https://site.example/", true},
      {u"https://SITE.example/docs", u"https://site.example/docs", true},
      {u"https://site.example/docs", u"https://site.example/docs/a", true},
      {u"https://site.example/docs/", u"https://site.example/docs/a", true},
      {u"https://site.example/docs/", u"https://site.example/docs", true},
      {u"https://site.example/docs", u"https://site.example/docsx", false},
      {u"https://site.example", u"https://site.example.evil.test/", false},
      {u"https://site.example", u"https://site.example@evil.test/", false},
      {u"https://site.example", u"http://site.example/", false},
      {u"https://site.example", u"https://site.example:8443/", false},
      {u"https://site.example:443", u"https://site.example/", true},
      {u"https://site.example", u"not an address", false},
      {u"not an address", u"https://site.example/", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromStdU16String(c.entry).toStdString() + " / " +
                 QString::fromStdU16String(c.link).toStdString());
    EXPECT_EQ(credentialAddressCovers(c.entry, c.link), c.covers);
  }
}

}  // namespace
