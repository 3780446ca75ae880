// The batch job's HTTP downloads: request set-up, the request events, redirects, failures and
// retries, the time-out sweep and the job thread's pump and wait.
#include "batch/batchdownloads.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "app/batchjoboptions.h"
#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/runtimestate.h"
#include "app/sslcontext.h"
#include "core/codepages.h"
#include "core/exceptions.h"
#include "core/hash.h"
#include "core/httpdefaults.h"
#include "core/memorystream.h"
#include "core/strcut.h"
#include "core/urlrecordw.h"
#include "document/webrequest.h"
#include "script/symboltable.h"

namespace {

// Media types whose documents the engine checks as a style sheet or as a script.
constexpr std::u16string_view kScriptTypes =
    u"application/javascript,application/ecmascript,application/x-javascript,text/ecmascript,text/javascript,"
    u"text/jscript";

bool endsWithNoCase(std::u16string_view text, std::u16string_view tail) {
  if (text.size() < tail.size()) return false;
  return mediaTypeInList(text.substr(text.size() - tail.size()), tail);
}

// The path of an address without its query and fragment.
std::u16string_view addressPath(std::u16string_view url) {
  return url.substr(0, std::min(url.find_first_of(u"?#"), url.size()));
}

std::u16string decimalText(uint64_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

bool breaksHeader(std::u16string_view text) {
  return text.find_first_of(std::u16string_view(u"\r\n\0", 3)) != std::u16string_view::npos;
}

// A string variable's text; false when it is missing or not a string.
bool readString(InterpreterW& interpreter, const char16_t* name, std::u16string& out) {
  SymbolEntry* entry = interpreter.globals.findValue(name, static_cast<uint32_t>(qzStrLen(name)));
  if (!entry || entry->value.type != VariableStore::typeString) return false;
  const StrStoreW* text = entry->value.getText();
  out.assign(text ? text->view() : std::u16string_view());
  return true;
}

std::u16string engineCookies(const std::u16string& url) {
  if (!QEL.QELGetCookies) return {};
  char16_t* cookies = QEL.QELGetCookies(url.c_str());
  if (!cookies) return {};
  std::u16string text(cookies);
  if (QEL.QELFreeObject) QEL.QELFreeObject(cookies);
  return text;
}

bool isRetryable(const HttpClient& http, bool ok) {
  if (!ok) {
    // No response: the transport failed or the request timed out. Refusals of the request itself
    // and bodies past the limit do not get better on another try.
    const std::u16string& error = http.lastError();
    return error != u"Response body too large" && error != u"only http and https addresses are supported" &&
           error != u"invalid address" && error != u"invalid header value" && error != u"Response headers too large";
  }
  return http.statusCode() >= 500 || http.statusCode() == 429;
}

}  // namespace

// ---- The cookie events ----

std::u16string fireCookieSending(BatchJob& job, const std::u16string& url, const std::u16string& cookies) {
  std::u16string data = cookies;
  bool accept = true;
  const int32_t index = job.cachedEventIndex(kEventCookieSending, u"onCookieSending");
  if (index >= 0 && job.userFunctionsActive.load()) {
    std::lock_guard<std::recursive_mutex> hold(job.scriptLock);
    setEventStringVariable(job.interpreter, u"ocs_url", url);
    setEventStringVariable(job.interpreter, u"ocs_data", cookies);
    setEventIntVariable(job.interpreter, u"ocs_accept", 1);
    if (job.runEventFunction(u"onCookieSending", index, nullptr, 0)) {
      accept = readEventAnswer(job.interpreter, u"ocs_accept");
      if (!readString(job.interpreter, u"ocs_data", data)) data = cookies;
    }
  }
  if (!accept || data.empty()) return {};
  if (breaksHeader(data)) {
    job.addJobMessage(2, (u"Cookies for \"" + url + u"\" not sent: the cookie text holds a line break or NUL.").c_str(),
                      0x01);
    return {};
  }
  return data;
}

bool fireCookieReceived(BatchJob& job, const std::u16string& url, std::u16string& cookie) {
  const int32_t index = job.cachedEventIndex(kEventCookieReceived, u"onCookieReceived");
  if (index < 0 || !job.userFunctionsActive.load()) return true;
  std::lock_guard<std::recursive_mutex> hold(job.scriptLock);
  setEventStringVariable(job.interpreter, u"ocr_url", url);
  setEventStringVariable(job.interpreter, u"ocr_data", cookie);
  setEventIntVariable(job.interpreter, u"ocr_accept", 1);
  if (!job.runEventFunction(u"onCookieReceived", index, nullptr, 0)) return true;
  if (!readEventAnswer(job.interpreter, u"ocr_accept")) return false;
  std::u16string changed;
  if (readString(job.interpreter, u"ocr_data", changed)) cookie = changed;
  return true;
}

// ---- The target as the media-type check sees it ----

std::u16string BatchTargetHeaderView::address() const {
  StrStoreW name(0, size_t(0));
  target_.getDisplayName(name);
  return std::u16string(name.view());
}

std::u16string BatchTargetHeaderView::followedMediaTypes() const {
  if (target_.mimeTypes) return std::u16string(target_.mimeTypes->view());
  if (const BatchWizardJobOptions* options = appBatchJobOptions())
    return std::u16string(options->followLinksMimeTypes.view());
  return std::u16string(BatchWizardJobOptions().followLinksMimeTypes.view());
}

void BatchTargetHeaderView::addJobMessage(int level, std::u16string_view text) {
  job_.addJobMessage(level, std::u16string(text).c_str(), 0x01);
}

void BatchTargetHeaderView::countAbortedTarget() { job_.mediaTypeAbortedCount.fetch_add(1); }

void BatchTargetHeaderView::releaseWorkData() {
  released_ = true;
  target_.flags2 |= BatchTarget::kRequestReleased;
  target_.requestOptions.reset();
}

// ---- The client ----

BatchHttpClient::BatchHttpClient(BatchJob& job, BatchTarget& target)
    : job_(job), target_(target), view_(job, target) {
  if (target.requestOptions) events_ = std::make_unique<RequestEvents>(target.requestOptions.get());
  http.events = this;
}

void BatchHttpClient::onHeaderData(const std::u16string& line, const std::u16string& display) {
  if (!downloadRecord || released()) return;
  lastResponse_ = line;
  lastDisplay_ = display;
  if (line.size() >= 5 && line.compare(0, 5, u"HTTP/") == 0) {
    // A new response (an interim one, or the one after it): its status and its own header lines.
    const size_t space = line.find(u' ');
    hopStatus = 0;
    for (size_t k = space == std::u16string::npos ? line.size() : space + 1; k < line.size() && hopStatus < 1000; ++k) {
      if (line[k] < u'0' || line[k] > u'9') break;
      hopStatus = hopStatus * 10 + (line[k] - u'0');
    }
    if (target_.requestOptions) target_.requestOptions->responseHeaders.clear();
  }
  try {
    if (events_) events_->onHeaderData(this);
  } catch (const std::exception&) {
    handlerFault = u"the response header could not be stored";
  }
}

bool BatchHttpClient::onHeaderEnd() {
  if (!downloadRecord || released()) return false;
  // A redirect's body is not wanted: the hop ends here and the next one follows the Location.
  if (hopStatus >= 300 && hopStatus < 400 && !http.rawLocation().empty()) return false;
  try {
    if (events_) events_->onBatchHeaderEnd(this);
  } catch (const Exception& e) {
    handlerFault = e.message();
    return false;
  } catch (const std::exception&) {
    handlerFault = u"the response could not be checked";
    return false;
  }
  return !http.aborted() && !released();
}

void BatchHttpClient::onCookie(const std::u16string& value, const std::u16string&) {
  if (!downloadRecord || released()) return;
  const WebRequest* request = target_.requestOptions.get();
  if (request && (request->flags & WebRequest::kNoCookies)) return;
  try {
    std::u16string cookie = value;
    if (fireCookieReceived(job_, http.URL, cookie) && QEL.QELSetCookie)
      QEL.QELSetCookie(cookie.c_str(), http.URL.c_str());
  } catch (const std::exception&) {
    handlerFault = u"a cookie could not be stored";
  }
}

void BatchHttpClient::onSslHandshakeDone(int code, const std::u16string& message) {
  if (!downloadRecord || released() || !events_) return;
  try {
    events_->onSslHandshakeDone(this, code, message);
  } catch (const std::exception&) {
  }
}

// ---- The downloads ----

BatchDownloads::BatchDownloads(BatchJob& job) : job_(job) {
  if (const BatchWizardJobOptions* options = appBatchJobOptions()) {
    maxConcurrent = std::max(1, options->maxConcurrentHttpRequests);
    timeoutSeconds = std::max(1, options->urlDownloadTimeout);
  }
}

BatchDownloads::~BatchDownloads() {
  pending_.clear();
  closing_ = true;
  // Every request in flight ends now: the group hands each back (aborted) to HttpCliRequestDone, which
  // only drops its record while closing.
  std::vector<BatchHttpDownload*> open;
  {
    std::lock_guard<std::recursive_mutex> hold(requestLock());
    AppOwnedList& list = requestList();
    for (uint32_t i = 0; i < list.allocated; ++i)
      if (auto* record = dynamic_cast<BatchHttpDownload*>(list.items[i]); record && record->job == &job_)
        open.push_back(record);
  }
  for (BatchHttpDownload* record : open) record->ownedClient->http.abort();
  group_.perform();
  // Records whose request never got into the group.
  std::lock_guard<std::recursive_mutex> hold(requestLock());
  AppOwnedList& list = requestList();
  for (uint32_t i = 0; i < list.allocated; ++i)
    if (auto* record = dynamic_cast<BatchHttpDownload*>(list.items[i]); record && record->job == &job_)
      list.setAt(nullptr, i, false);
}

AppOwnedList& BatchDownloads::requestList() {
  RuntimeState* state = appEngineState();
  if (state && state->httpRequests && editorApplication->requestListLock) return *state->httpRequests;
  return ownList_;
}

std::recursive_mutex& BatchDownloads::requestLock() {
  RuntimeState* state = appEngineState();
  if (state && state->httpRequests && editorApplication->requestListLock) return *editorApplication->requestListLock;
  return ownLock_;
}

void BatchDownloads::applyCredentials(HttpClient& http, BatchTarget* target) {
  // The job's credential entry that covers the address; the credentials go only to the origin of
  // the first request, never on after a redirect to another one.
  http.Username.clear();
  http.Password.clear();
  http.CredentialsOrigin = http.URL;
  WebRequest* request = target->requestOptions.get();
  if (!request) return;
  job_.applyCredentialsForUrl(request, StrStoreW(std::u16string_view(http.URL)));
  if (!(request->flags & WebRequest::kHasCredentials)) return;
  http.Username.assign(request->userName().view());
  http.Password.assign(request->password().view());
}

std::u16string BatchDownloads::cookiesToSend(const std::u16string& url, BatchTarget* target) {
  const WebRequest* request = target ? target->requestOptions.get() : nullptr;
  if (request && (request->flags & WebRequest::kNoCookies)) return {};
  return fireCookieSending(job_, url, engineCookies(url));
}

void BatchDownloads::initiate() {
  job_.jobFlags.fetch_and(~BatchJob::kDownloadsHeld);
  // Requests of an earlier call still in flight keep their count.
  job_.activeHttpRequests.store(static_cast<int32_t>(group_.running()));
  callStartBytes_ = job_.downloadedBytes.load();
  pending_.clear();
  if (BatchTargetArray* list = job_.temporaryTargets.get()) {
    for (uint32_t i = 0; i < list->inarray; ++i) {
      BatchTarget* target = list->items[i];
      if (!target || (target->flags & BatchTarget::kKindMask) != BatchTarget::kUrl) continue;
      if (!(target->flags & BatchTarget::kProcess)) continue;
      if (target->flags & (BatchTarget::kDownloadStarted | BatchTarget::kHandled)) continue;
      if (target->flags2 & BatchTarget::kNotProcessed) continue;
      pending_.push_back(target);
    }
  }
  startWaiting();
}

void BatchDownloads::startWaiting() {
  while (!pending_.empty()) {
    if ((job_.control() & job_control::kAbort) || (job_.jobFlags.load() & BatchJob::kAborting)) {
      pending_.clear();
      return;
    }
    if (job_.downloadedBytes.load() - callStartBytes_ > job_.downloadByteLimit.load()) {
      // The rest wait for the next pass: the engine catches up first.
      pending_.clear();
      StrStoreW line(u"Download limit of ");
      line += decimalText(job_.downloadByteLimit.load()).c_str();
      line += u" bytes reached. Pausing further HTTP downloads until the validator engine catches up.";
      job_.addJobMessage(1, line.c_str(), 0x01);
      job_.jobFlags.fetch_or(BatchJob::kDownloadsHeld);
      return;
    }
    if (job_.activeHttpRequests.load() >= maxConcurrent) return;
    BatchTarget* target = pending_.front();
    pending_.pop_front();
    // A target another one's redirect fetched meanwhile is handled already.
    if (target->flags & BatchTarget::kHandled) continue;
    startRequest(target);
  }
}

bool BatchDownloads::startRequest(BatchTarget* target) {
  if (!target) return false;
  if (!target->requestOptions) {
    target->requestOptions = std::make_unique<WebRequest>();
    target->requestOptions->setUrl(target->text.view());
  }
  WebRequest& request = *target->requestOptions;
  if (request.url.isEmpty()) request.setUrl(target->text.view());
  request.clear();
  request.responseHeaders.clear();
  request.receivedStream.reset();

  auto record = std::make_unique<BatchHttpDownload>();
  record->job = &job_;
  record->target = target;
  record->tick = tick;
  record->post = static_cast<bool>(request.sendStream);
  record->urlText = std::make_unique<StrStoreW>(request.url.view());
  record->ownedClient = std::make_unique<BatchHttpClient>(job_, *target);
  BatchHttpClient& client = *record->ownedClient;
  record->client = &client;
  client.downloadRecord = record.get();
  record->clientDownloadReference = &client.downloadRecord;

  HttpClient& http = client.http;
  http.useDownloadSetup(getSslContext());
  http.timeoutSeconds = timeoutSeconds;
  http.maxResponseBytes = maxBodyBytes;
  http.URL.assign(request.url.view());
  http.Agent.assign(request.agentText());
  http.AcceptLanguage.assign(request.acceptLanguage.view());
  http.Referer.assign(request.referer.view());
  http.RequestVer = (request.flags & WebRequest::kHttp10) ? u"1.0" : u"1.1";
  if (record->post) {
    // The POST body goes as UTF-8.
    const std::u16string text(request.sendStream->view());
    std::string body;
    body.reserve(text.size());
    for (size_t k = 0; k < text.size(); ++k) {
      char32_t c = text[k];
      if (c >= 0xD800 && c < 0xDC00 && k + 1 < text.size() && text[k + 1] >= 0xDC00 && text[k + 1] < 0xE000)
        c = 0x10000 + ((c - 0xD800) << 10) + (text[++k] - 0xDC00);
      else if (c >= 0xD800 && c < 0xE000)
        c = 0xFFFD;
      if (c < 0x80) {
        body.push_back(static_cast<char>(c));
      } else if (c < 0x800) {
        body.push_back(static_cast<char>(0xC0 | (c >> 6)));
        body.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      } else if (c < 0x10000) {
        body.push_back(static_cast<char>(0xE0 | (c >> 12)));
        body.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        body.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      } else {
        body.push_back(static_cast<char>(0xF0 | (c >> 18)));
        body.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        body.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        body.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      }
    }
    http.setRequestBody(std::move(body));
  }
  // The proxy the engine configuration picks: the job's own, else the editor's.
  int handle = job_.engineHandle.load();
  if (handle < 0) {
    if (RuntimeState* state = appEngineState()) handle = state->editorJobHandle.load();
  }
  if (handle >= 0) configureHttpProxy(&http, handle);
  applyCredentials(http, target);

  // A free slot of the request list holds the record.
  {
    std::lock_guard<std::recursive_mutex> hold(requestLock());
    AppOwnedList& list = requestList();
    uint32_t slot = 0;
    while (slot < list.allocated && list.items[slot]) ++slot;
    record->slot = slot;
    list.setAt(record.get(), slot, true);
  }
  BatchHttpDownload& placed = *record.release();
  target->flags |= BatchTarget::kDownloadStarted;
  job_.activeHttpRequests.fetch_add(1);
  placed.startTimer();
  if (!startHop(placed)) {
    HttpCliRequestDone(placed, false);
    return false;
  }
  return true;
}

bool BatchDownloads::startHop(BatchHttpDownload& record) {
  BatchHttpClient& client = *record.ownedClient;
  client.hopStatus = 0;
  client.http.Cookie = cookiesToSend(client.http.URL, record.target);
  BatchHttpDownload* pointer = &record;
  return group_.start(client.http, record.post,
                      [this, pointer](HttpClient&, bool ok) { HttpCliRequestDone(*pointer, ok); });
}

void BatchDownloads::finishRecord(BatchHttpDownload& record) {
  record.markFinished();
  std::lock_guard<std::recursive_mutex> hold(requestLock());
  AppOwnedList& list = requestList();
  if (record.slot < list.allocated && list.items[record.slot] == &record)
    list.setAt(nullptr, record.slot, false);  // frees the record and its client
}

bool BatchDownloads::failTarget(BatchHttpDownload& record, const std::u16string& reason, bool retry) {
  BatchTarget& target = *record.target;
  if (target.failedDownloads < 255) ++target.failedDownloads;
  const int tries = target.failedDownloads;
  job_.failedDownloadCount.fetch_add(1);
  target.flags &= ~BatchTarget::kDownloadStarted;
  StrStoreW line(u"Failed to download \"");
  line += record.urlText->c_str();
  line += u"\" (Try #";
  line += decimalText(static_cast<uint64_t>(tries)).c_str();
  line += u"): ";
  line += std::u16string(reason).c_str();
  if (retry && tries < kMaxTries) {
    // Another pass tries it again.
    job_.jobFlags.fetch_or(BatchJob::kDownloadsHeld);
    line += u". It will be tried again.";
    job_.addJobMessage(2, line.c_str(), 0x01);
    return false;
  }
  target.flags &= ~(BatchTarget::kProcess | BatchTarget::kDownloadStarted);
  target.flags |= BatchTarget::kHandled;
  target.flags2 |= BatchTarget::kNotProcessed;
  line += u". Failed Count: ";
  line += decimalText(static_cast<uint64_t>(tries)).c_str();
  line += u".";
  target.getRootTargetText(line);
  line += u" This target will not be processed.";
  job_.addJobMessage(1, line.c_str(), 0x03);
  return true;
}

void BatchDownloads::answerLinks(BatchHttpDownload& record, int status, const std::u16string& reason,
                                 const std::u16string& contentType, int64_t size) {
  if (record.post || status < 100 || status > 999) return;
  LinkCheckAnswer answer;
  answer.statusText = decimalText(static_cast<uint64_t>(status));
  if (!reason.empty()) answer.statusText += u" " + reason;
  answer.contentType = contentType;
  const HttpClient& http = record.ownedClient->http;
  // The size as the checker gives it: the announced length, else the bytes that came.
  if (http.contentLength() >= 0) size = http.contentLength();
  answer.size = static_cast<int32_t>(std::clamp<int64_t>(size, 0, INT32_MAX));
  answer.responseMs = static_cast<int32_t>(std::min(record.elapsedSeconds() * 1000.0f, 2.0e9f));
  if (status >= 200 && status < 300)
    answer.status = EditorLinkStore::kGood;
  else if ((status == 401 || status == 403) && http.Username.empty())
    answer.status = EditorLinkStore::kWarning;  // a page that needs credentials the job does not have
  else
    answer.status = EditorLinkStore::kBad;
  const std::u16string own = job_.answerKeyOf(record.urlText->view());
  if (record.redirects == 0) {
    job_.targetLinkAnswers.answer(own, answer);
    return;
  }
  job_.targetLinkAnswers.answer(own, answer, record.chain, record.firstPermanent, http.URL);
  // The address the redirects ended at answers as itself.
  const std::u16string reached = job_.answerKeyOf(http.URL);
  if (reached != own) job_.targetLinkAnswers.answer(reached, answer);
}

void BatchDownloads::answerLinksWithBrokenRedirect(BatchHttpDownload& record, const std::u16string& statusText) {
  if (record.post) return;
  LinkCheckAnswer answer;
  answer.status = EditorLinkStore::kBad;
  answer.statusText = statusText;
  answer.responseMs = static_cast<int32_t>(std::min(record.elapsedSeconds() * 1000.0f, 2.0e9f));
  // No page answered: the chain is the whole answer, and no first permanent redirect makes it a
  // warning.
  job_.targetLinkAnswers.answer(job_.answerKeyOf(record.urlText->view()), answer, record.chain, false, {});
}

void BatchDownloads::HttpCliRequestDone(BatchHttpDownload& record, bool ok) {
  BatchHttpClient& client = *record.ownedClient;
  HttpClient& http = client.http;
  BatchTarget* target = record.target;
  if (closing_) {
    finishRecord(record);
    return;
  }
  bool finished = true;
  bool downloaded = false;
  try {
    const int status = http.statusCode();
    if (client.released()) {
      // The media-type check gave the target up and freed its request options; its response
      // still answers the links to it.
      answerLinks(record, client.hopStatus, http.reasonPhrase(), http.contentType(), -1);
    } else if (!client.handlerFault.empty()) {
      failTarget(record, client.handlerFault, false);
    } else if (record.stateFlags & BatchHttpRequest::kTimedOut) {
      const bool stopped = (job_.control() & job_control::kAbort) || (job_.jobFlags.load() & BatchJob::kAborting);
      failTarget(record, stopped ? u"Request aborted" : u"Operation timed out", true);
    } else if (!ok) {
      std::u16string reason = http.lastError();
      if (reason == u"Response body too large")
        reason = u"The document is larger than the validator engine's limit of " +
                 decimalText(static_cast<uint64_t>(maxBodyBytes)) + u" bytes";
      failTarget(record, reason, isRetryable(http, ok));
    } else if (status >= 300 && status < 400 && !http.rawLocation().empty()) {
      if (http.location().empty()) {
        failTarget(record, u"The redirect's Location \"" + http.rawLocation() + u"\" is not an address", false);
        if (!record.chain.empty()) record.chain += u" -> ";
        record.chain += decimalText(static_cast<uint64_t>(status)) + u" " + http.rawLocation();
        answerLinksWithBrokenRedirect(record, u"Bad redirect");
      } else if (++record.redirects > kMaxRedirects) {
        failTarget(record, u"More than " + decimalText(kMaxRedirects) + u" redirects",
                   false);
        if (!record.chain.empty()) record.chain += u" -> ";
        record.chain += decimalText(static_cast<uint64_t>(status)) + u" " + http.location();
        answerLinksWithBrokenRedirect(record, u"Too many redirects");
      } else {
        target->requestOptions->takeClientLocation(&client);
        target->flags |= BatchTarget::kRedirected;
        if (record.redirects == 1) record.firstPermanent = status == 301 || status == 308;
        if (!record.chain.empty()) record.chain += u" -> ";
        record.chain += decimalText(static_cast<uint64_t>(status)) + u" " + http.location();
        http.URL = http.location();
        // A 303, and a 301 or 302 after a POST, go on as a GET.
        if (status == 303 || (record.post && (status == 301 || status == 302))) {
          record.post = false;
          http.clearRequestBody();
        }
        // A redirect to a page the job has as a target already ends here: that page is fetched
        // once, as its own target.
        if (isOtherTarget(*target, http.URL, record.post))
          handleAsOtherTarget(record, http.URL);
        else if (startHop(record))
          finished = false;
        else
          failTarget(record, http.lastError(), false);
      }
    } else if (status < 200 || status >= 300) {
      std::u16string reason = u"HTTP status " + decimalText(static_cast<uint64_t>(status));
      if (!http.reasonPhrase().empty()) reason += u" " + http.reasonPhrase();
      if (failTarget(record, reason, isRetryable(http, ok)))
        answerLinks(record, status, http.reasonPhrase(), http.contentType(),
                    static_cast<int64_t>(http.responseBody().size()));
    } else if ((target->flags & BatchTarget::kRedirected) && isOtherTarget(*target, http.URL, record.post) &&
               !takeOverWaitingTarget(record, http.URL)) {
      // The redirect leads to a page that became a target of the job while it was fetched, and
      // whose own download has started: it is validated (and its links reported) once, as that
      // target.
      handleAsOtherTarget(record, http.URL);
    } else {
      // The page a redirected target ends at counts as a target of the job: a link to it later
      // is not fetched again.
      if (target->flags & BatchTarget::kRedirected) {
        std::unique_ptr<BatchTarget> key = addressKey(*target, http.URL, record.post);
        std::lock_guard<std::recursive_mutex> hold(job_.pendingTargetsLock);
        if (job_.redirectedFinalTargets && BatchJob::findSorted(*job_.redirectedFinalTargets, *key) == BatchJob::kNotFound &&
            BatchJob::addTargetToList(job_.redirectedFinalTargets.get(), key.get()))
          (void)key.release();
      }
      // The document stays in memory with the request options.
      WebRequest& request = *target->requestOptions;
      std::string body = http.takeResponseBody();
      request.setContentType(http.contentType());
      StrStoreW charset(0, size_t(0));
      extractCharsetValue(charset, request.contentType.c_str());
      request.responseCharset = charset;
      request.currentUrl = StrStoreW(std::u16string_view(http.URL));
      if (target->flags & BatchTarget::kRedirected) target->reachedAddress = StrStoreW(std::u16string_view(http.URL));
      auto stream = std::make_unique<MemoryStream>();
      stream->write(body.data(), body.size());
      stream->position = 0;
      request.receivedStream = std::move(stream);
      job_.downloadedBytes.fetch_add(body.size());
      answerLinks(record, status, http.reasonPhrase(), http.contentType(), static_cast<int64_t>(body.size()));
      const std::u16string_view media = request.mediaTypeText();
      if (mediaTypeInList(media, u"text/css") ||
          (mediaTypeInList(media, u"text/plain") && endsWithNoCase(addressPath(http.URL), u".css")))
        target->flags2 |= BatchTarget::kStyleSheet;
      else if (mediaTypeInList(media, kScriptTypes))
        target->flags2 |= BatchTarget::kScript;
      downloaded = true;
    }
  } catch (const std::bad_alloc&) {
    failTarget(record, u"Out of memory for the document", false);
  }
  if (!finished) return;
  finishRecord(record);
  job_.activeHttpRequests.fetch_sub(1);
  if (downloaded && queue && queue->isTargetToQueue(target)) queue->queueDLLJob(target, false);
  startWaiting();
}

void BatchDownloads::handleAsOtherTarget(BatchHttpDownload& record, const std::u16string& finalUrl) {
  BatchTarget* target = record.target;
  if (job_.isJobMessageLevelShown(2)) {
    const std::u16string line = u"\"" + std::u16string(record.urlText->view()) + u"\" redirects to \"" + finalUrl +
                                u"\", which is already a target of this job, so it is not processed again.";
    job_.addJobMessage(2, line.c_str(), 0x01);
  }
  (void)record.ownedClient->http.takeResponseBody();
  // The links to the redirected address get the answer of the target it leads to.
  job_.targetLinkAnswers.redirectTo(job_.answerKeyOf(record.urlText->view()), job_.answerKeyOf(finalUrl), record.chain,
                                    record.firstPermanent, finalUrl);
  target->flags &= ~BatchTarget::kProcess;
  target->flags |= BatchTarget::kHandled;
  job_.processedTargetCount.fetch_add(1);
}

bool BatchDownloads::takeOverWaitingTarget(BatchHttpDownload& record, const std::u16string& finalUrl) {
  BatchTarget& target = *record.target;
  const std::unique_ptr<BatchTarget> made = addressKey(target, finalUrl, record.post);
  const BatchTarget& key = *made;
  const bool anyCase = job_.isCaseInsensitiveTarget(key.text);
  auto find = [&](BatchTargetArray* list) -> int {
    if (!list) return BatchJob::kNotFound;
    const int found = BatchJob::findSorted(*list, key);
    if (found != BatchJob::kNotFound) return list->items[found] != &target ? found : BatchJob::kNotFound;
    if (anyCase)
      for (uint32_t i = 0; i < list->inarray; ++i)
        if (list->items[i] && list->items[i] != &target && key.compareTargets(*list->items[i], 1) == 0)
          return static_cast<int>(i);
    return BatchJob::kNotFound;
  };
  // The other target follows its links as this one does, so that this download stands for it.
  auto followsAlike = [&](const BatchTarget& other) {
    const uint32_t follow = BatchTarget::kFollowLinks;
    return (other.flags & follow) == (target.flags & follow) && other.limitTo == target.limitTo &&
           other.followExtensions == target.followExtensions &&
           other.noFollowExtensions == target.noFollowExtensions && other.mimeTypes == target.mimeTypes;
  };
  auto deepest = [&](const BatchTarget& other) {
    if (other.depthLimit == -1 || (target.depthLimit != -1 && other.depthLimit > target.depthLimit))
      target.depthLimit = other.depthLimit;
  };
  std::u16string otherName;
  {
    std::lock_guard<std::recursive_mutex> hold(job_.pendingTargetsLock);
    BatchTargetArray* pending = job_.pendingTargets.get();
    const int waiting = pending && !pending->indexedMode ? find(pending) : BatchJob::kNotFound;
    BatchTargetArray* working = job_.temporaryTargets.get();
    const int listed = working && !working->indexedMode ? find(working) : BatchJob::kNotFound;
    if (waiting != BatchJob::kNotFound) {
      BatchTarget& other = *pending->items[waiting];
      if (!followsAlike(other)) return false;
      deepest(other);
      otherName.assign(other.text.view());
      pending->removeAt(static_cast<uint32_t>(waiting));  // not followed: this download is that page
    } else if (listed != BatchJob::kNotFound) {
      BatchTarget& other = *working->items[listed];
      if ((other.flags & (BatchTarget::kDownloadStarted | BatchTarget::kHandled)) || !followsAlike(other)) return false;
      deepest(other);
      otherName.assign(other.text.view());
      other.flags &= ~BatchTarget::kProcess;
      other.flags |= BatchTarget::kHandled;
      job_.processedTargetCount.fetch_add(1);
    } else {
      return false;
    }
  }
  if (job_.isJobMessageLevelShown(2)) {
    const std::u16string line = u"\"" + otherName + u"\" was fetched through the redirect of \"" +
                                std::u16string(record.urlText->view()) + u"\", so it is not fetched again.";
    job_.addJobMessage(2, line.c_str(), 0x01);
  }
  return true;
}

std::unique_ptr<BatchTarget> BatchDownloads::addressKey(const BatchTarget& target, const std::u16string& address,
                                                        bool post) {
  // The address as the job's own URL targets are written: parsed and written again.
  auto made = std::make_unique<BatchTarget>(&job_);
  BatchTarget& key = *made;
  key.flags = BatchTarget::kUrl;
  key.text = StrStoreW(std::u16string_view(address));
  UrlRecordW url;
  StrStoreW written(0, size_t(0));
  int status = 0;
  if (url.parse(key.text.c_str(), nullptr) && url.toString(written, 0, &status).length > 0 && status == 0)
    key.text = written;
  if (const WebRequest* from = target.requestOptions.get()) {
    // What the comparison of two equal addresses looks at: the agent, the credentials, a POST body.
    key.requestOptions = std::make_unique<WebRequest>();
    WebRequest& request = *key.requestOptions;
    request.setUrl(key.text.view());
    request.agent = from->agent;
    request.flags = from->flags & WebRequest::kHasCredentials;
    request.copyCredentials(from);
    if (post && from->sendStream) request.sendStream = std::make_unique<StrStoreW>(*from->sendStream);
  }
  return made;
}

bool BatchDownloads::isOtherTarget(BatchTarget& target, const std::u16string& finalUrl, bool post) {
  const std::unique_ptr<BatchTarget> made = addressKey(target, finalUrl, post);
  const BatchTarget& key = *made;
  const bool anyCase = job_.isCaseInsensitiveTarget(key.text);
  auto holds = [&](BatchTargetArray* list) {
    if (!list) return false;
    const int found = BatchJob::findSorted(*list, key);
    if (found != BatchJob::kNotFound && list->items[found] != &target) return true;
    if (!anyCase) return false;
    for (uint32_t i = 0; i < list->inarray; ++i)
      if (list->items[i] && list->items[i] != &target && key.compareTargets(*list->items[i], 1) == 0) return true;
    return false;
  };
  std::lock_guard<std::recursive_mutex> hold(job_.pendingTargetsLock);
  return holds(job_.temporaryTargets.get()) || holds(job_.pendingTargets.get());
}

void BatchDownloads::sweep(int mode) {
  if (mode != 1 && mode != 2) return;
  std::vector<BatchHttpClient*> late;
  {
    std::lock_guard<std::recursive_mutex> hold(requestLock());
    AppOwnedList& list = requestList();
    for (uint32_t i = 0; i < list.allocated; ++i) {
      auto* record = dynamic_cast<BatchHttpDownload*>(list.items[i]);
      if (!record || record->job != &job_ || (record->stateFlags & BatchHttpRequest::kFinished)) continue;
      if (mode == 1 && !(record->elapsedSeconds() > static_cast<float>(timeoutSeconds))) continue;
      record->markTimedOut();
      late.push_back(record->ownedClient.get());
    }
  }
  // Aborted outside the lock; each ends through HttpCliRequestDone at the next pump.
  for (BatchHttpClient* client : late) client->http.abort();
  if (!late.empty()) group_.wakeup();
}

void BatchDownloads::pump() { group_.perform(); }

void BatchDownloads::waitForActivity(int ms) { group_.poll(ms); }

uint64_t BatchDownloads::now() const {
  if (tick) return tick();
  if (editorApplication && editorApplication->getTickCount64) return editorApplication->getTickCount64();
  return getTickCount64();
}

// ---- The job's side ----

BatchDownloads& BatchJob::httpDownloads() {
  if (!downloads) {
    downloads = std::make_unique<BatchDownloads>(*this);
    downloads->queue = workQueueForDownloads();
  }
  return *downloads;
}

void BatchJob::initiateHTTPDownloads() { httpDownloads().initiate(); }

bool BatchJob::startHttpRequest(BatchTarget* target) {
  return httpDownloads().startRequest(target);
}

void BatchJob::sweepHttpTimeouts(int mode) {
  if (downloads) downloads->sweep(mode);
}

void BatchJob::pumpJobThread() {
  if (downloads) downloads->pump();
}

void BatchJob::waitForHTTPDownloads() {
  BatchDownloads& loads = httpDownloads();
  // The throttle of the work queue runs on every way out of the wait.
  struct Throttle {
    BatchDownloads& loads;
    ~Throttle() {
      if (loads.queue) loads.queue->throttleJobQueue();
    }
  } throttle{loads};
  if (activeHttpRequests.load() == 0) return;
  addJobMessage(1, u"Waiting for all (if any) HTTP downloads to finish...", 0x81);
  if (activeHttpRequests.load() <= 0) return;
  uint64_t sweepMark = loads.now();
  uint64_t progressMark = sweepMark;
  int32_t lastCount = -1;
  bool abortNoted = false;
  for (;;) {
    if (activeHttpRequests.load() <= 0) break;
    loads.pump();
    const int32_t left = activeHttpRequests.load();
    if (loads.now() - progressMark >= 250) {
      progressMark = loads.now();
      if (left > 0 && left != lastCount && isJobMessageLevelShown(2)) {
        lastCount = left;
        addJobMessage(2, (decimalText(static_cast<uint64_t>(left)) + u" left to go.").c_str(), 0x01);
      }
    }
    if ((control() & job_control::kAbort) && !abortNoted) {
      // A Stop ends the requests in flight: nothing more starts, and the wait ends once each
      // aborted request was handed back.
      abortNoted = true;
      addJobMessage(1, static_cast<const char16_t*>(nullptr), 0x04);
      sweepHttpTimeouts(2);
      continue;
    }
    if (activeHttpRequests.load() <= 0) break;
    loads.waitForActivity(250);
    if (loads.now() - sweepMark >= 1000) {
      sweepMark = loads.now();
      sweepHttpTimeouts(1);
    }
  }
}
