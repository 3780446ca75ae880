// Link arrays kept current while the engine's link checker works: each link's size, status, status
// text, detail, content type and response time read back from the checker, the check that the
// Content-Type a server sent fits what the document expects of the link, and the recount of a list
// by check status (Document::updateLinkArray, Document.h). The document forms run on the
// GUI thread, the Batch Wizard forms on the job's thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "document/linkrecords.h"

// What a batch job's refresh of its links needs of the job: its own copy of its target list's
// option flags, taken when the job started (the Batch Wizard's live options may be replaced while
// the job runs).
struct BatchLinkJobContext {
  static constexpr uint32_t kNoMediaTypeChecks = 0x10000;  // "Disable link media type checking"
  uint32_t targetListFlags = 0;

  bool mediaTypeChecksOff() const { return (targetListFlags & kNoMediaTypeChecks) != 0; }
};

// The status text a link gets when its media type does not fit.
inline constexpr const char16_t* kCheckMediaTypeText = u"Check Media Type";

// A link's check result: the checker's for its address, or the answer a batch job took from the
// response of a page it downloaded.
struct LinkCheckAnswer {
  int32_t status = -1;  // the link's status values; below 0: not checked
  std::u16string statusText;  // empty: not checked
  std::u16string detail;
  std::u16string contentType;
  int32_t size = 0;  // bytes; 0 or less: unknown
  int32_t responseMs = -1;
};

// Reads the checker's results for the link (nothing for a finished link or one flagged kFinal), then
// checks its media type when the checker reported a Content-Type, the link is not bad already, it
// expects a media type or a kind of resource, and the job (null for an open document) does not
// switch the check off.
void refreshLinkFromChecker(EditorLinkStore* link, const BatchLinkJobContext* job);
// Gives the link an answer that did not come from the checker, with the media-type check
// refreshLinkFromChecker makes, and flags it kFinal: the refreshes from the checker leave it alone.
void setLinkAnswer(EditorLinkStore* link, const LinkCheckAnswer& answer, const BatchLinkJobContext* job);
// Checks a received Content-Type (non-empty) against the link's expected media type and its kind.
void checkLinkMediaType(EditorLinkStore* link, std::u16string_view received);
// Marks the link bad with the status text "Check Media Type" and the message as its detail (an empty
// message deletes the detail).
void markLinkMediaTypeProblem(EditorLinkStore* link, std::u16string_view message);
