// The targets' setting pools: one entry per text, found again exactly (case counts), stable while
// others are appended, shared by threads interning at once, and emptied at the program's end.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "batch/settingpools.h"

namespace {

TEST(SettingPools, ATextHasOneEntryThatStaysWhereItIs) {
  SettingPool pool;
  EXPECT_EQ(pool.intern(nullptr), nullptr);
  const StrStoreW* html = pool.intern(u"htm,html");
  ASSERT_NE(html, nullptr);
  EXPECT_EQ(html->toU16String(), u"htm,html");
  EXPECT_EQ(pool.intern(u"htm,html"), html);
  const StrStoreW* upper = pool.intern(u"HTM,HTML");
  EXPECT_NE(upper, html);  // case counts
  const StrStoreW* empty = pool.intern(u"");
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->isEmpty());
  EXPECT_EQ(pool.intern(u""), empty);
  // Many more entries move none of the first ones.
  for (int i = 0; i < 5000; ++i) {
    std::u16string text = u"entry ";
    for (char c : std::to_string(i)) text += char16_t(c);
    pool.intern(text.c_str());
  }
  EXPECT_EQ(pool.size(), 5003u);
  EXPECT_EQ(pool.intern(u"htm,html"), html);
  EXPECT_EQ(html->toU16String(), u"htm,html");
  EXPECT_EQ(pool.intern(u""), empty);
}

TEST(SettingPools, EightThreadsInterningAtOnceGetOneEntryPerText) {
  SettingPool pool;
  const std::vector<std::u16string> texts = {u"/docs/", u"/DOCS/", u"text/html", u"", u"css,js", u"/a/b/"};
  std::vector<std::vector<const StrStoreW*>> seen(8);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 200; ++round)
        for (size_t i = 0; i < texts.size(); ++i) {
          const size_t pick = (i + size_t(t)) % texts.size();
          const StrStoreW* entry = pool.intern(texts[pick].c_str());
          if (round == 0) seen[t].push_back(entry);
          // Read without the lock while others append.
          if (entry->toU16String() != texts[pick]) ADD_FAILURE() << "entry changed";
        }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(pool.size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    std::set<const StrStoreW*> entries;
    for (int t = 0; t < 8; ++t) entries.insert(seen[t][(i + texts.size() - size_t(t) % texts.size()) % texts.size()]);
    EXPECT_EQ(entries.size(), 1u) << i;
  }
}

TEST(SettingPools, TheProgramsEndEmptiesTheFourPools) {
  SettingPool* pools[] = {&limitToPool(), &followExtensionsPool(), &noFollowExtensionsPool(), &mimeTypesPool()};
  for (SettingPool* pool : pools) pool->intern(u"kept until the end");
  EXPECT_NE(&limitToPool(), &mimeTypesPool());
  for (SettingPool* pool : pools) EXPECT_EQ(pool->size(), 1u);
  releaseTargetSettingPools();
  for (SettingPool* pool : pools) EXPECT_EQ(pool->size(), 0u);
}

}  // namespace
