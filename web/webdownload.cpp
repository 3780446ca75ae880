#include "web/webdownload.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <fcntl.h>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "app/asynchttpclient.h"
#include "app/cursorguard.h"
#include "app/editorapplication.h"
#include "app/enginebinding.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "app/sslcontext.h"
#include "core/codepages.h"
#include "core/httpdefaults.h"
#include "core/pathprocessorw.h"
#include "document/document.h"
#include "web/downloadprogresswindow.h"

namespace {

constexpr const char16_t* kFailedCaption = u"Orvane: Open From The Web Failed";

WebDownloadHost& host() {
  static WebDownloadHost installed;
  return installed;
}

QWidget* mainWindow() { return host().mainWindow ? host().mainWindow() : nullptr; }

void setStatusText(const std::u16string& text, int flags) {
  if (DocumentWindowServices* main = documentWindowServices()) main->setStatusBarText(text.c_str(), flags);
}

std::u16string engineCookiesFor(const std::u16string& address) {
  if (!QEL.QELGetCookies) return {};
  char16_t* cookies = QEL.QELGetCookies(address.c_str());
  if (!cookies) return {};
  std::u16string text(cookies);
  if (QEL.QELFreeObject) QEL.QELFreeObject(cookies);
  return text;
}

DownloadProgressWindow* windowOf(WebRequest* request) {
  return request ? dynamic_cast<DownloadProgressWindow*>(request->progressWindow) : nullptr;
}

// A box about the download: owned by its progress window while that lives (error icon, brought to
// the foreground), else through the main window's message function.
void showDownloadBox(WebRequest* request, const std::u16string& instruction, const char16_t* caption,
                     const std::u16string& footer) {
  MessageBoxRequest box;
  if (!footer.empty()) box.setFooterInfo(footer.c_str(), 0);
  if (DownloadProgressWindow* window = windowOf(request)) {
    showMessageBox(window, u"", caption, mb::kErrorBox, instruction.c_str(), &box);
  } else if (DocumentWindowServices* main = documentWindowServices()) {
    main->showMessage(u"", caption, 1, instruction.c_str(), &box);
  }
}

bool equalsNoCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         u_strncasecmp(a.data(), b.data(), static_cast<int32_t>(a.size()), U_FOLD_CASE_DEFAULT) == 0;
}

// The receiving file, opened for writing only as the user's own regular file (no link followed)
// and emptied; -1 otherwise, with why in reason. The open never waits: a FIFO (or another special
// file) is refused at once instead of blocking until something reads it.
int openReceivingFile(const StrStoreW& path, std::u16string& reason) {
  if (path.isEmpty()) {
    reason = u"No file is named to receive the document";
    return -1;
  }
  const QString name = QString::fromStdU16String(path.toU16String());
  const QByteArray local = name.toLocal8Bit();
  const int fd = ::open(local.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int error = errno;
    struct stat facts {};
    const bool special = ::lstat(local.constData(), &facts) == 0 && !S_ISREG(facts.st_mode);
    reason = special ? (u"The file that receives the document is not a regular file: " + name.toStdU16String())
                     : (u"Cannot create the file that receives the document (" +
                        QString::fromLocal8Bit(std::strerror(error)).toStdU16String() + u"): " + name.toStdU16String());
    return -1;
  }
  struct stat facts {};
  if (::fstat(fd, &facts) != 0 || !S_ISREG(facts.st_mode) || facts.st_uid != ::geteuid() ||
      ::ftruncate(fd, 0) != 0) {
    reason = S_ISREG(facts.st_mode)
                 ? u"Cannot use the file that receives the document: " + name.toStdU16String()
                 : u"The file that receives the document is not a regular file: " + name.toStdU16String();
    ::close(fd);
    return -1;
  }
  // Writes to a regular file do not block anyway; the flag goes back to its ordinary state.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

std::u16string decimal(int value) { return StrStoreW(int32_t(value)).toU16String(); }

}  // namespace

void setWebDownloadHost(WebDownloadHost installed) { host() = std::move(installed); }

void enableMainWindowsForDownload(bool enabled) {
  if (host().setMainWindowsEnabled) host().setMainWindowsEnabled(enabled);
}

// ---- The client ----

WebDownloadClient::WebDownloadClient(WebRequest* request)
    : http_(std::make_unique<AsyncHttpClient>()), events_(request) {
  AsyncHttpClient* http = http_.get();
  QObject::connect(http, &AsyncHttpClient::command, http,
                   [this](const QString& line) { events_.onCommand(this, line.toStdU16String()); });
  QObject::connect(http, &AsyncHttpClient::headerData, http,
                   [this](const QString& line, const QString& display) {
                     lastResponse_ = line.toStdU16String();
                     lastDisplay_ = display.toStdU16String();
                     events_.onHeaderData(this);
                   });
  QObject::connect(http, &AsyncHttpClient::cookie, http,
                   [this](const QString& value, const QString& display) {
                     events_.onCookie(this, value.toStdU16String(), display.toStdU16String());
                   });
  QObject::connect(http, &AsyncHttpClient::sslHandshakeDone, http, [this](int code, const QString& message) {
    events_.onSslHandshakeDone(this, code, message.toStdU16String());
  });
  QObject::connect(http, &AsyncHttpClient::locationChange, http, [this](const QString& next) {
    events_.onLocationChange(this);
    hopUrl_ = next.toStdU16String();
  });
  QObject::connect(http, &AsyncHttpClient::requestDone, http,
                   [this](int error) { onRequestDone(events_.request(), this, error); });
}

WebDownloadClient::~WebDownloadClient() {
  http_.reset();
  closeSink();
}

bool WebDownloadClient::ready() const { return http_->ready(); }
void WebDownloadClient::abort() { http_->abort(); }
std::u16string WebDownloadClient::location() const { return http_->location().toStdU16String(); }
std::u16string WebDownloadClient::contentType() const { return http_->contentType().toStdU16String(); }
void WebDownloadClient::setCookie(std::u16string_view cookie) { http_->client().Cookie = std::u16string(cookie); }
void WebDownloadClient::emptyReceivedBody() { http_->emptySink(); }
int WebDownloadClient::statusCode() const { return http_->statusCode(); }

std::u16string WebDownloadClient::reasonPhrase() const {
  // A request that got no response (a refused connection, a TLS failure, an abort) has the
  // client's error text as its reason.
  if (!http_->reasonPhrase().isEmpty()) return http_->reasonPhrase().toStdU16String();
  return http_->lastError().toStdU16String();
}

void WebDownloadClient::closeSink() {
  if (sinkFd >= 0) ::close(sinkFd);
  sinkFd = -1;
  http_ ? void(http_->client().sinkFd = -1) : void();
}

bool WebDownloadClient::start(bool post) {
  hopUrl_ = http_->client().URL;
  return http_->startRequest(post);
}

// ---- The download ----

int checkHttpsAvailable(WebRequest* request) {
  const std::u16string_view url = request->url.view();
  const bool https = url.size() >= 6 && equalsNoCase(url.substr(0, 6), u"https:");
  if (!https) {
    request->flags &= ~WebRequest::kHttps;
    return 0;
  }
  request->flags |= WebRequest::kHttps;
  if (isHttpsAvailable()) return 0;
  MessageBoxRequest box;
  box.setFooterInfo(u"Reinstalling this application may restore the needed libraries.", 0);
  setStatusText(u"Can't open HTTPS links.", 2);
  showMessageBox(mainWindow(),
                 u"HTTPS is supported with the required encryption libraries but the libraries do not appear "
                 u"to be available.",
                 kFailedCaption, mb::kErrorBox, u"Can't open HTTPS links.", &box);
  return -3;
}

int downloadWebDocument(WebRequest* request) {
  if (!request) return -1;
  if (request->httpClient && !request->httpClient->ready()) {
    request->result = -4;
    return -4;
  }
  if (checkHttpsAvailable(request) == -3) {
    request->result = -3;
    return -3;
  }
  CursorStateGuard waitCursor(nullptr, CursorStateGuard::kScreenCursor);
  waitCursor.showWaitCursor();
  request->result = 0;
  request->flags &= ~WebRequest::kRedirected;
  request->location.setString(u"");
  request->currentUrl.setString(u"");
  request->contentType.setString(u"");
  request->responseCharset.setString(u"");
  request->mediaType = nullptr;
  request->downloadFlags &= ~(WebRequest::kRequestDone | WebRequest::kDownloadAborted |
                              WebRequest::kBinaryRefused);
  setWithoutFragment(request->currentUrl, request->url.c_str());
  const std::u16string opening = u"Opening \"" + request->currentUrl.toU16String() + u"\"...";
  setStatusText(opening, 4);

  auto* window = new (std::nothrow) DownloadProgressWindow(mainWindow());
  if (!window) {
    request->result = -5;
    return -5;
  }
  window->setRequest(request);
  window->MainLabel->setText(QString::fromStdU16String(opening));
  window->setWindowTitle(QStringLiteral("Orvane: Open Progress - ") +
                         QString::fromStdU16String(request->currentUrl.toU16String()));
  window->show();

  request->httpClient.reset();
  auto owned = std::make_unique<WebDownloadClient>(request);
  WebDownloadClient* client = owned.get();
  request->httpClient = std::move(owned);
  HttpClient& http = client->http().client();
  http.useDownloadSetup(getSslContext());
  http.URL = request->currentUrl.toU16String();
  if (RuntimeState* state = appEngineState()) {
    int handle = state->editorJobHandle.load();
    if (handle < 0) {
      try {
        handle = RuntimeState::loadDLLConfig(state);
      } catch (const std::exception&) {
        handle = -1;
      }
    }
    configureHttpProxy(&http, handle);
  }
  http.Agent = std::u16string(request->agentText());
  http.AcceptLanguage = request->acceptLanguage.toU16String();
  http.keepAlive = true;
  http.RequestVer = (request->flags & WebRequest::kHttp10) ? u"1.0" : u"1.1";
  client->http().maxLocationChanges = kWebDownloadMaxLocationChanges;
  if (!(request->flags & WebRequest::kNoCookies)) http.Cookie = engineCookiesFor(http.URL);
  if (request->flags & WebRequest::kHasCredentials) {
    http.Username = request->userName().toU16String();
    http.Password = request->password().toU16String();
  }
  // The proxy's own credentials are never shown.
  window->addLine(http.Proxy.empty() ? u"Proxy> No proxy being used"
                                     : u"Proxy> Using proxy '" + http.Proxy + u":" + http.ProxyPort + u"'");
  request->responseHeaders.clear();

  const bool post = request->sendStream != nullptr;
  std::u16string reason;
  client->sinkFd = openReceivingFile(request->downloadFile, reason);
  http.sinkFd = client->sinkFd;
  bool started = client->sinkFd >= 0;
  if (started) {
    if (post) setFormPostBody(&http, request->sendStream.get(), 0);
    started = client->start(post);
  }
  if (!started) {
    client->closeSink();
    window->finish();
    const std::u16string content = u"Failed: " + (reason.empty() ? std::u16string(u"[no reason given]") : reason);
    setStatusText(content, 2);
    showMessageBox(mainWindow(), content.c_str(), kFailedCaption, mb::kErrorBox, u"Failed.", nullptr);
    request->result = -1;
    // Nothing will end this download: a caller that waits gets its answer at once.
    return -1;
  }

  if (request->downloadFlags & WebRequest::kRequestWaitUntilDone) {
    enableMainWindowsForDownload(false);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&loop, request] {
      if (request->downloadFlags & WebRequest::kRequestDone) loop.quit();
    });
    // The program closing meanwhile aborts the download first.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &loop,
                     [request] { request->abortRequest(); });
    poll.start(20);
    if (!(request->downloadFlags & WebRequest::kRequestDone)) loop.exec();
    enableMainWindowsForDownload(true);
  }
  return request->result;
}

void checkBinaryMediaType(WebRequest* request, WebDownloadClient* client, WebRequest* tagRequest) {
  if (!client || !tagRequest || (tagRequest->downloadFlags & WebRequest::kBinaryRefused)) return;
  std::u16string mediaType = client->contentType();
  mediaType = mediaType.substr(0, std::min(mediaType.find(u';'), mediaType.size()));
  if (!QEL.QELGetInteger5EZW || QEL.QELGetInteger5EZW(25013, mediaType.c_str()) == 0) return;
  tagRequest->downloadFlags |= WebRequest::kBinaryRefused;
  showDownloadBox(request, u"Sorry, can't open \"" + mediaType + u"\" documents in the editor.",
                  u"Orvane: Open From The Web",
                  u"This appears to be a media type that contains binary content. Such media types should not be "
                  u"edited or viewed in a text editor.");
}

void onRequestDone(WebRequest* request, WebDownloadClient* sender, int error) {
  if (!request) return;
  if (request->progressWindow) {
    request->progressWindow->addLine(u"");
    request->progressWindow->addLine(u"-- Request Done --");
  }
  if (!sender) return;
  const int status =
      (request->downloadFlags & WebRequest::kDownloadAborted) ? -1 : sender->statusCode();
  std::u16string reason = sender->reasonPhrase();
  if (request->progressWindow) {
    if (status >= 0) request->progressWindow->addLine(u"StatusCode   = " + decimal(status));
    request->progressWindow->addLine(u"ReasonPhrase = " + reason);
  }
  request->downloadFlags &= ~WebRequest::kBinaryRefused;
  const bool success = error == 0 && status >= 0 && status <= 399 && status != 301;
  if (success) {
    checkBinaryMediaType(request, sender, request);
  } else {
    request->result = -1;
    if (request->progressWindow) request->progressWindow->markDone();
    if (reason.empty()) reason = u"[no reason given]";
    std::u16string message;
    if (status == -1) {
      message = reason;
    } else {
      // No response at all (a name that does not resolve, a refused connection) has no status to
      // name: the client's reason says why.
      message = status == 0 ? u"Failed: " + reason : u"Failed: " + decimal(status) + u" " + reason;
      if (status != 401 && status != 403 && status != 404 && status != 410)
        message += u"; You may want to check your network connection and proxy settings.";
    }
    // The status bar says it too, in place of the "Opening" text.
    setStatusText(message, 2);
    // A TLS failure (no response; the client's code is libcurl's TLS code) points at the handshake.
    const bool tlsFailure = error != 0 && error != AsyncHttpClient::kRequestFailed &&
                            error != AsyncHttpClient::kRequestAborted &&
                            error != AsyncHttpClient::kRedirectRefused;
    std::u16string footer;
    if (tlsFailure)
      footer = u"More info: " + request->sslHandshakeMessage.toU16String();
    else if (status == 410)
      footer = u"An HTTP 410 response code means that the client (in this case Orvane) was able to make a request "
               u"to the server but the requested resource was taken away and is not coming back (it's "
               u"permanently gone).";
    else if (status == 404)
      footer = u"Check the URL to make sure it is correct. An HTTP 404 response code means that the client (in "
               u"this case Orvane) was able to make a request to the server but the server was not able to find "
               u"what was requested or was configured to not fulfill the request and could not reveal the reason "
               u"why.";
    showDownloadBox(request, message, kFailedCaption, footer);
  }
  DownloadLog* window = request->progressWindow;
  if (window) window->markDone();
  // The window is finished before the hand-over, which may free the request.
  const bool handOver = !(request->downloadFlags & WebRequest::kRequestWaitUntilDone) &&
                        (request->downloadFlags &
                         (WebRequest::kOpenAsNewDocument | WebRequest::kOpenIntoNewTab));
  finishDocumentDownload(request);
  if (request->progressWindow) request->progressWindow->finish();
  if (handOver && host().openDownloadedDocument) {
    // After this event has returned: opening the document takes the request, and its client with it.
    QTimer::singleShot(0, QCoreApplication::instance(), [request] { host().openDownloadedDocument(request); });
  }
}

int finishDocumentDownload(WebRequest* request) {
  auto* client = dynamic_cast<WebDownloadClient*>(request->httpClient.get());
  if (client) {
    request->setContentType(client->contentType());
    StrStoreW charset(0, size_t(0));
    extractCharsetValue(charset, request->contentType.c_str());
    request->responseCharset = charset;
    client->closeSink();
    const int status = client->statusCode();
    // Without a response there is no status to show: the failure's own text stays in the bar.
    if (status > 0 || request->result >= 0) {
      std::u16string text = u"Status: " + decimal(status);
      if (!client->http().reasonPhrase().isEmpty())
        text += u", Reason: " + client->http().reasonPhrase().toStdU16String();
      if (!request->responseCharset.isEmpty()) text += u", Charset: " + request->responseCharset.toU16String();
      setStatusText(text, status >= 400 && status <= 599 ? 2 : 4);
    }
  }
  request->downloadFlags |= WebRequest::kRequestDone;
  return request->result;
}
