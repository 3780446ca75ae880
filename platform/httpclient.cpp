// THttpCli over a libcurl easy handle.
#include "platform/httpclient.h"

#include "platform/sslcontext.h"
#include "platform/utf8text.h"

#include <curl/curl.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <mutex>
#include <new>
#include <string_view>

namespace {

constexpr int kDefaultTimeoutSeconds = 60;
constexpr long kConnectTimeoutSeconds = 30;

void initialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Strict UTF-16 to UTF-8: an unpaired surrogate makes the text unusable.
bool toUtf8(const std::u16string& text, std::string& out) {
  out.clear();
  if (text.empty()) return true;
  UErrorCode err = U_ZERO_ERROR;
  int32_t length = 0;
  u_strToUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &err);
  if (U_FAILURE(err) && err != U_BUFFER_OVERFLOW_ERROR) return false;
  out.resize(static_cast<size_t>(length));
  err = U_ZERO_ERROR;
  u_strToUTF8(out.data(), length, nullptr, text.data(), static_cast<int32_t>(text.size()), &err);
  return U_SUCCESS(err);
}

// Texts that end up in a request line or a header must not carry control characters.
bool hasControlCharacter(const std::u16string& text) {
  for (char16_t c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

bool startsWithAsciiNoCase(const std::string& text, const char* prefix) {
  for (size_t k = 0; prefix[k]; ++k) {
    if (k >= text.size()) return false;
    char c = text[k];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != prefix[k]) return false;
  }
  return true;
}

std::u16string fromAscii(const char* text) {
  std::u16string out;
  for (; text && *text; ++text) out.push_back(static_cast<unsigned char>(*text));
  return out;
}

// Where the body goes, with its limit; a body past the limit or one the memory cannot hold ends
// the transfer (returning less than was handed over makes libcurl stop with a write error).
struct ResponseSink {
  std::string* body;
  int64_t limit;
  bool tooLarge = false;
  bool outOfMemory = false;
};

size_t collectResponse(char* data, size_t size, size_t count, void* target) {
  auto* sink = static_cast<ResponseSink*>(target);
  const size_t n = size * count;
  if (static_cast<uint64_t>(sink->body->size()) + n > static_cast<uint64_t>(sink->limit)) {
    sink->tooLarge = true;
    return 0;
  }
  try {
    sink->body->append(data, n);
  } catch (const std::bad_alloc&) {
    sink->outOfMemory = true;
    return 0;
  }
  return n;
}

// The reason phrase of a status line ("HTTP/1.1 404 Not Found"); a later status line (after an
// interim response) replaces an earlier one. At most kMaxReasonBytes of it are kept.
constexpr size_t kMaxReasonBytes = 256;

size_t collectStatusLine(char* data, size_t size, size_t count, void* target) {
  const size_t n = size * count;
  std::string_view line(data, n);
  if (line.size() >= 5 && line.substr(0, 5) == "HTTP/") {
    auto* reason = static_cast<std::u16string*>(target);
    reason->clear();
    size_t at = line.find(' ');
    if (at != std::string_view::npos) at = line.find(' ', at + 1);  // past the status code
    if (at != std::string_view::npos) {
      std::string_view text = line.substr(at + 1);
      while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
      if (text.size() > kMaxReasonBytes) text = text.substr(0, kMaxReasonBytes);
      std::u16string decoded = orvane::platform::utf8ToUtf16(text);
      for (char16_t& c : decoded)
        if (c < 0x20 || c == 0x7F) c = u' ';
      *reason = std::move(decoded);
    }
  }
  return n;
}

// Ends the transfer once the client is aborted.
int checkAbort(void* target, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(target)->load() ? 1 : 0;
}

std::u16string decimalText(int64_t v) {
  std::string digits = std::to_string(v);
  return std::u16string(digits.begin(), digits.end());
}

// Frees a header list however the request ends.
struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() { curl_slist_free_all(list); }
};

}  // namespace

THttpCli::THttpCli() {
  initialiseCurlOnce();
}

THttpCli::~THttpCli() {
  if (handle_) curl_easy_cleanup(static_cast<CURL*>(handle_));
}

void THttpCli::setRequestBody(std::string bytes) {
  body_ = std::move(bytes);
  hasBody_ = true;
}

void THttpCli::clearRequestBody() {
  std::string().swap(body_);
  hasBody_ = false;
}

bool THttpCli::get() {
  return perform(false);
}

bool THttpCli::post() {
  return perform(true);
}

bool THttpCli::fail(const std::u16string& message) {
  error_ = message;
  return false;
}

// A refused allocation anywhere in the request fails the request.
bool THttpCli::perform(bool isPost) {
  try {
    return performRequest(isPost);
  } catch (const std::bad_alloc&) {
    std::string().swap(response_);
    status_ = 0;
    return fail(u"out of memory");
  }
}

bool THttpCli::performRequest(bool isPost) {
  status_ = 0;
  reason_.clear();
  response_.clear();
  error_.clear();
  if (aborted_.load()) return fail(u"the request was aborted");

  std::string url, proxy, proxyUser, proxyPassword, contentType, agent;
  if (URL.empty() || hasControlCharacter(URL) || !toUtf8(URL, url)) return fail(u"invalid address");
  if (!startsWithAsciiNoCase(url, "http://") && !startsWithAsciiNoCase(url, "https://"))
    return fail(u"only http and https addresses are supported");
  if (hasControlCharacter(Proxy) || !toUtf8(Proxy, proxy)) return fail(u"invalid proxy host");
  long proxyPort = -1;
  if (!proxy.empty() && !ProxyPort.empty()) {
    proxyPort = 0;
    for (char16_t c : ProxyPort) {
      if (c < u'0' || c > u'9' || proxyPort > 65535) return fail(u"invalid proxy port");
      proxyPort = proxyPort * 10 + (c - u'0');
    }
    if (proxyPort > 65535) return fail(u"invalid proxy port");
  }
  if (!toUtf8(ProxyUsername, proxyUser) || !toUtf8(ProxyPassword, proxyPassword))
    return fail(u"invalid proxy credentials");
  if (hasControlCharacter(ContentTypePost) || !toUtf8(ContentTypePost, contentType))
    return fail(u"invalid content type");
  if (hasControlCharacter(Agent) || !toUtf8(Agent, agent)) return fail(u"invalid user agent");

  if (!handle_) handle_ = curl_easy_init();
  if (!handle_) return fail(u"cannot create an HTTP request");
  CURL* h = static_cast<CURL*>(handle_);
  curl_easy_reset(h);

  char errorText[CURL_ERROR_SIZE] = {};
  const long timeout = timeoutSeconds >= 1 ? timeoutSeconds : kDefaultTimeoutSeconds;
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
#if LIBCURL_VERSION_NUM >= 0x075500
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
  curl_easy_setopt(h, CURLOPT_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_UNRESTRICTED_AUTH, 0L);
  SslContext::applyTo(h, sslContext);
  if (!agent.empty()) curl_easy_setopt(h, CURLOPT_USERAGENT, agent.c_str());
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT, timeout);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, timeout < kConnectTimeoutSeconds ? timeout : kConnectTimeoutSeconds);
  const int64_t limit = maxResponseBytes >= 1 ? maxResponseBytes : kDefaultMaxResponseBytes;
  ResponseSink sink{&response_, limit};
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limit));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &collectResponse);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &collectStatusLine);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &reason_);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &checkAbort);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &aborted_);

  // An empty proxy text switches libcurl's own reading of the proxy variables off; an empty
  // no-proxy list keeps a chosen proxy for every host.
  curl_easy_setopt(h, CURLOPT_PROXY, proxy.c_str());
  curl_easy_setopt(h, CURLOPT_NOPROXY, "");
  if (!proxy.empty()) {
    if (proxyPort >= 0) curl_easy_setopt(h, CURLOPT_PROXYPORT, proxyPort);
    if (!proxyUser.empty() || !proxyPassword.empty()) {
      curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, proxyUser.c_str());
      curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, proxyPassword.c_str());
    }
  }

  HeaderList headers;
  if (isPost) {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body_.data());
    if (!contentType.empty()) {
      std::string header = "Content-Type: " + contentType;
      curl_slist* list = curl_slist_append(headers.list, header.c_str());
      if (!list) return fail(u"out of memory");
      headers.list = list;
      curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.list);
    }
  }

  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
  CURLcode result = curl_easy_perform(h);
  // The handle keeps pointers to the locals above only until the next request resets it.
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, static_cast<char*>(nullptr));
  curl_easy_setopt(h, CURLOPT_WRITEDATA, static_cast<void*>(nullptr));
  curl_easy_setopt(h, CURLOPT_HEADERDATA, static_cast<void*>(nullptr));
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, static_cast<void*>(nullptr));
  if (result != CURLE_OK) std::string().swap(response_);  // a partial body is no response
  if (result == CURLE_ABORTED_BY_CALLBACK) return fail(u"the request was aborted");
  if (sink.tooLarge || result == CURLE_FILESIZE_EXCEEDED)
    return fail(u"the response is larger than the limit of " + decimalText(limit) + u" bytes");
  if (sink.outOfMemory) return fail(u"out of memory for the response");
  if (result != CURLE_OK) {
    std::u16string message = fromAscii(curl_easy_strerror(result));
    if (errorText[0]) message += u": " + fromAscii(errorText);
    return fail(message);
  }
  long code = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
  status_ = static_cast<int>(code);
  return true;
}
