// THttpCli: the program's HTTP and HTTPS client for one request, over a libcurl easy handle. The
// caller owns the object, sets its properties (address, proxy, POST body and its content type)
// and runs the request; each request gets its own client, and no state is shared between clients
// except libcurl's one-time process initialisation.
//
// Every request is made safely whatever the caller sets: only http and https addresses (also for
// redirects, which are not followed here); certificates and host names always verified, TLS 1.2
// or later, towards the server and towards an https proxy; a time-out on every request;
// credentials not sent on to another host. No proxy set means no proxy: the proxy variables of
// the environment are not consulted here (the caller decides which proxy applies). Nothing is
// logged, so passwords and Authorization headers never reach a log; error texts name neither.
// The response body is held in memory up to a limit (maxResponseBytes): a longer body, announced
// or not, fails the request, and so does a body the memory cannot hold.
#pragma once

#include <cstdint>
#include <string>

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

  int statusCode() const { return status_; }
  const std::string& responseBody() const { return response_; }
  const std::u16string& lastError() const { return error_; }

 private:
  bool perform(bool isPost);
  bool performRequest(bool isPost);
  bool fail(const std::u16string& message);

  void* handle_ = nullptr;  // CURL*, created on the first request
  std::string body_;
  bool hasBody_ = false;
  int status_ = 0;
  std::string response_;
  std::u16string error_;
};
