// A page download of AsyncHttpClient against the engine's fixture server: one table of responses ->
// events in order, status, error, file contents and requests seen (redirects with their methods,
// the limit of location changes, refused locations, failures and limits); credentials kept to the
// first address's origin; TLS failures; a header text refused before connecting; aborting from a
// handler and mid-body; clients deleted from their own requestDone.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/asynchttpclient.h"
#include "platform/sslcontext.h"
#include "tests/app/appfakes.h"
#include "tests/engine/fixture_server.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

std::string narrow(const QString& s) { return s.toStdString(); }

// One download with its events recorded as "kind: text" lines; the file sink is emptied at each
// location change, as the editor's download does.
struct Download {
  explicit Download(const fs::path& file) {
    fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    client = new AsyncHttpClient;
    client->client().useDownloadSetup(nullptr);
    client->client().sinkFd = fd;
    QObject::connect(client, &AsyncHttpClient::command,
                     [this](const QString& l) { add("sent: " + narrow(l)); });
    QObject::connect(client, &AsyncHttpClient::headerData,
                     [this](const QString&, const QString& d) { add("header: " + narrow(d)); });
    QObject::connect(client, &AsyncHttpClient::headerEnd, [this] {
      add("end of headers");
      if (abortAtHeaders) client->abort();
    });
    QObject::connect(client, &AsyncHttpClient::cookie,
                     [this](const QString&, const QString& d) { add("cookie: " + narrow(d)); });
    QObject::connect(client, &AsyncHttpClient::sslHandshakeDone,
                     [this](int code, const QString& m) { add("tls: " + std::to_string(code) + " " + narrow(m)); });
    QObject::connect(client, &AsyncHttpClient::locationChange, [this](const QString& to) {
      add("location: " + narrow(to));
      client->emptySink();
    });
    QObject::connect(client, &AsyncHttpClient::requestDone, [this](int e) {
      add("done: " + std::to_string(e));
      error = e;
      status = client->statusCode();
      reason = narrow(client->reasonPhrase());
      errorText = narrow(client->lastError());
      changes = client->locationChanges();
      ++doneCount;
    });
  }
  ~Download() {
    delete client;
    if (fd >= 0) ::close(fd);
  }
  void add(const std::string& line) {
    EXPECT_EQ(doneCount, 0) << "an event after requestDone: " << line;
    lines.push_back(line);
  }
  // Runs the download until requestDone (a minute at most, so that a fault fails instead of hanging).
  void run(bool post = false) {
    ASSERT_TRUE(client->startRequest(post));
    EXPECT_FALSE(client->ready());
    QEventLoop loop;
    QObject::connect(client, &AsyncHttpClient::requestDone, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::processEvents();
    EXPECT_EQ(doneCount, 1);
    EXPECT_TRUE(client->ready());
  }
  size_t count(const std::string& prefix) const {
    size_t n = 0;
    for (const std::string& l : lines) n += l.compare(0, prefix.size(), prefix) == 0;
    return n;
  }

  int fd = -1;
  AsyncHttpClient* client = nullptr;
  std::vector<std::string> lines;
  bool abortAtHeaders = false;
  int doneCount = 0, error = -1, status = -1, changes = -1;
  std::string reason, errorText;
};

class AsyncDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    qtApp();
    fs::create_directories(dir_.path() / "tls");
    server_ = std::make_unique<FixtureServer>(dir_.path() / "requests.log", dir_.path() / "tls");
    ASSERT_TRUE(server_->running());
  }
  std::string file() const { return (dir_.path() / "download.txt").string(); }
  // The requests the server recorded since the last call.
  std::vector<std::string> newRequests() {
    std::vector<std::string> all = server_->requests();
    std::vector<std::string> fresh(all.begin() + static_cast<long>(std::min(seen_, all.size())), all.end());
    seen_ = all.size();
    return fresh;
  }
  std::string port(bool second = false) const {
    return std::to_string(second ? server_->secondPort() : server_->firstPort());
  }

  TempDir dir_;
  std::unique_ptr<FixtureServer> server_;
  size_t seen_ = 0;
};

TEST_F(AsyncDownload, ResponsesEventsAndRequests) {
  struct Row {
    const char* name;
    bool post;
    std::string path;
    int error;
    int status;
    int changes;
    std::string errorText;
    std::string file;                   // what the sink holds at the end ("*": not checked)
    std::vector<std::string> requests;  // "METHOD path" of each request, with " body" for a POST
    int64_t limit = 0;
    int stall = 0;
  };
  const std::string refusedFile = "/redirect/302?to=" + QUrl::toPercentEncoding("file:///etc/passwd").toStdString();
  const std::string refusedFtp = "/redirect/302?to=" + QUrl::toPercentEncoding("ftp://127.0.0.1/x").toStdString();
  const Row rows[] = {
      {"200 into a file", false, "/ok", 0, 200, 0, "", "hello\n", {"GET /ok"}},
      {"404", false, "/missing", 0, 404, 0, "", "hello\n", {"GET /missing"}},
      {"301 after a POST", true, "/redirect/301?to=/echo", 0, 200, 1, "", "GET ",
       {"POST /redirect/301?to=/echo a=1", "GET /echo"}},
      {"302 after a POST", true, "/redirect/302?to=/echo", 0, 200, 1, "", "GET ",
       {"POST /redirect/302?to=/echo a=1", "GET /echo"}},
      {"303 after a POST", true, "/redirect/303?to=/echo", 0, 200, 1, "", "GET ",
       {"POST /redirect/303?to=/echo a=1", "GET /echo"}},
      {"307 keeps the method and the body", true, "/redirect/307?to=/echo", 0, 200, 1, "", "POST a=1",
       {"POST /redirect/307?to=/echo a=1", "POST /echo a=1"}},
      {"six redirects: five followed, the sixth final", false, "/chain/6", 0, 302, 5, "", "hello\n",
       {"GET /chain/6", "GET /chain/5", "GET /chain/4", "GET /chain/3", "GET /chain/2", "GET /chain/1"}},
      {"a loop stops at five", false, "/loop", 0, 302, 5, "", "*",
       {"GET /loop", "GET /loop", "GET /loop", "GET /loop", "GET /loop", "GET /loop"}},
      {"Location to file:", false, refusedFile, AsyncHttpClient::kRedirectRefused, 302, 0,
       "Redirect to a refused address", "*", {"GET " + refusedFile}},
      {"Location to ftp:", false, refusedFtp, AsyncHttpClient::kRedirectRefused, 302, 0,
       "Redirect to a refused address", "*", {"GET " + refusedFtp}},
      {"a reset mid-body", false, "/resetbody", AsyncHttpClient::kRequestFailed, 0, 0, "*", "*",
       {"GET /resetbody"}},
      {"a huge body, announced", false, "/huge", AsyncHttpClient::kRequestFailed, 0, 0, "Response body too large", "",
       {"GET /huge"}, 64 * 1024},
      {"a huge body, not announced", false, "/stream", AsyncHttpClient::kRequestFailed, 0, 0,
       "Response body too large", "*", {"GET /stream"}, 64 * 1024},
      {"a server that goes silent", false, "/slow", AsyncHttpClient::kRequestFailed, 0, 0, "Operation timed out", "",
       {"GET /slow"}, 0, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Download d(file());
    d.client->client().URL = server_->url(row.path);
    if (row.post) d.client->client().setRequestBody("a=1");
    if (row.limit) d.client->client().maxResponseBytes = row.limit;
    if (row.stall) d.client->client().stallSeconds = row.stall;
    d.run(row.post);
    EXPECT_EQ(d.error, row.error);
    EXPECT_EQ(d.status, row.status);
    EXPECT_EQ(d.changes, row.changes);
    if (row.errorText != "*") {
      EXPECT_EQ(d.errorText, row.errorText);
    }
    if (row.error == 0) {
      EXPECT_TRUE(d.errorText.empty());
    }
    if (row.file != "*") {
      EXPECT_EQ(readFileBytes(file()), row.file);
    }
    EXPECT_EQ(d.lines.back(), "done: " + std::to_string(row.error));
    EXPECT_EQ(d.count("location: "), static_cast<size_t>(row.changes));
    std::vector<std::string> seen;
    for (const std::string& r : newRequests()) {
      auto field = [&](const std::string& name) {
        size_t at = r.find("\"" + name + "\": \"");
        if (at == std::string::npos) return std::string();
        at += name.size() + 5;
        return r.substr(at, r.find('"', at) - at);
      };
      std::string entry = field("method") + " " + field("path");
      if (field("method") == "POST") entry += " " + field("body");
      seen.push_back(entry);
    }
    EXPECT_EQ(seen, row.requests);
  }

  // The events of one redirect, in order: the first hop's lines, the change, the second hop's.
  Download d(file());
  d.client->client().URL = server_->url("/moved301");
  d.run();
  std::vector<std::string> kinds;
  for (const std::string& l : d.lines) {
    std::string kind = l.substr(0, l.find(':'));
    if (kinds.empty() || kinds.back() != kind) kinds.push_back(kind);
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"sent", "header", "end of headers", "location", "sent", "header",
                                             "end of headers", "done"}));
  EXPECT_EQ(d.lines[0], "sent: GET /moved301 HTTP/1.1");
  EXPECT_EQ(narrow(d.client->location()), narrow(QString::fromStdU16String(server_->url("/ok"))));
}

TEST_F(AsyncDownload, RequestVersionAgentAndRefusedHeaderTexts) {
  for (bool old : {false, true}) {
    Download d(file());
    d.client->client().URL = server_->url("/ok");
    if (old) d.client->client().RequestVer = u"1.0";
    else d.client->client().Agent = u"Tester/1.0";
    d.run();
    EXPECT_EQ(d.status, 200);
    const auto seen = newRequests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].find(old ? "\"version\": \"HTTP/1.0\"" : "\"version\": \"HTTP/1.1\""), std::string::npos);
    EXPECT_NE(seen[0].find(old ? "\"agent\": null" : "\"agent\": \"Tester/1.0\""), std::string::npos) << seen[0];
  }
  // An agent with a line break: refused before any connection.
  Download d(file());
  d.client->client().URL = server_->url("/ok");
  d.client->client().Agent = u"Tester\r\nX-Injected: 1";
  d.run();
  EXPECT_EQ(d.error, AsyncHttpClient::kRequestFailed);
  EXPECT_EQ(d.errorText, "invalid header value");
  EXPECT_EQ(d.lines, std::vector<std::string>{"done: 1"});
  EXPECT_TRUE(newRequests().empty());
}

TEST_F(AsyncDownload, CredentialsStayWithTheFirstOrigin) {
  auto to = [](const std::string& address) {
    return "/redirect/302?to=" + QUrl::toPercentEncoding(QString::fromStdString(address)).toStdString();
  };
  const std::string first = "http://127.0.0.1:" + port();
  const std::string second = "http://127.0.0.1:" + port(true);
  struct Row {
    const char* name;
    std::u16string url;
    int status;
    std::vector<bool> auth;  // per request
  };
  const Row rows[] = {
      {"the first origin", server_->url("/auth"), 200, {true}},
      {"another port", server_->url("/other/auth"), 401, {true, false}},
      {"127.0.0.1 to localhost", server_->url(to("http://localhost:" + port() + "/auth")), 401, {true, false}},
      {"https down to http", server_->secureUrl(0, "/downgrade"), 401, {true, false}},
      {"a hop back to the first origin", server_->url(to(second + to(first + "/auth"))), 200, {true, false, true}},
  };
  sslTrustTestAuthority((dir_.path() / "tls" / "ca.pem").string());
  SslContext context;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Download d(file());
    d.client->client().useDownloadSetup(&context);
    d.client->client().sinkFd = d.fd;
    d.client->client().URL = row.url;
    d.client->client().Username = u"user";
    d.client->client().Password = u"secret";
    d.run();
    EXPECT_EQ(d.status, row.status);
    std::vector<bool> auth;
    for (const std::string& r : newRequests()) auth.push_back(r.find("\"auth\": true") != std::string::npos);
    EXPECT_EQ(auth, row.auth);
    for (const std::string& l : d.lines) {
      EXPECT_EQ(l.find("secret"), std::string::npos) << l;
      EXPECT_EQ(l.find("dXNlcjpzZWNyZXQ"), std::string::npos) << l;
    }
  }
  // A cookie's value shows in no display form.
  Download d(file());
  d.client->client().URL = server_->url("/setcookie");
  d.client->client().Cookie = u"sid=abc123";
  d.run();
  EXPECT_EQ(d.count("cookie: session=[hidden]; Path=/"), 1u);
  EXPECT_EQ(d.count("sent: Cookie: sid=[hidden]"), 1u);
  for (const std::string& l : d.lines) {
    EXPECT_EQ(l.find("s3cr3t-value"), std::string::npos) << l;
    EXPECT_EQ(l.find("abc123"), std::string::npos) << l;
  }
  newRequests();

  // TLS: the authority the test build trusts passes; the self-signed, expired and wrong-host
  // certificates end as failed requests with the TLS code, no status and the fault as the reason.
  for (int certificate = 0; certificate < 4; ++certificate) {
    SCOPED_TRACE(certificate);
    Download t(file());
    t.client->client().useDownloadSetup(&context);
    t.client->client().sinkFd = t.fd;
    t.client->client().URL = server_->secureUrl(certificate, "/ok");
    t.run();
    if (certificate == 0) {
      EXPECT_EQ(t.error, 0);
      EXPECT_EQ(t.status, 200);
      EXPECT_EQ(t.count("tls: 0 TLSv1."), 1u);
    } else {
      EXPECT_NE(t.error, 0);
      EXPECT_NE(t.error, AsyncHttpClient::kRequestFailed);
      EXPECT_EQ(t.status, 0);
      EXPECT_EQ(t.errorText.rfind("SSL handshake failed: ", 0), 0u) << t.errorText;
      EXPECT_EQ(t.count("tls: 0 "), 0u);
      EXPECT_EQ(t.count("tls: "), 1u);
    }
  }
  sslTrustTestAuthority("");
}

TEST_F(AsyncDownload, AbortsAndDeletions) {
  // From inside an event, and mid-body from a timer: one requestDone, nothing after it.
  for (bool fromEvent : {true, false}) {
    SCOPED_TRACE(fromEvent ? "from the end of the headers" : "mid-body");
    Download d(file());
    d.client->client().URL = server_->url("/huge");  // 5 GB announced, a byte a second
    d.client->client().maxResponseBytes = int64_t(10) << 30;
    d.abortAtHeaders = fromEvent;
    if (!fromEvent) QTimer::singleShot(1500, d.client, [&d] { d.client->abort(); });
    d.run();
    EXPECT_EQ(d.error, AsyncHttpClient::kRequestAborted);
    EXPECT_EQ(d.errorText, "Request aborted");
    QCoreApplication::processEvents();
    EXPECT_EQ(d.lines.back(), "done: 2");
  }

  // Twenty at once, each deleted from its own requestDone.
  int done = 0;
  QEventLoop loop;
  for (int i = 0; i < 20; ++i) {
    auto* client = new AsyncHttpClient;
    client->client().URL = server_->url("/delay/" + std::to_string(50 + 10 * i));
    QObject::connect(client, &AsyncHttpClient::requestDone, client, [client, &done, &loop](int error) {
      EXPECT_EQ(error, 0);
      EXPECT_EQ(client->statusCode(), 200);
      client->deleteLater();
      if (++done == 20) loop.quit();
    });
    ASSERT_TRUE(client->startRequest(false));
  }
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_EQ(done, 20);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // A client deleted while its download runs delivers nothing.
  bool delivered = false;
  {
    AsyncHttpClient gone;
    gone.client().URL = server_->url("/delay/300");
    QObject::connect(&gone, &AsyncHttpClient::requestDone, [&delivered](int) { delivered = true; });
    ASSERT_TRUE(gone.startRequest(false));
  }
  QEventLoop wait;
  QTimer::singleShot(800, &wait, &QEventLoop::quit);
  wait.exec();
  EXPECT_FALSE(delivered);
}

}  // namespace
}  // namespace orvane::test
