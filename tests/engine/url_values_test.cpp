// URL values of today's HTML pages judged by the URL parser the engine shares with the program: a
// table of small pages, each with one fault and its valid twin, the message the engine gives and, as
// data beside it, what the Nu HTML checker says of the same page (vnu-jar, --format gnu, its quotes
// as it writes them).
#include <gtest/gtest.h>

#include <QString>

#include <string>
#include <utility>
#include <vector>

#include "html5_check.h"
#include "html_check.h"
#include "job.h"
#include "scan.h"
#include "url_values.h"

namespace qelengine {
namespace {

// The messages of the HTML checks on a page whose body is one line (line 3).
std::vector<Message> checkBody(const std::u16string& body) {
  const SourceText source(std::vector<std::u16string>{u"<!DOCTYPE html>", u"<html lang=\"en\"><head><title>t</title></head><body>",
                                                      body, u"</body></html>"});
  const ScanResult scan = scanHtml(source.text(), kMaxElements);
  HtmlCheckOutcome out = checkHtml(source, scan, HtmlCheckSettings{}, kMaxElements, kMaxHtmlCheckBytes);
  EXPECT_FALSE(out.outOfMemory);
  return std::move(out.messages);
}

struct Row {
  const char16_t* fault;     // the body of a page with one fault
  const char16_t* message;   // the engine's message on it
  const char16_t* valid;     // its valid twin, on which the engine says nothing
  const char16_t* nu;        // the Nu checker's error on the faulty page
};

// "B" stands for the message's common beginning, written out by the test.
const Row kRows[] = {
    // Ports.
    {u"<a href=\"http://f:b/c\">x</a>", u"Illegal character in port: \"b\" is not allowed.", u"<a href=\"http://f:80/c\">x</a>",
     u"Bad value “http://f:b/c” for attribute “href” on element “a”: Illegal character in port: “b” is not allowed."},
    {u"<a href=\"http://foo:-80/\">x</a>", u"Illegal character in port: \"-\" is not allowed.", u"<a href=\"http://foo:8080/\">x</a>",
     u"Bad value “http://foo:-80/” for attribute “href” on element “a”: Illegal character in port: “-” is not allowed."},
    {u"<a href=\"http://a.b:8080:90/\">x</a>", u"Illegal character in port: \":\" is not allowed.", u"<a href=\"http://a.b:/x\">x</a>",
     u"Bad value “http://a.b:8080:90/” for attribute “href” on element “a”: Illegal character in port: “:” is not allowed."},
    {u"<a href=\"http://example.com:65536/\">x</a>", u"Port number must be less than 65536.", u"<a href=\"http://example.com:65535/\">x</a>",
     u"Bad value “http://example.com:65536/” for attribute “href” on element “a”: Port number must be less than 65536."},
    // A special scheme without its slashes.
    {u"<a href=\"http:/example.com/\">x</a>", u"Expected a slash (\"/\").", u"<a href=\"http://example.com/\">x</a>",
     u"Bad value “http:/example.com/” for attribute “href” on element “a”: Expected a slash (\"/\")."},
    {u"<a href=\"http:foo.com\">x</a>", u"Expected a slash (\"/\").", u"<a href=\"http://foo.com\">x</a>",
     u"Bad value “http:foo.com” for attribute “href” on element “a”: Expected a slash (\"/\")."},
    {u"<a href=\"https:example.com\">x</a>", u"Expected a slash (\"/\").", u"<a href=\"https://example.com\">x</a>",
     u"Bad value “https:example.com” for attribute “href” on element “a”: Expected a slash (\"/\")."},
    {u"<a href=\"http:///a\">x</a>", u"Unexpected slash or backslash.", u"<a href=\"http://a\">x</a>",
     u"Bad value “http:///a” for attribute “href” on element “a”: Unexpected slash or backslash."},
    // Hosts: empty, bracketed, forbidden code points (also when percent-encoded).
    {u"<a href=\"http://\">x</a>", u"Invalid host: empty host.", u"<a href=\"http://h\">x</a>",
     u"Bad value “http://” for attribute “href” on element “a”: Invalid host: empty host."},
    {u"<a href=\"http://[www.google.com]/\">x</a>", u"Invalid host: IPv6 address has invalid character.",
     u"<a href=\"http://[::1]:8080/\">x</a>",
     u"Bad value “http://[www.google.com]/” for attribute “href” on element “a”: Invalid host: Illegal character."},
    {u"<video poster=\"http://[::1/\"></video>", u"Invalid host: unmatched \"[\".", u"<video poster=\"http://[::1]/\"></video>",
     u"Bad value “http://[::1/” for attribute “poster” on element “video”: Invalid host: Unmatched '['."},
    {u"<a href=\"http://256.1.1.1/\">x</a>", u"Invalid host: IPv4 address part out of range.", u"<a href=\"http://255.1.1.1/\">x</a>",
     u"Bad value “http://256.1.1.1/” for attribute “href” on element “a”: Invalid host: IPv4 address part out of range."},
    {u"<a href=\"http://0x7f.1/\">x</a>", u"Invalid host: IPv4 address contains a non-decimal or leading-zero part.",
     u"<a href=\"http://127.0.0.1/\">x</a>",
     u"Bad value “http://0x7f.1/” for attribute “href” on element “a”: Invalid host: IPv4 address contains a non-decimal or leading-zero part."},
    {u"<a href=\"http://1.2.3.4.5/\">x</a>", u"Invalid host: IPv4 address has too many parts.", u"<a href=\"http://1.2.3.4.x/\">x</a>",
     u"Bad value “http://1.2.3.4.5/” for attribute “href” on element “a”: Invalid host: IPv4 address has too many parts."},
    {u"<a href=\"http://09.1/\">x</a>", u"Invalid host: Invalid number in IPv4 address.", u"<a href=\"http://9.1/\">x</a>",
     u"Bad value “http://09.1/” for attribute “href” on element “a”: Invalid host: Invalid number in IPv4 address."},
    {u"<a href=\"http://a<b/\">x</a>", u"Invalid host: Illegal character in domain: \"<\" is not allowed.", u"<a href=\"http://a-b/\">x</a>",
     u"Bad value “http://a<b/” for attribute “href” on element “a”: Invalid host: Illegal character in domain: “<” is not allowed."},
    {u"<a href=\"http://ex ample.com/\">x</a>", u"Invalid host: Illegal character in domain: space is not allowed.",
     u"<a href=\"http://ex%41mple.com/\">x</a>",
     u"Bad value “http://ex ample.com/” for attribute “href” on element “a”: Invalid host: Illegal character in domain: space is not allowed."},
    {u"<a href=\"http://a%2Fb/\">x</a>", u"Invalid host: Illegal character in domain: \"/\" is not allowed.",
     u"<a href=\"http://ex\u00E4mple.com/\">x</a>",
     u"Bad value “http://a%2Fb/” for attribute “href” on element “a”: Invalid host: Illegal character in domain: “/” is not allowed."},
    {u"<img src=\"http://exa%mple.com/\" alt=\"\">", u"Invalid host: Illegal character in domain: \"%\" is not allowed.",
     u"<img src=\"http://example.com/\" alt=\"\">",
     u"Bad value “http://exa%mple.com/” for attribute “src” on element “img”: Invalid host: Illegal character in domain: “%” is not allowed."},
    // User information.
    {u"<a href=\"http://user:pass@example.com/\">x</a>", u"URL includes credentials.", u"<a href=\"http://example.com/@user\">x</a>",
     u"Bad value “http://user:pass@example.com/” for attribute “href” on element “a”: URL includes credentials."},
    {u"<a href=\"ftp://user@host/\">x</a>", u"URL includes credentials.", u"<a href=\"ftp://host/\">x</a>",
     u"Bad value “ftp://user@host/” for attribute “href” on element “a”: URL includes credentials."},
    {u"<a href=\"http://a:b@/\">x</a>", u"URL includes credentials.", u"<a href=\"mailto:a@b.c\">x</a>",
     u"Bad value “http://a:b@/” for attribute “href” on element “a”: URL includes credentials."},
    // Fragments, queries, paths and scheme data.
    {u"<a href=\"http://example.com/#a#b\">x</a>", u"Illegal character in fragment: \"#\" is not allowed.",
     u"<a href=\"http://example.com/#a%23b\">x</a>",
     u"Bad value “http://example.com/#a#b” for attribute “href” on element “a”: Illegal character in fragment. “#” is not allowed."},
    {u"<a href=\"#a#b\">x</a>", u"Illegal character in fragment: \"#\" is not allowed.", u"<a href=\"#a?b/c\">x</a>",
     u"Bad value “#a#b” for attribute “href” on element “a”: Illegal character in fragment. “#” is not allowed."},
    {u"<a href=\"#a|b\">x</a>", u"Illegal character in fragment: \"|\" is not allowed.", u"<a href=\"#a%7Cb\">x</a>",
     u"Bad value “#a|b” for attribute “href” on element “a”: Illegal character in fragment. “|” is not allowed."},
    {u"<a href=\"http://example.com/a?b c\">x</a>", u"Illegal character in query: space is not allowed.",
     u"<a href=\"http://example.com/a?b+c\">x</a>",
     u"Bad value “http://example.com/a?b c” for attribute “href” on element “a”: Illegal character in query. Space is not allowed."},
    {u"<a href=\"a b.html\">x</a>", u"Illegal character in path segment: space is not allowed.", u"<a href=\" a%20b.html \">x</a>",
     u"Bad value “a b.html” for attribute “href” on element “a”: Illegal character in path segment. Space is not allowed."},
    {u"<a href=\"http://example.com/a|b\">x</a>", u"Illegal character in path segment: \"|\" is not allowed.",
     u"<a href=\"http://example.com/a!b\">x</a>",
     u"Bad value “http://example.com/a|b” for attribute “href” on element “a”: Illegal character in path segment. “|” is not allowed."},
    {u"<a href=\"a\\b\">x</a>", u"Backslash (\"\\\") used as path segment delimiter.", u"<a href=\"a/b\">x</a>",
     u"Bad value “a\\b” for attribute “href” on element “a”: Backslash (\"\\\") used as path segment delimiter."},
    {u"<a href=\"a%zz.html\">x</a>", u"Percentage (\"%\") is not followed by two hexadecimal digits.", u"<a href=\"a%2e.html\">x</a>",
     u"Bad value “a%zz.html” for attribute “href” on element “a”: Percentage (\"%\") is not followed by two hexadecimal digits."},
    {u"<a href=\"http://example.com/a&#9;b\">x</a>", u"Tab, new line or carriage return found.",
     u"<a href=\"http://example.com/a&#9;\">x</a>",
     u"Bad value “http://example.com/a\tb” for attribute “href” on element “a”: Tab, new line or carriage return found."},
    {u"<a href=\"mailto:a b@example.com\">x</a>", u"Illegal character in scheme data: space is not allowed.",
     u"<a href=\"mailto:a@example.com?subject=a%20b\">x</a>",
     u"Bad value “mailto:a b@example.com” for attribute “href” on element “a”: Illegal character after “ilto:”. Space is not allowed."},
    {u"<a href=\"data:text/plain,a b\">x</a>", u"Illegal character in scheme data: space is not allowed.",
     u"<a href=\"data:text/plain,a%20b\">x</a>",
     u"Bad value “data:text/plain,a b” for attribute “href” on element “a”: Illegal character after “ta:”. Space is not allowed."},
    // Characters beyond the Basic Multilingual Plane are URL code points like any other.
    {u"<a href=\"http://a.b/\u00E4 x\">x</a>", u"Illegal character in path segment: space is not allowed.",
     u"<a href=\"http://a.b/\U0001F600?\U0001F600#\U0001F600\">x</a>",
     u"Bad value “http://a.b/ä x” for attribute “href” on element “a”: Illegal character in path segment. Space is not allowed."},
    // Each URL attribute.
    {u"<form action=\"http://f:b/\"></form>", u"Illegal character in port: \"b\" is not allowed.", u"<form action=\"f.cgi\"></form>",
     u"Bad value “http://f:b/” for attribute “action” on element “form”: Illegal character in port: “b” is not allowed."},
    {u"<button formaction=\"http://f:b/\">x</button>", u"Illegal character in port: \"b\" is not allowed.",
     u"<button formaction=\"f.cgi\">x</button>",
     u"Bad value “http://f:b/” for attribute “formaction” on element “button”: Illegal character in port: “b” is not allowed."},
    {u"<blockquote cite=\"http:foo.com\">x</blockquote>", u"Expected a slash (\"/\").", u"<blockquote cite=\"\">x</blockquote>",
     u"Bad value “http:foo.com” for attribute “cite” on element “blockquote”: Expected a slash (\"/\")."},
    {u"<object data=\"http://f:b/\"></object>", u"Illegal character in port: \"b\" is not allowed.", u"<object data=\"a.svg\"></object>",
     u"Bad value “http://f:b/” for attribute “data” on element “object”: Illegal character in port: “b” is not allowed."},
    {u"<iframe src=\"http://f:b/\"></iframe>", u"Illegal character in port: \"b\" is not allowed.", u"<iframe src=\"f.html\"></iframe>",
     u"Bad value “http://f:b/” for attribute “src” on element “iframe”: Illegal character in port: “b” is not allowed."},
    // URLs that must not be empty, and one that may.
    {u"<img src=\"\" alt=\"\">", u"Must be non-empty.", u"<a href=\"\">x</a>",
     u"Bad value “” for attribute “src” on element “img”: Must be non-empty."},
    {u"<video poster=\" \"></video>", u"Must be non-empty.", u"<q cite=\"\">x</q>",
     u"Bad value “ ” for attribute “poster” on element “video”: Must be non-empty."},
    // What is not judged: script in a javascript: URL.
    {u"<a href=\"javascript:a b\">x</a>", nullptr, u"<a href=\"javascript: foo( 1 )\">x</a>", nullptr},
};

TEST(EngineUrlValues, EachFaultyPageGivesItsMessageAndItsValidTwinNone) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(QString::fromUtf16(row.fault).toStdString());
    const std::vector<Message> faulty = checkBody(row.fault);
    if (row.message) {
      EXPECT_EQ(faulty.size(), 1u);
      if (faulty.size() != 1) continue;
      EXPECT_EQ(faulty[0].id, kIdBadUrl);
      EXPECT_EQ(faulty[0].line, 3);
      EXPECT_EQ(faulty[0].type, 1);
      EXPECT_TRUE(faulty[0].text.startsWith(QStringLiteral("Bad value \""))) << faulty[0].text.toStdString();
      EXPECT_TRUE(faulty[0].text.endsWith(QStringLiteral("\": ") + QString::fromUtf16(row.message)))
          << faulty[0].text.toStdString();
      // Nu finds a fault in the same page.
      EXPECT_TRUE(row.nu);
    } else {
      EXPECT_TRUE(faulty.empty()) << faulty.front().text.toStdString();
      EXPECT_FALSE(row.nu);
    }
    const std::vector<Message> valid = checkBody(row.valid);
    EXPECT_TRUE(valid.empty()) << QString::fromUtf16(row.valid).toStdString() << ": " << valid.front().text.toStdString();
  }
}

TEST(EngineUrlValues, TheMessageNamesTheValueTheAttributeAndTheElement) {
  const std::vector<Message> m = checkBody(u"<a href=\"http://f:b/c\">x</a>");
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].text, QStringLiteral("Bad value \"http://f:b/c\" for attribute \"href\" on element \"a\": Illegal character in port: \"b\" is not allowed."));
  EXPECT_EQ(m[0].character, 4);  // at the attribute's name
  EXPECT_EQ(m[0].length, 4);
}

TEST(EngineUrlValues, PingTakesAbsoluteWebAddressesAndNeedsAnHref) {
  struct Case {
    std::u16string body;
    QString expected;  // empty: no message
    const char16_t* nu;
  };
  const Case cases[] = {
      {u"<a href=\"x\" ping=\"http://a:b/ http://ok.com/\">x</a>",
       QStringLiteral("Bad value \"http://a:b/\" for attribute \"ping\" on element \"a\": Illegal character in port: \"b\" is not allowed."),
       u"Bad value “http://a:b/ http://ok.com/” for attribute “ping” on element “a”: Illegal character in port: “b” is not allowed."},
      {u"<a href=\"x\" ping=\"https://a.b/ /rel\">x</a>",
       QStringLiteral("Bad value \"/rel\" for attribute \"ping\" on element \"a\": Must contain only \"http\" or \"https\" URLs."),
       u"Bad value “/rel” for attribute “ping” on element “a”: Must contain only “http” or “https” URLs."},
      {u"<a href=\"x\" ping=\"ftp://a.b/\">x</a>",
       QStringLiteral("Bad value \"ftp://a.b/\" for attribute \"ping\" on element \"a\": Must contain only \"http\" or \"https\" URLs."),
       u"Bad value “ftp://a.b/” for attribute “ping” on element “a”: Must contain only “http” or “https” URLs."},
      {u"<a ping=\"http://ok.com/\">x</a>",
       QStringLiteral("Element \"a\" with attribute \"ping\" is missing the required attribute \"href\"."),
       u"Element “a” is missing required attribute “href”."},
      {u"<map name=\"m\"><area ping=\"http://ok.com/\" alt=\"a\"></map>",
       QStringLiteral("Element \"area\" with attribute \"ping\" is missing the required attribute \"href\"."),
       u"Element “area” is missing required attribute “href”."},
      {u"<a href=\"x\" ping=\" https://a.b/p  HTTP://c.d/q \">x</a><a href=\"y\" ping=\"\">y</a>", QString(), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromStdU16String(c.body).toStdString());
    const std::vector<Message> m = checkBody(c.body);
    if (c.expected.isEmpty()) {
      EXPECT_TRUE(m.empty()) << m.front().text.toStdString();
      EXPECT_FALSE(c.nu);
      continue;
    }
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].text, c.expected);
    EXPECT_TRUE(c.nu);
  }
}

// A control character never goes into a message as itself: one that came of a '%' escape in a host
// is told by the escape the page has and its code point, a raw one by its code point. U+0000 would end
// the message where a caller reads it as a C string; the others would be invisible.
TEST(EngineUrlValues, ControlCharactersAreToldByName) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"<a href=\"http://a%00b/\">x</a>", u"Invalid host: Illegal character in domain: \"%00\" (U+0000) is not allowed."},
      {u"<a href=\"http://a%01b.com/\">x</a>", u"Invalid host: Illegal character in domain: \"%01\" (U+0001) is not allowed."},
      {u"<a href=\"http://%7fb/\">x</a>", u"Invalid host: Illegal character in domain: \"%7f\" (U+007F) is not allowed."},
  };
  for (const auto& [body, reason] : cases) {
    SCOPED_TRACE(QString::fromUtf16(body).toStdString());
    const std::vector<Message> m = checkBody(body);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_TRUE(m[0].text.endsWith(QStringLiteral("\": ") + QString::fromUtf16(reason))) << m[0].text.toStdString();
    for (const QChar c : m[0].text) EXPECT_GE(c.unicode(), 0x20) << m[0].text.toStdString();
  }
  // Raw on a page: the parser hands out U+FFFD for such a character, but the check judges the value as
  // written, and the character itself is a forbidden code point of the page (as the Nu checker tells).
  const std::pair<const char16_t*, const char16_t*> raw[] = {
      {u"<a href=\"http://a.b/c\u0001d\">x</a>", u"Illegal character in path segment: the control character U+0001 is not allowed."},
      {u"<img src=\"a\u0085.png\" alt=\"\">", u"Illegal character in path segment: the control character U+0085 is not allowed."},
      {u"<form action=\"http://a.b/?q\u007F\"></form>", u"Illegal character in query: the control character U+007F is not allowed."},
      // After a character reference, which makes the value differ from its text (Nu: "Illegal character in
      // path segment. “\u0001” is not allowed." beside "Forbidden code point U+0001.").
      {u"<a href=\"a&amp;\u0001b.html\">x</a>", u"Illegal character in path segment: the control character U+0001 is not allowed."},
      {u"<a href=\"a&#x26;b\u0001.html\">x</a>", u"Illegal character in path segment: the control character U+0001 is not allowed."},
  };
  for (const auto& [body, reason] : raw) {
    SCOPED_TRACE(QString::fromUtf16(body).toStdString());
    const std::vector<Message> m = checkBody(body);
    ASSERT_EQ(m.size(), 2u);
    const Message& url = m[0].text.startsWith(QStringLiteral("Bad value")) ? m[0] : m[1];
    const Message& point = &url == &m[0] ? m[1] : m[0];
    EXPECT_TRUE(url.text.endsWith(QStringLiteral("\": ") + QString::fromUtf16(reason))) << url.text.toStdString();
    EXPECT_TRUE(point.text.startsWith(QStringLiteral("Forbidden code point U+"))) << point.text.toStdString();
    // The value shown in the message names the character too.
    EXPECT_TRUE(url.text.contains(QStringLiteral("<U+00"))) << url.text.toStdString();
    for (const Message& each : m)
      for (const QChar c : each.text) EXPECT_GE(c.unicode(), 0x20) << each.text.toStdString();
  }
  // Raw, as a caller may hand a value over.
  EXPECT_EQ(urlValueFault(u"http://a.b/c\u0001d"), QStringLiteral("Illegal character in path segment: the control character U+0001 is not allowed."));
  EXPECT_EQ(urlValueFault(u"http://a.b/?c\u0085"), QStringLiteral("Illegal character in query: the control character U+0085 is not allowed."));
  EXPECT_EQ(urlValueFault(u"http://a\u001Fb/"), QStringLiteral("Invalid host: Illegal character in domain: the control character U+001F is not allowed."));
  // Escapes of other characters are read as before: a space is named, a letter is no fault.
  EXPECT_TRUE(checkBody(u"<a href=\"http://ex%20ample.com/\">x</a>")[0].text.endsWith(
      QStringLiteral("Invalid host: Illegal character in domain: space is not allowed.")));
  EXPECT_TRUE(checkBody(u"<a href=\"http://ex%41mple.com/\">x</a>").empty());
}

// The reasons on their own: any value, also one no page would hold, gets a sentence or none, never a
// crash; a long value is judged in time linear in its length.
TEST(EngineUrlValues, ReasonsForOddValues) {
  EXPECT_EQ(urlValueFault(std::u16string(u"a\0b", 3)), QStringLiteral("Illegal character: NUL is not allowed."));
  EXPECT_TRUE(urlValueFault(u"").isEmpty());
  EXPECT_TRUE(urlValueFault(u" \t\n").isEmpty());
  EXPECT_TRUE(urlValueFault(u"http://a.b/\xD800x").startsWith(QStringLiteral("Illegal character in path segment: \"")));
  EXPECT_TRUE(urlValueFault(u"http://a.b/" + std::u16string(1 << 20, u'a')).isEmpty());
  EXPECT_EQ(urlValueFault(u"http://a.b/" + std::u16string(1 << 20, u'|')),
            QStringLiteral("Illegal character in path segment: \"|\" is not allowed."));
  EXPECT_EQ(urlValueFault(u"http://a.b/?" + std::u16string(1 << 20, u'#')),
            QStringLiteral("Illegal character in fragment: \"#\" is not allowed."));
}

}  // namespace
}  // namespace qelengine
