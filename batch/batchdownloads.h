// The HTTP downloads of a batch job's URL targets: one client per request on the job's transfer
// group, driven by the job thread (its pump and its waits), with at most MaxConcurrentHTTPRequests
// in flight. Each request sends the engine's cookies (through "onCookieSending"), stores the ones
// it receives (through "onCookieReceived"), follows redirects itself, checks the response's media
// type and keeps the document in memory in the target's request options; failures are retried on
// the next pass or end the target with a clear log line.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "batch/batchjob.h"
#include "platform/httpclient.h"
#include "platform/httptransfergroup.h"
#include "web/requestevents.h"

class BatchDownloads;
struct BatchHttpDownload;

// What the downloads ask of the job's work queue: whether a downloaded target goes to the engine
// now, its hand-over, and the throttle that ends a wait for downloads. The work queue fills it in.
class DownloadedTargetQueue {
 public:
  virtual ~DownloadedTargetQueue() = default;
  virtual bool isTargetToQueue(BatchTarget* target) = 0;
  virtual void queueDLLJob(BatchTarget* target, bool throttle) = 0;
  virtual void throttleJobQueue() = 0;
};

// The target of one download as the media-type check sees it.
class BatchTargetHeaderView : public BatchHeaderTarget {
 public:
  BatchTargetHeaderView(BatchJob& job, BatchTarget& target) : job_(job), target_(target) {}
  uint32_t& flags() override { return target_.flags; }
  uint32_t& flags2() override { return target_.flags2; }
  std::u16string address() const override;
  std::u16string followedMediaTypes() const override;
  bool jobShowsLevel(int level) const override { return job_.isJobMessageLevelShown(level); }
  void addJobMessage(int level, std::u16string_view text) override;
  void countAbortedTarget() override;
  void releaseWorkData() override;
  // The check freed the target's request options: the download touches only its own record.
  bool released() const { return released_; }

 private:
  BatchJob& job_;
  BatchTarget& target_;
  bool released_ = false;
};

// The client of one batch download: a HttpClient seen as the sender of the request's events, with
// the target's request options' handlers bound to it.
class BatchHttpClient : public HttpEventSource, public HttpHopEvents {
 public:
  BatchHttpClient(BatchJob& job, BatchTarget& target);

  HttpClient http;
  // The record this client downloads for; the request set-up fills it, markFinished clears it.
  void* downloadRecord = nullptr;
  // The response status of the hop running now (0 before its status line).
  int hopStatus = 0;
  // A handler failed (its exception stopped the hop); the text says why.
  std::u16string handlerFault;
  // The Cookie header for the next hop.
  std::u16string nextCookie;

  bool released() const { return view_.released(); }
  BatchTargetHeaderView& view() { return view_; }

  // HttpEventSource
  std::u16string lastResponse() const override { return lastResponse_; }
  std::u16string lastResponseDisplay() const override { return lastDisplay_; }
  std::u16string url() const override { return http.URL; }
  std::u16string location() const override { return http.location(); }
  std::u16string contentType() const override { return http.contentType(); }
  void setCookie(std::u16string_view cookie) override { nextCookie.assign(cookie); }
  void emptyReceivedBody() override { (void)http.takeResponseBody(); }
  BatchHeaderTarget* batchRecord() override { return &view_; }
  void abort() override { http.abort(); }

  // HttpHopEvents (on the job thread, inside the transfer group's pump)
  void onCommand(const std::u16string&) override {}
  void onHeaderData(const std::u16string& line, const std::u16string& display) override;
  bool onHeaderEnd() override;
  void onCookie(const std::u16string& value, const std::u16string& display) override;
  void onSslHandshakeDone(int code, const std::u16string& message) override;

 private:
  BatchJob& job_;
  BatchTarget& target_;
  BatchTargetHeaderView view_;
  std::unique_ptr<RequestEvents> events_;
  std::u16string lastResponse_;
  std::u16string lastDisplay_;
};

// A request record of the job's downloads: owns its client and its cached texts.
struct BatchHttpDownload : BatchHttpRequest {
  BatchJob* job = nullptr;
  BatchTarget* target = nullptr;
  std::unique_ptr<BatchHttpClient> ownedClient;
  std::unique_ptr<StrStoreW> urlText;
  uint32_t slot = 0;
  int redirects = 0;
  bool post = false;
  // The redirects followed, as the link checker writes them ("302 address -> 301 address"), and
  // whether the first was permanent (301 or 308).
  std::u16string chain;
  bool firstPermanent = false;
};

class BatchDownloads {
 public:
  static constexpr int kMaxRedirects = 10;
  static constexpr int kMaxTries = 3;

  // The limits come from the application's Batch Wizard options when it has them.
  explicit BatchDownloads(BatchJob& job);
  // Ends every request still in flight; their records leave the request list.
  ~BatchDownloads();
  BatchDownloads(const BatchDownloads&) = delete;
  BatchDownloads& operator=(const BatchDownloads&) = delete;

  int32_t maxConcurrent = 10;
  int32_t timeoutSeconds = 60;
  int64_t maxBodyBytes = HttpClient::kDefaultMaxResponseBytes;
  uint64_t (*tick)() = nullptr;          // the requests' timer (null: the application's tick)
  DownloadedTargetQueue* queue = nullptr;  // not owned; none: downloaded targets wait for the run

  // Starts the downloads of the unrequested URL targets of the temporary list, as many as slots
  // are free; the rest start as slots free while the job thread pumps, within the byte limit.
  void initiate();
  // Starts one target's download now (a slot must be free); false when it could not start, the
  // target then ends as a failed download.
  bool startRequest(BatchTarget* target);
  // The end of a request: its outcome recorded in the target, the next hop of a redirect, a retry
  // or the target given up, and the next waiting target started.
  void HttpCliRequestDone(BatchHttpDownload& record, bool ok);
  // Mode 1: requests past the download time-out; mode 2: every request in flight. Each ends
  // through HttpCliRequestDone as timed out.
  void sweep(int mode);
  // Runs the transfers and their handlers without waiting; waitForActivity waits up to ms first.
  void pump();
  void waitForActivity(int ms);
  void wakeup() { group_.wakeup(); }
  size_t waitingTargets() const { return pending_.size(); }
  // The tick the wait and the timers read (milliseconds).
  uint64_t now() const;

  // The request list and its lock: the application's when it exists, else this job's own.
  AppOwnedList& requestList();
  std::recursive_mutex& requestLock();

 private:
  bool startHop(BatchHttpDownload& record);
  void startWaiting();
  void finishRecord(BatchHttpDownload& record);
  // True when the target is given up (false: it is tried again on the next pass).
  bool failTarget(BatchHttpDownload& record, const std::u16string& reason, bool retry);
  // The response a download ended with, kept as the answer to the links to its target (and, after
  // redirects, to the address it ended at). size: the bytes of the body that came (-1: unknown),
  // unless the response announced its length.
  // The links to a target whose redirects never ended on a page (too many, or a Location that is
  // no address) are bad with the link checker's words for it, the redirects in their detail: the
  // checker would walk the same redirects again.
  void answerLinksWithBrokenRedirect(BatchHttpDownload& record, const std::u16string& statusText);
  void answerLinks(BatchHttpDownload& record, int status, const std::u16string& reason,
                   const std::u16string& contentType, int64_t size);
  // Whether another target of the job (in the working list or waiting to join it) is the address
  // a redirected request of target ended at.
  bool isOtherTarget(BatchTarget& target, const std::u16string& finalUrl, bool post);
  // The key a redirected target's address is compared by: the address written as the job writes
  // its URL targets, with what the comparison looks at of the target's request.
  std::unique_ptr<BatchTarget> addressKey(const BatchTarget& target, const std::u16string& url, bool post);
  // A redirected target whose download ended at another target that has not started its own
  // download (waiting to be followed, or in the working list) stands for it: the other one is not
  // fetched. False when there is none, or it follows links otherwise.
  bool takeOverWaitingTarget(BatchHttpDownload& record, const std::u16string& finalUrl);
  // A redirected target that ends at another target is handled as that target: not processed again.
  void handleAsOtherTarget(BatchHttpDownload& record, const std::u16string& finalUrl);
  std::u16string cookiesToSend(const std::u16string& url, BatchTarget* target);
  void applyCredentials(HttpClient& http, BatchTarget* target);

  BatchJob& job_;
  HttpTransferGroup group_;
  std::deque<BatchTarget*> pending_;
  uint64_t callStartBytes_ = 0;
  bool closing_ = false;
  AppOwnedList ownList_{true};
  std::recursive_mutex ownLock_;
};

// The cookie events of the job thread: the Cookie text to send for url ("ocs_data", none when the
// event clears "ocs_accept" or the text would break the header), and whether a received
// Set-Cookie value is stored ("ocr_accept").
std::u16string fireCookieSending(BatchJob& job, const std::u16string& url, const std::u16string& cookies);
bool fireCookieReceived(BatchJob& job, const std::u16string& url, std::u16string& cookie);
