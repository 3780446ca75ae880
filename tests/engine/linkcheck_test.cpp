// The link checker through the bound entry points, against a fixture web server on 127.0.0.1 that
// records every request: the per-address results of every kind of answer, credentials that go only to
// the queued origin, offline mode, the message channel (percentages, then exactly one "101"), stop,
// cache reset, the counters, local link statuses of a validation, and unload while checks run.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/fixture_server.h"
#include "tests/engine/run_support.h"

namespace orvane::test {
namespace {

using namespace std::chrono_literals;

std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A stand-in for the program's instance channel: listens on the per-id socket and keeps every text.
class FakeInstanceChannel {
 public:
  explicit FakeInstanceChannel(int32_t id) {
    const std::string folder = qel::runtimeFolder();
    std::filesystem::create_directories(folder);
    chmod(folder.c_str(), 0700);
    path_ = qel::instanceChannelSocketPath(static_cast<uint32_t>(id));
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path_.c_str(), sizeof(a.sun_path) - 1);
    unlink(path_.c_str());
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || listen(fd_, 16) != 0) ADD_FAILURE() << "cannot listen";
    thread_ = std::thread([this] { serve(); });
  }
  ~FakeInstanceChannel() {
    done_ = true;
    shutdown(fd_, SHUT_RDWR);
    thread_.join();
    close(fd_);
    unlink(path_.c_str());
  }
  std::vector<std::u16string> texts() {
    std::lock_guard<std::mutex> lock(mutex_);
    return texts_;
  }
  bool waitForDone(std::chrono::seconds limit = 30s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      for (const std::u16string& t : texts())
        if (t == u"-LinkCheckMessage 101") return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

 private:
  void serve() {
    while (!done_) {
      const int c = accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      std::string bytes;
      char buffer[4096];
      ssize_t n;
      while ((n = read(c, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(n));
      close(c);
      if (bytes.size() < 8) continue;
      auto le32 = [&](size_t at) {
        uint32_t v = 0;
        for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(bytes[at + k]);
        return v;
      };
      EXPECT_EQ(le32(0), 32769u);
      const uint32_t units = le32(4);
      std::u16string text;
      for (uint32_t k = 0; k < units && 8 + 2 * k + 1 < bytes.size(); ++k)
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[8 + 2 * k]) |
                                             (static_cast<unsigned char>(bytes[9 + 2 * k]) << 8)));
      std::lock_guard<std::mutex> lock(mutex_);
      texts_.push_back(text);
    }
  }
  std::string path_;
  int fd_ = -1;
  std::atomic<bool> done_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::u16string> texts_;
};

struct Queued {
  std::u16string address;
  const char16_t* user = u"";
  const char16_t* password = nullptr;
  bool dns = false;
  const char16_t* linkType = nullptr;
};

class EngineLinkCheck : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    writeFileBytes(configDir() / "linkchecker.conf",
                   "[limits]\ntimeout seconds = 3\nworkers = 6\n[excluded prefixes]\n" + excluded + "\n");
  }

  // Queues checks the way the editor's walk does; answers their ids.
  std::vector<int32_t> queue(const std::vector<Queued>& checks) {
    std::vector<int32_t> ids;
    for (const Queued& q : checks) {
      const int32_t id = e.SetString3W(q.dns ? qel::kEngQueueDnsCheck : qel::kEngQueueUrlCheck, q.address.c_str());
      EXPECT_GE(id, 1);
      e.SetString7W(qel::kCheckUserAgent, id, nullptr);
      e.SetString7W(qel::kCheckAcceptLanguage, id, u"en");
      e.SetString7W(qel::kCheckUser, id, q.user);
      if (q.password) e.SetString7W(qel::kCheckPassword, id, q.password);
      if (q.linkType) e.SetString7W(qel::kCheckLinkType, id, q.linkType);
      if (q.dns) e.SetFlag6(qel::kFlagsCheck, id, qel::kCheckDnsPrefetch, 1);
      e.SetFlag6(qel::kFlagsCheck, id, qel::kCheckBeingSetUp, 0);
      ids.push_back(id);
    }
    return ids;
  }

  // Starts the checker with a kind-7 job: the batch's way, or the editor's with an instance channel id.
  int32_t start(int32_t cfg, int32_t window = 0) {
    const int32_t job = e.GetNewHandle(qel::kKindJob);
    EXPECT_EQ(e.SetInteger(job, qel::kJobKind, 7), 0);
    if (window) {
      e.SetStringW(job, qel::kJobLine, u16(std::to_string(window)).c_str());
      e.SetStringW(job, qel::kJobLine, u"32769");
    } else {
      e.SetFlag(job, qel::kFlagsJob, qel::kJobBatchLinkCheck, 1);
    }
    return e.RunJob(0, cfg, job, 0);
  }

  // Waits until the fixture server has recorded a request with this text.
  static bool waitForRequest(const FixtureServer& server, const std::string& fragment) {
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (server.countOf(fragment) == 0) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }

  bool waitIdle(std::chrono::seconds limit = 60s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (e.GetInteger3EZ(qel::kEngCheckerBusy) <= 0) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  int32_t status(const std::u16string& address) {
    int32_t out = -7;
    e.GetInteger5W(qel::kAddrStatus, address.c_str(), &out);
    return out;
  }

  std::string excluded = "http://127.0.0.1:1/excluded";
  TempDir serverDir;
};

TEST_F(EngineLinkCheck, EveryKindOfAnswerGivesAStatusATextAndAType) {
  FixtureServer server(serverDir / "requests.log");
  ASSERT_TRUE(server.running());
  TempDir files;
  writeFileBytes(files / "page.html", "<p id=\"here\">x</p>");
  const std::u16string fileBase = u"file://" + u16path(files.path());

  struct Case {
    Queued check;
    int32_t status;
    std::u16string textPrefix;
    std::u16string contentType;
    int32_t size;  // -2: not compared
  } cases[] = {
      {{server.url("/ok")}, 2, u"200 OK", u"text/html", 6},
      {{server.url("/css")}, 2, u"200 OK", u"text/css", 6},
      {{server.url("/moved301")}, 4, u"200 OK", u"text/html", -2},
      {{server.url("/moved308")}, 4, u"200 OK", u"text/html", -2},
      {{server.url("/found302")}, 3, u"404 Not Found", u"text/html", -2},
      {{server.url("/missing")}, 3, u"404 Not Found", u"text/html", -2},
      {{server.url("/error")}, 3, u"500 Internal Server Error", u"text/html", -2},
      {{server.url("/nohead")}, 2, u"200 OK", u"text/html", -2},
      {{server.url("/slow")}, 3, u"Timed out", u"", -2},
      // Each hop answers within the 3-second time-out, the four together do not.
      {{server.url("/slowhops/4")}, 3, u"Timed out", u"", -2},
      {{server.url("/reset")}, 3, u"Connection reset", u"", -2},
      {{server.url("/loop")}, 3, u"Too many redirects", u"", -2},
      {{server.url("/huge")}, 2, u"200 OK", u"application/octet-stream", 2147483647},
      {{server.url("/bigheaders")}, 3, u"Response headers too large", u"", -2},
      {{server.url("/auth?without")}, 4, u"401 Unauthorized", u"text/html", -2},
      {{server.url("/auth"), u"user", u"secret"}, 2, u"200 OK", u"text/html", -2},
      {{server.url("/manifest"), u"", nullptr, false, u"html manifest"}, 2, u"200 OK", u"text/cache-manifest", -2},
      {{server.url("/page"), u"", nullptr, false, u"html manifest"}, 4, u"200 OK", u"text/html", -2},
      {{u"mailto:someone@example.com"}, 1, u"[not checked]", u"", -2},
      {{u""}, 1, u"[not checked]", u"", -2},
      {{u16(excluded) + u"/a.html"}, 1, u"[not checked]", u"", -2},
      {{fileBase + u"/page.html"}, 2, u"OK", u"", -2},
      {{fileBase + u"/page.html#here"}, 2, u"OK", u"", -2},
      {{fileBase + u"/page.html#elsewhere"}, 4, u"Anchor not found", u"", -2},
      {{fileBase + u"/none.html"}, 3, u"File not found", u"", -2},
      {{u"localhost", u"", nullptr, true}, 2, u"OK", u"", -2},
      {{u"nothing-here.invalid", u"", nullptr, true}, 3, u"", u"", -2},
  };
  std::vector<Queued> checks;
  for (const Case& c : cases) checks.push_back(c.check);
  // The same address twice has one result: the checks collapse.
  checks.push_back({server.url("/ok")});
  queue(checks);
  const int32_t cfg = editorConfiguration();
  ASSERT_EQ(e.GetInteger3EZ(qel::kEngCheckerBusy), 0);  // queueing alone starts nothing
  ASSERT_EQ(start(cfg), 0);
  ASSERT_TRUE(waitIdle());
  for (const Case& c : cases) {
    const std::u16string& a = c.check.address;
    EXPECT_EQ(status(a), c.status) << narrow(a);
    EXPECT_TRUE(text(e.GetString5W(qel::kAddrStatusText, a.c_str())).starts_with(c.textPrefix))
        << narrow(a) << ": " << narrow(text(e.GetString5W(qel::kAddrStatusText, a.c_str())));
    EXPECT_EQ(text(e.GetString5W(qel::kAddrContentType, a.c_str())), c.contentType) << narrow(a);
    if (c.size != -2) {
      int32_t size = 0;
      e.GetInteger5W(qel::kAddrSize, a.c_str(), &size);
      EXPECT_EQ(size, c.size) << narrow(a);
    }
  }
  EXPECT_TRUE(text(e.GetString5W(qel::kAddrDetail, server.url("/moved301").c_str())).starts_with(u"Moved permanently to"));
  EXPECT_TRUE(text(e.GetString5W(qel::kAddrDetail, u"mailto:someone@example.com")).find(u"mailto") != std::u16string::npos);
  // A DNS check answers for any address on its host.
  EXPECT_EQ(status(u"http://localhost/some/page.html"), 2);
  EXPECT_EQ(status(u"http://never-queued.example/"), 1);
  EXPECT_GE(e.GetInteger5EZW(qel::kAddrResponseMs, server.url("/ok").c_str()), 0);
  EXPECT_EQ(e.GetInteger5EZW(qel::kAddrResponseMs, u"http://never-queued.example/"), -1);
  // Spans count every released check; the whole GET of the big file stopped after its first bytes.
  EXPECT_EQ(e.GetInteger3EZ(qel::kEngLinksDone), e.GetInteger3EZ(qel::kEngLinksTotal));
  int32_t viaPointer = -1;
  EXPECT_EQ(e.GetInteger3(qel::kEngLinksTotal, &viaPointer), 0);
  EXPECT_EQ(viaPointer, static_cast<int32_t>(checks.size()));
  EXPECT_EQ(server.countOf("\"path\": \"/ok\""), 1 + 2);  // once queued, twice through the permanent redirects
  EXPECT_EQ(server.countOf("/excluded"), 0);
  EXPECT_EQ(e.GetFlag(cfg, qel::kFlagsBatchLinks, qel::kBatchLinksCheckerUsed), 1);

  // Final results are not fetched again until the cache is reset.
  queue({{server.url("/css")}});
  ASSERT_EQ(start(cfg), 0);
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(server.countOf("\"path\": \"/css\""), 1);
  ASSERT_EQ(e.SetInteger3(qel::kEngLinksTotal, 0), 0);
  EXPECT_EQ(status(server.url("/css")), 1);
  EXPECT_EQ(e.GetFlag2(qel::kFlagsEngine, qel::kEngineRequeueLinks), 1);
  queue({{server.url("/css")}});
  ASSERT_EQ(start(cfg), 0);
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(server.countOf("\"path\": \"/css\""), 2);
  EXPECT_EQ(status(server.url("/css")), 2);
}

TEST_F(EngineLinkCheck, CredentialsGoOnlyToTheQueuedOriginAndNeverIntoTheLog) {
  FixtureServer server(serverDir / "requests.log");
  ASSERT_TRUE(server.running());
  const int32_t cfg = editorConfiguration();
  ASSERT_EQ(e.SetFlag(cfg, qel::kFlagsLogging, qel::kLoggingOn, 1), 0);
  queue({{server.url("/auth"), u"user", u"secret"}, {server.url("/other/auth"), u"user", u"secret"}});
  ASSERT_EQ(start(cfg), 0);
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(status(server.url("/auth")), 2);
  EXPECT_EQ(status(server.url("/other/auth")), 3);  // 401 at the other port: the credentials stayed home
  const std::string second = "\"port\": " + std::to_string(server.secondPort());
  for (const std::string& r : server.requests()) {
    if (r.find(second) != std::string::npos) {
      EXPECT_NE(r.find("\"auth\": false"), std::string::npos) << r;
    }
    if (r.find("/other/auth") != std::string::npos) {
      EXPECT_NE(r.find("\"auth\": true"), std::string::npos) << r;
    }
  }
  EXPECT_GE(server.countOf(second), 1);
  const std::string log = readFileBytes(narrow(text(e.GetStringW(cfg, qel::kStrLogFile))));
  EXPECT_NE(log.find("Link check ended"), std::string::npos);
  EXPECT_EQ(log.find("secret"), std::string::npos);
}

TEST_F(EngineLinkCheck, CertificatesAreAlwaysVerifiedAndCredentialsNeverGoDownToHttp) {
  TempDir tls;
  FixtureServer server(serverDir / "requests.log", tls.path());
  ASSERT_TRUE(server.running());
  ASSERT_EQ(setenv("QEL_TEST_AUTHORITY_FILE", (tls / "ca.pem").c_str(), 1), 0);
  struct Case {
    Queued check;
    int32_t status;
    std::u16string textPrefix;
  } cases[] = {
      {{server.secureUrl(0, "/ok")}, 2, u"200 OK"},
      {{server.secureUrl(1, "/ok")}, 4, u"Certificate not trusted"},
      {{server.secureUrl(2, "/ok")}, 4, u"Certificate not trusted"},
      {{server.secureUrl(3, "/ok")}, 4, u"Certificate not trusted"},
      {{server.secureUrl(0, "/downgrade"), u"user", u"secret"}, 3, u"401 Unauthorized"},
  };
  std::vector<Queued> checks;
  for (const Case& c : cases) checks.push_back(c.check);
  queue(checks);
  // A user agent that would add a header line is not sent.
  const int32_t injected = e.SetString3W(qel::kEngQueueUrlCheck, server.url("/page").c_str());
  e.SetString7W(qel::kCheckUserAgent, injected, u"agent\r\nX-Injected: 1");
  e.SetFlag6(qel::kFlagsCheck, injected, qel::kCheckBeingSetUp, 0);
  ASSERT_EQ(start(editorConfiguration()), 0);
  ASSERT_TRUE(waitIdle());
  unsetenv("QEL_TEST_AUTHORITY_FILE");
  for (const Case& c : cases) {
    EXPECT_EQ(status(c.check.address), c.status) << narrow(c.check.address);
    EXPECT_TRUE(text(e.GetString5W(qel::kAddrStatusText, c.check.address.c_str())).starts_with(c.textPrefix))
        << narrow(c.check.address) << ": " << narrow(text(e.GetString5W(qel::kAddrStatusText, c.check.address.c_str())));
  }
  EXPECT_FALSE(text(e.GetString5W(qel::kAddrDetail, server.secureUrl(2, "/ok").c_str())).empty());
  // The certificates that failed were never fetched from: no request reached those servers.
  int plainAuth = 0;
  for (const std::string& r : server.requests()) {
    if (r.find("\"path\": \"/auth\"") != std::string::npos) {
      ++plainAuth;
      EXPECT_NE(r.find("\"auth\": false"), std::string::npos) << r;
    }
    if (r.find("\"path\": \"/page\"") != std::string::npos) {
      EXPECT_NE(r.find("\"agent\": null"), std::string::npos) << r;
    }
  }
  EXPECT_EQ(plainAuth, 1);
  EXPECT_EQ(server.countOf("\"path\": \"/ok\""), 1);
}

TEST_F(EngineLinkCheck, TheProxyChoiceIsHonouredAndNoProxyMeansNone) {
  FixtureServer server(serverDir / "requests.log");
  ASSERT_TRUE(server.running());
  const std::string proxy = "http://127.0.0.1:" + std::to_string(server.secondPort());
  // The environment's proxy: nothing listens for the engine's own choice, the stand-in for "no proxy".
  struct Case {
    int proxyMode;
    std::string path;
    std::string environmentProxy;
    bool throughProxy;
  } cases[] = {{3, "/ok?engine-proxy", "http://127.0.0.1:1", true}, {0, "/ok?no-proxy", proxy, false}};
  for (const Case& c : cases) {
    // The second server stands in for a proxy: it records the absolute address it is asked for.
    writeFileBytes(configDir() / "options.json",
                   "{\"format\":\"engine-options\",\"version\":1,\"integers\":{\"4003\":" + std::to_string(c.proxyMode) +
                       "},\"strings\":{\"7002\":\"127.0.0.1\",\"7003\":\"" + std::to_string(server.secondPort()) + "\"}}");
    ASSERT_EQ(setenv("http_proxy", c.environmentProxy.c_str(), 1), 0);
    const int32_t cfg = editorConfiguration();
    queue({{server.url(c.path)}});
    ASSERT_EQ(start(cfg), 0);
    ASSERT_TRUE(waitIdle());
    unsetenv("http_proxy");
    const std::string direct = "\"port\": " + std::to_string(server.firstPort());
    const std::string viaProxy = "\"port\": " + std::to_string(server.secondPort());
    int seenDirect = 0, seenViaProxy = 0;
    for (const std::string& r : server.requests()) {
      if (r.find(c.path) == std::string::npos) continue;
      seenDirect += r.find(direct) != std::string::npos;
      seenViaProxy += r.find(viaProxy) != std::string::npos;
    }
    EXPECT_EQ(seenViaProxy, c.throughProxy ? 1 : 0) << c.proxyMode;
    EXPECT_EQ(seenDirect, c.throughProxy ? 0 : 1) << c.proxyMode;
  }
}

TEST_F(EngineLinkCheck, AHostThatDoesNotResolveIsLookedUpOnceForAllItsAddresses) {
  // One worker, so the later checks come after the first lookup failed.
  writeFileBytes(configDir() / "linkchecker.conf", "[limits]\ntimeout seconds = 3\nworkers = 1\n");
  const int32_t cfg = editorConfiguration();
  ASSERT_EQ(e.SetFlag(cfg, qel::kFlagsLogging, qel::kLoggingOn, 1), 0);
  const std::vector<std::u16string> addresses = {u"http://nothing-here.invalid/a", u"http://nothing-here.invalid/b",
                                                 u"https://NOTHING-here.invalid/c"};
  queue({{addresses[0]}, {addresses[1]}, {addresses[2]}});
  ASSERT_EQ(start(cfg), 0);
  ASSERT_TRUE(waitIdle());
  for (const std::u16string& address : addresses) EXPECT_EQ(status(address), 3) << narrow(address);
  const std::string log = readFileBytes(narrow(text(e.GetStringW(cfg, qel::kStrLogFile))));
  const std::string line = "The host \"nothing-here.invalid\" did not resolve";
  const size_t first = log.find(line);
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find(line, first + 1), std::string::npos) << log;

  // A reset cache looks the host up again.
  ASSERT_EQ(e.SetInteger3(qel::kEngLinksTotal, 0), 0);
  queue({{addresses[1]}});
  ASSERT_EQ(start(cfg), 0);
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(status(addresses[1]), 3);
  const std::string after = readFileBytes(narrow(text(e.GetStringW(cfg, qel::kStrLogFile))));
  EXPECT_NE(after.find(line, first + 1), std::string::npos) << after;
}

TEST_F(EngineLinkCheck, OfflineModeFetchesNothing) {
  FixtureServer server(serverDir / "requests.log");
  ASSERT_TRUE(server.running());
  const int32_t cfg = editorConfiguration();
  ASSERT_EQ(e.SetFlag(cfg, qel::kFlagsNetwork, qel::kNetworkOffline, 1), 0);
  queue({{server.url("/ok")}, {u"localhost", u"", nullptr, true}});
  ASSERT_EQ(start(cfg), 0);
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(status(server.url("/ok")), 1);
  EXPECT_EQ(status(u"localhost"), 1);
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(EngineLinkCheck, TheEditorGetsPercentagesThenExactlyOneDoneAndChecksQueuedMeanwhileAreTaken) {
  FixtureServer server(serverDir / "requests.log");
  ASSERT_TRUE(server.running());
  const int32_t window = 4242;
  FakeInstanceChannel messages(window);
  const int32_t cfg = editorConfiguration();
  std::vector<Queued> checks;
  for (int k = 0; k < 24; ++k) checks.push_back({server.url("/delay/" + std::to_string(100 + k))});
  queue(checks);
  ASSERT_EQ(start(cfg, window), 0);
  EXPECT_GT(e.GetInteger3EZ(qel::kEngCheckerBusy), 0);  // positive right after the run
  // The editor's walk queues more while the checker runs; the running checker takes them.
  queue({{server.url("/delay/50")}});
  ASSERT_TRUE(messages.waitForDone());
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(status(server.url("/delay/50")), 2);
  const std::vector<std::u16string> texts = messages.texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), u"-LinkCheckMessage 101");
  int done = 0;
  for (const std::u16string& t : texts) {
    ASSERT_TRUE(t.starts_with(u"-LinkCheckMessage ")) << narrow(t);
    const int n = std::stoi(narrow(t.substr(18)));
    if (n == 101) {
      ++done;
      continue;
    }
    EXPECT_GE(n, 0);
    EXPECT_LE(n, 100);
  }
  EXPECT_EQ(done, 1);
  EXPECT_GE(texts.size(), 2u);  // at least one percentage before the end

  // A refused channel: the id line must be a number, the second line 32769.
  const int32_t job = e.GetNewHandle(qel::kKindJob);
  e.SetInteger(job, qel::kJobKind, 7);
  e.SetStringW(job, qel::kJobLine, u"12x");
  e.SetStringW(job, qel::kJobLine, u"32769");
  EXPECT_EQ(e.RunJob(0, cfg, job, 0), -3);
  EXPECT_FALSE(text(e.GetStringW(job, qel::kJobFailureDetail)).empty());
}

TEST_F(EngineLinkCheck, StopPostsDoneDropsTheRestAndAsksForThemAgain) {
  FixtureServer server(serverDir / "requests.log");
  ASSERT_TRUE(server.running());
  const int32_t window = 4343;
  FakeInstanceChannel messages(window);
  const int32_t cfg = editorConfiguration();
  std::vector<Queued> checks;
  for (int k = 0; k < 20; ++k) checks.push_back({server.url("/slow?" + std::to_string(k))});
  queue(checks);
  ASSERT_EQ(start(cfg, window), 0);
  ASSERT_GT(e.GetInteger3EZ(qel::kEngCheckerBusy), 0);
  // The stop comes once the server holds a check's request.
  ASSERT_TRUE(waitForRequest(server, "\"path\": \"/slow?"));
  ASSERT_EQ(e.SetFlag2(qel::kFlagsEngine, qel::kEngineStopLinkCheck, 1), 0);
  ASSERT_TRUE(messages.waitForDone());
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(e.GetFlag2(qel::kFlagsEngine, qel::kEngineStopLinkCheck), 0);
  EXPECT_EQ(e.GetFlag2(qel::kFlagsEngine, qel::kEngineRequeueLinks), 1);
  for (const Queued& q : checks) EXPECT_EQ(status(q.address), 1) << narrow(q.address);
  int doneCount = 0;
  for (const std::u16string& t : messages.texts()) doneCount += t == u"-LinkCheckMessage 101";
  EXPECT_EQ(doneCount, 1);
  // While idle, a stop drops what is queued at once.
  queue({{server.url("/ok")}});
  ASSERT_EQ(e.SetFlag2(qel::kFlagsEngine, qel::kEngineRequeueLinks, 0), 0);
  ASSERT_EQ(e.SetFlag2(qel::kFlagsEngine, qel::kEngineStopLinkCheck, 1), 0);
  EXPECT_EQ(e.GetFlag2(qel::kFlagsEngine, qel::kEngineStopLinkCheck | qel::kEngineRequeueLinks), static_cast<int32_t>(qel::kEngineRequeueLinks));
  ASSERT_EQ(start(cfg), 0);
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(server.countOf("\"path\": \"/ok\""), 0);
}

TEST_F(EngineLinkCheck, AChannelFolderWithGroupRightsGetsNoFrame) {
  FixtureServer server(serverDir / "requests.log");
  ASSERT_TRUE(server.running());
  const int32_t window = 4444;
  FakeInstanceChannel messages(window);
  chmod(qel::runtimeFolder().c_str(), 0770);
  const int32_t cfg = editorConfiguration();
  queue({{server.url("/ok")}});
  ASSERT_EQ(start(cfg, window), 0);
  ASSERT_TRUE(waitIdle());
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(messages.texts().empty());
  chmod(qel::runtimeFolder().c_str(), 0700);
}

TEST_F(EngineLinkCheck, ALocalLinkStatusIsReadableByItsAddressAfterAValidation) {
  TempDir dir;
  writeFileBytes(dir / "there.html", "<p>x</p>");
  const std::filesystem::path doc = dir / "doc.html";
  writeFileBytes(doc, "<!DOCTYPE html><title>t</title><a href=\"there.html\">a</a><a href=\"gone.html\">b</a>\n");
  const int32_t cfg = editorConfiguration();
  const int32_t job = fileJob(e, u16path(doc));
  const int32_t res = runOk(e, cfg, job);
  ASSERT_EQ(e.SetStringW(res, qel::kResBaseAddress, u16path(doc).c_str()), 0);
  const std::u16string there = text(e.GetString8W(res, qel::kResolveAddress, u"there.html"));
  const std::u16string gone = text(e.GetString8W(res, qel::kResolveAddress, u"gone.html"));
  EXPECT_EQ(status(there), 2);
  EXPECT_EQ(status(gone), 3);
  EXPECT_EQ(text(e.GetString5W(qel::kAddrStatusText, gone.c_str())), u"File not found");
}

// A web page the engine validated is judged by its anchors as a file is: a link to it with a
// fragment it lacks is a warning "Anchor not found" (its fragment in the detail), one it has is OK,
// and a page the engine never validated is judged by its answer alone.
TEST_F(EngineLinkCheck, AFetchedPageIsJudgedByItsAnchors) {
  FixtureServer server{serverDir / "requests.log"};
  const int32_t cfg = editorConfiguration();
  const std::u16string page = server.url("/anchors/b.html");
  // The page as a download is validated: its text with its address.
  const int32_t job = documentJob(e, {u"<!DOCTYPE html><title>b</title>", u"<p id=\"here\">B.</p>"}, 6, page);
  ASSERT_EQ(e.SetStringW(job, qel::kJobAddress, page.c_str()), 0);
  runOk(e, cfg, job);
  const std::u16string there = page + u"#here", missing = page + u"#nothere", unvalidated = server.url("/ok#x");
  queue({{there}, {missing}, {unvalidated}});
  ASSERT_EQ(start(cfg), 0);
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(status(there), 2);
  EXPECT_EQ(status(missing), 4);
  EXPECT_EQ(text(e.GetString5W(qel::kAddrStatusText, missing.c_str())), u"Anchor not found");
  EXPECT_EQ(text(e.GetString5W(qel::kAddrDetail, missing.c_str())), u"#nothere");
  EXPECT_EQ(status(unvalidated), 2);
  int32_t found = -7;
  ASSERT_EQ(e.GetInteger5W(qel::kAddrAnchorFound, missing.c_str(), &found), 0);
  EXPECT_EQ(found, 0);
  ASSERT_EQ(e.GetInteger5W(qel::kAddrAnchorFound, there.c_str(), &found), 0);
  EXPECT_EQ(found, 1);
  ASSERT_EQ(e.GetInteger5W(qel::kAddrAnchorFound, unvalidated.c_str(), &found), 0);
  EXPECT_EQ(found, -1);
}

TEST_F(EngineLinkCheck, UnloadWhileChecksRunReturnsAfterEveryThreadEnded) {
  FixtureServer server(serverDir / "requests.log");
  ASSERT_TRUE(server.running());
  const int32_t cfg = editorConfiguration();
  std::vector<Queued> checks;
  for (int k = 0; k < 12; ++k) checks.push_back({server.url("/slow?" + std::to_string(k))});
  checks.push_back({u"nothing-here.invalid", u"", nullptr, true});
  queue(checks);
  ASSERT_EQ(start(cfg), 0);
  // The unload comes once the server holds a check's request.
  ASSERT_TRUE(waitForRequest(server, "\"path\": \"/slow?"));
  ASSERT_EQ(e.FreeHandle(0, qel::kFreeAllBeforeUnload), 0);
  EXPECT_EQ(e.GetInteger3EZ(qel::kEngCheckerBusy), 0);
  EXPECT_EQ(e.SetInteger3(qel::kEngIdentification, qel::kEditorIdentification), 0);  // ready for a new load
}

TEST_F(EngineLinkCheck, QueueingAnswersForHostileTextsAndUnknownIds) {
  EXPECT_EQ(e.SetString3W(qel::kEngQueueUrlCheck, nullptr), -1);
  EXPECT_EQ(e.SetString3W(qel::kEngQueueUrlCheck, u"http://a/\xD800"), -1);
  const int32_t id = e.SetString3W(qel::kEngQueueUrlCheck, u"");
  EXPECT_GE(id, 1);
  EXPECT_EQ(e.SetString7W(qel::kCheckUserAgent, id, u"agent\r\nX-Injected: 1"), 0);  // kept, never sent
  EXPECT_EQ(e.SetString7W(28099, id, u"x"), -1);
  EXPECT_EQ(e.SetString7W(qel::kCheckUser, 999999, u"x"), -1);
  EXPECT_EQ(e.SetFlag6(39001, id, qel::kCheckBeingSetUp, 0), -1);
  int32_t out = 0;
  EXPECT_EQ(e.GetInteger5W(qel::kAddrStatus, nullptr, &out), -1);
  EXPECT_EQ(e.GetInteger5W(qel::kAddrStatus, u"x", nullptr), -1);
  EXPECT_EQ(e.GetString5W(qel::kAddrStatusText, nullptr), nullptr);
}

}  // namespace
}  // namespace orvane::test
