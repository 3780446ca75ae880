// Calls from several threads at once, on their own handles and on one shared handle that is freed
// while others read it. Meant for the sanitizer build: races and use after free are the faults.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/run_support.h"

namespace orvane::test {
namespace {

using EngineConcurrency = EngineTest;

TEST_F(EngineConcurrency, ThreadsWorkOnTheirOwnHandlesWhileTheEngineWideValuesArePolled) {
  const int32_t baseline = e.GetInteger3EZ(qel::kTestLiveHandles);
  std::atomic<bool> done{false};
  std::atomic<int> mismatches{0};

  std::thread poller([&] {
    while (!done) {
      if (e.GetInteger3EZ(qel::kEngCheckerBusy) != 0) ++mismatches;
      if (e.GetFlag2(qel::kFlagsEngine, 0) < 0) ++mismatches;
      if (text(e.GetString3W(qel::kEngVersionText)) != u"18.0400") ++mismatches;
      if (e.GetInteger3EZ(qel::kTestLiveHandles) < 0) ++mismatches;
    }
  });

  std::vector<std::thread> workers;
  for (int t = 0; t < 6; ++t) {
    workers.emplace_back([&, t] {
      const std::u16string owner = u"owner " + std::u16string(1, char16_t(u'A' + t));
      for (int i = 0; i < 60; ++i) {
        const int32_t cfg = e.GetNewHandle(t % 2 ? qel::kKindBatchConfiguration : qel::kKindEditorConfiguration);
        if (cfg < 1) {
          ++mismatches;
          continue;
        }
        e.SetStringW(cfg, qel::kStrOwnerName, owner.c_str());
        e.ReadFromRegistry(cfg, 0);
        if (i % 10 == 0) e.HTMLConfiguration(0, cfg, qel::kOpLoad);
        const uint32_t bit = 1u << (i % 30);
        e.SetFlag(cfg, qel::kFlagsInterpreter, 0xffffffffu, 0);
        e.SetFlag(cfg, qel::kFlagsInterpreter, bit, 1);
        if (e.GetFlag(cfg, qel::kFlagsInterpreter, 0) != static_cast<int32_t>(bit)) ++mismatches;
        if (text(e.GetStringW(cfg, qel::kStrOwnerName)) != owner) ++mismatches;
        e.SetInteger2(cfg, qel::kMsgTypeOverride, 100 + t, 1 + i % 4);
        if (i % 15 == 0) e.WriteToRegistry(0, cfg, 0);

        const int32_t job = e.GetNewHandle(qel::kKindJob);
        e.SetInteger(job, qel::kJobStartLines, 0);
        e.SetStringW(job, qel::kJobLine, owner.c_str());
        if (text(e.GetString2W(job, qel::kJobSourceLine, 0)) != owner) ++mismatches;
        if (e.FreeHandle(job, 0) != 0 || e.FreeHandle(cfg, 0) != 0) ++mismatches;
      }
    });
  }
  for (std::thread& w : workers) w.join();
  done = true;
  poller.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(e.GetInteger3EZ(qel::kTestLiveHandles), baseline);
}

TEST_F(EngineConcurrency, FreeingAHandleWhileOtherThreadsUseItIsSafe) {
  // Readers never look at a returned text here: a text lives only as long as its handle, and the
  // handle goes away under them. Every answer is either the handle's or the failure value.
  for (int round = 0; round < 20; ++round) {
    const int32_t shared = editorConfiguration(false);
    ASSERT_EQ(e.SetStringW(shared, qel::kStrOwnerName, u"shared owner"), 0);
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
      readers.emplace_back([&] {
        for (int i = 0; i < 200; ++i) {
          e.GetStringW(shared, qel::kStrOwnerName);
          const int32_t set = e.SetFlag(shared, qel::kFlagsGeneral, 0x4, 1);
          const int32_t word = e.GetFlag(shared, qel::kFlagsGeneral, 0x204);
          if (set != 0 && set != -1) ++bad;
          if (word != 0x204 && word != 0x4 && word != -1) ++bad;
          const int32_t slow = e.GetIntegerEZ(shared, qel::kIntSlowResponseMs);
          if (slow != 5000 && slow != -1) ++bad;
        }
      });
    }
    std::thread freer([&] { e.FreeHandle(shared, 0); });
    freer.join();
    for (std::thread& r : readers) r.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(e.GetStringW(shared, qel::kStrOwnerName), nullptr);
  }
}

TEST_F(EngineConcurrency, ValidationsRunOnSeveralThreadsWhileTheirConfigurationChangesAndGoes) {
  // An editor run and batch runs at once on one configuration, which the main thread changes and
  // finally frees: every run works on the configuration as it was when it started.
  const int32_t cfg = editorConfiguration();
  const std::vector<std::u16string> doc = {u"<html><body>", u"<fnord></fnord><img src=a.png>",
                                           u"<a href=\"b.html\">b</a><p id=x>", u"</body></html>"};
  std::atomic<int> bad{0};
  std::atomic<int> ran{0};
  std::atomic<int> finished{0};
  std::vector<std::thread> runners;
  for (int t = 0; t < 4; ++t) {
    runners.emplace_back([&, t] {
      for (int i = 0; i < 15; ++i) {
        const int32_t job = documentJob(e, doc, t % 2 ? 6 : 8);
        const int32_t res = e.RunJob(0, cfg, job, 0);
        if (res >= 1) {
          ++ran;
          if (e.GetIntegerEZ(res, qel::kResMessages) < 0) ++bad;
          const int32_t links = e.GetInteger4EZW(res, qel::kArrayId, u"links");
          if (e.GetInteger2EZ(res, qel::kArrayLength, links) != 2) ++bad;  // a.png and b.html
          if (e.FreeHandle(res, 0) != 0) ++bad;
        } else if (res != -2) {
          ++bad;  // the only refusal expected: the configuration is gone
        }
        if (e.FreeHandle(job, 0) != 0) ++bad;
      }
      ++finished;
    });
  }
  for (int i = 0; i < 40; ++i) {
    e.SetInteger2(cfg, qel::kMsgEnabled, 650, i % 2);
    e.SetFlag(cfg, qel::kFlagsTidyMessages, qel::kTidyMessagesOn, i % 2);
  }
  // Let some runs complete on the live configuration before it goes, so both paths are taken.
  while (ran.load() < 4 && finished.load() < 4) std::this_thread::yield();
  e.FreeHandle(cfg, 0);
  for (std::thread& r : runners) r.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_GE(ran.load(), 4);
}

}  // namespace
}  // namespace orvane::test
