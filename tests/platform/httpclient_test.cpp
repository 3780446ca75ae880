// The HTTP client against a small HTTP server on 127.0.0.1: POST bodies and their content type,
// the proxy properties (as a proxy sees them), no proxy meaning no proxy, refused addresses and
// properties, and the time-out; the user agent, the reason phrase and aborting a request.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/httpclient.h"

namespace {

// Accepts connections on 127.0.0.1, records each request (headers and Content-Length body) and
// answers "200 hello", or, when silent, never answers, or lets a responder write the answer.
class LocalHttpServer {
 public:
  using Responder = std::function<void(int conn)>;
  explicit LocalHttpServer(bool silent = false) : silent_(silent) { start(); }
  explicit LocalHttpServer(Responder responder) : silent_(false), responder_(std::move(responder)) { start(); }

 private:
  void start() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd_, 8) != 0)
      return;
    socklen_t len = sizeof addr;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
  }

 public:
  ~LocalHttpServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
  }

  int port() const { return port_; }
  std::u16string url(const char* path) const {
    std::string s = "http://127.0.0.1:" + std::to_string(port_) + path;
    return std::u16string(s.begin(), s.end());
  }
  std::vector<std::string> requests() {
    std::lock_guard<std::mutex> guard(mutex_);
    return requests_;
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      int conn = accept(fd_, nullptr, nullptr);
      if (conn < 0) continue;
      std::string request = readRequest(conn);
      {
        std::lock_guard<std::mutex> guard(mutex_);
        requests_.push_back(request);
      }
      if (responder_) {
        responder_(conn);
      } else if (silent_) {
        while (!stop_) {
          pollfd q{conn, POLLIN, 0};
          if (poll(&q, 1, 50) > 0) {
            char sink[256];
            if (recv(conn, sink, sizeof sink, 0) <= 0) break;
          }
        }
      } else {
        static const char kResponse[] = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello";
        send(conn, kResponse, sizeof kResponse - 1, MSG_NOSIGNAL);
      }
      close(conn);
    }
  }

  std::string readRequest(int conn) {
    std::string data;
    char chunk[4096];
    size_t bodyStart = std::string::npos;
    size_t wanted = 0;
    while (!stop_) {
      pollfd p{conn, POLLIN, 0};
      if (poll(&p, 1, 2000) <= 0) break;
      ssize_t n = recv(conn, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      data.append(chunk, static_cast<size_t>(n));
      if (bodyStart == std::string::npos) {
        size_t end = data.find("\r\n\r\n");
        if (end == std::string::npos) continue;
        bodyStart = end + 4;
        size_t cl = data.find("Content-Length: ");
        if (cl != std::string::npos && cl < end) wanted = std::strtoul(data.c_str() + cl + 16, nullptr, 10);
      }
      if (data.size() >= bodyStart + wanted) break;
    }
    return data;
  }

  bool silent_;
  Responder responder_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> requests_;
};

// Sets one environment variable for a scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(HttpClient, PostSendsBodyAndContentType) {
  LocalHttpServer server;
  ASSERT_GT(server.port(), 0);
  THttpCli client;
  client.URL = server.url("/form?x=1");
  client.setRequestBody("a=1&b=%C3%A9");
  client.ContentTypePost = u"application/x-www-form-urlencoded";
  ASSERT_TRUE(client.post()) << std::string(client.lastError().begin(), client.lastError().end());
  EXPECT_EQ(client.statusCode(), 200);
  EXPECT_EQ(client.responseBody(), "hello");
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].rfind("POST /form?x=1 HTTP/1.1\r\n", 0), 0u) << requests[0];
  EXPECT_NE(requests[0].find("\r\nContent-Type: application/x-www-form-urlencoded\r\n"), std::string::npos);
  EXPECT_NE(requests[0].find("\r\n\r\na=1&b=%C3%A9"), std::string::npos);

  // The same client again, for a GET: no body is sent.
  ASSERT_TRUE(client.get());
  requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].rfind("GET /form?x=1 HTTP/1.1\r\n", 0), 0u) << requests[1];
  EXPECT_EQ(requests[1].find("Content-Length"), std::string::npos);

  // An absent body posts an empty one.
  client.clearRequestBody();
  ASSERT_TRUE(client.post());
  requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_NE(requests[2].find("Content-Length: 0\r\n"), std::string::npos);
}

TEST(HttpClient, ProxyReceivesTheRequestAndItsCredentials) {
  LocalHttpServer proxy;
  THttpCli client;
  client.URL = u"http://target.invalid/page";
  client.Proxy = u"127.0.0.1";
  std::string port = std::to_string(proxy.port());
  client.ProxyPort.assign(port.begin(), port.end());
  client.ProxyUsername = u"user";
  client.ProxyPassword = u"secret";
  ASSERT_TRUE(client.get());
  auto requests = proxy.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].rfind("GET http://target.invalid/page HTTP/1.1\r\n", 0), 0u) << requests[0];
  EXPECT_NE(requests[0].find("\r\nProxy-Authorization: Basic dXNlcjpzZWNyZXQ=\r\n"), std::string::npos);
  EXPECT_EQ(requests[0].find("\r\nAuthorization:"), std::string::npos);
}

// The environment's proxy is not used behind the caller's back, and its no_proxy list does not
// override a proxy the caller chose.
TEST(HttpClient, ProxyIsExactlyWhatTheCallerSet) {
  LocalHttpServer target, envProxy;
  std::string envUrl = "http://127.0.0.1:" + std::to_string(envProxy.port());
  ScopedEnv http("http_proxy", envUrl.c_str());
  ScopedEnv all("ALL_PROXY", envUrl.c_str());
  ScopedEnv none("no_proxy", "");
  THttpCli client;
  client.URL = target.url("/direct");
  ASSERT_TRUE(client.get());
  EXPECT_EQ(target.requests().size(), 1u);
  EXPECT_TRUE(envProxy.requests().empty());

  ScopedEnv exempt("no_proxy", "*");
  LocalHttpServer chosen;
  std::string port = std::to_string(chosen.port());
  client.URL = u"http://elsewhere.invalid/";
  client.Proxy = u"127.0.0.1";
  client.ProxyPort.assign(port.begin(), port.end());
  ASSERT_TRUE(client.get());
  EXPECT_EQ(chosen.requests().size(), 1u);
}

TEST(HttpClient, RefusedAddressesAndProperties) {
  LocalHttpServer server;
  struct Case {
    std::u16string url;
    std::u16string proxyPort;
    std::u16string contentType;
  };
  std::string port = std::to_string(server.port());
  std::u16string ok = server.url("/");
  const Case cases[] = {
      {u"", u"", u""},
      {u"ftp://127.0.0.1:" + std::u16string(port.begin(), port.end()) + u"/", u"", u""},
      {u"file:///etc/hostname", u"", u""},
      {u"gopher://127.0.0.1/", u"", u""},
      {ok + u"\r\nX-Injected: 1", u"", u""},
      {ok, u"", u"text/plain\r\nX-Injected: 1"},
      {ok, u"80a", u""},
      {ok, u"70000", u""},
  };
  for (const Case& c : cases) {
    THttpCli client;
    client.URL = c.url;
    if (!c.proxyPort.empty()) client.Proxy = u"127.0.0.1";
    client.ProxyPort = c.proxyPort;
    client.ContentTypePost = c.contentType;
    EXPECT_FALSE(client.post()) << std::string(c.url.begin(), c.url.end());
    EXPECT_FALSE(client.lastError().empty());
    EXPECT_EQ(client.statusCode(), 0);
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST(HttpClient, FailuresWithoutAResponse) {
  // Nothing listens on a port that was just released.
  int closedPort;
  {
    LocalHttpServer gone;
    closedPort = gone.port();
  }
  THttpCli refused;
  std::string url = "http://127.0.0.1:" + std::to_string(closedPort) + "/";
  refused.URL.assign(url.begin(), url.end());
  EXPECT_FALSE(refused.get());
  EXPECT_FALSE(refused.lastError().empty());

  // A server that never answers: the request's time-out ends it.
  LocalHttpServer silent(true);
  THttpCli waiting;
  waiting.URL = silent.url("/slow");
  waiting.timeoutSeconds = 1;
  EXPECT_FALSE(waiting.get());
  EXPECT_FALSE(waiting.lastError().empty());
  EXPECT_EQ(waiting.statusCode(), 0);
}

// Sends a body of `total` bytes in pieces, announced with Content-Length or not (then the end of
// the connection ends it), pausing between pieces; counts what the peer took before it hung up.
struct BodySender {
  size_t total;
  bool announced;
  size_t piece = 64 * 1024;
  int pauseMicroseconds = 0;
  std::shared_ptr<std::atomic<size_t>> sent = std::make_shared<std::atomic<size_t>>(0);

  void operator()(int conn) const {
    std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
    if (announced) head += "Content-Length: " + std::to_string(total) + "\r\n";
    head += "\r\n";
    if (send(conn, head.data(), head.size(), MSG_NOSIGNAL) < 0) return;
    std::string chunk(piece, 'x');
    for (size_t done = 0; done < total;) {
      size_t n = std::min(piece, total - done);
      ssize_t w = send(conn, chunk.data(), n, MSG_NOSIGNAL);
      if (w <= 0) return;
      done += static_cast<size_t>(w);
      *sent += static_cast<size_t>(w);
      if (pauseMicroseconds) std::this_thread::sleep_for(std::chrono::microseconds(pauseMicroseconds));
    }
  }
};

TEST(HttpClient, ResponseBodiesHaveALimit) {
  constexpr int64_t kLimit = 256 * 1024;
  struct Case {
    const char* what;
    size_t total;
    bool announced;
    int pause;
    bool arrives;
  };
  const Case cases[] = {
      {"under the limit, announced", kLimit, true, 0, true},
      {"under the limit, not announced, trickled", kLimit - 1, false, 200, true},
      {"past the limit, announced", 64u << 20, true, 0, false},
      {"past the limit, not announced", 64u << 20, false, 0, false},
      {"past the limit, not announced, trickled", 16u << 20, false, 200, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BodySender sender{c.total, c.announced};
    sender.piece = c.pause ? 8 * 1024 : 64 * 1024;
    sender.pauseMicroseconds = c.pause;
    auto sent = sender.sent;
    {
      LocalHttpServer server{LocalHttpServer::Responder(sender)};
      THttpCli client;
      client.URL = server.url("/body");
      client.maxResponseBytes = kLimit;
      client.timeoutSeconds = 30;
      bool ok = client.get();
      if (c.arrives) {
        ASSERT_TRUE(ok) << std::string(client.lastError().begin(), client.lastError().end());
        EXPECT_EQ(client.statusCode(), 200);
        EXPECT_EQ(client.responseBody(), std::string(c.total, 'x'));
      } else {
        EXPECT_FALSE(ok);
        EXPECT_EQ(client.lastError(), u"the response is larger than the limit of 262144 bytes");
        EXPECT_TRUE(client.responseBody().empty());
      }
    }
    // The client stopped reading at the limit: the server got rid of only a little of the body
    // (what the socket buffers took) before the connection closed.
    if (!c.arrives) {
      EXPECT_LT(sent->load(), c.total / 2);
    }
  }

  // Values below 1 mean the default, which takes a page whole.
  LocalHttpServer server{LocalHttpServer::Responder(BodySender{1u << 20, true})};
  THttpCli client;
  client.URL = server.url("/page");
  client.maxResponseBytes = 0;
  ASSERT_TRUE(client.get());
  EXPECT_EQ(client.responseBody().size(), 1u << 20);
  EXPECT_EQ(THttpCli::kDefaultMaxResponseBytes, int64_t(64) << 20);
}

}  // namespace

TEST(HttpClient, AgentReasonPhraseAndAbort) {
  LocalHttpServer server{LocalHttpServer::Responder([](int conn) {
    static const char kResponse[] =
        "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 404 Not Found Here\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    send(conn, kResponse, sizeof kResponse - 1, MSG_NOSIGNAL);
  })};
  THttpCli client;
  client.URL = server.url("/missing");
  client.Agent = u"Orvane Update Check";
  ASSERT_TRUE(client.get());
  EXPECT_EQ(client.statusCode(), 404);
  EXPECT_EQ(client.reasonPhrase(), u"Not Found Here");
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_NE(server.requests()[0].find("\r\nUser-Agent: Orvane Update Check\r\n"), std::string::npos);

  client.Agent = u"two\r\nlines";
  EXPECT_FALSE(client.get());

  // A request that waits for a silent server ends once another thread aborts it, and the client
  // stays aborted.
  LocalHttpServer silent(true);
  THttpCli waiting;
  waiting.URL = silent.url("/slow");
  waiting.timeoutSeconds = 60;
  std::thread aborter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    waiting.abort();
  });
  EXPECT_FALSE(waiting.get());
  aborter.join();
  EXPECT_EQ(waiting.lastError(), u"the request was aborted");
  EXPECT_FALSE(waiting.get());
}
