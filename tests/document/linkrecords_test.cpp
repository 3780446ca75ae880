#include "document/linkrecords.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

std::string narrow(std::u16string_view s) { return std::string(s.begin(), s.end()); }
std::unique_ptr<StrStoreW> text(const char16_t* s) { return std::make_unique<StrStoreW>(s); }

TEST(EditorLinkStore, CompareTable) {
  LinkListsRecord pools;
  const StringArrayItemW* typeA = pools.pooledText(LinkListsRecord::linkTypePool, u"a");
  const StringArrayItemW* typeB = pools.pooledText(LinkListsRecord::linkTypePool, u"b");
  const StringArrayItemW* agentA = pools.pooledText(LinkListsRecord::userAgentPool, u"agent");
  LinkListsRecord otherPools;  // an equal text in another pool compares equal
  const StringArrayItemW* typeAElsewhere = otherPools.pooledText(LinkListsRecord::linkTypePool, u"a");

  struct Case {
    const char* what;
    std::function<void(EditorLinkStore&)> change;  // applied to the second record
    int sign;                                      // of compare(first, second)
  };
  const Case cases[] = {
      {"equal", [](EditorLinkStore&) {}, 0},
      {"status", [](EditorLinkStore& b) { b.status = EditorLinkStore::kBad; }, 0},
      {"note", [](EditorLinkStore& b) { b.note = text(u"moved"); }, 0},
      {"comments", [](EditorLinkStore& b) { b.comments = text(u"c"); }, 0},
      {"content type and size", [](EditorLinkStore& b) { b.contentType = text(u"text/html"); b.byteCount = 9; }, 0},
      {"kind", [](EditorLinkStore& b) { b.flags |= EditorLinkStore::kKindCss; }, 0},
      {"text", [](EditorLinkStore& b) { b.setString(u"https://site.example/b"); }, -1},
      {"written", [](EditorLinkStore& b) { b.asWritten = text(u"b"); }, -1},
      {"type", [&](EditorLinkStore& b) { b.typeText = typeB; }, -1},
      {"same type text, other pool", [&](EditorLinkStore& b) { b.typeText = typeAElsewhere; }, 0},
      {"decoded", [](EditorLinkStore& b) { b.setDecodedAddress(StrStoreW(u"https://site.example/a b")); }, -1},
      {"user agent", [](EditorLinkStore& b) { b.userAgent = nullptr; }, 1},
      {"accept-language", [](EditorLinkStore& b) { b.acceptLanguage = text(u"fr"); }, -1},
      {"credentials without same-site", [](EditorLinkStore& b) { b.userName = text(u"x"); b.password = text(u"y"); }, 0},
      {"credentials with same-site",
       [](EditorLinkStore& b) {
         b.flags |= EditorLinkStore::kSameSite;
         b.userName = text(u"x");
       },
       -1},
      {"local", [](EditorLinkStore& b) { b.isLocal = true; }, -1},
  };
  for (const Case& c : cases) {
    EditorLinkStore a(u"https://site.example/a", &pools);
    EditorLinkStore b(u"https://site.example/a", &pools);
    for (EditorLinkStore* r : {&a, &b}) {
      r->asWritten = text(u"a");
      r->typeText = typeA;
      r->userAgent = agentA;
      r->acceptLanguage = text(u"en");
    }
    c.change(b);
    const int result = EditorLinkStore::compare(&a, &b);
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.what;
    const int back = EditorLinkStore::compare(&b, &a);
    EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.what;
  }
}

TEST(EditorLinkStore, JoinTexts) {
  struct Case {
    const char16_t* note;  // null: absent
    const char16_t* comments;
    const char* joined;
  };
  const Case cases[] = {
      {nullptr, nullptr, ""},        {u"", u"", ""},
      {u"Moved.", nullptr, "Moved."}, {nullptr, u"Comment", "Comment"},
      {u"", u"Comment", "Comment"},  {u"Moved.", u"Comment", "Moved. Comment"},
      {u"Moved", u"Comment", "Moved; Comment"},
  };
  for (const Case& c : cases) {
    EditorLinkStore link(u"x", nullptr);
    if (c.note) link.note = text(c.note);
    if (c.comments) link.comments = text(c.comments);
    StrStoreW out(u"old");
    EXPECT_EQ(narrow(link.joinTexts(out).view()), c.joined);
  }
}

TEST(EditorLinkStore, ExpectedMediaTypesShareOnePoolItem) {
  LinkListsRecord pools;
  EditorLinkStore a(u"x", &pools), b(u"y", &pools), c(u"z", &pools);
  a.setExpectedMediaType(u"text/css; charset=x");
  b.setExpectedMediaType(u" text/css ");
  ASSERT_NE(a.expectedMediaType, nullptr);
  EXPECT_EQ(a.expectedMediaType, b.expectedMediaType);
  EXPECT_EQ(narrow(a.expectedMediaType->text.view()), "text/css");
  EXPECT_EQ(pools.mediaTypeTexts.size(), 1u);
  c.setExpectedMediaType(u"text/css");
  EXPECT_EQ(c.expectedMediaType, a.expectedMediaType);
  c.setExpectedMediaType(u"");
  EXPECT_EQ(c.expectedMediaType, nullptr);
  a.setExpectedMediaType(nullptr);
  EXPECT_EQ(a.expectedMediaType, nullptr);
  // An empty text is an item of its own in the other pools.
  EXPECT_EQ(pools.pooledText(LinkListsRecord::linkStatusPool, u""), pools.pooledText(LinkListsRecord::linkStatusPool, u""));
  EXPECT_NE(pools.pooledText(LinkListsRecord::linkStatusPool, u""), nullptr);
}

TEST(EditorLinkStore, SharedDecodedAddress) {
  auto link = std::make_unique<EditorLinkStore>(u"https://site.example/a", nullptr);
  link->setDecodedAddress(StrStoreW(u"https://site.example/a"));
  EXPECT_TRUE(link->decodedIsShared());
  link->shrinkToFit();
  EXPECT_TRUE(link->decodedIsShared());
  EXPECT_EQ(narrow(link->decodedAddress->view()), "https://site.example/a");
  try {
    link->setString(u"https://site.example/b");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(narrow(e.message()), "EditorLinkStore::setString(): 2011020703");
  }
  EXPECT_EQ(narrow(link->text.view()), "https://site.example/b");
  // A different decoded form is held apart; back to equal shares again (each freed once).
  link->setDecodedAddress(StrStoreW(u"https://site.example/b c"));
  EXPECT_FALSE(link->decodedIsShared());
  link->setDecodedAddress(StrStoreW(u"https://site.example/b"));
  EXPECT_TRUE(link->decodedIsShared());
  link.reset();  // AddressSanitizer reports a double or wrong free here
}

TEST(EditorLinkStore, LocalPathsOfFileAddresses) {
  struct Case {
    const char16_t* decoded;
    const char* localPath;  // null: none
  };
  const Case cases[] = {
      {u"file:///home/user/site/index.html", "/home/user/site/index.html"},
      {u"FILE:///home/user/a%20b.html", "/home/user/a b.html"},
      {u"File:///tmp/x.css", "/tmp/x.css"},
      {u"http://site.example/file:/x", nullptr},
      {u"https://site.example/", nullptr},
  };
  for (const Case& c : cases) {
    EditorLinkStore link(u"whatever", nullptr);
    link.setDecodedAddress(StrStoreW(c.decoded));
    if (c.localPath) {
      ASSERT_NE(link.localPath, nullptr) << narrow(c.decoded);
      EXPECT_EQ(narrow(link.localPath->view()), c.localPath);
    } else {
      EXPECT_EQ(link.localPath, nullptr) << narrow(c.decoded);
    }
  }
  EditorLinkStore link(u"file:///tmp/x", nullptr);
  link.setDecodedAddress(StrStoreW(u"file:///tmp/x"));
  ASSERT_NE(link.localPath, nullptr);
  link.setDecodedAddress(StrStoreW(u"https://site.example/"));
  EXPECT_EQ(link.localPath, nullptr);
}

class FixedOptions : public LinkOptions {
 public:
  explicit FixedOptions(const char16_t* agent) : agent_(agent ? std::make_unique<StrStoreW>(agent) : nullptr) {}
  const StrStoreW* userAgent() const override { return agent_.get(); }

 private:
  std::unique_ptr<StrStoreW> agent_;
};

TEST(EditorLinkStore, UserAgent) {
  LinkListsRecord pools;
  EditorLinkStore link(u"x", &pools);
  EXPECT_EQ(link.getUserAgent(), nullptr);
  link.userAgent = pools.pooledText(LinkListsRecord::userAgentPool, u"Pooled/1.0");
  EXPECT_EQ(narrow(link.getUserAgent()->view()), "Pooled/1.0");
  link.setOptions(std::make_unique<FixedOptions>(u"Options/2.0"));
  EXPECT_EQ(narrow(link.getUserAgent()->view()), "Options/2.0");
  link.setOptions(std::make_unique<FixedOptions>(nullptr));  // options without a user agent
  EXPECT_EQ(narrow(link.getUserAgent()->view()), "Pooled/1.0");
  link.setOptions(nullptr);
  EXPECT_EQ(link.options, nullptr);
  link.userAgent = nullptr;
  link.setOptions(std::make_unique<FixedOptions>(nullptr));
  EXPECT_EQ(link.getUserAgent(), nullptr);
}

TEST(EditorLinkStore, ShrinkToFitKeepsValues) {
  EditorLinkStore link(u"https://site.example/a", nullptr);
  link.note = std::make_unique<StrStoreW>(size_t(500), u"note");
  link.comments = std::make_unique<StrStoreW>(size_t(100), u"");
  link.setDecodedAddress(StrStoreW(u"https://site.example/a b"));
  link.shrinkToFit();
  EXPECT_EQ(narrow(link.note->view()), "note");
  EXPECT_EQ(link.note->capacity, 5u);
  EXPECT_EQ(link.comments->buffer, nullptr);
  EXPECT_EQ(narrow(link.decodedAddress->view()), "https://site.example/a b");
}

TEST(LinkLists, ResetKeepsThePoolsAndReplacesTheList) {
  std::unique_ptr<EditorLinkList> list;
  std::unique_ptr<LinkListsRecord> pools;
  resetLinkEntryList(list, pools);
  ASSERT_TRUE(list && pools);
  const StringArrayItemW* status = pools->pooledText(LinkListsRecord::linkStatusPool, u"[not checked]");
  auto* location = new EditorLinkLocation;
  location->link = new EditorLinkStore(u"https://site.example/", pools.get());
  location->link->statusText = status;
  list->items.add(location);
  LinkListsRecord* before = pools.get();

  resetLinkEntryList(list, pools);  // frees the location and its record
  EXPECT_EQ(pools.get(), before);
  EXPECT_EQ(list->items.size(), 0u);
  EXPECT_EQ(pools->pooledText(LinkListsRecord::linkStatusPool, u"[not checked]"), status);
  for (unsigned i = 0; i < 6; ++i) EXPECT_EQ((*list->counts)[i], 0) << i;
  try {
    (void)(*list->counts)[6];
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(narrow(e.message()), "int &IntStoreW::operator[]: bad index");
  }
  EXPECT_FALSE(list->isFilled());
}

TEST(LinkLists, LocationsThatNoLongerOwnTheirRecordsLeaveThem) {
  std::unique_ptr<EditorLinkRecordList> pool;
  std::unique_ptr<EditorLinkList> list;
  std::unique_ptr<LinkListsRecord> pools;
  resetLinkList(pool, pools);
  resetLinkEntryList(list, pools);
  for (const char16_t* address : {u"https://site.example/a", u"https://site.example/b"}) {
    auto* location = new EditorLinkLocation;
    location->link = new EditorLinkStore(address, pools.get());
    list->items.add(location);
    // The batch pool takes the record.
    location->ownsLink = false;
    pool->items.add(location->link, &EditorLinkStore::compare);
  }
  list->clear();
  resetLinkEntryList(list, pools);
  ASSERT_EQ(pool->items.size(), 2u);
  EXPECT_EQ(narrow(pool->items.at(0)->text.view()), "https://site.example/a");
  EXPECT_EQ(narrow(pool->items.at(1)->text.view()), "https://site.example/b");
  resetLinkList(pool, pools);  // the pool frees its records
  EXPECT_EQ(pool->items.size(), 0u);
}

TEST(LinkLists, DestroyListsEmptiesThePools) {
  LinkListsRecord pools;
  pools.pooledText(LinkListsRecord::userAgentPool, u"a");
  pools.pooledText(LinkListsRecord::mediaTypePool, u"text/css");
  LinkListsRecord::destroyLists(&pools);
  EXPECT_EQ(pools.userAgentTexts.size(), 0u);
  EXPECT_EQ(pools.mediaTypeTexts.size(), 0u);
  EXPECT_NE(pools.pooledText(LinkListsRecord::mediaTypePool, u"text/css"), nullptr);
  EXPECT_EQ(pools.mediaTypeTexts.size(), 1u);
  LinkListsRecord::destroyLists(nullptr);
}

}  // namespace
