// The shared TLS context (one for every caller and thread, a new one after it was forgotten) and
// the remembered answer whether HTTPS is available.
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "app/sslcontext.h"
#include "platform/sslcontext.h"
#include "tests/support/fakeengine.h"

namespace orvane::test {
namespace {

TEST(SslContext, OneContextIsSharedUntilItIsForgotten) {
  SslContext* first = getSslContext();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->valid());
  EXPECT_EQ(getSslContext(), first);

  forgetSslContext();
  std::vector<SslContext*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = getSslContext(); });
  for (auto& t : threads) t.join();
  const std::set<SslContext*> distinct(seen.begin(), seen.end());
  ASSERT_EQ(distinct.size(), 1u);
  EXPECT_NE(*distinct.begin(), nullptr);
  // The forgotten context is still usable by clients that hold it.
  EXPECT_TRUE(first->valid());
}

TEST(HttpsAvailability, TheEngineIsAskedOnceUnlessItsAnswerIsNegative) {
  struct {
    int answer;
    bool available;
    size_t asksForThree;
  } cases[] = {{0, false, 1}, {1, true, 1}, {-1, true, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    FakeEngine engine;
    engine.answer("QELGetInteger3EZ", 16011, c.answer);
    resetHttpsAvailabilityForTesting();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(isHttpsAvailable(), c.available);
    EXPECT_EQ(engine.callsOf("QELGetInteger3EZ(16011)").size(), c.asksForThree);
  }
  resetHttpsAvailabilityForTesting();
}

}  // namespace
}  // namespace orvane::test
