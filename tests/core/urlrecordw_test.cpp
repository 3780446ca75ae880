// The URL record: parsing (states, messages, report-once), hosts and IPv6, resolving against a
// base, writing back, the shared scheme list under threads, and the helpers around URLs.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/urlrecordw.h"

namespace {

std::u16string messages(const UrlRecordW& r) {
  return r.errors ? r.errors->formatted() : std::u16string();
}

std::u16string written(const UrlRecordW& r, unsigned flags = 0) {
  StrStoreW out;
  r.toString(out, flags, nullptr);
  return out.toU16String();
}

std::vector<std::u16string> segments(const UrlRecordW& r) {
  std::vector<std::u16string> v;
  if (r.path)
    for (uint32_t k = 0; k < r.path->inarray; ++k) v.push_back(r.path->items[k]->toU16String());
  return v;
}

std::u16string narrowToWide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::string narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

struct ParseCase {
  const char16_t* input;
  bool ok;
  const char16_t* text;      // toString with flags 0 (successful parses)
  const char16_t* messages;  // the record's messages in order, "; "-separated
};

const char16_t* const kSpaceInQuery = u"invalid space character(s) in query (encode space characters as %20 or '+')";

// Each row: the parse result, what is written back and every message, in order.
const ParseCase kParseCases[] = {
    {u"HTTP://h:0080/a/./b/../c?x y#f", true, u"http://h/a/c?x%20y#f", kSpaceInQuery},
    {u"http://user:pa:ss@h/", true, u"http://user:pa:ss@h/", u""},
    {u"http://a@b@h/", true, u"http://a%40b@h/", u"extra '@' in authority"},
    {u"http://a b@h/", true, u"http://a%20b@h/", u"invalid character"},
    {u"http://a\tb@h/", true, u"http://ab@h/", u"invalid TAB, LF, or CR character in authority"},
    {u"http://u%zz@h/", true, u"http://u%zz@h/", u"bad '%' encoding sequence in authority"},
    {u"http://[::ffff:1.2.3.4]/", true, u"http://[::ffff:102:304]/", u""},
    {u"http://[1::2::3]/", false, nullptr, u"IPv6 address has invalid ':' character"},
    {u"http://[1.2.3.4]/", false, nullptr, u"IPv6 address does not have 8 pieces"},
    {u"http://[::1/", false, nullptr, u"host starts with '[' but has missing ']'"},
    {u"http://h:8a/", false, nullptr, u"invalid character in port; fatal error"},
    {u"http://h:000/", true, u"http://h:0/", u""},
    {u"http://h:99999999999999999999999/", false, nullptr, u"invalid port number (greater than 65535); fatal error"},
    {u"http://h:65536/", false, nullptr, u"invalid port number (greater than 65535); fatal error"},
    {u"http://h:0000000065535/", true, u"http://h:65535/", u""},
    {u"http://h:99999", false, nullptr, u"invalid port number (greater than 65535); fatal error"},
    {u"http://hello%00", false, nullptr, u"host contains invalid character"},
    {u"https://user:pw@bank.example%00.attacker.example/", false, nullptr, u"host contains invalid character"},
    {u"http://a%00/", false, nullptr, u"host contains invalid character"},
    {u"http://%61b/", true, u"http://ab/", u""},
    {u"http://a%1Bb/", false, nullptr, u"host contains invalid character"},
    {u"http://a%7Cb/", false, nullptr, u"host contains invalid character"},
    {u"http://a<b/", false, nullptr, u"host contains invalid character"},
    {u"http://a>b/", false, nullptr, u"host contains invalid character"},
    {u"http://a^b/", false, nullptr, u"host contains invalid character"},
    {u"http://a%3Cb/", false, nullptr, u"host contains invalid character"},
    {u"http://a%3eb/", false, nullptr, u"host contains invalid character"},
    {u"http://a%5Eb/", false, nullptr, u"host contains invalid character"},
    {u"file://%3C/x", false, nullptr, u"host contains invalid character"},
    // Written back, "a|" would read as the drive path "file:///a:/x".
    {u"file://%61|/x", false, nullptr, u"host contains invalid character"},
    {u"http://h:8\t0/", true, u"http://h/", u"invalid TAB, LF, or CR character in port"},
    {u"https://h:443/", true, u"https://h/", u""},
    {u"ftp://h:80/", true, u"ftp://h:80/", u""},
    {u"http://host", true, u"http://host/", u""},
    {u"http://ho\nst/", true, u"http://host/", u"invalid TAB, LF, or CR character in hostname"},
    {u"http:", true, u"http:///", u"missing first '/' in authority"},
    {u"http:/h/", true, u"http://h/", u"missing second '/' in authority"},
    {u"http://", true, u"http:///", u""},
    {u"http:\\\\host\\p", true, u"http://host/p",
     u"missing first '/' in authority; encountered bad '/' or '\\' character in authority; "
     u"encountered bad '/' or '\\' character in authority; "
     u"invalid '\\' character at start of relative path (should be '/')"},
    {u"http://h/a\\b", true, u"http://h/a/b", u"invalid backslash ('\\') character in path (should be '/')"},
    {u"http://:80/", false, nullptr, u"host is missing"},
    {u"", true, u":", u""},
    {u"x/y", false, nullptr, u"base URL not available so can't compute URL"},
    {u"mailto:a b?c d", true, u"mailto:a b?c%20d",
     u"invalid space character(s) in scheme data section (use %20 for a space character); "
     u"invalid space character(s) in query (encode space characters as %20)"},
    {u"mailto:<a>", true, u"mailto:<a>", u"invalid '<' character in scheme data section"},
    {u"mailto:a^b\tc^", true, u"mailto:a^bc^", u"invalid character(s) in scheme data section"},
    {u"mailto:a%zz", true, u"mailto:a%zz", u"bad '%' encoding sequence in scheme data section"},
    {u"mailto:\u00e9", true, u"mailto:%C3%A9", u""},
    {u"z39.50:x", true, u"z39.50:x", u""},
    {u"file:///C|/x", true, u"file:///C:/x", u"invalid URL character in path"},
    {u"file://C|/x", true, u"file:///C:/x", u""},
    {u"file://server/share", true, u"file://server/share", u""},
    {u"file:x", true, u"file:///x", u""},
    {u"/dir/a b#1.htm", true, u"file:///dir/a%20b%231.htm", u""},
    {u"http://h/a b c", true, u"http://h/a%20b%20c", u"invalid space character(s) in path (use %20 for a space character)"},
    {u"http://h/<a>/<", true, u"http://h/%3Ca%3E/%3C",
     u"invalid '<' character in path; invalid '>' character in path; invalid '<' character in path"},
    {u"http://h/a^b^", true, u"http://h/a^b^", u"invalid URL character in path; invalid URL character in path"},
    {u"http://h/%zz/%", true, u"http://h/%zz/%", u"bad '%' encoding sequence in path; bad '%' encoding sequence in path"},
    {u"http://h/%2e/%2E%2e/x/.%2e/y", true, u"http://h/y", u""},
    {u"http://h/a/..", true, u"http://h/", u""},
    {u"http://h/a/.", true, u"http://h/a/", u""},
    {u"http://h/\u00e9", true, u"http://h/%C3%A9", u""},
    {u"http://h/?a\"<>`^", true, u"http://h/?a%22%3C%3E%60^", u"invalid URL character(s) in query"},
    {u"http://h/?a\tb\n", true, u"http://h/?ab",
     u"invalid TAB, LF, or CR character in query; invalid TAB, LF, or CR character in query"},
    {u"http://h/?%zz&\u00e9", true, u"http://h/?%zz&%C3%A9", u"bad '%' encoding sequence in query"},
    {u"http://h/#a  \tb\t", true, u"http://h/#a  b",
     u"invalid URL character(s) in fragment; invalid TAB, LF, or CR character(s) in fragment"},
    {u"http://h/#a#b%zz\u00e9", true, u"http://h/#a#b%zz%C3%A9",
     u"invalid URL character(s) in fragment; bad '%' encoding sequence in fragment"},
};

TEST(UrlParse, CasesTable) {
  for (const ParseCase& c : kParseCases) {
    SCOPED_TRACE(narrow(c.input));
    UrlRecordW r;
    EXPECT_EQ(r.parse(c.input, nullptr), c.ok);
    EXPECT_EQ(messages(r), c.messages);
    if (c.ok) {
      EXPECT_EQ(written(r), c.text);
    }
  }
}

TEST(UrlParse, FieldsOfAParsedUrl) {
  UrlRecordW r;
  ASSERT_TRUE(r.parse(u"HTTP://h:0080/a/./b/../c?x y#f", nullptr));
  EXPECT_EQ(r.scheme->view(), u"http");
  ASSERT_NE(r.port, nullptr);
  EXPECT_TRUE(r.port->isEmpty());
  EXPECT_EQ(segments(r), (std::vector<std::u16string>{u"a", u"c"}));
  EXPECT_EQ(r.query->view(), u"x%20y");
  EXPECT_EQ(r.fragment->view(), u"f");
  EXPECT_EQ(r.flags, UrlRecordW::relativeFlag);

  ASSERT_TRUE(r.parse(u"http://user:pa:ss@h/", nullptr));
  EXPECT_EQ(r.username->view(), u"user");
  EXPECT_EQ(r.password->view(), u"pa:ss");
  EXPECT_TRUE(r.flags & UrlRecordW::atFlag);

  // No port, query, fragment or password: absent, not empty (a reused record keeps its port
  // and user name containers, emptied).
  UrlRecordW fresh;
  ASSERT_TRUE(fresh.parse(u"http://host", nullptr));
  EXPECT_EQ(fresh.port, nullptr);
  ASSERT_TRUE(r.parse(u"http://host", nullptr));
  EXPECT_TRUE(r.port->isEmpty());
  EXPECT_EQ(r.query, nullptr);
  EXPECT_EQ(r.fragment, nullptr);
  EXPECT_EQ(r.password, nullptr);
  EXPECT_TRUE(segments(r).empty());
  ASSERT_TRUE(r.parse(u"http://host/?#", nullptr));
  EXPECT_EQ(segments(r), (std::vector<std::u16string>{u""}));
  ASSERT_NE(r.query, nullptr);
  EXPECT_TRUE(r.query->isEmpty());
  ASSERT_NE(r.fragment, nullptr);

  ASSERT_TRUE(r.parse(u"http:", nullptr));
  EXPECT_TRUE(r.host == nullptr || r.host->isEmpty());

  ASSERT_TRUE(r.parse(u"http:\\\\host\\p", nullptr));
  EXPECT_EQ(r.host->view(), u"host");
  EXPECT_EQ(segments(r), (std::vector<std::u16string>{u"p"}));

  ASSERT_TRUE(r.parse(u"mailto:a b?c d", nullptr));
  EXPECT_EQ(r.schemeData->view(), u"a b");
  EXPECT_EQ(r.flags, 0u);

  ASSERT_TRUE(r.parse(u"z39.50:x", nullptr));
  EXPECT_EQ(r.scheme->view(), u"z39.50");
  EXPECT_EQ(r.schemeData->view(), u"x");

  ASSERT_TRUE(r.parse(u"file:///C|/x", nullptr));
  EXPECT_EQ(segments(r), (std::vector<std::u16string>{u"C:", u"x"}));

  ASSERT_TRUE(r.parse(u"", nullptr));
  EXPECT_EQ(r.scheme, nullptr);
  EXPECT_EQ(r.errors, nullptr);
  EXPECT_EQ(r.flags, 0u);

  EXPECT_FALSE(r.parse(nullptr, nullptr));
  EXPECT_EQ(r.errors, nullptr);
}

TEST(UrlParse, FailedParseKeepsWhatWasSet) {
  UrlRecordW r;
  EXPECT_FALSE(r.parse(u"http://h:8a/", nullptr));
  ASSERT_NE(r.scheme, nullptr);
  EXPECT_EQ(r.scheme->view(), u"http");
  EXPECT_EQ(r.host->view(), u"h");
  EXPECT_TRUE(r.flags & UrlRecordW::relativeFlag);
}

TEST(UrlParse, DataUrlRecordsOnlyItsScheme) {
  UrlRecordW r;
  ASSERT_TRUE(r.parse(u"DATA:text/plain,abc", nullptr));
  EXPECT_EQ(r.scheme->view(), u"data");
  EXPECT_EQ(r.errors, nullptr);
  EXPECT_EQ(r.schemeData, nullptr);
  EXPECT_EQ(r.flags, 0u);
  StrStoreW out(u"old");
  int status = -1;
  r.toString(out, 0, &status);
  EXPECT_EQ(status, 3);
  EXPECT_TRUE(out.isEmpty());
}

// Characters outside the Basic Multilingual Plane arrive as two units, judged and encoded as the one
// character they stand for: a URL code point, no fault. A lone surrogate is a fault, and becomes U+FFFD.
TEST(UrlParse, SurrogatePairsAreEncodedWhole) {
  UrlRecordW r;
  ASSERT_TRUE(r.parse(u"http://h/\U0001F600#\U0001F600", nullptr));
  EXPECT_EQ(written(r), u"http://h/%F0%9F%98%80#%F0%9F%98%80");
  EXPECT_EQ(messages(r), u"");
  ASSERT_TRUE(r.parse(u"http://h/\U000FFFFF", nullptr));  // a noncharacter is no URL code point
  EXPECT_EQ(messages(r), u"invalid URL character in path");
  ASSERT_TRUE(r.parse(u"http://h/?\U0001F600", nullptr));
  EXPECT_EQ(written(r), u"http://h/?%F0%9F%98%80");
  ASSERT_TRUE(r.parse(u"http://\U0001F600:p@h/", nullptr));
  EXPECT_EQ(r.username->view(), u"%F0%9F%98%80");
  const char16_t lone[] = {u'h', u't', u't', u'p', u':', u'/', u'/', u'h', u'/', 0xD800, u'x', 0};
  ASSERT_TRUE(r.parse(lone, nullptr));
  EXPECT_EQ(written(r), u"http://h/%EF%BF%BDx");
  EXPECT_EQ(messages(r), u"invalid URL character in path");
}

// ---- Hosts ----------------------------------------------------------------------------------

struct HostCase {
  const char16_t* input;  // a host, or (with '/') a whole URL
  const char16_t* host;   // null: the parse fails
  const char16_t* messages;
};

const HostCase kHostCases[] = {
    {u"[1:0:0:0:0:0:0:0]", u"[1::]", u""},
    {u"[0:0:1:0:0:0:1:0]", u"[0:0:1::1:0]", u""},
    {u"[1:0:1:0:1:0:1:0]", u"[1:0:1:0:1:0:1:0]", u""},
    {u"[1:0:0:1:0:0:1:1]", u"[1::1:0:0:1:1]", u""},
    {u"[::]", u"[::]", u""},
    {u"[::1]", u"[::1]", u""},
    {u"[ABCD::0001]", u"[abcd::1]", u""},
    {u"[1:2:3:4:5:6:7::]", u"[1:2:3:4:5:6:7:0]", u""},
    {u"[::2:3:4:5:6:7:8]", u"[0:2:3:4:5:6:7:8]", u""},
    {u"[1::2]", u"[1::2]", u""},
    {u"[fe80::1:2.3.4.5]", u"[fe80::1:203:405]", u""},
    {u"[:1::]", nullptr, u"IPv6 address starts with \":\" instead of \"::\""},
    {u"[1:2:3:4:5:6:7:8:9]", nullptr, u"IPv6 address has too many pieces"},
    {u"[1:2:3:4:5:6:7:1.2.3.4]", nullptr, u"IPv6 address has too many pieces"},
    {u"[1:]", nullptr, u"IPv6 address has invalid ':' at end"},
    {u"[1::.2]", nullptr, u"IPv6 address has invalid '.' character"},
    {u"[12345::]", nullptr, u"IPv6 address has invalid character"},
    {u"[g::]", nullptr, u"IPv6 address has invalid character"},
    {u"[::1.a.3.4]", nullptr, u"IPv6 address has invalid character where ASCII digit expected"},
    {u"[::1.2.3.]", nullptr, u"IPv6 address has invalid character where ASCII digit expected"},
    {u"[::1.02.3.4]", nullptr, u"an IPv4 part of IPv6 address has a leading zero or is greater than 255"},
    {u"[::1.256.3.4]", nullptr, u"an IPv4 part of IPv6 address has a leading zero or is greater than 255"},
    {u"[::1.2.3]", nullptr, u"IPv4 part of IPv6 address does not have enough dots"},
    {u"[::1.2.3.4.5]", nullptr, u"parse error in IPv4 part of IPv6 address"},
    {u"[::1.2.3.4x]", nullptr, u"parse error in IPv4 part of IPv6 address"},
    {u"[1:2]", nullptr, u"IPv6 address does not have 8 pieces"},
    {u"[]", nullptr, u"IPv6 address does not have 8 pieces"},
    {u"[", nullptr, u"host starts with '[' but has missing ']'"},
    {u"", nullptr, u"host is missing"},
    {u"b\u00fccher.example", u"xn--bcher-kva.example", u""},
    {u"ex%41mple.org", u"example.org", u""},
    {u"1.2.3.4", u"1.2.3.4", u""},
    {u"h%zz", nullptr, u"host contains bad % encoding(s)"},
    {u"a..b", nullptr, u"domain contains a label of 0 length (perhaps an invalid '..' sequence)"},
    {u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.com", nullptr,
     u"domain contains a label greater than 63 characters"},
    {u"a%2Fb", nullptr, u"host contains invalid character"},
    {u"a%40b", nullptr, u"host contains invalid character"},
    // The C0 controls and DEL, raw or percent-encoded, and '|' are forbidden host code points.
    {u"a%1Bb", nullptr, u"host contains invalid character"},
    {u"a\x1B" u"b", nullptr, u"host contains invalid character"},
    {u"a%01b", nullptr, u"host contains invalid character"},
    {u"a%1Fb", nullptr, u"host contains invalid character"},
    {u"a\x1F" u"b", nullptr, u"host contains invalid character"},
    {u"a%7Fb", nullptr, u"host contains invalid character"},
    {u"a\x7F" u"b", nullptr, u"host contains invalid character"},
    {u"a%7Cb", nullptr, u"host contains invalid character"},
    {u"a|b", nullptr, u"host contains invalid character"},
    {u"a%20b", nullptr, u"host contains invalid character"},
    {u"a%7Eb", u"a~b", u""},
    // A domain ending in a number is an IPv4 address: decimal, octal and hexadecimal parts, the last
    // filling the bytes left, written back in dotted decimal. Octal, hexadecimal and a last part above
    // 255 are kept but reported; a part out of range, too many parts or a part that is no number fail.
    {u"1.2.3.4.", u"1.2.3.4", u""},
    {u"0x7f.1", u"127.0.0.1", u"IPv4 address contains a non-decimal or leading-zero part"},
    {u"0X7F.0.0.1", u"127.0.0.1", u"IPv4 address contains a non-decimal or leading-zero part"},
    {u"0177.1", u"127.0.0.1", u"IPv4 address contains a non-decimal or leading-zero part"},
    {u"0x", u"0.0.0.0", u"IPv4 address contains a non-decimal or leading-zero part"},
    {u"4294967295", u"255.255.255.255", u"IPv4 address part out of range"},
    {u"1.65536", u"1.1.0.0", u"IPv4 address part out of range"},
    {u"\uFF11\uFF12\uFF17.0.0.1", u"127.0.0.1", u""},  // full-width digits, mapped first
    {u"256.1.1.1", nullptr, u"IPv4 address part out of range"},
    {u"1.2.3.256", nullptr, u"IPv4 address part out of range"},
    {u"4294967296", nullptr, u"IPv4 address part out of range"},
    {u"1.2.16777216", nullptr, u"IPv4 address part out of range"},
    {u"99999999999999999999999.1", nullptr, u"IPv4 address part out of range"},
    {u"1.2.3.4.5", nullptr, u"IPv4 address has too many parts"},
    {u"09.1", nullptr, u"invalid number in IPv4 address"},
    {u"a.1", nullptr, u"invalid number in IPv4 address"},
    {u"example.0x", nullptr, u"invalid number in IPv4 address"},
    {u"1..2", nullptr, u"domain contains a label of 0 length (perhaps an invalid '..' sequence)"},
    // A last label that is not a number leaves a domain.
    {u"1.2.3.4x", u"1.2.3.4x", u""},
    {u"0xg.com", u"0xg.com", u""},
};

TEST(UrlHost, ParseHostTable) {
  for (const HostCase& c : kHostCases) {
    SCOPED_TRACE(narrow(c.input));
    StrStoreW out(u"old");
    ErrorStoreW* errors = nullptr;
    bool ok = parseHost(out, c.input, &errors);
    EXPECT_EQ(ok, c.host != nullptr);
    EXPECT_EQ(out.toU16String(), c.host ? c.host : u"");
    EXPECT_EQ(errors ? errors->formatted() : u"", c.messages);
    delete errors;
  }
}

TEST(UrlHost, LongDomainAndUrlHosts) {
  std::u16string domain;
  for (int k = 0; k < 4; ++k) domain += std::u16string(63, u'a') + u".";
  domain += u"aa";  // 4 * 64 + 2 = 258 units of labels and dots
  StrStoreW out;
  ErrorStoreW* errors = nullptr;
  EXPECT_FALSE(parseHost(out, domain.c_str(), &errors));
  ASSERT_NE(errors, nullptr);
  EXPECT_EQ(errors->formatted(), u"domain length (excluding root label and its dot) exceeds 253 characters");
  delete errors;

  // A null errors argument reports nothing.
  EXPECT_FALSE(parseHost(out, u"", nullptr));
  int pieces[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  EXPECT_FALSE(parseIPv6(pieces, u"1", nullptr));
  EXPECT_EQ(pieces[0], 1);
  EXPECT_EQ(pieces[1], 0);

  UrlRecordW r;
  ASSERT_TRUE(r.parse(u"http://B\u00dcCHER.example:8080/", nullptr));
  EXPECT_EQ(written(r), u"http://xn--bcher-kva.example:8080/");
  EXPECT_FALSE(r.parse(u"http://a..b/", nullptr));
  EXPECT_EQ(messages(r), u"domain contains a label of 0 length (perhaps an invalid '..' sequence)");
}

TEST(UrlHost, SerializeIPv6WithAndWithoutBrackets) {
  const int loop[8] = {0, 0, 0, 0, 0, 0, 0, 1};
  const int zero[8] = {};
  const int full[8] = {0x2001, 0xdb8, 0, 0xff, 0, 0, 0, 0xABCD};
  StrStoreW out;
  EXPECT_EQ(serializeIPv6(out, loop, 0).view(), u"::1");
  EXPECT_EQ(serializeIPv6(out, loop, 1).view(), u"[::1]");
  EXPECT_EQ(serializeIPv6(out, zero, 0).view(), u"::");
  EXPECT_EQ(serializeIPv6(out, full, 0).view(), u"2001:db8:0:ff::abcd");
}

// ---- Resolving against a base ---------------------------------------------------------------

struct RelativeCase {
  const char16_t* input;
  bool ok;
  const char16_t* text;
  const char16_t* messages;
};

TEST(UrlParse, ResolvesAgainstASpecialBase) {
  UrlRecordW base;
  ASSERT_TRUE(base.parse(u"http://u:p@h:81/a/b?q#f", nullptr));
  const RelativeCase cases[] = {
      {u"c", true, u"http://h:81/a/c", u""},
      {u"/x", true, u"http://h:81/x", u""},
      {u"\\x", true, u"http://h:81/x", u"invalid backslash ('\\') character (should be '/')"},
      {u"?z", true, u"http://h:81/a/b?z", u""},
      {u"#g", true, u"http://h:81/a/b?q#g", u""},
      {u"", true, u":", u""},  // the walk ends at the end of the text: an empty record
      {u"../c", true, u"http://h:81/c", u""},
      {u"./", true, u"http://h:81/a/", u""},
      {u"//other/p", true, u"http://other/p", u""},
      {u"http:x", true, u"http://h:81/a/x", u"missing //"},
      {u"http://o/", true, u"http://o/", u""},
      {u"https:x", true, u"https://x/", u"missing first '/' in authority"},
      {u"mailto:x", true, u"mailto:x", u""},
      {u"/abs/path", true, u"http://h:81/abs/path", u""},
  };
  for (const RelativeCase& c : cases) {
    SCOPED_TRACE(narrow(c.input));
    UrlRecordW r;
    EXPECT_EQ(r.parse(c.input, &base), c.ok);
    EXPECT_EQ(written(r), c.text);
    EXPECT_EQ(messages(r), c.messages);
  }
}

TEST(UrlParse, BasesThatCannotResolve) {
  UrlRecordW mailto, flawed, fileBase, r;
  ASSERT_TRUE(mailto.parse(u"mailto:a", nullptr));
  EXPECT_FALSE(r.parse(u"x", &mailto));
  EXPECT_EQ(messages(r), u"base URL is not a relative scheme so can't compute URL");

  // A base with messages is ignored.
  ASSERT_TRUE(flawed.parse(u"http://h/a b", nullptr));
  EXPECT_FALSE(r.parse(u"x", &flawed));
  EXPECT_EQ(messages(r), u"base URL not available so can't compute URL");

  UrlRecordW empty;
  EXPECT_FALSE(r.parse(u"x", &empty));
  EXPECT_EQ(messages(r), u"base URL not available so can't compute URL");

  ASSERT_TRUE(fileBase.parse(u"file:///dir/a.htm", nullptr));
  ASSERT_TRUE(r.parse(u"b.htm", &fileBase));
  EXPECT_EQ(written(r), u"file:///dir/b.htm");
}

// ---- Writing back ---------------------------------------------------------------------------

TEST(UrlWrite, FlagsAndParts) {
  UrlRecordW r;
  ASSERT_TRUE(r.parse(u"HTTP://H/a b?q#f", nullptr));
  EXPECT_EQ(written(r), u"http://h/a%20b?q#f");
  EXPECT_EQ(written(r, UrlRecordW::noFragment), u"http://h/a%20b?q");
  EXPECT_EQ(written(r, UrlRecordW::noQuery), u"http://h/a%20b#f");
  EXPECT_EQ(written(r, UrlRecordW::noQuery | UrlRecordW::noFragment), u"http://h/a%20b");

  // Flag 4 writes the host as it was set; otherwise its lower-case copy.
  StrStoreW mixed(u"ExAmple.org");
  r.setHost(&mixed);
  EXPECT_NE(r.lowerHost, r.host);
  EXPECT_EQ(written(r), u"http://example.org/a%20b?q#f");
  EXPECT_EQ(written(r, UrlRecordW::hostAsParsed), u"http://ExAmple.org/a%20b?q#f");

  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"http://u:@h/", u"http://u:@h/"},   {u"http://:p@h/", u"http://:p@h/"},
      {u"http://@h/", u"http://h/"},        {u"http://h:80", u"http://h/"},
      {u"http://h:8080", u"http://h:8080/"}, {u"mailto:x?y", u"mailto:x?y"},
      {u"mailto:x#", u"mailto:x#"},         {u"http://host", u"http://host/"},
  };
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(narrow(in));
    ASSERT_TRUE(r.parse(in, nullptr));
    EXPECT_EQ(written(r), out);
  }

  // A slot without a segment keeps its separator.
  ASSERT_TRUE(r.parse(u"http://h/a/b/c", nullptr));
  r.path->setAt(nullptr, 1, false, 1);
  EXPECT_EQ(written(r), u"http://h/a//c");
}

TEST(UrlWrite, NormalizeUrlText) {
  StrStoreW out(u"untouched");
  EXPECT_TRUE(normalizeUrlText(out, StrStoreW(u"HTTP://Example.ORG:80/a/../b c")));
  EXPECT_EQ(out.view(), u"http://example.org/b%20c");
  EXPECT_TRUE(normalizeUrlText(out, StrStoreW(u"/tmp/x y.htm")));
  EXPECT_EQ(out.view(), u"file:///tmp/x%20y.htm");

  out.setString(u"untouched");
  EXPECT_FALSE(normalizeUrlText(out, StrStoreW(u"http://h:8a/")));
  EXPECT_EQ(out.view(), u"untouched");
  EXPECT_FALSE(normalizeUrlText(out, StrStoreW(u"data:,x")));
  EXPECT_TRUE(out.isEmpty());
  EXPECT_TRUE(normalizeUrlText(out, StrStoreW(0, size_t(0))));
  EXPECT_EQ(out.view(), u":");
}

// ---- The record's operations ----------------------------------------------------------------

TEST(UrlRecord, ClearKeepsContainersAndForgetsTheRest) {
  UrlRecordW r;
  ASSERT_TRUE(r.parse(u"http://u:p@h:81/a/b?q#f g", nullptr));
  StrStoreW* host = r.host;
  StrStoreW* user = r.username;
  SmallStrW* port = r.port;
  auto* path = r.path;
  r.clear();
  EXPECT_EQ(r.host, host);
  EXPECT_TRUE(host->isEmpty());
  EXPECT_EQ(r.username, user);
  EXPECT_TRUE(user->isEmpty());
  EXPECT_EQ(r.port, port);
  EXPECT_TRUE(port->isEmpty());
  EXPECT_EQ(r.path, path);
  EXPECT_EQ(path->inarray, 0u);
  EXPECT_EQ(r.errors, nullptr);
  EXPECT_EQ(r.password, nullptr);
  EXPECT_EQ(r.query, nullptr);
  EXPECT_EQ(r.fragment, nullptr);
  EXPECT_EQ(r.scheme, nullptr);
  EXPECT_EQ(r.flags, 0u);
}

// A lower-case copy of an earlier host must not reappear in a later URL without a host.
TEST(UrlRecord, ReuseDoesNotWriteAnEarlierHost) {
  UrlRecordW r;
  StrStoreW mixed(u"OLD.example");
  r.setHost(&mixed);
  ASSERT_TRUE(r.parse(u"http:", nullptr));
  EXPECT_EQ(written(r), u"http:///");
  EXPECT_EQ(r.lowerHost, r.host);
}

TEST(UrlRecord, SettersCopyAndAbsentClears) {
  UrlRecordW r;
  StrStoreW host(u"h.example");
  r.setHost(&host);
  EXPECT_EQ(r.lowerHost, r.host);
  EXPECT_NE(r.host, &host);
  r.setHost(nullptr);
  EXPECT_EQ(r.host, nullptr);
  EXPECT_EQ(r.lowerHost, nullptr);

  r.setPort(u"8080", 4);
  EXPECT_EQ(r.port->view(), u"8080");
  r.setPort(u"", 0);
  ASSERT_NE(r.port, nullptr);
  EXPECT_TRUE(r.port->isEmpty());

  StrStoreW q(u"a=1");
  r.setQuery(&q);
  EXPECT_EQ(r.query->view(), u"a=1");
  r.setQuery(nullptr);
  EXPECT_EQ(r.query, nullptr);

  r.addPathSegment(u"x");
  r.addPathSegment(StrStoreW(u"y"));
  EXPECT_EQ(segments(r), (std::vector<std::u16string>{u"x", u"y"}));

  // Owned segments are copied, into an existing list and into a new one.
  UrlRecordW other;
  other.setPath(r.path);
  EXPECT_TRUE(other.path->ownsItems);
  EXPECT_NE(other.path->items[0], r.path->items[0]);
  EXPECT_EQ(segments(other), segments(r));
  other.addPathSegment(u"z");
  other.setPath(r.path);
  EXPECT_EQ(segments(other), segments(r));

  // A borrowing list's segments are shared and stay borrowed (no double free, no leak).
  StrStoreW shared(u"s");
  PointerArrayManagerT<StrStoreW> borrowed(false);
  borrowed.add(&shared);
  UrlRecordW third;
  third.setPath(&borrowed);
  EXPECT_FALSE(third.path->ownsItems);
  EXPECT_EQ(third.path->items[0], &shared);
  other.setPath(&borrowed);
  EXPECT_EQ(other.path->items[0], &shared);

  other.setPath(nullptr);
  EXPECT_EQ(other.path, nullptr);
}

// ---- The shared scheme list -----------------------------------------------------------------

TEST(UrlSchemes, EqualSchemesShareOneEntry) {
  UrlRecordW a, b, c;
  ASSERT_TRUE(a.parse(u"http://a/", nullptr));
  ASSERT_TRUE(b.parse(u"HTTP://b/", nullptr));
  ASSERT_TRUE(c.parse(u"https://c/", nullptr));
  EXPECT_EQ(a.scheme, b.scheme);
  EXPECT_NE(a.scheme, c.scheme);
  a.setScheme(u"https");
  EXPECT_EQ(a.scheme, c.scheme);
  a.setScheme(static_cast<const char16_t*>(nullptr));
  EXPECT_EQ(a.scheme, nullptr);
}

TEST(UrlSchemes, ThreadsAddingNewSchemesAtOnce) {
  constexpr int kThreads = 8;
  constexpr int kSchemes = 50;
  std::vector<std::vector<const StrStoreW*>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &seen] {
      UrlRecordW r;
      for (int k = 0; k < kSchemes; ++k) {
        // Every thread parses the same new names, in a different order.
        int n = (k * 7 + t * 13) % kSchemes;
        std::u16string text = u"threadscheme" + std::u16string(1, static_cast<char16_t>(u'a' + n / 26)) +
                              std::u16string(1, static_cast<char16_t>(u'a' + n % 26)) + u":data";
        if (!r.parse(text.c_str(), nullptr)) return;
        seen[t].resize(kSchemes);
        seen[t][n] = r.scheme;
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<size_t>(kSchemes));
    for (int n = 0; n < kSchemes; ++n) {
      ASSERT_NE(seen[t][n], nullptr);
      EXPECT_EQ(seen[t][n], seen[0][n]) << "thread " << t << " scheme " << n;
    }
  }
  std::lock_guard<std::recursive_mutex> guard(sharedSchemeNamesLock());
  int count = 0;
  for (uint32_t k = 0; k < sharedSchemeNames().inarray; ++k)
    if (sharedSchemeNames().items[k]->text.view().starts_with(u"threadscheme")) ++count;
  EXPECT_EQ(count, kSchemes);
}

TEST(UrlSchemes, TheSharedListStaysBounded) {
  // Pages may name any number of made-up schemes: past the bound they are held by the record.
  UrlRecordW r;
  for (int k = 0; k < 6000; ++k) {
    const std::u16string name = u"made-up-" + std::u16string(narrowToWide(std::to_string(k)));
    ASSERT_TRUE(r.parse((name + u":x").c_str(), nullptr));
    ASSERT_TRUE(r.scheme);
    EXPECT_EQ(r.scheme->view(), name);
    EXPECT_EQ(written(r), name + u":x");
  }
  {
    std::lock_guard<std::recursive_mutex> guard(sharedSchemeNamesLock());
    EXPECT_LE(sharedSchemeNames().inarray, 4096u + 7u);
  }
  // A name in the list is still shared; the special schemes always are.
  UrlRecordW a, b;
  ASSERT_TRUE(a.parse(u"made-up-1:y", nullptr));
  ASSERT_TRUE(b.parse(u"made-up-1:z", nullptr));
  EXPECT_EQ(a.scheme, b.scheme);
  ASSERT_TRUE(a.parse(u"wss://h/", nullptr));
  ASSERT_TRUE(b.parse(u"WSS://i/", nullptr));
  EXPECT_EQ(a.scheme, b.scheme);
  // A record with its own scheme can serve as a base (it has no relative scheme) and be reused.
  ASSERT_TRUE(a.parse(u"made-up-5999:q", nullptr));
  EXPECT_FALSE(b.parse(u"x", &a));
  EXPECT_EQ(messages(b), u"base URL is not a relative scheme so can't compute URL");
  ASSERT_TRUE(a.parse(u"made-up-5998:q", nullptr));
  EXPECT_EQ(written(a), u"made-up-5998:q");
}

TEST(UrlParse, MessagesOfAHostileAddressAreBounded) {
  // A message per character: the text keeps its start and then says how many were left out.
  struct Case {
    const char16_t* before;
    char16_t repeated;
    const char16_t* after;
    const char16_t* message;
  };
  const Case cases[] = {
      {u"http://h/", u'\\', u"", u"invalid backslash ('\\') character in path (should be '/')"},
      {u"http://h/", u'<', u"", u"invalid '<' character in path"},
      {u"http://h", u'\t', u"ost/", u"invalid TAB, LF, or CR character in hostname"},
  };
  for (const Case& c : cases) {
    for (size_t count : {size_t(20000), size_t(200000)}) {
      SCOPED_TRACE(narrow(c.message));
      UrlRecordW r;
      ASSERT_TRUE(r.parse((c.before + std::u16string(count, c.repeated) + c.after).c_str(), nullptr));
      ASSERT_TRUE(r.errors);
      const std::u16string text = messages(r);
      EXPECT_LE(text.size(), ErrorStoreW::kMaxChainedUnits + 64);
      const std::u16string one = c.message;
      EXPECT_EQ(text.substr(0, one.size()), one);
      size_t kept = 0;
      for (size_t at = text.find(one); at != std::u16string::npos; at = text.find(one, at + 1)) ++kept;
      const std::u16string tail = u"; (" + narrowToWide(std::to_string(count - kept)) + u" more message(s) left out)";
      EXPECT_TRUE(text.ends_with(tail));
    }
  }
}

// ---- Encoding and code points ---------------------------------------------------------------

TEST(UrlEncoding, EncodeSetsAndCodePoints) {
  StrStoreW out;
  for (unsigned u : {unsigned(u'a'), 0x20u, 0x22u, 0x23u, 0x3Cu, 0x3Eu, 0x3Fu, 0x60u, 0x7Bu, 0x7Fu, 0xE9u, 0x20ACu, 0xD800u, 0u})
    appendPercentEncoded(u, &out, 0);
  EXPECT_EQ(out.view(), u"a%20%22%23%3C%3E%3F%60{%7F%C3%A9%E2%82%AC%EF%BF%BD");
  out.setString(u"");
  for (unsigned u : {0x20u, 0x22u, 0x23u, 0x3Cu, 0x1Fu, 0xE9u}) appendPercentEncoded(u, &out, 1);
  EXPECT_EQ(out.view(), u" \"#<%1F%C3%A9");
  appendPercentEncoded(u'x', nullptr, 0);  // no output: nothing happens

  for (unsigned ch : {0x21u, 0x24u, 0x7Eu, 0x40u, 0xA0u, 0xD7FFu, 0xE000u, 0xFDF0u, 0xFFFDu, 0x10000u, 0x1FFFDu,
                      0xE1000u, 0xEFFFDu, 0x10FFFDu})
    EXPECT_TRUE(isUrlCodePoint(ch)) << std::hex << ch;
  for (unsigned ch : {0x61u, 0x5Au, 0x30u, 0x20u, 0x22u, 0x23u, 0x25u, 0x3Cu, 0x5Bu, 0x5Eu, 0x7Cu, 0x9Fu, 0xD800u, 0xDFFFu,
                      0xFDD0u, 0xFFFEu, 0x1FFFEu, 0xE0001u, 0x110000u})
    EXPECT_FALSE(isUrlCodePoint(ch)) << std::hex << ch;
}

// ---- Web addresses in text and link HTML ----------------------------------------------------

TEST(UrlText, FindUrlInText) {
  struct Case {
    const char16_t* text;
    int from;
    int start;
    const char16_t* address;
  };
  const Case cases[] = {
      {u"(http://h/x)", 0, 1, u"http://h/x"},
      {u"http://h/#a#b", 0, 0, u"http://h/#a"},
      {u"see HTTPS://h/a%41%zz", 0, 4, u"HTTPS://h/a%41"},
      {u"a https://x and http://y.", 0, 2, u"https://x"},
      {u"a https://x and http://y.", 3, 16, u"http://y"},
      {u"http://h/a;b:", 0, 0, u"http://h/a;b"},
      {u"http://h/a.).", 0, 0, u"http://h/a.)"},
      {u"no address here", 0, -1, nullptr},
      // Escaped text: the references of "<", ">" and the double quote end the address.
      {u"see https://h/a&amp;b&lt;/x&gt;", 0, 4, u"https://h/a&amp;b"},
      {u"https://h/'+1&gt;;", 0, 0, u"https://h/'+1"},
      {u"https://h/&quot;x", 0, 0, u"https://h/"},
      {u"http://h/a&amp;#60;b&amp;#62;", 0, 0, u"http://h/a&amp;#60;b&amp;"},
      {u"http://h/a;", 0, 0, u"http://h/a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(narrow(c.text));
    StrStoreW text(c.text);
    const char16_t* end = nullptr;
    int at = findUrlInText(text, c.from, &end);
    ASSERT_EQ(at, c.start);
    if (at >= 0) {
      EXPECT_EQ(std::u16string(static_cast<const char16_t*>(text.buffer) + at, end + 1), c.address);
    }
  }
}

TEST(UrlText, MakeLinkHtml) {
  struct Case {
    const char16_t* text;
    int flags;
    const char16_t* result;
  };
  const Case cases[] = {
      {u"see http://h/c.", 2,
       u"see <a href=\"http://h/c\" title=\"Opens in new window\" target=\"_blank\">http://h/c</a>."},
      {u"x http://h/?a=1&b=2 y", 1, u"x <a href=\"http://h/?a=1&amp;b=2\">http://h/?a=1&b=2</a> y"},
      {u"x http://h/?a=1&b=2 y", 0, u"x <a href=\"http://h/?a=1&b=2\">http://h/?a=1&b=2</a> y"},
      {u"HTTP://", 0, u"HTTP://"},
      {u"https:// and http://a", 0, u"https:// and <a href=\"http://a\">http://a</a>"},
      {u"http://a http://a", 0, u"<a href=\"http://a\">http://a</a> <a href=\"http://a\">http://a</a>"},
      {u"nothing to link", 3, u"nothing to link"},
      {u"http only", 3, u"http only"},
      {u"(http://a/x) and https://b;", 0,
       u"(<a href=\"http://a/x\">http://a/x</a>) and <a href=\"https://b\">https://b</a>;"},
      {u"<p>http://a/&lt;b&gt;</p>", 0, u"<p><a href=\"http://a/\">http://a/</a>&lt;b&gt;</p>"},
      {u"hhttp://a HTTPS://B", 1, u"h<a href=\"http://a\">http://a</a> <a href=\"HTTPS://B\">HTTPS://B</a>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(narrow(c.text));
    StrStoreW text(c.text);
    makeLinkHtml(text, c.flags);
    EXPECT_EQ(text.view(), c.result);
  }
}

// A report message or log line may hold very many addresses: each is linked once, in one pass, and the text
// between them stays as it was, whatever its length.
TEST(UrlText, MakeLinkHtmlOverManyAddresses) {
  std::u16string text, expected;
  for (int k = 0; k < 40000; ++k) {
    const std::u16string n(std::u16string(u"http://h/") + char16_t(u'a' + k % 26) + char16_t(u'a' + k / 26 % 26));
    text += n + u" and \"" + (k % 3 ? u"http" : u"https:/") + u"\" ";
    expected += u"<a href=\"" + n + u"\">" + n + u"</a> and \"" + (k % 3 ? u"http" : u"https:/") + u"\" ";
  }
  StrStoreW store(text);
  makeLinkHtml(store, 0);
  EXPECT_EQ(store.view(), expected);
}

TEST(UrlText, StartsWithKnownScheme) {
  for (const char16_t* yes : {u"Https:x", u"file:", u"HTTP://h", u"gopher:", u"WSS:"})
    EXPECT_TRUE(startsWithKnownScheme(StrStoreW(yes))) << narrow(yes);
  for (const char16_t* no : {u"mailto:x", u"ws", u"1http:", u"", u"httpx:", u" http:", u"data:,x"})
    EXPECT_FALSE(startsWithKnownScheme(StrStoreW(no))) << narrow(no);
}

TEST(UrlText, FileUrlToPath) {
  const std::pair<const char16_t*, const char16_t*> converted[] = {
      {u"file:///dir/a%20b.htm", u"/dir/a b.htm"},
      {u"FILE://localhost/x", u"/x"},
      {u"file:/x/y", u"/x/y"},
      {u"file:///d/%C3%A4%23.htm?q=1#top", u"/d/\u00e4#.htm"},
      {u"file:///d/\u00e4", u"/d/\u00e4"},
  };
  for (const auto& [url, path] : converted) {
    SCOPED_TRACE(narrow(url));
    StrStoreW text(url);
    EXPECT_TRUE(fileUrlToPath(text));
    EXPECT_EQ(text.view(), path);
  }
  for (const char16_t* url : {u"http://h/x", u"file://server/share/x", u"file:x", u"file:///a%2", u"file:///a%00b",
                              u"file:///a%FF", u"file://"}) {
    SCOPED_TRACE(narrow(url));
    StrStoreW text(url);
    EXPECT_FALSE(fileUrlToPath(text));
    EXPECT_EQ(text.view(), url);
  }
  // A path turned into a URL by the parser comes back unchanged.
  StrStoreW round;
  ASSERT_TRUE(normalizeUrlText(round, StrStoreW(u"/tmp/a b#c%d\u00e4.htm")));
  EXPECT_TRUE(fileUrlToPath(round));
  EXPECT_EQ(round.view(), u"/tmp/a b#c%d\u00e4.htm");
}

}  // namespace
