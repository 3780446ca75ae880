#include "cookies.h"

#include <QString>
#include <QUrl>

#include <libpsl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>

namespace qelengine {

namespace {

constexpr int64_t kEarliest = std::numeric_limits<int64_t>::min();
constexpr int64_t kLatest = std::numeric_limits<int64_t>::max();
constexpr size_t kHostBytes = 255;

// The address of a request, in the forms cookies are matched against.
struct RequestAddress {
  bool secure = false;  // https
  bool ip = false;      // the host is an IP address, which only matches itself
  std::string host;     // lower-case ASCII (IDNA) form
  std::string path;     // percent-encoded, as sent; never empty
};

bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

char16_t asciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

bool equalsNoCase(std::u16string_view text, std::string_view lowerAscii) {
  if (text.size() != lowerAscii.size()) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (asciiLower(text[i]) != char16_t(lowerAscii[i])) return false;
  return true;
}

bool isWhiteSpace(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view trimmed(std::u16string_view s) {
  while (!s.empty() && isWhiteSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isWhiteSpace(s.back())) s.remove_suffix(1);
  return s;
}

// False for a lone surrogate.
bool isValidUtf16(std::u16string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

// Control characters other than the tab make a cookie unusable in a header.
bool hasControlCharacter(std::u16string_view s) {
  return std::any_of(s.begin(), s.end(), [](char16_t c) { return (c < 0x20 && c != u'\t') || c == 0x7F; });
}

// The length in UTF-8 (for valid UTF-16).
size_t utf8Bytes(std::u16string_view s) {
  size_t n = 0;
  for (char16_t c : s) n += c < 0x80 ? 1 : c < 0x800 || (c >= 0xD800 && c <= 0xDFFF) ? 2 : 3;
  return n;
}

QString qs(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

// Hosts whose last label is a number are IP addresses (the parser writes every IPv4 form as four
// decimal numbers); IPv6 hosts hold colons.
bool isIpAddress(std::string_view host) {
  if (host.find(':') != std::string_view::npos) return true;
  const size_t dot = host.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? host : host.substr(dot + 1);
  return !last.empty() && std::all_of(last.begin(), last.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool parseRequestAddress(std::u16string_view text, RequestAddress* out) {
  if (!isValidUtf16(text)) return false;
  const QUrl url(qs(text));
  if (!url.isValid()) return false;
  const QString scheme = url.scheme();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return false;
  out->secure = scheme == QLatin1String("https");
  out->host = url.host(QUrl::FullyEncoded).toLower().toStdString();
  if (out->host.empty() || out->host.size() > kHostBytes) return false;
  out->ip = isIpAddress(out->host);
  out->path = url.path(QUrl::FullyEncoded).toStdString();
  if (out->path.empty() || out->path.front() != '/') out->path = "/";
  return true;
}

// RFC 6265 section 5.1.3.
bool domainMatches(const std::string& host, const std::string& domain, bool hostIsIp) {
  if (host == domain) return true;
  return !hostIsIp && host.size() > domain.size() && host.ends_with(domain) &&
         host[host.size() - domain.size() - 1] == '.';
}

// RFC 6265 section 5.1.4.
std::string defaultPath(const std::string& requestPath) {
  const size_t slash = requestPath.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return requestPath.substr(0, slash);
}

bool pathMatches(const std::string& requestPath, const std::string& cookiePath) {
  if (!requestPath.starts_with(cookiePath)) return false;
  return requestPath.size() == cookiePath.size() || cookiePath.back() == '/' || requestPath[cookiePath.size()] == '/';
}

// The public-suffix list: Debian's copy when it is installed, else the one built into libpsl. Without
// either, every Domain counts as a public suffix, so cookies stay with the host that set them.
const psl_ctx_t* publicSuffixes() {
  static const std::unique_ptr<psl_ctx_t, void (*)(psl_ctx_t*)> list(
      [] {
        psl_ctx_t* latest = psl_latest(nullptr);
        return latest ? latest : const_cast<psl_ctx_t*>(psl_builtin());
      }(),
      [](psl_ctx_t* p) {
        if (p != psl_builtin()) psl_free(p);
      });
  return list.get();
}

bool isPublicSuffix(const std::string& domain) {
  const psl_ctx_t* list = publicSuffixes();
  return !list || psl_is_public_suffix2(list, domain.c_str(), PSL_TYPE_ANY) != 0;
}

// The group the limits count by: the registrable domain ("example.co.uk" for "a.example.co.uk"), or the
// domain itself for an IP address or a public suffix.
std::string siteOf(const std::string& domain) {
  const psl_ctx_t* list = publicSuffixes();
  if (!list || isIpAddress(domain)) return domain;
  const char* registrable = psl_registrable_domain(list, domain.c_str());
  return registrable ? std::string(registrable) : domain;
}

// Delta seconds of Max-Age (RFC 6265 section 5.2.2); nothing when the value is not a number.
std::optional<int64_t> maxAgeExpiry(std::u16string_view value, int64_t now) {
  const bool negative = !value.empty() && value.front() == u'-';
  const std::u16string_view digits = negative ? value.substr(1) : value;
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), isAsciiDigit)) return std::nullopt;
  constexpr int64_t kCap = int64_t(1) << 40;  // far beyond any expiry date; keeps the sum in range
  int64_t delta = 0;
  for (char16_t c : digits) delta = std::min(kCap, delta * 10 + (c - u'0'));
  if (negative || delta == 0) return kEarliest;
  return now > kLatest - delta ? kLatest : now + delta;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// The delimiters of RFC 6265 section 5.1.1.
bool isDateDelimiter(char16_t c) {
  return c == 0x09 || (c >= 0x20 && c <= 0x2F) || (c >= 0x3B && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
         (c >= 0x7B && c <= 0x7E);
}

// Reads 1 to `maxDigits` leading digits not followed by another digit; the count read, or 0.
size_t leadingNumber(std::u16string_view token, size_t maxDigits, int* value) {
  size_t n = 0;
  while (n < token.size() && isAsciiDigit(token[n])) ++n;
  if (n == 0 || n > maxDigits) return 0;
  *value = 0;
  for (size_t i = 0; i < n; ++i) *value = *value * 10 + (token[i] - u'0');
  return n;
}

bool parseTime(std::u16string_view token, int* h, int* m, int* s) {
  int* fields[] = {h, m, s};
  for (int i = 0; i < 3; ++i) {
    const size_t n = leadingNumber(token, 2, fields[i]);
    if (n == 0) return false;
    token.remove_prefix(n);
    if (i < 2) {
      if (token.empty() || token.front() != u':') return false;
      token.remove_prefix(1);
    }
  }
  return true;
}

int monthOf(std::u16string_view token) {
  static constexpr std::string_view kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                 "jul", "aug", "sep", "oct", "nov", "dec"};
  if (token.size() < 3) return 0;
  for (int i = 0; i < 12; ++i)
    if (equalsNoCase(token.substr(0, 3), kMonths[i])) return i + 1;
  return 0;
}

}  // namespace

bool parseCookieDate(std::u16string_view text, int64_t* seconds) {
  bool foundTime = false, foundDay = false, foundMonth = false, foundYear = false;
  int hour = 0, minute = 0, second = 0, day = 0, month = 0, year = 0;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isDateDelimiter(text[i])) ++i;
    const size_t start = i;
    while (i < text.size() && !isDateDelimiter(text[i])) ++i;
    const std::u16string_view token = text.substr(start, i - start);
    if (token.empty()) continue;
    int value = 0;
    if (!foundTime && parseTime(token, &hour, &minute, &second)) {
      foundTime = true;
    } else if (!foundDay && leadingNumber(token, 2, &value)) {
      foundDay = true;
      day = value;
    } else if (!foundMonth && (value = monthOf(token)) != 0) {
      foundMonth = true;
      month = value;
    } else if (!foundYear && leadingNumber(token, 4, &value) >= 2) {
      foundYear = true;
      year = value;
    }
  }
  if (!foundTime || !foundDay || !foundMonth || !foundYear) return false;
  if (year >= 70 && year <= 99) year += 1900;
  if (year >= 0 && year <= 69) year += 2000;
  if (year < 1601 || hour > 23 || minute > 59 || second > 59) return false;
  if (day < 1 || day > daysInMonth(year, month)) return false;
  *seconds = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
  return true;
}

int32_t CookieStore::set(std::u16string_view setCookie, std::u16string_view address, int64_t now) {
  constexpr int32_t kRefused = -1;
  RequestAddress request;
  if (!isValidUtf16(setCookie) || hasControlCharacter(setCookie) || !parseRequestAddress(address, &request))
    return kRefused;

  // The name-value pair, then the attributes (RFC 6265 section 5.2); the last of each attribute wins.
  const size_t semicolon = setCookie.find(u';');
  const std::u16string_view pair = setCookie.substr(0, semicolon);
  const size_t equals = pair.find(u'=');
  if (equals == std::u16string_view::npos) return kRefused;
  const std::u16string_view name = trimmed(pair.substr(0, equals));
  const std::u16string_view value = trimmed(pair.substr(equals + 1));
  if (name.empty() || utf8Bytes(name) + utf8Bytes(value) > kCookieNameValueBytes) return kRefused;

  std::optional<int64_t> expires, maxAge;
  std::optional<std::u16string_view> domainAttribute;
  std::optional<std::string> path;
  bool secure = false;
  bool more = semicolon != std::u16string_view::npos;
  std::u16string_view rest = more ? setCookie.substr(semicolon + 1) : std::u16string_view();
  while (more) {
    const size_t next = rest.find(u';');
    const std::u16string_view attribute = rest.substr(0, next);
    more = next != std::u16string_view::npos;
    if (more) rest.remove_prefix(next + 1);
    const size_t eq = attribute.find(u'=');
    const std::u16string_view key = trimmed(attribute.substr(0, eq));
    const std::u16string_view attributeValue =
        eq == std::u16string_view::npos ? std::u16string_view() : trimmed(attribute.substr(eq + 1));
    if (utf8Bytes(attributeValue) > kCookieAttributeBytes) continue;
    int64_t date = 0;
    if (equalsNoCase(key, "expires")) {
      if (parseCookieDate(attributeValue, &date)) expires = date;
    } else if (equalsNoCase(key, "max-age")) {
      if (const std::optional<int64_t> expiry = maxAgeExpiry(attributeValue, now)) maxAge = expiry;
    } else if (equalsNoCase(key, "domain")) {
      // An empty Domain is ignored; "." leaves the cookie with its host.
      if (!attributeValue.empty()) domainAttribute = attributeValue.substr(attributeValue.front() == u'.' ? 1 : 0);
    } else if (equalsNoCase(key, "path")) {
      path = attributeValue.empty() || attributeValue.front() != u'/' ? defaultPath(request.path)
                                                                         : qs(attributeValue).toStdString();
    } else if (equalsNoCase(key, "secure")) {
      secure = true;
    }
    // HttpOnly changes nothing here: every caller is an HTTP client. Other attributes are ignored.
  }

  // Storing (RFC 6265 section 5.3), with the refusals that keep cookies with the hosts they belong to.
  if (secure && !request.secure) return kRefused;
  Cookie cookie;
  cookie.name = name;
  cookie.value = value;
  cookie.secure = secure;
  cookie.domain = request.host;
  if (domainAttribute && !domainAttribute->empty()) {
    // A Domain without an ASCII form matches no host.
    const std::string domain = QString::fromLatin1(QUrl::toAce(qs(*domainAttribute).toLower())).toStdString();
    if (domain.empty()) return kRefused;
    if (isPublicSuffix(domain)) {
      // A public suffix may only name the host itself, and the cookie then stays host-only.
      if (domain != request.host) return kRefused;
    } else {
      if (!domainMatches(request.host, domain, request.ip)) return kRefused;
      cookie.hostOnly = false;
      cookie.domain = domain;
    }
  }
  cookie.path = path ? *path : defaultPath(request.path);
  if (cookie.path.size() > kCookieAttributeBytes) return kRefused;
  cookie.expiry = maxAge ? *maxAge : expires ? *expires : kLatest;
  cookie.site = siteOf(cookie.domain);

  std::lock_guard<std::mutex> lock(mutex_);
  const auto same = std::find_if(cookies_.begin(), cookies_.end(), [&](const Cookie& c) {
    return c.name == cookie.name && c.domain == cookie.domain && c.path == cookie.path;
  });
  cookie.created = same != cookies_.end() ? same->created : ++sequence_;
  if (same != cookies_.end()) removeAt(static_cast<size_t>(same - cookies_.begin()));
  // An expired cookie only deletes the one it replaces.
  if (cookie.expiry <= now) return 0;
  cookie.lastUsed = ++sequence_;
  cookies_.push_back(std::move(cookie));
  enforceLimits(cookies_.back().site, now);
  return 0;
}

void CookieStore::removeAt(size_t index) {
  // The order of the store does not matter (the header sorts), so the last cookie fills the gap.
  if (index + 1 != cookies_.size()) cookies_[index] = std::move(cookies_.back());
  cookies_.pop_back();
}

void CookieStore::enforceLimits(const std::string& site, int64_t now) {
  const auto trim = [&](size_t limit, auto&& inGroup) {
    size_t count = static_cast<size_t>(std::count_if(cookies_.begin(), cookies_.end(), inGroup));
    if (count <= limit) return;
    for (size_t i = 0; i < cookies_.size();) {
      if (inGroup(cookies_[i]) && cookies_[i].expiry <= now) {
        removeAt(i);
        --count;
      } else {
        ++i;
      }
    }
    for (; count > limit; --count) {
      size_t oldest = cookies_.size();
      for (size_t i = 0; i < cookies_.size(); ++i)
        if (inGroup(cookies_[i]) && (oldest == cookies_.size() || cookies_[i].lastUsed < cookies_[oldest].lastUsed)) oldest = i;
      removeAt(oldest);
    }
  };
  trim(kCookiesPerSite, [&](const Cookie& c) { return c.site == site; });
  trim(kCookiesInAll, [](const Cookie&) { return true; });
}

std::u16string CookieStore::header(std::u16string_view address, int64_t now) {
  RequestAddress request;
  if (!parseRequestAddress(address, &request)) return {};
  std::lock_guard<std::mutex> lock(mutex_);
  std::erase_if(cookies_, [&](const Cookie& c) { return c.expiry <= now; });
  std::vector<Cookie*> matching;
  for (Cookie& c : cookies_) {
    const bool hostMatches = c.hostOnly ? request.host == c.domain : domainMatches(request.host, c.domain, request.ip);
    if (hostMatches && pathMatches(request.path, c.path) && (!c.secure || request.secure)) matching.push_back(&c);
  }
  std::sort(matching.begin(), matching.end(), [](const Cookie* a, const Cookie* b) {
    return a->path.size() != b->path.size() ? a->path.size() > b->path.size() : a->created < b->created;
  });
  std::u16string out;
  for (Cookie* c : matching) {
    if (!out.empty()) out += u"; ";
    out += c->name;
    out += u'=';
    out += c->value;
    c->lastUsed = ++sequence_;
  }
  return out;
}

void CookieStore::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  cookies_.clear();
}

size_t CookieStore::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return cookies_.size();
}

size_t CookieStore::largestSite() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::map<std::string, size_t> counts;
  size_t largest = 0;
  for (const Cookie& c : cookies_) largest = std::max(largest, ++counts[c.site]);
  return largest;
}

CookieStore& cookieStore() {
  static CookieStore store;
  return store;
}

namespace {

int64_t secondsNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

int32_t setCookieEntry(const char16_t* cookie, const char16_t* address) {
  if (!address) return -1;
  if (!cookie) {
    if (std::u16string_view(address) != u"*") return -1;
    cookieStore().clear();
    return 0;
  }
  return cookieStore().set(cookie, address, secondsNow());
}

char16_t* getCookiesEntry(const char16_t* address) {
  if (!address) return nullptr;
  const std::u16string header = cookieStore().header(address, secondsNow());
  if (header.empty()) return nullptr;
  auto* copy = new char16_t[header.size() + 1];
  std::memcpy(copy, header.data(), header.size() * sizeof(char16_t));
  copy[header.size()] = u'\0';
  return copy;
}

}  // namespace qelengine
