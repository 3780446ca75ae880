// Many requests on one transfer group against the fixture server: each ends once through its own
// handler with its own response, a handler may start the next request, and an abort from another
// thread ends a request whose server never answers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "platform/httpclient.h"
#include "platform/httptransfergroup.h"
#include "tests/engine/fixture_server.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

std::string narrowText(const std::u16string& s) { return std::string(s.begin(), s.end()); }

std::string joinedRequests(const FixtureServer& server) {
  std::string out;
  for (const std::string& r : server.requests()) out += r + "\n";
  return out;
}

TEST(HttpTransferGroup, RequestsRunTogetherAndEachEndsThroughItsHandler) {
  TempDir dir;
  FixtureServer server(dir / "requests.log");
  ASSERT_TRUE(server.running());
  HttpTransferGroup group;
  HttpClient ok, missing, chained;
  // The server holds each of the two answers until the other request has arrived too (a minute at
  // most), so the two overlap when, and only when, the group runs them together.
  ok.URL = server.url("/together/2");
  missing.URL = server.url("/together/2/60000/404");
  chained.URL = server.url("/ok");
  std::map<std::string, int> ends;
  bool chainedStarted = false;
  ASSERT_TRUE(group.start(ok, false, [&](HttpClient& c, bool done) {
    ++ends["ok"];
    EXPECT_TRUE(done) << narrowText(c.lastError());
    EXPECT_EQ(c.statusCode(), 200);
    EXPECT_EQ(c.responseBody(), "hello\n");
    // A handler may start the next request on the same group.
    chainedStarted = group.start(chained, false, [&](HttpClient& next, bool nextDone) {
      ++ends["chained"];
      EXPECT_TRUE(nextDone);
      EXPECT_EQ(next.statusCode(), 200);
    });
  }));
  ASSERT_TRUE(group.start(missing, false, [&](HttpClient& c, bool done) {
    ++ends["missing"];
    EXPECT_TRUE(done);
    EXPECT_EQ(c.statusCode(), 404);
  }));
  EXPECT_EQ(group.running(), 2u);
  while (group.poll(250) > 0) {
  }
  EXPECT_TRUE(chainedStarted);
  EXPECT_EQ(ends, (std::map<std::string, int>{{"chained", 1}, {"missing", 1}, {"ok", 1}}));
  // Both first requests were in flight at once (the chained one, started after the first ended,
  // is left out).
  int most = 0;
  for (const std::string& r : server.requests()) {
    if (r.find("\"path\": \"/ok\"") != std::string::npos) continue;
    const size_t at = r.find("\"open\": ");
    if (at != std::string::npos) most = std::max(most, std::atoi(r.c_str() + at + 8));
  }
  EXPECT_EQ(most, 2) << joinedRequests(server);

  // A request that cannot go out says why and gets no handler call.
  HttpClient refused;
  refused.URL = u"ftp://127.0.0.1/x";
  EXPECT_FALSE(group.start(refused, false, [&](HttpClient&, bool) { ADD_FAILURE(); }));
  EXPECT_EQ(refused.lastError(), u"only http and https addresses are supported");
}

TEST(HttpTransferGroup, AnAbortFromAnotherThreadEndsASilentRequest) {
  TempDir dir;
  FixtureServer server(dir / "requests.log");
  ASSERT_TRUE(server.running());
  HttpTransferGroup group;
  HttpClient slow;
  slow.URL = server.url("/slow");
  std::atomic<bool> ended{false};
  ASSERT_TRUE(group.start(slow, false, [&](HttpClient& c, bool done) {
    ended = true;
    EXPECT_FALSE(done);
    EXPECT_EQ(c.lastError(), u"Request aborted");
  }));
  // The abort comes once the server holds the request, so it ends a request in flight.
  std::thread stopper([&] {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (server.countOf("\"path\": \"/slow\"") == 0 && !ended && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    slow.abort();
    group.wakeup();
  });
  // The wait's limit is far beyond the abort; the wakeup ends it early.
  while (!ended) group.poll(60000);
  stopper.join();
  EXPECT_EQ(group.running(), 0u);
}

}  // namespace
}  // namespace orvane::test
