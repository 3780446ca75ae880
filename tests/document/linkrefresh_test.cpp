// Link arrays from the link checker against the recording engine: the recount by status and when it
// is due, the null-slot errors of both forms, the sorted pointer arrays, the refresh of one link and
// its media-type check, and a batch refresh on a worker beside a document's.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/exceptions.h"
#include "document/document.h"
#include "document/linkrefresh.h"
#include "document/sortedpointers.h"
#include "tests/support/fakeengine.h"

namespace {

using orvane::test::FakeEngine;
using Calls = std::vector<std::string>;

std::string narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? char(c) : '?';
  return out;
}

std::string statusTextOf(const EditorLinkStore* link) {
  return link->statusText ? narrow(link->statusText->text.toU16String()) : "(none)";
}
std::string detailOf(const EditorLinkStore* link) { return link->note ? narrow(link->note->toU16String()) : "(none)"; }

class LinkRefreshTest : public ::testing::Test {
 protected:
  void SetUp() override { renewEngine(); }
  void renewEngine() {
    engine_.reset();
    engine_ = std::make_unique<FakeEngine>();
  }
  FakeEngine& fake() { return *engine_; }
  // The checker's answers for every address.
  void scriptChecker(int bytes, int status, const std::u16string& statusText, const std::u16string& detail,
                     const std::u16string& contentType, int responseMs = 87) {
    fake().answer("QELGetInteger5W", qel::kAddrSize, bytes);
    fake().answer("QELGetInteger5W", qel::kAddrStatus, status);
    fake().answerText("QELGetString5W", qel::kAddrStatusText, statusText);
    fake().answerText("QELGetString5W", qel::kAddrDetail, detail);
    fake().answerText("QELGetString5W", qel::kAddrContentType, contentType);
    fake().answer("QELGetInteger5EZW", qel::kAddrResponseMs, responseMs);
  }

  std::unique_ptr<FakeEngine> engine_;
};

// ---- Recount ----

struct StatusLinks {
  LinkListsRecord pools;
  EditorLinkList list;
  EditorLinkRecordList pooled;

  // One link per status -1 .. 5 in both lists; finished, so that the refresh leaves them alone.
  StatusLinks() {
    for (int status = -1; status <= 5; ++status) {
      auto* location = new EditorLinkLocation();
      location->link = new EditorLinkStore(u"https://site.example/" + std::u16string(1, char16_t(u'0' + status + 1)),
                                           &pools);
      location->link->status = static_cast<int8_t>(status);
      location->link->isLocal = true;
      list.items.add(location);
      auto* record = new EditorLinkStore(location->link->text.view(), &pools);
      record->status = static_cast<int8_t>(status);
      record->isLocal = true;
      pooled.items.add(record);
    }
  }
};

enum class TableState { None, NotRead, Counted, Fresh };

void setState(std::unique_ptr<IntStoreW>& counts, TableState state) {
  counts.reset();
  if (state == TableState::None) return;
  counts = std::make_unique<IntStoreW>(6, 0);
  (*counts)[kLinkCountFilled] = state == TableState::NotRead ? 0 : 1;
  (*counts)[kLinkCountsValid] = state == TableState::Counted ? 1 : 0;
  if (state == TableState::Counted) (*counts)[kLinkCountGood] = 99;  // an earlier count
}

std::vector<int> countsOf(const std::unique_ptr<IntStoreW>& counts) {
  std::vector<int> out;
  if (counts)
    for (uint32_t i = 0; i < counts->count; ++i) out.push_back((*counts)[i]);
  return out;
}

TEST_F(LinkRefreshTest, TheRecountCountsByStatusWhenItIsDue) {
  struct Case {
    TableState state;
    int flags;
    bool counted;
  };
  const Case cases[] = {
      {TableState::None, 5, false},     {TableState::None, 3, true},     {TableState::None, 8, false},
      {TableState::None, 0x12, true},   {TableState::NotRead, 5, false}, {TableState::NotRead, 3, true},
      {TableState::Counted, 5, false},  {TableState::Counted, 8, false}, {TableState::Counted, 3, true},
      {TableState::Counted, 0x12, true}, {TableState::Fresh, 5, true},   {TableState::Fresh, 8, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("state " + std::to_string(int(c.state)) + " flags " + std::to_string(c.flags));
    StatusLinks links;
    setState(links.list.counts, c.state);
    setState(links.pooled.counts, c.state);
    const std::vector<int> before = countsOf(links.list.counts);
    Document::updateLinkArray(&links.list, c.flags);
    BatchLinkJobContext job;
    Document::updateLinkArray(&links.pooled, &job, c.flags);
    const int filled = c.state == TableState::NotRead || c.state == TableState::None ? 0 : 1;
    // good 2, bad 3, not checked -1 and 1, warning 4; 0 and 5 nowhere.
    const std::vector<int> expected = c.counted ? std::vector<int>{filled, 1, 1, 2, 1, 1} : before;
    EXPECT_EQ(countsOf(links.list.counts), expected);
    EXPECT_EQ(countsOf(links.pooled.counts), expected);
  }
  EXPECT_TRUE(fake().calls().empty());  // finished links are not refreshed
}

TEST_F(LinkRefreshTest, AForcedRecountOfAnEmptyListWritesZeros) {
  EditorLinkList list;
  Document::updateLinkArray(&list, 2);
  EXPECT_EQ(countsOf(list.counts), (std::vector<int>{0, 0, 0, 0, 1, 0}));
  Document::updateLinkArray(static_cast<EditorLinkList*>(nullptr), 2);
  Document::updateLinkArray(static_cast<EditorLinkRecordList*>(nullptr), nullptr, 2);
}

TEST_F(LinkRefreshTest, TheRefreshRunsUnlessFlag8) {
  LinkListsRecord pools;
  EditorLinkList list;
  auto* location = new EditorLinkLocation();
  location->link = new EditorLinkStore(u"https://site.example/a", &pools);
  list.items.add(location);
  list.newCounts(1);
  scriptChecker(100, 2, u"200 OK", u"", u"text/html");

  Document::updateLinkArray(&list, 0xA);  // forced, no refresh
  EXPECT_TRUE(fake().calls().empty());
  EXPECT_EQ(countsOf(list.counts), (std::vector<int>{1, 0, 0, 1, 1, 0}));

  Document::updateLinkArray(&list, 3);
  EXPECT_EQ(location->link->status, EditorLinkStore::kGood);
  EXPECT_EQ(countsOf(list.counts), (std::vector<int>{1, 1, 0, 0, 1, 0}));
}

TEST_F(LinkRefreshTest, NullSlotsAndLinksRaiseInBothForms) {
  struct Case {
    const char* name;
    std::function<void()> run;
    std::u16string message;
  };
  LinkListsRecord pools;
  EditorLinkList nullSlot;
  nullSlot.items.add(nullptr);
  EditorLinkList nullLink;
  nullLink.items.add(new EditorLinkLocation());
  EditorLinkRecordList nullRecord;
  nullRecord.items.add(nullptr);
  const std::vector<Case> cases = {
      {"document refresh, slot", [&] { Document::updateLinkArray(&nullSlot, 3); },
       u"fileinfoclass::updateLinkArrayFromDLL(): linklocptr is NULL"},
      {"document refresh, link", [&] { Document::updateLinkArray(&nullLink, 3); },
       u"fileinfoclass::updateLinkArrayFromDLL(): linkptr is NULL"},
      {"document recount, slot", [&] { Document::updateLinkArray(&nullSlot, 0xA); },
       u"fileinfoclass::updateLinkArray(): linklocptr is NULL"},
      {"document recount, link", [&] { Document::updateLinkArray(&nullLink, 0xA); },
       u"fileinfoclass::updateLinkArray(): linkptr is NULL"},
      {"batch refresh", [&] { Document::updateLinkArray(&nullRecord, nullptr, 3); },
       u"fileinfoclass::updateLinkArrayFromDLL(): linkptr is NULL"},
      {"batch recount", [&] { Document::updateLinkArray(&nullRecord, nullptr, 0xA); },
       u"fileinfoclass::updateLinkArray(): linkptr is NULL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.run();
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.message(), c.message);
    }
  }
}

// ---- Sorted pointer arrays ----

int compareInts(const int* a, const int* b) { return *a - *b; }
int throwingCompare(const int*, const int*) { throw Exception(u"bad compare"); }
int throwingStdCompare(const int*, const int*) { throw std::runtime_error("std compare"); }

TEST(SortedPointers, FindAndInsert) {
  PointerArrayManagerT<int> array(true);
  const int key = 5;
  EXPECT_EQ(findSortedIndex(&array, &key, compareInts), -1000000001);
  EXPECT_EQ(insertSortedPointer(&array, new int(5), compareInts), 0);
  EXPECT_EQ(insertSortedPointer(&array, new int(1), compareInts), 0);
  EXPECT_EQ(insertSortedPointer(&array, new int(9), compareInts), 2);
  EXPECT_EQ(insertSortedPointer(&array, new int(7), nullptr), 3);  // appended
  EXPECT_EQ(findSortedIndex(&array, &key, compareInts), 1);
  const int missing = 6;
  EXPECT_EQ(findSortedIndex(&array, &missing, compareInts), -1000000001);
  for (int i = 0; i < 30; ++i) insertSortedPointer(&array, new int(100 + i), nullptr);
  EXPECT_EQ(array.inarray, 34u);

  try {
    findSortedIndex(&array, &key, throwingCompare);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.message().rfind(u"20120817128: Exception: ", 0), 0u);
  }
  try {
    findSortedIndex(&array, &key, throwingStdCompare);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.message(), u"20120817128: std::exception: std compare");
  }
}

// ---- Refreshing one link and its media type ----

TEST_F(LinkRefreshTest, TheCheckersResultsAreReadIntoTheLink) {
  LinkListsRecord pools;
  EditorLinkStore link(u"https://site.example/style.css", &pools);
  link.flags |= EditorLinkStore::kKindCss;
  link.contentType = std::make_unique<StrStoreW>(u"old/type");
  scriptChecker(2048, 2, u"200 OK", u"Redirected once", u"text/css; charset=utf-8");
  fake().answer("QELGetInteger5EZW", qel::kMediaCss, 1);

  refreshLinkFromChecker(&link, nullptr);
  EXPECT_EQ(fake().calls(),
            (Calls{"QELGetInteger5W(25007, \"https://site.example/style.css\", &)",
                   "QELGetInteger5W(25003, \"https://site.example/style.css\", &)",
                   "QELGetString5W(24000, \"https://site.example/style.css\")",
                   "QELGetString5W(24001, \"https://site.example/style.css\")",
                   "QELGetString5W(24004, \"https://site.example/style.css\")",
                   "QELGetInteger5EZW(25017, \"https://site.example/style.css\")",
                   "QELGetInteger5EZW(25010, \"text/css\")"}));
  EXPECT_EQ(link.byteCount, 2048u);
  EXPECT_EQ(link.status, EditorLinkStore::kGood);
  EXPECT_EQ(statusTextOf(&link), "200 OK");
  EXPECT_EQ(detailOf(&link), "Redirected once");
  EXPECT_EQ(narrow(link.contentType->toU16String()), "text/css; charset=utf-8");
  EXPECT_EQ(link.responseTime, 87);

  // Nothing from the checker yet: a negative status is "not checked", a size of 0 is not kept, no
  // content type deletes the stored one.
  renewEngine();
  scriptChecker(0, -1, u"", u"", u"");
  refreshLinkFromChecker(&link, nullptr);
  EXPECT_EQ(link.byteCount, 2048u);
  EXPECT_EQ(link.status, EditorLinkStore::kNotChecked);
  EXPECT_EQ(statusTextOf(&link), "[not checked]");
  EXPECT_EQ(detailOf(&link), "(none)");
  EXPECT_FALSE(link.contentType);

  // A link without a pools record keeps its status text; the status is still set.
  EditorLinkStore unpooled(u"https://site.example/x", nullptr);
  renewEngine();
  scriptChecker(10, 3, u"404 Not Found", u"", u"");
  refreshLinkFromChecker(&unpooled, nullptr);
  EXPECT_EQ(unpooled.status, EditorLinkStore::kBad);
  EXPECT_EQ(unpooled.statusText, nullptr);

  // Finished links and links flagged final are left alone.
  EditorLinkStore finished(u"https://site.example/f", &pools);
  finished.isLocal = true;
  EditorLinkStore flagged(u"https://site.example/g", &pools);
  flagged.flags |= EditorLinkStore::kFinal;
  renewEngine();
  refreshLinkFromChecker(&finished, nullptr);
  refreshLinkFromChecker(&flagged, nullptr);
  refreshLinkFromChecker(nullptr, nullptr);
  EXPECT_TRUE(fake().calls().empty());
}

TEST_F(LinkRefreshTest, MediaTypeChecks) {
  struct Case {
    const char* name;
    const char16_t* expected;  // declared media type, or null
    std::u16string received;
    uint32_t kind;
    std::vector<std::pair<int, int>> classAnswers;  // (class id, answer) in turn
    int checkerStatus;
    bool batchOff;
    int status;
    std::string statusText;
    std::string detail;
  };
  const std::vector<Case> cases = {
      {"declared type, parameters cut", u"text/css", u"text/css; charset=utf-8", EditorLinkStore::kKindCss,
       {{qel::kMediaCss, 1}}, 2, false, 2, "200 OK", "(none)"},
      {"declared type in other case", u"text/css", u"TEXT/CSS", 0, {}, 2, false, 2, "200 OK", "(none)"},
      {"declared type equivalent", u"Text/CSS", u"text/css; charset=utf-8", 0,
       {{qel::kMediaEquivalent, 1}, {qel::kMediaEquivalent, 1}}, 2, false, 2, "200 OK", "(none)"},
      {"declared type not equivalent", u"Text/CSS", u"text/css; charset=utf-8", 0, {{qel::kMediaEquivalent, 0}}, 2,
       false, 3, "Check Media Type", "Expected media type \"Text/CSS\" but got \"text/css; charset=utf-8\" instead"},
      {"ogg audio", u"audio/ogg", u"application/ogg", 0, {}, 2, false, 2, "200 OK", "(none)"},
      {"ogg for an image", u"image/png", u"application/ogg", 0,
       {{qel::kMediaEquivalent, 1}, {qel::kMediaEquivalent, 0}}, 2, false, 3, "Check Media Type",
       "Expected media type \"image/png\" but got \"application/ogg\" instead"},
      {"image kind, html received", nullptr, u"text/html; charset=utf-8", EditorLinkStore::kKindImage,
       {{qel::kMediaImage, 0}}, 2, false, 3, "Check Media Type",
       "Expected an image media type but got \"text/html; charset=utf-8\" instead"},
      {"script kind", nullptr, u"text/plain", EditorLinkStore::kKindJavaScript, {{qel::kMediaJavaScript, 0}}, 4,
       false, 3, "Check Media Type",
       "Expected a JavaScript media type but got \"text/plain\" instead (link was used as a JavaScript source)"},
      {"css kind", nullptr, u"text/plain", EditorLinkStore::kKindCss, {{qel::kMediaCss, 0}}, 2, false, 3,
       "Check Media Type", "Expected a CSS media type like \"text/css\" but got \"text/plain\" instead (link was specified as CSS)"},
      {"audio kind", nullptr, u"text/plain", EditorLinkStore::kKindAudio, {{qel::kMediaAudio, 0}}, 2, false, 3,
       "Check Media Type", "Expected an audio media type but got \"text/plain\" instead"},
      {"video kind", nullptr, u"text/plain", EditorLinkStore::kKindVideo, {{qel::kMediaVideo, 0}}, 2, false, 3,
       "Check Media Type", "Expected a video media type but got \"text/plain\" instead"},
      {"xml kind", nullptr, u"text/plain", EditorLinkStore::kKindXml, {{qel::kMediaXml, 0}}, 2, false, 3,
       "Check Media Type",
       "Expected an XML media type like \"application/xml\" or \"text/xml\" but got \"text/plain\" instead"},
      {"png kind", nullptr, u"image/gif", EditorLinkStore::kKindPng, {{qel::kMediaPng, 0}}, 2, false, 3,
       "Check Media Type", "Expected a PNG image media type like \"image/png\" but got \"image/gif\" instead"},
      {"declared type passes, kind fails", u"image/gif", u"image/gif", EditorLinkStore::kKindPng,
       {{qel::kMediaPng, 0}}, 2, false, 3, "Check Media Type",
       "Expected a PNG image media type like \"image/png\" but got \"image/gif\" instead"},
      {"bad from the checker", nullptr, u"text/html", EditorLinkStore::kKindImage, {{qel::kMediaImage, 0}}, 3, false,
       3, "200 OK", "(none)"},
      {"batch with the check off", nullptr, u"text/html", EditorLinkStore::kKindImage, {{qel::kMediaImage, 0}}, 2,
       true, 2, "200 OK", "(none)"},
      {"no kind, no declared type", nullptr, u"text/html", 0, {}, 2, false, 2, "200 OK", "(none)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    renewEngine();
    scriptChecker(10, c.checkerStatus, u"200 OK", u"", c.received);
    for (const auto& [id, answer] : c.classAnswers) fake().answer("QELGetInteger5EZW", id, answer);
    LinkListsRecord pools;
    EditorLinkStore link(u"https://site.example/r", &pools);
    link.flags |= c.kind;
    if (c.expected) link.setExpectedMediaType(c.expected);
    BatchLinkJobContext job;
    job.targetListFlags = c.batchOff ? BatchLinkJobContext::kNoMediaTypeChecks : 0;
    refreshLinkFromChecker(&link, c.batchOff ? &job : nullptr);
    EXPECT_EQ(link.status, c.status);
    EXPECT_EQ(statusTextOf(&link), c.statusText);
    EXPECT_EQ(detailOf(&link), c.detail);
    if (c.batchOff) {
      // The same link in an open document is still checked.
      renewEngine();
      scriptChecker(10, c.checkerStatus, u"200 OK", u"", c.received);
      for (const auto& [id, answer] : c.classAnswers) fake().answer("QELGetInteger5EZW", id, answer);
      refreshLinkFromChecker(&link, nullptr);
      EXPECT_EQ(link.status, EditorLinkStore::kBad);
    }
  }
}

TEST_F(LinkRefreshTest, MarkingAProblemWithAnEmptyMessageDeletesTheDetail) {
  LinkListsRecord pools;
  EditorLinkStore link(u"https://site.example/r", &pools);
  link.note = std::make_unique<StrStoreW>(u"earlier");
  markLinkMediaTypeProblem(&link, u"");
  EXPECT_EQ(detailOf(&link), "(none)");
  EXPECT_EQ(statusTextOf(&link), "Check Media Type");
  EXPECT_EQ(link.status, EditorLinkStore::kBad);
  // The pool holds each status text once.
  EditorLinkStore other(u"https://site.example/s", &pools);
  markLinkMediaTypeProblem(&other, u"x");
  EXPECT_EQ(other.statusText, link.statusText);
}

// ---- A batch job's refresh beside a document's ----

TEST_F(LinkRefreshTest, ABatchRefreshOnAWorkerBesideADocumentRefresh) {
  constexpr int kLinks = 300;
  scriptChecker(10, 2, u"200 OK", u"", u"text/html");
  fake().answer("QELGetInteger5EZW", qel::kMediaImage, 0);
  LinkListsRecord documentPools;
  LinkListsRecord jobPools;
  EditorLinkList documentLinks;
  EditorLinkRecordList jobLinks;
  for (int i = 0; i < kLinks; ++i) {
    const std::u16string n = std::u16string(u"https://site.example/") + char16_t(u'a' + i % 26);
    auto* location = new EditorLinkLocation();
    location->link = new EditorLinkStore(n, &documentPools);
    location->link->flags |= EditorLinkStore::kKindImage;
    documentLinks.items.add(location);
    auto* record = new EditorLinkStore(n, &jobPools);
    record->flags |= EditorLinkStore::kKindImage;
    jobLinks.items.add(record);
  }
  BatchLinkJobContext job;
  job.targetListFlags = BatchLinkJobContext::kNoMediaTypeChecks;
  std::thread worker([&] { Document::updateLinkArray(&jobLinks, &job, 0x12); });
  Document::updateLinkArray(&documentLinks, 3);
  worker.join();

  EXPECT_EQ(countsOf(documentLinks.counts), (std::vector<int>{0, 0, kLinks, 0, 1, 0}));
  EXPECT_EQ(countsOf(jobLinks.counts), (std::vector<int>{0, kLinks, 0, 0, 1, 0}));
  EXPECT_EQ(documentPools.linkStatusTexts.inarray, 2u);  // "200 OK" and "Check Media Type"
  EXPECT_EQ(jobPools.linkStatusTexts.inarray, 1u);
}

}  // namespace
