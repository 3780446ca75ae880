// THttpCli: the program's HTTP and HTTPS client for one request, over a libcurl easy handle. The
// caller owns the object, sets its properties (address, proxy, POST body and its content type)
// and runs the request; each request gets its own client, and no state is shared between clients
// except libcurl's one-time process initialisation.
//
// Every request is made safely whatever the caller sets: only http and https addresses (also for
// redirects, which are not followed here); the TLS rules of SslContext (certificates and host names
// always verified, TLS 1.2 or later, towards the server and towards an https proxy); a time-out on every request;
// credentials not sent on to another host. No proxy set means no proxy: the proxy variables of
// the environment are not consulted here (the caller decides which proxy applies). Nothing is
// logged, so passwords and Authorization headers never reach a log; error texts name neither.
// The response body is held in memory up to a limit (maxResponseBytes): a longer body, announced
// or not, fails the request, and so does a body the memory cannot hold. Another thread may abort a
// running request (abort); the request then ends within moments and fails.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

class SslContext;

class THttpCli {
 public:
  THttpCli();
  ~THttpCli();
  THttpCli(const THttpCli&) = delete;
  THttpCli& operator=(const THttpCli&) = delete;

  // Request properties (texts, the port too, as the callers write them).
  std::u16string URL;
  std::u16string Proxy;          // proxy host; empty: no proxy
  std::u16string ProxyPort;      // decimal port; empty: libcurl's default for the proxy
  std::u16string ProxyUsername;  // sent to the proxy only
  std::u16string ProxyPassword;
  std::u16string ContentTypePost;  // Content-Type of a POST; empty: "application/x-www-form-urlencoded"
  std::u16string Agent;            // User-Agent header; empty: none sent
  SslContext* sslContext = nullptr;  // shared TLS sessions; not owned, must outlive the requests
  int timeoutSeconds = 60;         // whole request; values below 1 mean the default
  static constexpr int64_t kDefaultMaxResponseBytes = int64_t(64) << 20;
  int64_t maxResponseBytes = kDefaultMaxResponseBytes;  // largest body taken; values below 1 mean the default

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

 private:
  bool perform(bool isPost);
  bool performRequest(bool isPost);
  bool fail(const std::u16string& message);

  void* handle_ = nullptr;  // CURL*, created on the first request
  std::string body_;
  bool hasBody_ = false;
  int status_ = 0;
  std::u16string reason_;
  std::string response_;
  std::u16string error_;
  std::atomic<bool> aborted_{false};
};
