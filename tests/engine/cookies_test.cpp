// The engine's cookie store through its entry points, the way the downloads use it: RFC 6265 parsing,
// matching and order (the RFC's own examples among the cases), the refusals that keep cookies with the
// hosts they belong to, the limits against hostile servers, and calls from several threads at once.
#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/engine/run_support.h"

namespace orvane::test {
namespace {

std::u16string toU16(int n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

class EngineCookies : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(e.SetCookie(nullptr, u"*"), 0);
  }

  int32_t set(const std::u16string& cookie, const std::u16string& address) {
    return e.SetCookie(cookie.c_str(), address.c_str());
  }

  // The Cookie header for an address, copied and released the way the downloads do; null reads as
  // empty.
  std::u16string cookies(const std::u16string& address) {
    char16_t* header = e.GetCookies(address.c_str());
    const std::u16string out = text(header);
    e.FreeObject(header);
    return out;
  }

  // The number of name=value pairs in a header.
  static size_t pairs(const std::u16string& header) {
    return header.empty() ? 0 : 1 + std::count(header.begin(), header.end(), u';');
  }
};

struct SetCall {
  std::u16string cookie;
  std::u16string address;
};
struct Ask {
  std::u16string address;
  std::u16string expected;
};
struct Case {
  const char* what;
  std::vector<SetCall> sets;
  std::vector<Ask> asks;
};

TEST_F(EngineCookies, FollowsTheRfcForMatchingOrderAndExpiry) {
  const std::vector<Case> cases = {
      // The examples of RFC 6265 section 3.1.
      {"rfc: a host-only session cookie",
       {{u"SID=31d4d96e407aad42", u"http://example.com/"}},
       {{u"http://example.com/", u"SID=31d4d96e407aad42"}, {u"http://www.example.com/", u""}}},
      {"rfc: Path and Domain",
       {{u"SID=31d4d96e407aad42; Path=/; Domain=example.com", u"http://example.com/"},
        {u"lang=en-US; Path=/; Domain=example.com", u"http://example.com/"}},
       {{u"http://example.com/", u"SID=31d4d96e407aad42; lang=en-US"},
        {u"http://www.example.com/x", u"SID=31d4d96e407aad42; lang=en-US"}}},
      {"rfc: Secure and HttpOnly",
       {{u"SID=31d4d96e407aad42; Path=/; Secure; HttpOnly", u"https://example.com/"},
        {u"lang=en-US; Path=/; Domain=example.com", u"https://example.com/"}},
       {{u"https://example.com/", u"SID=31d4d96e407aad42; lang=en-US"},
        {u"http://example.com/", u"lang=en-US"},
        {u"https://www.example.com/", u"lang=en-US"}}},
      {"rfc: deletion by an Expires in the past",
       {{u"lang=en-US; Expires=Wed, 09 Jun 2121 10:18:14 GMT", u"http://example.com/"},
        {u"SID=1", u"http://example.com/"},
        {u"lang=; Expires=Sun, 06 Nov 1994 08:49:37 GMT", u"http://example.com/"}},
       {{u"http://example.com/", u"SID=1"}}},

      {"Domain with a leading dot, upper case",
       {{u"a=1; Domain=.EXAMPLE.com", u"http://www.example.com/"}},
       {{u"http://sub.example.com/", u"a=1"}, {u"http://example.com/", u"a=1"}, {u"http://notexample.com/", u""}}},
      {"Domain of another host",
       {{u"a=1; Domain=other.com", u"http://example.com/"}},
       {{u"http://other.com/", u""}, {u"http://example.com/", u""}}},
      {"Domain of a subdomain",
       {{u"a=1; Domain=www.example.com", u"http://example.com/"}},
       {{u"http://www.example.com/", u""}, {u"http://example.com/", u""}}},
      {"Domain that is a public suffix",
       {{u"a=1; Domain=com", u"http://example.com/"}, {u"b=1; Domain=co.uk", u"http://example.co.uk/"},
        {u"c=1; Domain=.co.uk", u"http://www.example.co.uk/"}},
       {{u"http://example.com/", u""}, {u"http://other.com/", u""}, {u"http://example.co.uk/", u""},
        {u"http://www.example.co.uk/", u""}}},
      {"a public suffix that is the host keeps the cookie host-only",
       {{u"a=1; Domain=co.uk", u"http://co.uk/"}},
       {{u"http://co.uk/", u"a=1"}, {u"http://example.co.uk/", u""}}},
      {"an empty Domain is ignored, the last one wins",
       {{u"a=1; Domain=", u"http://www.example.com/"}, {u"b=1; Domain=other.com; Domain=example.com", u"http://www.example.com/"}},
       {{u"http://www.example.com/", u"a=1; b=1"}, {u"http://sub.example.com/", u"b=1"}}},
      {"IP addresses match only themselves",
       {{u"a=1", u"http://127.0.0.1/"}, {u"b=1; Domain=0.0.1", u"http://127.0.0.1/"}, {u"c=1", u"http://[::1]:8080/"}},
       {{u"http://127.0.0.1:81/", u"a=1"}, {u"http://1.0.0.1/", u""}, {u"http://[::1]/", u"c=1"}}},

      {"the default path",
       {{u"a=1", u"http://example.com/docs/page.html?x=/y"}},
       {{u"http://example.com/docs", u"a=1"}, {u"http://example.com/docs/", u"a=1"},
        {u"http://example.com/docs/deeper/x", u"a=1"}, {u"http://example.com/docsx", u""},
        {u"http://example.com/", u""}}},
      {"a Path attribute",
       {{u"a=1; Path=/docs", u"http://example.com/"}},
       {{u"http://example.com/docs", u"a=1"}, {u"http://example.com/docs/", u"a=1"},
        {u"http://example.com/docsx", u""}, {u"http://example.com/doc", u""}}},
      {"a Path attribute ending in a slash",
       {{u"a=1; Path=/docs/", u"http://example.com/"}},
       {{u"http://example.com/docs", u""}, {u"http://example.com/docs/a", u"a=1"}}},
      {"a Path not starting with a slash means the default path",
       {{u"a=1; Path=docs", u"http://example.com/a/b"}, {u"b=1; Path=/x; Path=", u"http://example.com/a/b"}},
       {{u"http://example.com/a", u"a=1; b=1"}, {u"http://example.com/x", u""}}},

      {"Secure over http is refused",
       {{u"a=1; Secure", u"http://example.com/"}},
       {{u"https://example.com/", u""}, {u"http://example.com/", u""}}},
      {"Secure over https is sent over https only",
       {{u"a=1; secure", u"https://example.com/"}},
       {{u"https://example.com/", u"a=1"}, {u"http://example.com/", u""}}},

      {"Max-Age over Expires, in either order",
       {{u"a=1; Max-Age=0; Expires=Wed, 09 Jun 2121 10:18:14 GMT", u"http://example.com/"},
        {u"b=1; Expires=Sun, 06 Nov 1994 08:49:37 GMT; Max-Age=3600", u"http://example.com/"}},
       {{u"http://example.com/", u"b=1"}}},
      {"deletion touches only the same name, domain and path",
       {{u"a=1; Path=/x", u"http://example.com/"}, {u"a=2", u"http://example.com/"}, {u"a=3", u"http://www.example.com/"},
        {u"a=; Max-Age=0", u"http://example.com/"}},
       {{u"http://example.com/x", u"a=1"}, {u"http://www.example.com/x", u"a=3"}}},
      {"a Domain cookie replaces the host-only one of the same domain",
       {{u"a=1", u"http://example.com/"}, {u"a=2; Domain=example.com", u"http://www.example.com/"}},
       {{u"http://example.com/", u"a=2"}, {u"http://sub.example.com/", u"a=2"}}},
      {"replacement keeps the place of the replaced cookie",
       {{u"a=1", u"http://example.com/"}, {u"b=1", u"http://example.com/"}, {u"a=2", u"http://example.com/"}},
       {{u"http://example.com/", u"a=2; b=1"}}},
      {"longer paths first, then older cookies first",
       {{u"x=1; Path=/", u"http://example.com/"}, {u"y=2; Path=/docs", u"http://example.com/"},
        {u"z=3; Path=/", u"http://example.com/"}, {u"w=4; Path=/docs/p", u"http://example.com/"}},
       {{u"http://example.com/docs/p", u"w=4; y=2; x=1; z=3"}}},

      {"upper-case host names",
       {{u"a=1", u"http://EXAMPLE.com/"}, {u"b=1; Domain=EXAMPLE.COM", u"HTTP://WWW.Example.Com/"}},
       {{u"http://example.COM/", u"a=1; b=1"}, {u"http://www.example.com/", u"b=1"}}},
      {"internationalised host names",
       {{u"a=1", u"http://bücher.example/"}, {u"b=1; Domain=BÜCHER.example", u"http://www.bücher.example/"}},
       {{u"http://xn--bcher-kva.example/", u"a=1; b=1"}, {u"http://shop.BÜCHER.example/", u"b=1"},
        {u"http://bucher.example/", u""}}},
      {"spaces around names and values are trimmed",
       {{u"  a = 1 ;Path = /  ", u"http://example.com/x/y"}, {u"b=x=y", u"http://example.com/"}},
       {{u"http://example.com/", u"a=1; b=x=y"}}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(e.SetCookie(nullptr, u"*"), 0);
    for (const SetCall& s : c.sets) set(s.cookie, s.address);
    for (const Ask& a : c.asks) EXPECT_EQ(narrow(cookies(a.address)), narrow(a.expected)) << c.what << ": " << narrow(a.address);
  }
}

TEST_F(EngineCookies, ReadsExpiryDatesTheRfcWayAndIgnoresBadOnes) {
  // A past date deletes (the cookie is not there); a date that does not parse is ignored (a session
  // cookie stays); so is a Max-Age that is not a number.
  struct DateCase {
    const char16_t* attribute;
    bool kept;
  };
  const DateCase cases[] = {
      {u"Expires=Sun, 06 Nov 1994 08:49:37 GMT", false},
      {u"Expires=Sunday, 06-Nov-94 08:49:37 GMT", false},
      {u"Expires=Sun Nov  6 08:49:37 1994", false},
      {u"Expires=Mon, 29 Feb 2000 00:00:00 GMT", false},
      {u"Expires=Jan 1 1999 1:2:3", false},
      {u"Expires=Thu, 01 Jan 2099 00:00:00 GMT", true},
      {u"Expires=01 Jan 50 00:00:00", true},  // two-digit years below 70 are 20xx
      {u"Expires=Feb 30 1999 00:00:00", true},
      {u"Expires=29 Feb 1900 00:00:00", true},
      {u"Expires=Jan 1 1999 24:00:00", true},
      {u"Expires=Jan 1 1600 00:00:00", true},
      {u"Expires=Jan 001 1999 00:00:00", true},
      {u"Expires=1 Jan 1999", true},
      {u"Expires=garbage", true},
      {u"Expires=", true},
      {u"Expires=99:99:99 99 Foo 99999", true},
      {u"Max-Age=0", false},
      {u"Max-Age=-1", false},
      {u"Max-Age=60", true},
      {u"Max-Age=99999999999999999999999999999", true},
      {u"Max-Age=abc", true},
      {u"Max-Age=1e3", true},
      {u"Max-Age=+5", true},
      {u"Max-Age=-", true},
  };
  for (const DateCase& c : cases) {
    ASSERT_EQ(e.SetCookie(nullptr, u"*"), 0);
    EXPECT_EQ(set(u"a=1; " + std::u16string(c.attribute), u"http://example.com/"), 0) << narrow(c.attribute);
    EXPECT_EQ(cookies(u"http://example.com/") == u"a=1", c.kept) << narrow(c.attribute);
  }
}

TEST_F(EngineCookies, StaysWithTheHostAcrossARedirectAndForgetsEverythingOnRequest) {
  EXPECT_EQ(set(u"sid=s3cr3t; Path=/; Secure", u"https://example.com/login"), 0);
  EXPECT_EQ(set(u"lang=de", u"http://other.example.net/"), 0);
  // The Location of a redirect on the same host gets the cookie; one to another host does not.
  EXPECT_EQ(cookies(u"https://example.com/home"), u"sid=s3cr3t");
  EXPECT_EQ(cookies(u"https://evil.example.org/home"), u"");
  EXPECT_EQ(cookies(u"http://example.com/home"), u"");

  // Each answer is a fresh copy, released by the caller.
  char16_t* first = e.GetCookies(u"https://example.com/");
  char16_t* second = e.GetCookies(u"https://example.com/");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  first[0] = u'X';
  EXPECT_EQ(text(second), u"sid=s3cr3t");
  e.FreeObject(first);
  e.FreeObject(second);
  e.FreeObject(nullptr);

  // Only (null, "*") clears; other odd calls are refused and change nothing.
  EXPECT_LT(e.SetCookie(nullptr, u"https://example.com/"), 0);
  EXPECT_LT(e.SetCookie(u"a=1", u"*"), 0);
  EXPECT_LT(e.SetCookie(u"a=1", nullptr), 0);
  EXPECT_EQ(cookies(u"http://other.example.net/"), u"lang=de");
  EXPECT_EQ(e.SetCookie(nullptr, u"*"), 0);
  EXPECT_EQ(e.GetCookies(u"https://example.com/home"), nullptr);
  EXPECT_EQ(e.GetCookies(u"http://other.example.net/"), nullptr);

  // Unloading forgets them too.
  EXPECT_EQ(set(u"a=1", u"http://example.com/"), 0);
  ASSERT_EQ(e.FreeHandle(0, qel::kFreeAllBeforeUnload), 0);
  ASSERT_EQ(e.SetInteger3(qel::kEngIdentification, qel::kEditorIdentification), 0);
  EXPECT_EQ(e.GetCookies(u"http://example.com/"), nullptr);
}

TEST_F(EngineCookies, RefusesHostileValuesAndAddresses) {
  const std::u16string big(5000, u'v');
  const std::u16string wide(2100, u'é');  // 4200 bytes as UTF-8
  const std::u16string lone = std::u16string(u"a=") + char16_t(0xD800) + u"x";
  const struct {
    std::u16string cookie;
    std::u16string address;
  } refused[] = {
      {u"a=1\r\nSet-Cookie: b=2", u"http://example.com/"},
      {u"a=1\nb=2", u"http://example.com/"},
      {std::u16string(u"a=1") + char16_t(0x01), u"http://example.com/"},
      {u"a=1\x7f", u"http://example.com/"},
      {u"a=1; Path=/\r\n", u"http://example.com/"},
      {u"a=" + big, u"http://example.com/"},
      {big + u"=1", u"http://example.com/"},
      {u"a=" + wide, u"http://example.com/"},
      {lone, u"http://example.com/"},
      {u"a=1", std::u16string(u"http://example.com/") + char16_t(0xDC00)},
      {u"novalue", u"http://example.com/"},
      {u"=1", u"http://example.com/"},
      {u"  =1", u"http://example.com/"},
      {u"", u"http://example.com/"},
      {u"a=1", u"ftp://example.com/"},
      {u"a=1", u"file:///tmp/x"},
      {u"a=1", u"example.com"},
      {u"a=1", u"http:///path"},
      {u"a=1", u"http://exa mple.com/"},
      {u"a=1; Domain=exa/mple.com", u"http://example.com/"},
      {u"a=1", u"http://example.com/" + std::u16string(1100, u'p') + u"/x"},
  };
  for (const auto& r : refused) {
    EXPECT_LT(set(r.cookie, r.address), 0) << narrow(r.cookie.substr(0, 40)) << " from " << narrow(r.address.substr(0, 40));
  }
  EXPECT_EQ(e.GetCookies(u"http://example.com/"), nullptr);
  EXPECT_EQ(e.GetCookies(u"ftp://example.com/"), nullptr);
  EXPECT_EQ(e.GetCookies(u"file:///tmp/x"), nullptr);

  // At the limits: name and value of 4096 bytes; a path attribute over 1024 bytes is ignored.
  EXPECT_EQ(set(u"a=" + std::u16string(4094, u'v'), u"http://example.com/"), 0);
  EXPECT_EQ(set(u"b=" + std::u16string(2047, u'é'), u"http://example.com/"), 0);
  EXPECT_EQ(set(u"c=1; Path=/" + std::u16string(1100, u'p'), u"http://example.com/d/e"), 0);
  EXPECT_TRUE(cookies(u"http://example.com/d/").starts_with(u"c=1; a=vvv"));
  EXPECT_EQ(pairs(cookies(u"http://example.com/d/")), 3u);
  EXPECT_EQ(pairs(cookies(u"http://example.com/")), 2u);
  // Many attributes and a tab inside a value are accepted.
  std::u16string many = u"d=1\t2";
  for (int i = 0; i < 20000; ++i) many += u"; x";
  EXPECT_EQ(set(many, u"http://many.example.com/"), 0);
  EXPECT_EQ(cookies(u"http://many.example.com/"), u"d=1\t2");
}

TEST_F(EngineCookies, KeepsTheLimitsDroppingTheLeastRecentlyUsed) {
  // 10,000 cookies from one host: the 50 newest stay.
  for (int i = 0; i < 10000; ++i) set(u"c" + toU16(i) + u"=1", u"http://flood.example.com/");
  const std::u16string header = cookies(u"http://flood.example.com/");
  EXPECT_EQ(pairs(header), 50u);
  EXPECT_NE(header.find(u"c9999=1"), std::u16string::npos);
  EXPECT_EQ(header.find(u"c0=1"), std::u16string::npos);
  // The hosts of one site share its 50: 60 more hosts push out the older cookies, their own first ones
  // among them.
  for (int i = 0; i < 60; ++i) set(u"s=1", u"http://h" + toU16(i) + u".flood.example.com/");
  EXPECT_EQ(cookies(u"http://flood.example.com/"), u"");
  EXPECT_EQ(cookies(u"http://h0.flood.example.com/"), u"");
  EXPECT_EQ(cookies(u"http://h59.flood.example.com/"), u"s=1");

  // 62 sites of 50: at most 3000 in all; a cookie used recently survives.
  ASSERT_EQ(e.SetCookie(nullptr, u"*"), 0);
  set(u"keep=1", u"http://site0.example/");
  for (int s = 1; s < 62; ++s) {
    for (int i = 0; i < 50; ++i) set(u"c" + toU16(i) + u"=1", u"http://site" + toU16(s) + u".example/");
    if (s % 10 == 0) EXPECT_EQ(cookies(u"http://site0.example/"), u"keep=1");
  }
  size_t total = 0;
  for (int s = 0; s < 62; ++s) total += pairs(cookies(u"http://site" + toU16(s) + u".example/"));
  EXPECT_EQ(total, 3000u);
  EXPECT_EQ(cookies(u"http://site0.example/"), u"keep=1");
  EXPECT_EQ(pairs(cookies(u"http://site61.example/")), 50u);
  EXPECT_EQ(pairs(cookies(u"http://site1.example/")), 0u);
}

TEST_F(EngineCookies, SetsGetsAndClearsFromSeveralThreadsAtOnce) {
  std::atomic<bool> done{false};
  std::atomic<int> malformed{0};
  std::thread clearer([&] {
    while (!done) e.SetCookie(nullptr, u"*");
  });
  std::vector<std::thread> workers;
  for (int t = 0; t < 6; ++t) {
    workers.emplace_back([&, t] {
      const std::u16string own = u"http://t" + toU16(t) + u".example.com/p/";
      for (int i = 0; i < 400; ++i) {
        e.SetCookie((u"n" + toU16(i % 70) + u"=" + toU16(i)).c_str(), own.c_str());
        e.SetCookie((u"shared" + toU16(t) + u"=1; Domain=example.com").c_str(), own.c_str());
        char16_t* header = e.GetCookies((own + u"x").c_str());
        const std::u16string h = text(header);
        e.FreeObject(header);
        if (!h.empty() && (h.find(u'=') == std::u16string::npos || h.find(u'\r') != std::u16string::npos)) ++malformed;
      }
    });
  }
  for (std::thread& w : workers) w.join();
  done = true;
  clearer.join();
  EXPECT_EQ(malformed, 0);
}

}  // namespace
}  // namespace orvane::test
