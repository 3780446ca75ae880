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
  uint32_t requestMode = 0;

  fileinfoextraclass() = default;
  fileinfoextraclass(const fileinfoextraclass&) = delete;
  fileinfoextraclass& operator=(const fileinfoextraclass&) = delete;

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
