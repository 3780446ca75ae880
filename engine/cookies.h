// The cookie store of the program's web downloads (RFC 6265): received Set-Cookie values parsed against
// the address that received them, and the Cookie header for an address. In memory only and never logged,
// since cookies can be session secrets; bounded in count and size, since servers and scripts fill it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qelengine {

inline constexpr size_t kCookieNameValueBytes = 4096;  // name and value together, as UTF-8
inline constexpr size_t kCookieAttributeBytes = 1024;  // one attribute value, and a stored path
inline constexpr size_t kCookiesPerSite = 50;          // per registrable domain
inline constexpr size_t kCookiesInAll = 3000;

// Parses a cookie date (RFC 6265 section 5.1.1) into seconds since 1970-01-01 UTC; false when the text
// is not one.
bool parseCookieDate(std::u16string_view text, int64_t* seconds);

// Thread-safe: one lock, held only while the store itself is read or changed. `now` counts seconds
// since 1970-01-01 UTC.
class CookieStore {
 public:
  // Stores the cookie of one Set-Cookie value received from `address` (an expired one deletes its
  // namesake). 0 when done; -1 when refused (the store is unchanged then).
  int32_t set(std::u16string_view setCookie, std::u16string_view address, int64_t now);
  // The Cookie header value for a request to `address`: "a=1; b=2", longer paths first, then older
  // cookies first; empty when none matches or the address is not http or https.
  std::u16string header(std::u16string_view address, int64_t now);
  void clear();

  size_t size() const;
  // The number of cookies of the site with the most.
  size_t largestSite() const;

 private:
  struct Cookie {
    std::u16string name;
    std::u16string value;
    std::string domain;  // lower-case ASCII (IDNA) form
    std::string path;
    std::string site;    // the registrable domain the limits count by
    int64_t expiry = 0;
    uint64_t created = 0;   // order of creation, kept when a cookie is replaced
    uint64_t lastUsed = 0;  // order of last storing or sending
    bool hostOnly = true;
    bool secure = false;
  };

  void removeAt(size_t index);
  // Drops cookies until the limits hold: expired ones first, then the least recently used (within the
  // site of `site` first, then in all). Called with the lock held.
  void enforceLimits(const std::string& site, int64_t now);

  mutable std::mutex mutex_;
  std::vector<Cookie> cookies_;
  uint64_t sequence_ = 0;
};

// The engine's one store, shared by the editor's and the Batch Wizard's downloads.
CookieStore& cookieStore();

// The work of the entry points: QELSetCookie(cookie, address), with (null, "*") forgetting every
// cookie; QELGetCookies(address), a fresh array the caller releases with delete[] (QELFreeObject), or
// null when no cookie matches.
int32_t setCookieEntry(const char16_t* cookie, const char16_t* address);
char16_t* getCookiesEntry(const char16_t* address);

}  // namespace qelengine
