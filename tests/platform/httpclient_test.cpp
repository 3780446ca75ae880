// The HTTP client against a small HTTP server on 127.0.0.1: POST bodies and their content type,
// the proxy properties (as a proxy sees them), no proxy meaning no proxy, refused addresses and
// properties, and the time-out; the user agent, the reason phrase and aborting a request. One hop
// of a page download: its events in order with the secrets hidden, the request headers, the file
// sink, the refused header texts, the credentials' origin, the limits, and TLS against the engine's
// fixture server.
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

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/httpclient.h"
#include "platform/sslcontext.h"
#include "tests/engine/fixture_server.h"
#include "tests/support/testsupport.h"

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
  HttpClient client;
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
  HttpClient client;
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
  HttpClient client;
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
    HttpClient client;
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
  HttpClient refused;
  std::string url = "http://127.0.0.1:" + std::to_string(closedPort) + "/";
  refused.URL.assign(url.begin(), url.end());
  EXPECT_FALSE(refused.get());
  EXPECT_FALSE(refused.lastError().empty());

  // A server that never answers: the request's time-out ends it.
  LocalHttpServer silent(true);
  HttpClient waiting;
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
      HttpClient client;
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
        EXPECT_EQ(client.lastError(), u"Response body too large");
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
  HttpClient client;
  client.URL = server.url("/page");
  client.maxResponseBytes = 0;
  ASSERT_TRUE(client.get());
  EXPECT_EQ(client.responseBody().size(), 1u << 20);
  EXPECT_EQ(HttpClient::kDefaultMaxResponseBytes, int64_t(128) << 20);
}

}  // namespace

TEST(HttpClient, AgentReasonPhraseAndAbort) {
  LocalHttpServer server{LocalHttpServer::Responder([](int conn) {
    static const char kResponse[] =
        "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 404 Not Found Here\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    send(conn, kResponse, sizeof kResponse - 1, MSG_NOSIGNAL);
  })};
  HttpClient client;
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
  HttpClient waiting;
  waiting.URL = silent.url("/slow");
  waiting.timeoutSeconds = 60;
  // The abort comes once the server holds the request, so it ends a request in flight.
  std::thread aborter([&] {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (silent.requests().empty() && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    waiting.abort();
  });
  EXPECT_FALSE(waiting.get());
  aborter.join();
  EXPECT_EQ(waiting.lastError(), u"Request aborted");
  EXPECT_FALSE(waiting.get());
}

namespace {

std::string narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// Records the events of a hop in order, as "kind: text" lines.
class RecordedEvents : public HttpHopEvents {
 public:
  void onCommand(const std::u16string& line) override { lines.push_back("sent: " + narrow(line)); }
  void onHeaderData(const std::u16string& line, const std::u16string& display) override {
    lines.push_back("header: " + narrow(display));
    received.push_back(narrow(line));
  }
  bool onHeaderEnd() override {
    lines.push_back("end of headers");
    return goOn;
  }
  void onCookie(const std::u16string& value, const std::u16string& display) override {
    cookies.push_back(narrow(value));
    lines.push_back("cookie: " + narrow(display));
  }
  void onSslHandshakeDone(int code, const std::u16string& message) override {
    lines.push_back("tls: " + std::to_string(code) + " " + narrow(message));
  }
  std::vector<std::string> starting(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& l : lines)
      if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
    return out;
  }
  size_t indexOf(const std::string& prefix) const {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].compare(0, prefix.size(), prefix) == 0) return i;
    return lines.size();
  }
  std::vector<std::string> lines, cookies, received;
  bool goOn = true;
};

LocalHttpServer::Responder answer(std::string response) {
  return [response](int conn) { send(conn, response.data(), response.size(), MSG_NOSIGNAL); };
}

}  // namespace

TEST(HttpHop, EventsInOrderWithTheSecretsHidden) {
  LocalHttpServer server{answer(
      "HTTP/1.1 302 Found\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 5\r\n"
      "Set-Cookie: id=42; Path=/\r\nLocation: next page?x=1\r\nConnection: close\r\n\r\nmoved")};
  RecordedEvents events;
  HttpClient client;
  client.URL = server.url("/page");
  client.AcceptLanguage = u"de, en;q=0.5";
  client.Cookie = u"sid=abc123; theme=dark";
  client.RequestVer = u"1.0";
  client.keepAlive = true;
  client.Username = u"user";
  client.Password = u"secret";
  client.events = &events;
  ASSERT_TRUE(client.get()) << narrow(client.lastError());

  ASSERT_EQ(server.requests().size(), 1u);
  const std::string request = server.requests()[0];
  EXPECT_EQ(request.rfind("GET /page HTTP/1.0\r\n", 0), 0u) << request;
  for (const char* line : {"\r\nAccept-Language: de, en;q=0.5\r\n", "\r\nCookie: sid=abc123; theme=dark\r\n",
                           "\r\nConnection: Keep-Alive\r\n", "\r\nAuthorization: Basic dXNlcjpzZWNyZXQ=\r\n"})
    EXPECT_NE(request.find(line), std::string::npos) << line;
  EXPECT_EQ(request.find("User-Agent"), std::string::npos);  // an empty agent sends none

  const auto sent = events.starting("sent: ");
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0], "sent: GET /page HTTP/1.0");
  EXPECT_NE(std::find(sent.begin(), sent.end(), "sent: Authorization: Basic [hidden]"), sent.end());
  EXPECT_NE(std::find(sent.begin(), sent.end(), "sent: Cookie: sid=[hidden]; theme=[hidden]"), sent.end());
  for (const std::string& line : events.lines) {
    EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    EXPECT_EQ(line.find("dXNlcjpzZWNyZXQ"), std::string::npos) << line;
    EXPECT_EQ(line.find("abc123"), std::string::npos) << line;
    EXPECT_EQ(line.find("=42"), std::string::npos) << line;
  }
  // Lines sent, then the response's lines, the cookie among them, then the end of the headers.
  EXPECT_LT(events.indexOf("sent: "), events.indexOf("header: HTTP/1.1 302 Found"));
  EXPECT_LT(events.indexOf("cookie: id=[hidden]; Path=/"), events.indexOf("end of headers"));
  EXPECT_EQ(events.starting("end of headers").size(), 1u);
  EXPECT_EQ(events.lines.back(), "end of headers");
  EXPECT_EQ(events.cookies, std::vector<std::string>{"id=42; Path=/"});
  // The header lines kept for the engine are the real ones; the log shows the cookie hidden.
  EXPECT_NE(std::find(events.received.begin(), events.received.end(), "Set-Cookie: id=42; Path=/"),
            events.received.end());
  EXPECT_NE(events.indexOf("header: Set-Cookie: id=[hidden]; Path=/"), events.lines.size());

  EXPECT_EQ(client.statusCode(), 302);
  EXPECT_EQ(client.reasonPhrase(), u"Found");
  EXPECT_EQ(client.contentType(), u"text/html; charset=utf-8");
  EXPECT_EQ(client.contentLength(), 5);
  EXPECT_EQ(client.rawLocation(), u"next page?x=1");
  EXPECT_EQ(client.location(), server.url("/next%20page?x=1"));
  EXPECT_EQ(client.responseBody(), "moved");
}

TEST(HttpHop, LocationsResolvedAgainstTheRequest) {
  const std::u16string base = u"http://127.0.0.1:8080/dir/page.html?q=1";
  struct Case {
    std::u16string location, resolved;
  };
  const Case cases[] = {
      {u"other.html", u"http://127.0.0.1:8080/dir/other.html"},
      {u"/top", u"http://127.0.0.1:8080/top"},
      {u"//example.org/x", u"http://example.org/x"},
      {u"https://example.org/a b", u"https://example.org/a%20b"},
      {u"file:///etc/passwd", u"file:///etc/passwd"},  // parsed; the redirect's follower refuses it
      {u"ftp://example.org/f", u"ftp://example.org/f"},
      {u"", u""},
      {u"http://[::1", u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HttpClient::resolveLocation(base, c.location), c.resolved) << narrow(c.location);
}

TEST(HttpHop, FileSinkAndStoppingAtTheHeaders) {
  orvane::test::TempDir dir;
  const std::string path = (dir.path() / "download.txt").string();
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  LocalHttpServer server{
      answer("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 12\r\nConnection: close\r\n\r\n<p>body</p>\n")};
  HttpClient client;
  client.URL = server.url("/page");
  client.sinkFd = fd;
  ASSERT_TRUE(client.get()) << narrow(client.lastError());
  EXPECT_TRUE(client.responseBody().empty());
  EXPECT_EQ(orvane::test::readFileBytes(path), "<p>body</p>\n");

  // Emptied between hops; a hop stopped at the end of its headers writes nothing.
  ASSERT_TRUE(HttpClient::emptySink(fd));
  RecordedEvents events;
  events.goOn = false;
  client.events = &events;
  ASSERT_TRUE(client.get());
  EXPECT_TRUE(client.stoppedAtHeaders());
  EXPECT_EQ(client.statusCode(), 200);
  EXPECT_EQ(orvane::test::readFileBytes(path), "");
  ::close(fd);

  // Only a regular file takes a body.
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  HttpClient piped;
  piped.URL = server.url("/page");
  piped.sinkFd = pipeEnds[1];
  EXPECT_FALSE(piped.get());
  EXPECT_EQ(piped.lastError(), u"the download file is not a regular file");
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
}

TEST(HttpHop, HeaderTextsThatWouldBreakALineAreRefusedBeforeConnecting) {
  LocalHttpServer server;
  const std::u16string bad[] = {u"x\r\nX-Injected: 1", u"x\nX-Injected: 1", std::u16string(u"x\0y", 3)};
  for (int field = 0; field < 3; ++field) {
    for (const std::u16string& text : bad) {
      HttpClient client;
      client.URL = server.url("/ok");
      (field == 0 ? client.Agent : field == 1 ? client.AcceptLanguage : client.Cookie) = text;
      EXPECT_FALSE(client.get());
      EXPECT_EQ(client.lastError(), u"invalid header value");
    }
  }
  EXPECT_TRUE(server.requests().empty());

  // Blanks in the address go as "%20".
  HttpClient blanks;
  blanks.URL = server.url("/a page.html");
  ASSERT_TRUE(blanks.get());
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].rfind("GET /a%20page.html HTTP/1.1\r\n", 0), 0u);
}

TEST(HttpHop, CredentialsGoOnlyToTheirOrigin) {
  LocalHttpServer server;
  const std::string port = std::to_string(server.port());
  const std::string other = std::to_string(server.port() == 65535 ? 1 : server.port() + 1);
  struct Case {
    std::string origin;
    bool sent;
  };
  const Case cases[] = {
      {"", true},                                            // the address's own origin
      {"http://127.0.0.1:" + port + "/first", true},         // a hop back to the first origin
      {"HTTP://127.0.0.1:" + port, true},
      {"http://127.0.0.1:" + other + "/", false},            // another port
      {"http://localhost:" + port + "/", false},             // another host name
      {"https://127.0.0.1:" + port + "/", false},            // from https down to http
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.origin);
    const size_t before = server.requests().size();
    HttpClient client;
    client.URL = server.url("/auth");
    client.Username = u"user";
    client.Password = u"secret";
    client.CredentialsOrigin.assign(c.origin.begin(), c.origin.end());
    ASSERT_TRUE(client.get());
    ASSERT_EQ(server.requests().size(), before + 1);
    EXPECT_EQ(server.requests().back().find("Authorization:") != std::string::npos, c.sent);
  }
}

TEST(HttpHop, LimitsAndStalls) {
  // Headers past 64 KiB.
  std::string big = "HTTP/1.1 200 OK\r\n";
  for (int k = 0; k < 80; ++k) big += "X-Filler-" + std::to_string(k) + ": " + std::string(1000, 'y') + "\r\n";
  big += "Content-Length: 0\r\nConnection: close\r\n\r\n";
  {
    LocalHttpServer server{answer(big)};
    HttpClient client;
    client.URL = server.url("/bigheaders");
    EXPECT_FALSE(client.get());
    EXPECT_EQ(client.lastError(), u"Response headers too large");
  }
  // A reason phrase is cut to 200 units.
  {
    LocalHttpServer server{answer("HTTP/1.1 200 " + std::string(500, 'r') + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")};
    HttpClient client;
    client.URL = server.url("/long");
    ASSERT_TRUE(client.get());
    EXPECT_EQ(client.reasonPhrase(), std::u16string(200, u'r'));
  }
  // A body into the file past the limit, announced or not.
  for (bool announced : {true, false}) {
    orvane::test::TempDir dir;
    const std::string path = (dir.path() / "big.bin").string();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    LocalHttpServer server{LocalHttpServer::Responder(BodySender{4u << 20, announced})};
    HttpClient client;
    client.URL = server.url("/huge");
    client.sinkFd = fd;
    client.maxResponseBytes = 64 * 1024;
    EXPECT_FALSE(client.get());
    EXPECT_EQ(client.lastError(), u"Response body too large");
    EXPECT_LE(orvane::test::readFileBytes(path).size(), 64u * 1024);
    ::close(fd);
  }
  // A server that sends its headers and then nothing: the download's set-up has no limit on the
  // whole request, but a stall ends it.
  {
    LocalHttpServer server{LocalHttpServer::Responder([](int conn) {
      static const char kHead[] = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc";
      send(conn, kHead, sizeof kHead - 1, MSG_NOSIGNAL);
      // Silent until the client hangs up (or half a minute).
      for (int i = 0; i < 300; ++i) {
        pollfd p{conn, POLLIN, 0};
        char byte;
        if (poll(&p, 1, 100) > 0 && recv(conn, &byte, 1, 0) <= 0) break;
      }
    })};
    HttpClient client;
    client.useDownloadSetup(nullptr);
    EXPECT_FALSE(client.overallTimeout);
    EXPECT_EQ(client.stallSeconds, 60);
    client.stallSeconds = 1;
    client.URL = server.url("/trickle");
    EXPECT_FALSE(client.get());
    EXPECT_EQ(client.lastError(), u"Operation timed out");
    EXPECT_EQ(client.statusCode(), 0);
  }
}

TEST(HttpHop, TlsHandshakes) {
  orvane::test::TempDir dir;
  std::filesystem::create_directories(dir.path() / "tls");
  orvane::test::FixtureServer server(dir.path() / "requests.log", dir.path() / "tls");
  ASSERT_TRUE(server.running());
  sslTrustTestAuthority((dir.path() / "tls" / "ca.pem").string());
  SslContext context;
  for (int certificate = 0; certificate < 4; ++certificate) {
    SCOPED_TRACE(certificate);
    RecordedEvents events;
    HttpClient client;
    client.useDownloadSetup(&context);
    client.URL = server.secureUrl(certificate, "/ok");
    client.events = &events;
    const auto handshakes = [&] { return events.starting("tls: "); };
    if (certificate == 0) {
      ASSERT_TRUE(client.get()) << narrow(client.lastError());
      EXPECT_EQ(client.statusCode(), 200);
      EXPECT_EQ(client.tlsError(), 0);
      ASSERT_EQ(handshakes().size(), 1u);
      EXPECT_EQ(handshakes()[0].rfind("tls: 0 TLSv1.", 0), 0u) << handshakes()[0];
      EXPECT_LT(events.indexOf("tls: "), events.indexOf("sent: "));
    } else {
      // Self-signed, expired, another host's: a failed request with no status.
      EXPECT_FALSE(client.get());
      EXPECT_EQ(client.statusCode(), 0);
      EXPECT_NE(client.tlsError(), 0);
      EXPECT_EQ(client.lastError().rfind(u"SSL handshake failed: ", 0), 0u) << narrow(client.lastError());
      EXPECT_GT(client.lastError().size(), 22u);
      ASSERT_EQ(handshakes().size(), 1u);
      EXPECT_NE(handshakes()[0].rfind("tls: 0 ", 0), 0u);
      EXPECT_TRUE(events.starting("sent: ").empty());
    }
  }
  sslTrustTestAuthority("");
}
