// HttpClient over a libcurl easy handle.
#include "platform/httpclient.h"

#include "platform/sslcontext.h"
#include "platform/utf8text.h"

#include <curl/curl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cerrno>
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

// Texts that go into a header line: CR, LF and NUL would end the line or the text early.
bool breaksHeaderLine(const std::u16string& text) {
  for (char16_t c : text)
    if (c == u'\r' || c == u'\n' || c == 0) return true;
  return false;
}

bool startsWithAsciiNoCase(std::string_view text, const char* prefix) {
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

// Reason phrases are cut to this many UTF-16 units; the headers of one response to this many bytes.
constexpr size_t kMaxReasonUnits = 200;
constexpr size_t kMaxHeaderBytes = 64 * 1024;

}  // namespace

// What the callbacks of one hop share: where the body goes with its limit, the headers read so far
// and the events to report to.
struct HttpClient::HopState {
  std::string* body = nullptr;
  int sinkFd = -1;
  int64_t limit = 0;
  int64_t received = 0;
  bool tooLarge = false;
  bool outOfMemory = false;
  bool sinkFailed = false;
  size_t headerBytes = 0;
  bool headersTooLarge = false;
  bool interim = false;  // the current response is a 1xx one
  bool stopped = false;
  // A handshake libcurl reported, announced once the host name also passed: when the request goes out.
  bool handshakePending = false;
  std::u16string handshake;
  HttpHopEvents* events = nullptr;
  std::u16string* reason = nullptr;
  std::u16string* contentType = nullptr;
  std::u16string* location = nullptr;
};

namespace {

using HopState = HttpClient::HopState;

// The body goes to memory or to the file sink; a body past the limit, one the memory cannot hold
// or a file that cannot be written ends the transfer (returning less than was handed over makes
// libcurl stop with a write error).
size_t collectResponse(char* data, size_t size, size_t count, void* target) {
  auto* hop = static_cast<HopState*>(target);
  const size_t n = size * count;
  if (static_cast<uint64_t>(hop->received) + n > static_cast<uint64_t>(hop->limit)) {
    hop->tooLarge = true;
    return 0;
  }
  if (hop->sinkFd >= 0) {
    for (size_t done = 0; done < n;) {
      ssize_t w = ::write(hop->sinkFd, data + done, n - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        hop->sinkFailed = true;
        return 0;
      }
      done += static_cast<size_t>(w);
    }
  } else {
    try {
      hop->body->append(data, n);
    } catch (const std::bad_alloc&) {
      hop->outOfMemory = true;
      return 0;
    }
  }
  hop->received += static_cast<int64_t>(n);
  return n;
}

// A header or cookie text as the events show it: bytes read as UTF-8, control characters blanked.
std::u16string displayText(std::string_view bytes) {
  std::u16string text = orvane::platform::utf8ToUtf16(bytes);
  for (char16_t& c : text)
    if (c < 0x20 || c == 0x7F) c = u' ';
  return text;
}

std::string_view trimmed(std::string_view v) {
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r' || v.back() == '\n'))
    v.remove_suffix(1);
  return v;
}

// "name=value; Path=/" shown as "name=[hidden]; Path=/".
std::u16string cookieDisplay(std::string_view value) {
  size_t end = value.find(';');
  std::string_view pair = value.substr(0, end);
  size_t eq = pair.find('=');
  std::string out(trimmed(pair.substr(0, eq == std::string_view::npos ? pair.size() : eq)));
  out += "=[hidden]";
  if (end != std::string_view::npos) out += value.substr(end);
  return displayText(out);
}

// Each response header line: the status line (its reason phrase kept), Content-Type, Location and
// Set-Cookie read, every line reported, and the end of a final response's headers announced.
size_t collectHeader(char* data, size_t size, size_t count, void* target) {
  auto* hop = static_cast<HopState*>(target);
  const size_t n = size * count;
  hop->headerBytes += n;
  if (hop->headerBytes > kMaxHeaderBytes) {
    hop->headersTooLarge = true;
    return 0;
  }
  std::string_view raw(data, n);
  while (!raw.empty() && (raw.back() == '\r' || raw.back() == '\n')) raw.remove_suffix(1);
  if (raw.empty()) {
    // The end of one response's headers: an interim (1xx) response is followed by the real one.
    if (!hop->interim && hop->events && !hop->events->onHeaderEnd()) {
      hop->stopped = true;
      return 0;
    }
    return n;
  }
  if (hop->events) {
    std::u16string line = displayText(raw);
    const bool cookie = startsWithAsciiNoCase(raw, "set-cookie:");
    hop->events->onHeaderData(line, cookie ? u"Set-Cookie: " + cookieDisplay(trimmed(raw.substr(11))) : line);
  }
  if (raw.size() >= 5 && raw.substr(0, 5) == "HTTP/") {
    hop->reason->clear();
    hop->contentType->clear();
    hop->location->clear();
    size_t at = raw.find(' ');
    hop->interim = at != std::string_view::npos && at + 1 < raw.size() && raw[at + 1] == '1';
    if (at != std::string_view::npos) at = raw.find(' ', at + 1);  // past the status code
    if (at != std::string_view::npos) {
      std::u16string reason = displayText(raw.substr(at + 1));
      if (reason.size() > kMaxReasonUnits) reason.resize(kMaxReasonUnits);
      *hop->reason = std::move(reason);
    }
    return n;
  }
  size_t colon = raw.find(':');
  if (colon == std::string_view::npos) return n;
  std::string_view name = raw.substr(0, colon);
  std::string_view value = trimmed(raw.substr(colon + 1));
  if (name.size() == 12 && startsWithAsciiNoCase(name, "content-type")) {
    *hop->contentType = displayText(value);
  } else if (name.size() == 8 && startsWithAsciiNoCase(name, "location")) {
    *hop->location = orvane::platform::utf8ToUtf16(value);
  } else if (name.size() == 10 && startsWithAsciiNoCase(name, "set-cookie") && hop->events) {
    hop->events->onCookie(displayText(value), cookieDisplay(value));
  }
  return n;
}

// A sent header line with its secrets hidden.
std::u16string hiddenSentLine(std::string_view line) {
  if (startsWithAsciiNoCase(line, "authorization:") || startsWithAsciiNoCase(line, "proxy-authorization:")) {
    size_t colon = line.find(':');
    std::string_view value = trimmed(line.substr(colon + 1));
    std::string out(line.substr(0, colon));
    out += ": ";
    out += value.substr(0, value.find(' '));
    out += " [hidden]";
    return displayText(out);
  }
  if (startsWithAsciiNoCase(line, "cookie:")) {
    std::string out(line.substr(0, 7));
    out += " ";
    std::string_view rest = line.substr(7);
    bool first = true;
    while (!rest.empty()) {
      size_t end = rest.find(';');
      std::string_view pair = trimmed(rest.substr(0, end));
      if (!pair.empty()) {
        if (!first) out += "; ";
        first = false;
        out += pair.substr(0, pair.find('='));
        out += "=[hidden]";
      }
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
    return displayText(out);
  }
  return displayText(line);
}

// libcurl's account of the transfer: the header block sent becomes one event per line; the TLS
// handshake's outcome is read from its informational text.
int watchTransfer(CURL*, curl_infotype type, char* data, size_t size, void* target) {
  auto* hop = static_cast<HopState*>(target);
  if (!hop->events) return 0;
  std::string_view text(data, size);
  if (type == CURLINFO_HEADER_OUT) {
    if (hop->handshakePending) {
      hop->handshakePending = false;
      hop->events->onSslHandshakeDone(0, hop->handshake);
    }
    while (!text.empty()) {
      size_t end = text.find("\r\n");
      std::string_view line = text.substr(0, end);
      if (!line.empty()) hop->events->onCommand(hiddenSentLine(line));
      if (end == std::string_view::npos) break;
      text.remove_prefix(end + 2);
    }
  } else if (type == CURLINFO_TEXT) {
    constexpr std::string_view kConnection = "SSL connection using ";
    if (text.substr(0, kConnection.size()) == kConnection) {
      // The certificate's host name is checked after this line: the outcome waits for the request.
      hop->handshakePending = true;
      hop->handshake = displayText(trimmed(text.substr(kConnection.size())));
    }
  }
  return 0;
}

// Ends the transfer once the client is aborted.
int checkAbort(void* target, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(target)->load() ? 1 : 0;
}


// Frees a header list however the request ends.
struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() { curl_slist_free_all(list); }
  bool add(const std::string& line) {
    curl_slist* grown = curl_slist_append(list, line.c_str());
    if (!grown) return false;
    list = grown;
    return true;
  }
};

struct UrlHandle {
  CURLU* url = curl_url();
  ~UrlHandle() { curl_url_cleanup(url); }
  std::string part(CURLUPart which) const {
    char* text = nullptr;
    if (!url || curl_url_get(url, which, &text, CURLU_DEFAULT_PORT) != CURLUE_OK || !text) return {};
    std::string out(text);
    curl_free(text);
    return out;
  }
};

std::string lowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return text;
}

// "scheme://host:port" of an address, its port made explicit; empty when it does not parse.
std::string originOf(const std::string& url) {
  UrlHandle u;
  if (!u.url || curl_url_set(u.url, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return {};
  return lowerAscii(u.part(CURLUPART_SCHEME)) + "://" + lowerAscii(u.part(CURLUPART_HOST)) + ":" +
         u.part(CURLUPART_PORT);
}

// The address a Referer header names, as browsers send it: without a user name, a password and a
// fragment.
std::string refererForm(std::string address) {
  const size_t hash = address.find('#');
  if (hash != std::string::npos) address.resize(hash);
  const size_t separator = address.find("://");
  if (separator != std::string::npos) {
    const size_t start = separator + 3;
    const size_t end = std::min(address.find_first_of("/?", start), address.size());
    const size_t at = std::string_view(address).substr(start, end - start).rfind('@');
    if (at != std::string_view::npos) address.erase(start, at + 1);
  }
  return address;
}

// Blanks in an address go as "%20".
std::string withEncodedBlanks(const std::string& url) {
  std::string out;
  for (char c : url) {
    if (c == ' ') out += "%20";
    else out += c;
  }
  return out;
}

}  // namespace

// What a hop in progress keeps alive for libcurl until it ends.
struct HttpClient::Running {
  HopState hop;
  HeaderList headers;
  char errorText[CURL_ERROR_SIZE] = {};
};

void HttpClient::copyRequestFrom(const HttpClient& other) {
  URL = other.URL;
  Proxy = other.Proxy;
  ProxyPort = other.ProxyPort;
  ProxyUsername = other.ProxyUsername;
  ProxyPassword = other.ProxyPassword;
  ContentTypePost = other.ContentTypePost;
  Agent = other.Agent;
  AcceptLanguage = other.AcceptLanguage;
  Cookie = other.Cookie;
  Referer = other.Referer;
  RequestVer = other.RequestVer;
  keepAlive = other.keepAlive;
  Username = other.Username;
  Password = other.Password;
  CredentialsOrigin = other.CredentialsOrigin;
  sslContext = other.sslContext;
  timeoutSeconds = other.timeoutSeconds;
  overallTimeout = other.overallTimeout;
  stallSeconds = other.stallSeconds;
  maxResponseBytes = other.maxResponseBytes;
  sinkFd = other.sinkFd;
  if (other.hasBody_) setRequestBody(other.body_);
  else clearRequestBody();
}

void HttpClient::useDownloadSetup(SslContext* context) {
  sslContext = context;
  overallTimeout = false;
  stallSeconds = 60;
  keepAlive = true;
}

bool HttpClient::emptySink(int fd) {
  return fd >= 0 && ::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0;
}

std::u16string HttpClient::resolveLocation(const std::u16string& base, const std::u16string& location) {
  std::string base8, location8;
  if (location.empty() || !toUtf8(base, base8) || !toUtf8(location, location8)) return {};
  UrlHandle u;
  if (!u.url || curl_url_set(u.url, CURLUPART_URL, base8.c_str(), 0) != CURLUE_OK) return {};
  // A relative Location is resolved against the base; blanks and other bytes an address cannot
  // hold raw are percent-encoded.
  if (curl_url_set(u.url, CURLUPART_URL, location8.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE) !=
      CURLUE_OK)
    return {};
  char* text = nullptr;
  if (curl_url_get(u.url, CURLUPART_URL, &text, 0) != CURLUE_OK || !text) return {};
  std::u16string out = orvane::platform::utf8ToUtf16(text);
  curl_free(text);
  return out;
}

HttpClient::HttpClient() {
  initialiseCurlOnce();
}

HttpClient::~HttpClient() {
  running_.reset();
  if (handle_) curl_easy_cleanup(static_cast<CURL*>(handle_));
}

void HttpClient::setRequestBody(std::string bytes) {
  body_ = std::move(bytes);
  hasBody_ = true;
}

void HttpClient::clearRequestBody() {
  std::string().swap(body_);
  hasBody_ = false;
}

bool HttpClient::get() {
  return perform(false);
}

bool HttpClient::post() {
  return perform(true);
}

bool HttpClient::fail(const std::u16string& message) {
  error_ = message;
  return false;
}

// A refused allocation anywhere in the request fails the request.
bool HttpClient::perform(bool isPost) {
  try {
    return performRequest(isPost);
  } catch (const std::bad_alloc&) {
    std::string().swap(response_);
    status_ = 0;
    return fail(u"out of memory");
  }
}

bool HttpClient::performRequest(bool isPost) {
  if (!beginTransfer(isPost)) return false;
  const CURLcode result = curl_easy_perform(static_cast<CURL*>(handle_));
  return endTransfer(static_cast<int>(result));
}

bool HttpClient::beginTransfer(bool isPost) {
  running_.reset();
  status_ = 0;
  reason_.clear();
  response_.clear();
  error_.clear();
  contentType_.clear();
  contentLength_ = -1;
  rawLocation_.clear();
  location_.clear();
  stoppedAtHeaders_ = false;
  tlsError_ = 0;
  if (aborted_.load()) return fail(u"Request aborted");

  std::string url, proxy, proxyUser, proxyPassword, contentType, agent, language, cookie, user, password, origin;
  if (URL.empty() || hasControlCharacter(URL) || !toUtf8(URL, url)) return fail(u"invalid address");
  url = withEncodedBlanks(url);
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
  // Texts typed by the user or stored: a line break in one would add header lines of its own.
  if (breaksHeaderLine(Agent) || breaksHeaderLine(AcceptLanguage) || breaksHeaderLine(Cookie) ||
      breaksHeaderLine(Referer))
    return fail(u"invalid header value");
  if (hasControlCharacter(Agent) || !toUtf8(Agent, agent)) return fail(u"invalid user agent");
  if (hasControlCharacter(AcceptLanguage) || !toUtf8(AcceptLanguage, language)) return fail(u"invalid header value");
  if (hasControlCharacter(Cookie) || !toUtf8(Cookie, cookie)) return fail(u"invalid header value");
  std::string referer;
  if (hasControlCharacter(Referer) || !toUtf8(Referer, referer)) return fail(u"invalid header value");
  // A secure page's address is not told to a plain http server, as browsers do it.
  if (startsWithAsciiNoCase(referer, "https:") && startsWithAsciiNoCase(url, "http:")) referer.clear();
  referer = refererForm(std::move(referer));
  if (!toUtf8(Username, user) || !toUtf8(Password, password) || !toUtf8(CredentialsOrigin, origin))
    return fail(u"invalid credentials");
  if (sinkFd >= 0) {
    struct stat st {};
    if (::fstat(sinkFd, &st) != 0 || !S_ISREG(st.st_mode)) return fail(u"the download file is not a regular file");
  }
  // Basic credentials go to the origin they were given for, never on to another one.
  bool sendCredentials = false;
  if (!user.empty() || !password.empty()) {
    const std::string here = originOf(url);
    sendCredentials = !here.empty() && here == (origin.empty() ? here : originOf(origin));
  }

  if (!handle_) handle_ = curl_easy_init();
  if (!handle_) return fail(u"cannot create an HTTP request");
  CURL* h = static_cast<CURL*>(handle_);
  curl_easy_reset(h);

  running_ = std::make_unique<Running>();
  char* errorText = running_->errorText;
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
  if (!referer.empty()) curl_easy_setopt(h, CURLOPT_REFERER, referer.c_str());
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  if (overallTimeout) curl_easy_setopt(h, CURLOPT_TIMEOUT, timeout);
  const long connectLimit = overallTimeout && timeout < kConnectTimeoutSeconds ? timeout : kConnectTimeoutSeconds;
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, connectLimit);
  if (stallSeconds > 0) {
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(stallSeconds));
  }
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION,
                   RequestVer == u"1.0" ? long(CURL_HTTP_VERSION_1_0) : long(CURL_HTTP_VERSION_1_1));
  const int64_t limit = maxResponseBytes >= 1 ? maxResponseBytes : kDefaultMaxResponseBytes;
  HopState& hop = running_->hop;
  hop.body = &response_;
  hop.sinkFd = sinkFd;
  hop.limit = limit;
  hop.events = events;
  hop.reason = &reason_;
  hop.contentType = &contentType_;
  hop.location = &rawLocation_;
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limit));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &collectResponse);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &hop);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &collectHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &hop);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &checkAbort);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &aborted_);
  if (events) {
    // The lines sent and the handshake come from libcurl's account of the transfer.
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &watchTransfer);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &hop);
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
  }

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
  if (sendCredentials) {
    curl_easy_setopt(h, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
    curl_easy_setopt(h, CURLOPT_USERNAME, user.c_str());
    curl_easy_setopt(h, CURLOPT_PASSWORD, password.c_str());
  }

  HeaderList& headers = running_->headers;
  bool listed = true;
  if (!language.empty()) listed &= headers.add("Accept-Language: " + language);
  if (!cookie.empty()) listed &= headers.add("Cookie: " + cookie);
  if (keepAlive) listed &= headers.add("Connection: Keep-Alive");
  if (isPost) {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body_.data());
    if (!contentType.empty()) listed &= headers.add("Content-Type: " + contentType);
  }
  if (!listed) {
    running_.reset();
    return fail(u"out of memory");
  }
  if (headers.list) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.list);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
  return true;
}

void HttpClient::dropTransfer() {
  if (handle_) curl_easy_reset(static_cast<CURL*>(handle_));
  running_.reset();
}

bool HttpClient::endTransfer(int resultCode) {
  if (!running_) return fail(u"no request running");
  // Whatever happens below, the hop's state goes with this call.
  std::unique_ptr<Running> running = std::move(running_);
  HopState& hop = running->hop;
  const char* errorText = running->errorText;
  CURL* h = static_cast<CURL*>(handle_);
  const CURLcode result = static_cast<CURLcode>(resultCode);
  // The handle keeps no pointer to the hop's state, which goes with this call.
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, static_cast<char*>(nullptr));
  curl_easy_setopt(h, CURLOPT_WRITEDATA, static_cast<void*>(nullptr));
  curl_easy_setopt(h, CURLOPT_HEADERDATA, static_cast<void*>(nullptr));
  curl_easy_setopt(h, CURLOPT_DEBUGDATA, static_cast<void*>(nullptr));
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, static_cast<void*>(nullptr));
  long code = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
  if (hop.stopped) {
    // The caller ended the hop at the end of the headers: the response is what it read.
    status_ = static_cast<int>(code);
    stoppedAtHeaders_ = true;
    location_ = resolveLocation(URL, rawLocation_);
    return true;
  }
  if (result != CURLE_OK) std::string().swap(response_);  // a partial body is no response
  if (result == CURLE_ABORTED_BY_CALLBACK) return fail(u"Request aborted");
  if (hop.tooLarge || result == CURLE_FILESIZE_EXCEEDED) return fail(u"Response body too large");
  if (hop.headersTooLarge) return fail(u"Response headers too large");
  if (hop.outOfMemory) return fail(u"out of memory for the response");
  if (hop.sinkFailed) return fail(u"the download file could not be written");
  if (result == CURLE_PEER_FAILED_VERIFICATION || result == CURLE_SSL_CONNECT_ERROR ||
      result == CURLE_SSL_CERTPROBLEM || result == CURLE_SSL_CIPHER || result == CURLE_SSL_CACERT_BADFILE ||
      result == CURLE_SSL_ISSUER_ERROR || result == CURLE_SSL_PINNEDPUBKEYNOTMATCH) {
    // A failed handshake is no response: no status, the certificate's fault as the reason.
    tlsError_ = static_cast<int>(result);
    std::u16string fault = errorText[0] ? fromAscii(errorText) : fromAscii(curl_easy_strerror(result));
    if (events) events->onSslHandshakeDone(tlsError_, fault);
    return fail(u"SSL handshake failed: " + fault);
  }
  if (result == CURLE_OPERATION_TIMEDOUT) return fail(u"Operation timed out");
  if (result != CURLE_OK) {
    std::u16string message = fromAscii(curl_easy_strerror(result));
    if (errorText[0]) message += u": " + fromAscii(errorText);
    return fail(message);
  }
  status_ = static_cast<int>(code);
  curl_off_t length = -1;
  if (curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK) contentLength_ = length;
  location_ = resolveLocation(URL, rawLocation_);
  return true;
}

namespace orvane::platform {

ResponseHeadersRead readResponseHeaders(std::string_view block, const std::u16string& base, HttpHopEvents* events) {
  ResponseHeadersRead out;
  std::string body;
  HttpClient::HopState hop;
  hop.body = &body;
  hop.events = events;
  hop.reason = &out.reason;
  hop.contentType = &out.contentType;
  hop.location = &out.location;
  while (!block.empty()) {
    size_t end = block.find('\n');
    std::string line(block.substr(0, end == std::string_view::npos ? block.size() : end + 1));
    block.remove_prefix(line.size());
    const bool empty = line == "\n" || line == "\r\n";
    if (collectHeader(line.data(), 1, line.size(), &hop) != line.size()) break;
    if (empty && !hop.interim) {
      out.ended = true;
      break;
    }
  }
  out.tooLarge = hop.headersTooLarge;
  out.resolvedLocation = HttpClient::resolveLocation(base, out.location);
  return out;
}

}  // namespace orvane::platform
