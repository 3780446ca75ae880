// fileinfoextraclass: the web request options of a document or batch target: its address and the
// address it ended at, credentials, accept-language and user agent for requests, and what the
// response said (media type, charset, header lines), which the validation job passes on to the
// engine. The user agents of all option objects share one pool.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "core/stringarraystorew.h"
#include "core/strstorew.h"
#include "engine/include/qelvalidator.h"

class QWidget;

// User name and password of a request; kept in memory only.
struct WebCredentials {
  StrStoreW userName{0, size_t(0)};
  StrStoreW password{0, size_t(0)};
};

class fileinfoextraclass {
 public:
  // Bits of `flags`.
  static constexpr uint32_t kHasCredentials = 0x0001;  // `credentials` holds a user name and password
  static constexpr uint32_t kFinalUrlKnown = 0x0002;   // `finalUrl` is the address after redirects
  static constexpr uint32_t kHttps = 0x0020;           // the address begins with "https:" (any case)
  // Bits of `requestMode`.
  static constexpr uint32_t kRequestWaitUntilDone = 4;
  static constexpr uint32_t kRequestDone = 8;

  StrStoreW url{0, size_t(0)};  // the address; non-empty means the document has a web address
  StrStoreW finalUrl{0, size_t(0)};
  uint32_t flags = 0;
  std::unique_ptr<StrStoreW> responseMediaType;  // the response's Content-Type text, when it had one
  StrStoreW responseCharset{0, size_t(0)};
  StringArrayStoreW responseHeaders;             // header lines handed to the engine job
  StrStoreW acceptLanguage{0, size_t(0)};
  std::unique_ptr<WebCredentials> credentials;
  const StringArrayItemW* userAgent = nullptr;   // pooled, shared with other option objects
  StrStoreW downloadTarget{0, size_t(0)};        // the file a download writes
  // The download's flags: 1 open the finished download as a new document, 2 open it into a new
  // tab as the opening of a document asked, 4 wait until it is done (no call back), 8 done, 0x10
  // aborted by the user, 0x20 and 0x40 further states of the download that forbid opening it.
  uint32_t requestMode = 0;
  static constexpr uint32_t kOpenAsNewDocument = 1;
  static constexpr uint32_t kOpenIntoNewTab = 2;
  static constexpr uint32_t kDownloadAborted = 0x10;
  static constexpr uint32_t kDownloadNoOpen = 0x70;  // aborted or another state that forbids opening
  // Bits of `optionFlags`: 0x10 an empty download is not reported.
  static constexpr uint32_t kQuietWhenEmpty = 0x10;
  uint32_t optionFlags = 0;
  QWidget* ownerWindow = nullptr;  // the owner of the download's messages; null: the main window
  // The body a POST request sends; present (even empty): the request is a POST, none: a GET.
  std::unique_ptr<StrStoreW> sendStream;

  fileinfoextraclass() = default;
  fileinfoextraclass(const fileinfoextraclass&) = delete;
  fileinfoextraclass& operator=(const fileinfoextraclass&) = delete;

  // Copies every request option of source (address, credentials, language, agent, option flags,
  // owner); the download's own state (target file, flags, response) is not copied.
  void assign(const fileinfoextraclass& source);
  // Sets the address and the https bit that follows from it.
  void setUrl(std::u16string_view address);
  // Attaches credentials (both texts) and sets kHasCredentials; clearCredentials drops both.
  void setCredentials(std::u16string_view userName, std::u16string_view password);
  void clearCredentials();
  // Points `userAgent` at the pooled item of this text (null for an empty text).
  void setUserAgent(std::u16string_view text);

  // Passes the stored response data to an engine job: the charset (8006) and the media type
  // (8008) when not empty, each header line (8009).
  void applyToEngineJob(int32_t handle, qel::SetStringWFn setString) const;
  // The code page the response charset names, or defaultCodePage without a known one.
  int getCodePage(int defaultCodePage) const;
  // 1 for a response whose media type begins with "text/html" (any case); otherwise the type the
  // address's file name gives.
  int getDocumentType() const;
};
