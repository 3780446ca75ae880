// The spelling options' exchanges about main dictionaries and the callback lock, on the engine's inner
// units: each exchange reaches the fake, nothing reaches it without one, and the thread of the event
// loop keeps processing events while another thread holds the lock.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "handles.h"
#include "spelling.h"

namespace qelengine {
namespace {

std::vector<std::u16string> dictionaries;
int announcements = 0;
std::u16string lastName;

intptr_t fakeSpell(const char16_t* text, int32_t code) {
  const auto at = [&] { return std::find(dictionaries.begin(), dictionaries.end(), std::u16string(text)); };
  switch (code) {
    case 2: ++announcements; return 0;
    case 0x200: dictionaries.clear(); return 0;
    case 0x400: return static_cast<intptr_t>(dictionaries.size());
    case 0x800: dictionaries.emplace_back(text); return static_cast<intptr_t>(dictionaries.size() - 1);
    case 0x1000: {
      const auto it = at();
      if (it == dictionaries.end()) return -1;
      const intptr_t index = it - dictionaries.begin();
      dictionaries.erase(it);
      return index;
    }
    case 0x2000: return at() != dictionaries.end() ? 1 : 0;
    default: return 0;
  }
}

const char16_t* fakeName(int32_t code, int32_t index) {
  if (code != 1 || index < 0 || static_cast<size_t>(index) >= dictionaries.size()) return nullptr;
  lastName = dictionaries[static_cast<size_t>(index)];
  return lastName.c_str();
}

struct Callbacks {
  Callbacks() {
    engineState().spellCallback = reinterpret_cast<intptr_t>(&fakeSpell);
    engineState().dictionaryCallback = reinterpret_cast<intptr_t>(&fakeName);
  }
  ~Callbacks() {
    engineState().spellCallback = 0;
    engineState().dictionaryCallback = 0;
  }
};

TEST(EngineSpellingOptions, MainDictionariesAreListedAddedFoundAndRemoved) {
  {
    const Callbacks callbacks;
    dictionaries = {u"English (US)"};
    EXPECT_EQ(addMainDictionary(QStringLiteral("Medical")), 1);
    EXPECT_EQ(mainDictionaries(), (std::vector<QString>{QStringLiteral("English (US)"), QStringLiteral("Medical")}));
    EXPECT_TRUE(hasMainDictionary(QStringLiteral("Medical")));
    EXPECT_EQ(removeMainDictionary(QStringLiteral("English (US)")), 0);
    EXPECT_EQ(removeMainDictionary(QStringLiteral("English (US)")), -1);
    EXPECT_FALSE(hasMainDictionary(QStringLiteral("English (US)")));
    announceSpellingChange();
    EXPECT_EQ(announcements, 1);
    clearMainDictionaries();
    EXPECT_TRUE(mainDictionaries().empty());
  }
  // Without a spell checker nothing is listed and nothing changes.
  dictionaries = {u"English (US)"};
  EXPECT_TRUE(mainDictionaries().empty());
  EXPECT_EQ(addMainDictionary(QStringLiteral("Medical")), -1);
  EXPECT_EQ(removeMainDictionary(QStringLiteral("English (US)")), -1);
  EXPECT_FALSE(hasMainDictionary(QStringLiteral("English (US)")));
  EXPECT_EQ(dictionaries.size(), 1u);
}

TEST(EngineSpellingOptions, TheEventLoopThreadProcessesEventsWhileItWaitsForTheLock) {
  int argc = 1;
  char name[] = "spelling";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  std::atomic<bool> held{false}, processed{false};
  // The lock is held until the waiting thread has run the posted event (a minute at most, after which
  // the thread gets the lock with the event unrun and the test fails).
  std::thread holder([&] {
    std::lock_guard<std::timed_mutex> lock(spellCallbackLock());
    held = true;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!processed && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  while (!held) std::this_thread::yield();
  QTimer::singleShot(0, &app, [&] { processed = true; });
  {
    const auto lock = lockSpellCallbacks();
    EXPECT_TRUE(lock.owns_lock());
    EXPECT_TRUE(processed);
  }
  holder.join();
}

}  // namespace
}  // namespace qelengine
