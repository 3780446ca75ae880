#include "app/asynchttpclient.h"

#include <QCoreApplication>
#include <QPointer>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Notes the length a GET's response announces, for the GUI thread to read while the body arrives;
// a new status line (an interim or another response) forgets the last one.
class LengthWatch : public HttpHopEvents {
 public:
  std::atomic<qint64> announced{-1};

  void onCommand(const std::u16string&) override {}
  void onHeaderData(const std::u16string& line, const std::u16string&) override {
    static constexpr std::u16string_view kName = u"content-length:";
    if (line.rfind(u"HTTP/", 0) == 0) {
      announced.store(-1);
      return;
    }
    if (line.size() <= kName.size()) return;
    for (size_t i = 0; i < kName.size(); ++i) {
      char16_t c = line[i];
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
      if (c != kName[i]) return;
    }
    qint64 value = 0;
    bool digits = false;
    for (size_t i = kName.size(); i < line.size(); ++i) {
      const char16_t c = line[i];
      if (c == u' ' || c == u'\t') {
        if (digits) break;
        continue;
      }
      if (c < u'0' || c > u'9' || value > (INT64_MAX - 9) / 10) return;
      value = value * 10 + (c - u'0');
      digits = true;
    }
    if (digits) announced.store(value);
  }
  bool onHeaderEnd() override { return true; }
  void onCookie(const std::u16string&, const std::u16string&) override {}
  void onSslHandshakeDone(int, const std::u16string&) override {}
};

}  // namespace

// What the worker and the GUI thread share: the worker owns nothing else, so the client lives
// until the worker is done even when the object that started it is gone.
struct AsyncHttpClient::Shared {
  HttpClient client;
  LengthWatch lengthWatch;  // a GET's announced length
  QPointer<AsyncHttpClient> owner;  // read and cleared on the GUI thread only

  // A page download's hops.
  std::mutex lock;
  std::condition_variable gate;  // a location change handled, or the download aborted
  bool aborted = false;
  HttpClient* hop = nullptr;     // the hop running now
  uint64_t handled = 0;          // location changes handled on the GUI thread
};

// What one hop leaves for the GUI thread.
struct AsyncHttpClient::HopReport {
  int status = 0;
  QString reason, error, contentType, location;
  qint64 contentLength = -1;
  int locationChanges = 0;
};

namespace {

using SharedPtr = std::shared_ptr<AsyncHttpClient::Shared>;

// Runs fn on the GUI thread with the object, when it still exists then; events queued this way
// from one worker arrive in the order they were sent.
void toGuiThread(const SharedPtr& shared, std::function<void(AsyncHttpClient*)> fn) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  QMetaObject::invokeMethod(
      app,
      [shared, fn = std::move(fn)] {
        if (AsyncHttpClient* owner = shared->owner.data()) fn(owner);
      },
      Qt::QueuedConnection);
}

QString qText(const std::u16string& s) { return QString::fromStdU16String(s); }

bool isHttpAddress(const std::u16string& url) {
  auto startsWith = [&](std::u16string_view prefix) {
    if (url.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
      char16_t c = url[i];
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
      if (c != prefix[i]) return false;
    }
    return true;
  };
  return startsWith(u"http://") || startsWith(u"https://");
}

// Passes a hop's events on to the GUI thread; the end of the headers stops nothing by itself (the
// handler aborts the download when it wants it stopped).
class HopForwarder : public HttpHopEvents {
 public:
  HopForwarder(SharedPtr shared) : shared_(std::move(shared)) {}
  void onCommand(const std::u16string& line) override {
    toGuiThread(shared_, [l = qText(line)](AsyncHttpClient* o) { emit o->command(l); });
  }
  void onHeaderData(const std::u16string& line, const std::u16string& display) override {
    toGuiThread(shared_,
                [l = qText(line), d = qText(display)](AsyncHttpClient* o) { emit o->headerData(l, d); });
  }
  bool onHeaderEnd() override {
    toGuiThread(shared_, [](AsyncHttpClient* o) { emit o->headerEnd(); });
    std::lock_guard<std::mutex> guard(shared_->lock);
    return !shared_->aborted;
  }
  void onCookie(const std::u16string& value, const std::u16string& display) override {
    toGuiThread(shared_,
                [v = qText(value), d = qText(display)](AsyncHttpClient* o) { emit o->cookie(v, d); });
  }
  void onSslHandshakeDone(int code, const std::u16string& message) override {
    toGuiThread(shared_,
                [code, m = qText(message)](AsyncHttpClient* o) { emit o->sslHandshakeDone(code, m); });
  }

 private:
  SharedPtr shared_;
};

AsyncHttpClient::HopReport reportOf(const HttpClient& hop, int changes) {
  AsyncHttpClient::HopReport r;
  r.status = hop.statusCode();
  r.reason = qText(hop.reasonPhrase());
  r.error = qText(hop.lastError());
  r.contentType = qText(hop.contentType());
  r.contentLength = hop.contentLength();
  r.location = qText(hop.location());
  r.locationChanges = changes;
  return r;
}

// The hops of one page download, on the worker thread.
void runDownload(const SharedPtr& shared, bool post, int maxChanges) {
  HttpClient request;
  {
    std::lock_guard<std::mutex> guard(shared->lock);
    request.copyRequestFrom(shared->client);
  }
  const std::u16string firstAddress = request.URL;
  HopForwarder forwarder(shared);
  AsyncHttpClient::HopReport report;
  int error = 0;
  int changes = 0;
  QString followed;  // the address of the last redirect followed
  for (;;) {
    auto hop = std::make_unique<HttpClient>();
    hop->copyRequestFrom(request);
    hop->CredentialsOrigin = firstAddress;
    hop->events = &forwarder;
    if (!post) hop->clearRequestBody();
    bool aborted;
    {
      std::lock_guard<std::mutex> guard(shared->lock);
      aborted = shared->aborted;
      if (!aborted) shared->hop = hop.get();
    }
    const bool answered = !aborted && (post ? hop->post() : hop->get());
    {
      std::lock_guard<std::mutex> guard(shared->lock);
      shared->hop = nullptr;
      aborted = shared->aborted;
    }
    report = reportOf(*hop, changes);
    if (report.location.isEmpty()) report.location = followed;
    if (aborted) {
      error = AsyncHttpClient::kRequestAborted;
      report.error = QStringLiteral("Request aborted");
      break;
    }
    if (!answered) {
      error = hop->tlsError() ? hop->tlsError() : AsyncHttpClient::kRequestFailed;
      break;
    }
    const int s = hop->statusCode();
    const bool redirect = (s == 301 || s == 302 || s == 303 || s == 307 || s == 308) && !hop->rawLocation().empty();
    if (!redirect || changes >= maxChanges) break;  // past the limit the last 3xx is the final response
    const std::u16string next = hop->location();
    if (next.empty() || !isHttpAddress(next)) {
      error = AsyncHttpClient::kRedirectRefused;
      report.error = QStringLiteral("Redirect to a refused address");
      break;
    }
    ++changes;
    report.locationChanges = changes;
    if (s == 303 || ((s == 301 || s == 302) && post)) post = false;

    // The GUI thread hears of the change before the next hop starts; its handler may change the
    // Cookie header and empty the sink, so the next hop waits for it.
    uint64_t awaited;
    {
      std::lock_guard<std::mutex> guard(shared->lock);
      awaited = shared->handled + 1;
    }
    bool posted = false;
    if (QCoreApplication* app = QCoreApplication::instance()) {
      posted = true;
      QMetaObject::invokeMethod(
          app,
          [shared, report, next] {
            if (AsyncHttpClient* owner = shared->owner.data()) {
              owner->takeReportForLocationChange(report);
              emit owner->locationChange(QString::fromStdU16String(next));
            } else {
              std::lock_guard<std::mutex> guard(shared->lock);
              shared->aborted = true;
            }
            {
              std::lock_guard<std::mutex> guard(shared->lock);
              ++shared->handled;
            }
            shared->gate.notify_all();
          },
          Qt::QueuedConnection);
    }
    {
      std::unique_lock<std::mutex> wait(shared->lock);
      if (!posted) shared->aborted = true;
      shared->gate.wait(wait, [&] { return shared->handled >= awaited || shared->aborted; });
      if (shared->aborted) {
        error = AsyncHttpClient::kRequestAborted;
        report.error = QStringLiteral("Request aborted");
        break;
      }
      request.Cookie = shared->client.Cookie;
    }
    request.URL = next;
    followed = qText(next);
  }
  toGuiThread(shared, [report, error](AsyncHttpClient* o) {
    o->takeReport(report);
    emit o->requestDone(error);
  });
}

}  // namespace

AsyncHttpClient::AsyncHttpClient(QObject* parent) : QObject(parent), shared_(std::make_shared<Shared>()) {
  shared_->owner = this;
}

AsyncHttpClient::~AsyncHttpClient() {
  abort();
}

HttpClient& AsyncHttpClient::client() {
  return shared_->client;
}

bool AsyncHttpClient::getAsync() {
  if (running_) return false;
  std::shared_ptr<Shared> shared = shared_;
  shared->lengthWatch.announced.store(-1);
  if (!shared->client.events) shared->client.events = &shared->lengthWatch;
  std::thread worker([shared] {
    shared->client.get();
    // The result goes to the GUI thread; the object may have gone in the meantime.
    if (QCoreApplication* app = QCoreApplication::instance()) {
      QMetaObject::invokeMethod(
          app,
          [shared] {
            if (AsyncHttpClient* owner = shared->owner.data()) owner->deliver();
          },
          Qt::QueuedConnection);
    }
  });
  worker.detach();
  running_ = true;
  return true;
}

bool AsyncHttpClient::startRequest(bool post) {
  if (running_) return false;
  {
    std::lock_guard<std::mutex> guard(shared_->lock);
    shared_->aborted = false;
  }
  contentType_.clear();
  contentLength_ = -1;
  location_.clear();
  locationChanges_ = 0;
  status_ = 0;
  reason_.clear();
  error_.clear();
  std::shared_ptr<Shared> shared = shared_;
  const int maxChanges = maxLocationChanges;
  std::thread worker([shared, post, maxChanges] { runDownload(shared, post, maxChanges); });
  worker.detach();
  running_ = true;
  return true;
}

void AsyncHttpClient::abort() {
  shared_->client.abort();
  {
    std::lock_guard<std::mutex> guard(shared_->lock);
    shared_->aborted = true;
    if (shared_->hop) shared_->hop->abort();
  }
  shared_->gate.notify_all();
}

qint64 AsyncHttpClient::bytesReceived() const {
  const int fd = shared_->client.sinkFd;
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return -1;
  return qint64(st.st_size);
}

qint64 AsyncHttpClient::announcedLength() const {
  return shared_->lengthWatch.announced.load();
}

bool AsyncHttpClient::emptySink() {
  return HttpClient::emptySink(shared_->client.sinkFd);
}

QByteArray AsyncHttpClient::takeBody() {
  return std::exchange(body_, QByteArray());
}

void AsyncHttpClient::takeReportForLocationChange(const HopReport& report) {
  status_ = report.status;
  reason_ = report.reason;
  contentType_ = report.contentType;
  contentLength_ = report.contentLength;
  location_ = report.location;
  locationChanges_ = report.locationChanges;
}

void AsyncHttpClient::takeReport(const HopReport& report) {
  takeReportForLocationChange(report);
  error_ = report.error;
  running_ = false;
}

void AsyncHttpClient::deliver() {
  HttpClient& c = shared_->client;
  running_ = false;
  status_ = c.statusCode();
  reason_ = QString::fromStdU16String(c.reasonPhrase());
  error_ = QString::fromStdU16String(c.lastError());
  contentType_ = QString::fromStdU16String(c.contentType());
  contentLength_ = c.contentLength();
  const std::string body = c.takeResponseBody();
  body_ = QByteArray(body.data(), static_cast<qsizetype>(body.size()));
  emit finished(status_, reason_, body_);
}
