// The handlers of an HTTP client's events for one request (`WebRequest`): the editor's
// download logs the exchange into its progress window, keeps the response header lines, takes
// over redirects and passes cookies between the client and the engine's cookie store; a batch
// download checks the response's media type when its headers are complete. No Qt here: the batch
// downloads run these on their job thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "document/webrequest.h"

// What the media-type check of a batch download needs of its target and the target's job.
class BatchHeaderTarget {
 public:
  virtual ~BatchHeaderTarget() = default;
  // The target's two flag words: flags2 holds 0x40 (not itself validated), 0x100 (its media type
  // may be followed), 0x80 and 0x200 (aborted for its media type, 0x200 once); flags the handled
  // mark 0x20.
  virtual uint32_t& flags() = 0;
  virtual uint32_t& flags2() = 0;
  virtual std::u16string address() const = 0;
  // The target's own comma-separated list of media types to follow, or the job's default list
  // when it has none.
  virtual std::u16string followedMediaTypes() const = 0;
  virtual bool jobShowsLevel(int level) const = 0;
  virtual void addJobMessage(int level, std::u16string_view text) = 0;
  // The job's count of targets aborted for their media type, raised on the job thread.
  virtual void countAbortedTarget() = 0;
  // Frees the target's per-run data, its request options among them.
  virtual void releaseWorkData() = 0;
};

class RequestEvents {
 public:
  explicit RequestEvents(WebRequest* request) : request_(request) {}

  // Each does nothing for a missing sender.
  void onCommand(HttpEventSource* sender, std::u16string_view line);
  void onHeaderData(HttpEventSource* sender);
  void onLocationChange(HttpEventSource* sender);
  void onCookie(HttpEventSource* sender, std::u16string_view cookie, std::u16string_view display);
  void onSslHandshakeDone(HttpEventSource* sender, int errorCode, std::u16string_view message);
  // Raises Exception "2005092101 qzptr is NULL" when the sender has no batch record. May free the
  // request it is bound to (through the target's releaseWorkData): nothing of it is used after.
  void onBatchHeaderEnd(HttpEventSource* sender);

  WebRequest* request() const { return request_; }

 private:
  void log(std::u16string_view tag, std::u16string_view text);
  WebRequest* request_;
};

// Whether mediaType is one element of the comma-separated list, ignoring case; an empty media
// type never is.
bool mediaTypeInList(std::u16string_view mediaType, std::u16string_view list);
