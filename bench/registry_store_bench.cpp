// The settings store under load: 16 threads writing 500 values each at once (one write call per
// value, and each thread's values in one write batch), and saving a 30-entry history into a store
// that holds 1,000 entries besides. The store lives in a fresh folder on the build's disk, so that
// its flushes cost what they cost for a user.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/registrykeychain.h"
#include "core/stringarraystorew.h"
#include "platform/registry.h"

namespace {

namespace fs = std::filesystem;

std::u16string numbered(const char16_t* prefix, int i) {
  const std::string digits = std::to_string(i);
  return prefix + std::u16string(digits.begin(), digits.end());
}

// A fresh configuration folder beside the benchmark program, removed when it goes.
class FreshStore {
 public:
  FreshStore() {
    root_ = fs::current_path() / ("registry_store_bench." + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "config");
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (root_ / "none").c_str(), 1);
  }
  ~FreshStore() { fs::remove_all(root_); }

 private:
  fs::path root_;
};

void writers(int threads, int values, bool batched) {
  std::vector<std::thread> running;
  for (int t = 0; t < threads; ++t)
    running.emplace_back([=] {
      Registry r;
      if (!r.openKey(numbered(u"Software\\Bench\\Writer", t), true)) std::abort();
      if (batched) {
        orvane::platform::RegistryWriteBatch batch;
        for (int i = 0; i < values; ++i) r.writeString(numbered(u"Value", i), numbered(u"text of value ", i));
        if (!batch.commit()) std::abort();
      } else {
        for (int i = 0; i < values; ++i) r.writeString(numbered(u"Value", i), numbered(u"text of value ", i));
      }
    });
  for (auto& t : running) t.join();
}

void BM_ConcurrentWriters(benchmark::State& state) {
  const bool batched = state.range(0) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      FreshStore store;
      state.ResumeTiming();
      writers(16, 500, batched);
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.SetLabel(batched ? "16 threads x 500 values, a batch each" : "16 threads x 500 values, one call each");
}
BENCHMARK(BM_ConcurrentWriters)->Arg(0)->Arg(1)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// A 30-entry history saved (every slot rewritten) into a store holding 1,000 other entries.
void BM_HistorySave(benchmark::State& state) {
  FreshStore store;
  {
    Registry r;
    if (!r.openKey(u"Software\\Bench\\Other", true)) std::abort();
    orvane::platform::RegistryWriteBatch fill;
    for (int i = 0; i < 1000; ++i) r.writeString(numbered(u"String", i), numbered(u"https://example.org/page", i));
    if (!fill.commit()) std::abort();
  }
  RegistryKeyChain chain(true);
  StringArrayStoreW history;
  history.maxCount = 30;
  int round = 0;
  for (auto _ : state) {
    // Each save shifts every entry by one, as remembering an address does.
    history.clear();
    for (int i = 0; i < 30; ++i)
      history.addStringEx2(numbered(u"https://example.org/address", round + i).c_str(), StringArrayStoreW::kPtrText,
                           nullptr, 0x107);
    ++round;
    if (!history.saveToRegistry(&chain, HKEY_CURRENT_USER, u"Software\\Bench\\History", -1, 0)) std::abort();
  }
}
BENCHMARK(BM_HistorySave)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
