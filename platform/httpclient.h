// HttpClient: the program's HTTP and HTTPS client for one request, over a libcurl easy handle. The
// caller owns the object, sets its properties (address, proxy, POST body and its content type)
// and runs the request; each request gets its own client, and no state is shared between clients
// except libcurl's one-time process initialisation.
//
// Every request is made safely whatever the caller sets: only http and https addresses (also for
// redirects, which are not followed here); the TLS rules of SslContext (certificates and host names
// always verified, TLS 1.2 or later, towards the server and towards an https proxy); a time-out on every
// request; credentials not sent on to another host. No proxy set means no proxy: the proxy variables of the
// environment are not consulted here (the caller decides which proxy applies). Nothing is logged, so
// passwords and Authorization headers never reach a log; error texts name neither. The response body is held
// in memory, or written to a file the caller opened (sinkFd), up to a limit (maxResponseBytes): a longer
// body, announced or not, fails the request ("Response body too large"), and so does a body the memory cannot
// hold. Another thread may abort a running request (abort); the request then ends within moments and fails
// ("Request aborted").
//
// One run is one hop of a download: redirects are reported (location()), never followed. While it
// runs, the hop reports its course to `events` on the running thread: each line sent (secrets
// hidden), each response header line, the end of the headers (which may stop the hop), each
// Set-Cookie value and the TLS handshake. Texts that go into a header (agent, Accept-Language,
// Cookie) holding CR, LF or NUL refuse the request before it connects ("invalid header value").
// Basic credentials go only to the origin (scheme, host, port) they were given for.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class SslContext;

// What one hop reports while it runs, on the thread running it.
class HttpHopEvents {
 public:
  virtual ~HttpHopEvents() = default;
  // A request or header line as sent, without its line end. Credentials and cookie values are
  // hidden: "Authorization: Basic [hidden]", "Cookie: name=[hidden]".
  virtual void onCommand(const std::u16string& line) = 0;
  // A response header line as received (status lines included), without its line end, and its
  // display form: a Set-Cookie line's cookie value hidden, any other line as it is.
  virtual void onHeaderData(const std::u16string& line, const std::u16string& display) = 0;
  // The final response's headers are complete; false stops the hop before its body.
  virtual bool onHeaderEnd() = 0;
  // A Set-Cookie value whole, and its display form with the cookie's value hidden.
  virtual void onCookie(const std::u16string& value, const std::u16string& display) = 0;
  // The TLS handshake of a new connection: 0 with the protocol and cipher, or the failure's code
  // with libcurl's verification text.
  virtual void onSslHandshakeDone(int code, const std::u16string& message) = 0;
};

class HttpClient {
 public:
  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Request properties (texts, the port too, as the callers write them).
  std::u16string URL;
  std::u16string Proxy;          // proxy host; empty: no proxy
  std::u16string ProxyPort;      // decimal port; empty: libcurl's default for the proxy
  std::u16string ProxyUsername;  // sent to the proxy only
  std::u16string ProxyPassword;
  std::u16string ContentTypePost;  // Content-Type of a POST; empty: "application/x-www-form-urlencoded"
  std::u16string Agent;            // User-Agent header; empty: none sent
  std::u16string AcceptLanguage;   // Accept-Language header; empty: none sent
  std::u16string Cookie;           // the Cookie header's value; empty: none sent
  std::u16string Referer;          // the Referer header's value; empty: none sent (nor from https to http)
  std::u16string RequestVer;       // "1.0": an HTTP/1.0 request; anything else: HTTP/1.1
  bool keepAlive = false;          // sends "Connection: Keep-Alive"
  // Basic credentials, sent only while URL has the origin of CredentialsOrigin (empty: URL's own).
  std::u16string Username;
  std::u16string Password;
  std::u16string CredentialsOrigin;
  SslContext* sslContext = nullptr;  // shared TLS sessions; not owned, must outlive the requests
  int timeoutSeconds = 60;         // whole request; values below 1 mean the default
  bool overallTimeout = true;      // false: no limit on the whole request (stallSeconds still applies)
  int stallSeconds = 0;            // > 0: this long without a byte fails with "Operation timed out"
  static constexpr int64_t kDefaultMaxResponseBytes = int64_t(128) << 20;  // the engine's input limit
  int64_t maxResponseBytes = kDefaultMaxResponseBytes;  // largest body taken; values below 1 mean the default
  // A regular file the caller opened for writing: the body is written to it (at its position)
  // instead of being held in memory. -1: in memory.
  int sinkFd = -1;
  HttpHopEvents* events = nullptr;  // not owned

  // Takes every request property of other (the body included; not the events, the state or the
  // response): the next hop of a download starts from its request this way.
  void copyRequestFrom(const HttpClient& other);

  // The one set-up of a page download (the editor's and the batch downloads'): the shared TLS
  // context, no limit on the whole request, 60 seconds without a byte fail, keep-alive.
  void useDownloadSetup(SslContext* context);
  // Empties a file sink between hops; false when it cannot be emptied.
  static bool emptySink(int fd);
  // The Location text resolved against base; empty when it does not parse.
  static std::u16string resolveLocation(const std::u16string& base, const std::u16string& location);

  // The request body of a POST, owned by the client. Absent until set; setting it again or
  // clearing it frees the previous body.
  void setRequestBody(std::string bytes);
  void clearRequestBody();
  bool hasRequestBody() const { return hasBody_; }
  const std::string& requestBody() const { return body_; }

  // Runs the request: GET, or POST with the request body (empty when absent). True when a
  // response arrived, whatever its status; false with lastError() when none did or a property
  // is unusable.
  bool get();
  bool post();

  // Ends a running request (from any thread) and fails every later one of this client: it stays
  // aborted.
  void abort() { aborted_.store(true); }
  bool aborted() const { return aborted_.load(); }

  int statusCode() const { return status_; }
  // The reason phrase of the last response's status line ("Not Found"); empty when none came.
  const std::u16string& reasonPhrase() const { return reason_; }
  const std::string& responseBody() const { return response_; }
  // Hands the body over, leaving the client without one.
  std::string takeResponseBody() { return std::move(response_); }
  const std::u16string& lastError() const { return error_; }
  // The last response's Content-Type value; its announced length (-1: none); its Location text as
  // sent and resolved against URL (empty when none came or it does not parse).
  const std::u16string& contentType() const { return contentType_; }
  int64_t contentLength() const { return contentLength_; }
  const std::u16string& rawLocation() const { return rawLocation_; }
  const std::u16string& location() const { return location_; }
  // The hop ended because events->onHeaderEnd answered false.
  bool stoppedAtHeaders() const { return stoppedAtHeaders_; }
  // Non-zero (libcurl's code) when the TLS handshake failed.
  int tlsError() const { return tlsError_; }

  // What the callbacks of a running hop share with the client (internal).
  struct HopState;

 private:
  friend class HttpTransferGroup;
  struct Running;
  bool perform(bool isPost);
  bool performRequest(bool isPost);
  // A hop in two halves, for a caller that drives the transfer itself: beginTransfer sets the
  // handle up (false with lastError() when the request cannot go out); endTransfer reads
  // libcurl's result code of the finished transfer into the response, as get() does.
  bool beginTransfer(bool isPost);
  bool endTransfer(int resultCode);
  // Forgets a hop that beginTransfer left half set up.
  void dropTransfer();
  void* easyHandle() const { return handle_; }
  bool fail(const std::u16string& message);

  void* handle_ = nullptr;  // CURL*, created on the first request
  std::string body_;
  bool hasBody_ = false;
  int status_ = 0;
  std::u16string reason_;
  std::string response_;
  std::u16string error_;
  std::u16string contentType_;
  int64_t contentLength_ = -1;
  std::u16string rawLocation_;
  std::u16string location_;
  bool stoppedAtHeaders_ = false;
  int tlsError_ = 0;
  std::atomic<bool> aborted_{false};
  std::unique_ptr<Running> running_;
};

namespace orvane::platform {

// What reading a response's header block gives, as a hop reads it.
struct ResponseHeadersRead {
  std::u16string reason, contentType, location, resolvedLocation;
  bool ended = false;     // the block's empty line came (and the events were told)
  bool tooLarge = false;  // the block is past the headers' limit
};
// Reads block (lines ending in LF or CR LF) line by line exactly as a hop reads its response
// headers, reporting to events (may be null), and resolves the Location against base: the outside
// input a hop reads, for its fuzz target.
ResponseHeadersRead readResponseHeaders(std::string_view block, const std::u16string& base, HttpHopEvents* events);

}  // namespace orvane::platform
