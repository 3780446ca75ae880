// WebRequest: the record of one web request and of what its response told: on the request
// side the address, user agent, accept-languages, credentials, POST body and option bits; on the
// response side the Content-Type, media type, charset and header lines, the received body and the
// state of a running editor download. It hangs on web documents, on the Batch Wizard's URL targets
// and on the Open From the Web dialog's result, and is stored in target lists as a text block or a
// node. User agents and media types of all records live in two program-wide pools.
//
// The record is free of the windowing layers, since batch targets use it on their threads: the
// HTTP client and the progress window of an editor download are reached through the two abstract
// classes below, which the web layer fills.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/filestorew.h"
#include "core/memorystream.h"
#include "core/stringarraystorew.h"
#include "core/strstorew.h"
#include "engine/include/qelvalidator.h"

class QZNodeClassW;
struct NewFileTabRequest;

// User name and password of a request; kept in memory only (stored forms hold them scrambled).
struct RequestCredentials {
  StrStoreW userName{0, size_t(0)};
  StrStoreW password{0, size_t(0)};
};

// The HTTP client of an editor download, as the record sees it. Destroying it releases the
// streams attached to it.
class RequestHttpClient {
 public:
  virtual ~RequestHttpClient() = default;
  // No request running.
  virtual bool ready() const = 0;
  // Ends the running request; its completion still arrives later.
  virtual void abort() = 0;
};

// The log window of an editor download. The window clears the request's pointer to it when it
// goes, so a request never reaches a freed window.
class DownloadLog {
 public:
  virtual ~DownloadLog() = default;
  virtual void addLine(std::u16string_view text) = 0;
  virtual void markDone() = 0;
  // Marks the download done and closes the window when its rules allow.
  virtual void finish() = 0;
  // The request is being destroyed: the window keeps no pointer to it.
  virtual void forgetRequest() = 0;
};

class BatchHeaderTarget;

// The sender of an HTTP client event, as the request's handlers see it: the narrowest view of a
// client. The editor's download fills it over its asynchronous client, the batch downloads over
// theirs.
class HttpEventSource {
 public:
  virtual ~HttpEventSource() = default;
  // The header line just received, whole, and its display form (a cookie's value hidden).
  virtual std::u16string lastResponse() const = 0;
  virtual std::u16string lastResponseDisplay() const = 0;
  // The address of the request running now, and the address its redirect leads to.
  virtual std::u16string url() const = 0;
  virtual std::u16string location() const = 0;
  // The Content-Type value of the response.
  virtual std::u16string contentType() const = 0;
  // The Cookie header of the next request.
  virtual void setCookie(std::u16string_view cookie) = 0;
  // Empties what was received so far (a redirect's body).
  virtual void emptyReceivedBody() = 0;
  // The batch target this client downloads for; none for the editor's download.
  virtual BatchHeaderTarget* batchRecord() = 0;
  virtual void abort() = 0;
};

// The one empty text that stands for the user name or password of a record without credentials.
extern const StrStoreW emptyStaticText;

class WebRequest {
 public:
  // Bits of `flags`.
  static constexpr uint32_t kHasCredentials = 0x0001;  // send the user name and password
  static constexpr uint32_t kRedirected = 0x0002;      // `location` holds the last redirect's address
  static constexpr uint32_t kHttp10 = 0x0004;          // an HTTP/1.0 request (else HTTP/1.1)
  static constexpr uint32_t kNoCookies = 0x0008;       // no cookies sent or stored
  static constexpr uint32_t kQuietWhenEmpty = 0x0010;  // no "Document is empty." message
  static constexpr uint32_t kHttps = 0x0020;           // the address begins with "https:" (any case)
  // Bits of `downloadFlags`.
  static constexpr uint32_t kOpenAsNewDocument = 1;     // open the finished download as a new tab
  static constexpr uint32_t kOpenIntoNewTab = 2;        // open it through the caller's tabRequest
  static constexpr uint32_t kRequestWaitUntilDone = 4;  // the caller waits, opens it itself
  static constexpr uint32_t kRequestDone = 8;
  static constexpr uint32_t kDownloadAborted = 0x10;    // cancelled by the user
  static constexpr uint32_t kBinaryRefused = 0x20;      // its media type holds binary content
  static constexpr uint32_t kDownloadNoOpen = 0x30;     // aborted or refused: nothing is opened

  StrStoreW url{0, size_t(0)};
  StrStoreW acceptLanguage{0, size_t(0)};  // empty: no Accept-Language header
  StrStoreW referer{0, size_t(0)};
  std::unique_ptr<RequestCredentials> credentials;  // none reads as an empty user name and password
  StrStoreW downloadFile{0, size_t(0)};    // the file an editor download writes
  StrStoreW currentUrl{0, size_t(0)};      // the address requested: url without its fragment
  StrStoreW location{0, size_t(0)};        // valid while flags has kRedirected
  std::unique_ptr<MemoryStream> receivedStream;  // a batch download's body
  StrStoreW responseCharset{0, size_t(0)};
  uint32_t downloadFlags = 0;
  int32_t result = 0;
  NewFileTabRequest* tabRequest = nullptr;  // not owned
  StrStoreW sslHandshakeMessage{0, size_t(0)};
  const StringArrayItemW* agent = nullptr;      // pooled; none reads as empty
  const StringArrayItemW* mediaType = nullptr;  // pooled, or none
  std::unique_ptr<StrStoreW> sendStream;        // the POST body; present (even empty): a POST
  uint32_t flags = 0;
  FileStoreW responseHeaders;                   // one line per header line received
  StrStoreW contentType{0, size_t(0)};          // the response's whole Content-Type value
  DownloadLog* progressWindow = nullptr;        // not owned
  std::unique_ptr<RequestHttpClient> httpClient;

  // Every text empty, flags 0, the default agent text.
  WebRequest();
  ~WebRequest();
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  // Copies the request and what the response told; the target keeps no client and no window and
  // gets its own copy of the received body. Charset, header lines, tab request and handshake text
  // are not copied. Onto itself it changes nothing.
  void assign(const WebRequest& source);
  // With a source: the credentials record made when absent, receiving the source's texts (an
  // absent source record reads as empty); without one: the record freed.
  void copyCredentials(const WebRequest* source);
  // Selection bits: 1 agent, language and flags 0x8 and 0x4 (no source: the defaults); 2
  // credentials and flag 0x1; 4 the referer (the source's redirect address, else its address).
  void copySelected(const WebRequest* source, unsigned selection);

  // Sets the address and the https bit that follows from it.
  void setUrl(std::u16string_view address);
  // Both credential texts at once, with kHasCredentials; clearCredentials drops both and the bit.
  void setCredentials(std::u16string_view userName, std::u16string_view password);
  void clearCredentials();
  // One credential text; equal texts change nothing (and make no record). The bit is not touched.
  void setUserName(std::u16string_view text);
  void setPassword(std::u16string_view text);
  const StrStoreW& userName() const { return credentials ? credentials->userName : emptyStaticText; }
  const StrStoreW& password() const { return credentials ? credentials->password : emptyStaticText; }
  // Points `agent` at the pooled item of this text (an empty text is an item too).
  void setUserAgent(std::u16string_view text);
  std::u16string_view agentText() const { return agent ? agent->text.view() : std::u16string_view(); }
  std::u16string_view mediaTypeText() const { return mediaType ? mediaType->text.view() : std::u16string_view(); }
  // "(none)" exactly: no POST body; anything else (empty too) becomes the body.
  void setSendStream(std::u16string_view text);

  // The response side emptied: the redirect bit and address, current address, Content-Type,
  // charset and media type. The request side stays.
  void clear();
  // Sets kDownloadAborted and asks the client to abort; without a client nothing happens.
  void abortRequest();

  // Passes the stored response data to an engine job: the charset (8006) and the Content-Type
  // (8008) when not empty, each header line (8009).
  void applyToEngineJob(int32_t handle, qel::SetStringWFn setString) const;
  // The code page the response charset names, or defaultCodePage without a known one.
  int getCodePage(int defaultCodePage) const;
  // 1 for a response whose media type begins with "text/html" (any case); otherwise the type the
  // address's file name gives.
  int getDocumentType() const;

  // A redirect taken over from the client: flag 0x2, `location`, the body so far and the header
  // lines emptied. Raises Exception "2012120759" without a client.
  void takeClientLocation(HttpEventSource* client);
  // The whole Content-Type value, and its media type (cut at ";", trimmed) interned.
  void setContentType(std::u16string_view text);

  // The node form: attributes set and removed on node; a new record from a node (none for none).
  void saveToNode(QZNodeClassW* node) const;
  static std::unique_ptr<WebRequest> LoadFromNode(const QZNodeClassW* node);
};

// The send text set from a text that may be none: none or "(none)" free it.
void listTextOrNone(WebRequest* request, const StrStoreW* text);

// The text block form: "<FIEC>" ... "</FIEC>" appended to lines; read from the line after
// "<FIEC>" up to "</FIEC>" (none when the lines end first; *next then untouched).
void writeFIECBlock(const WebRequest* request, FileStoreW& lines);
std::unique_ptr<WebRequest> readFIECBlock(FileStoreW& lines, unsigned first, unsigned* next);

// The default agent text, interned.
const StringArrayItemW* defaultAgentItem();
// The two pools: find-or-add under the pool's lock, exact comparison, empty texts too.
const StringArrayItemW* internAgentText(std::u16string_view text);
const StringArrayItemW* internMediaType(std::u16string_view text);
// Empties both pools once no record is left (the program's last step).
void releaseRequestOptionPools();
