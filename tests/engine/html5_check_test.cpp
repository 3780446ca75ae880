// The HTML checks of today's HTML on the engine's inner units: which documents they take, one small
// document per rule family with the messages it must give (and a valid page that gives none), the
// parse errors at their line and column, no repair-only messages, NUL characters, and the parser's
// memory budget.
#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "html5_check.h"
#include "html_check.h"
#include "html_tree.h"
#include "job.h"
#include "scan.h"
#include "textdecode.h"

namespace qelengine {
namespace {

const std::u16string kHead = u"<html lang=\"en\"><head><title>t</title></head><body>";

// The messages of the HTML checks on a document.
std::vector<Message> check(const std::vector<std::u16string>& lines, HtmlCheckSettings settings = {}) {
  const SourceText source(lines);
  const ScanResult scan = scanHtml(source.text(), kMaxElements);
  HtmlCheckOutcome out = checkHtml(source, scan, settings, kMaxElements, kMaxHtmlCheckBytes);
  EXPECT_FALSE(out.outOfMemory);
  return std::move(out.messages);
}

// A body in a valid page: the doctype on line 1, the head on line 2, the body's lines from line 3.
std::vector<std::u16string> page(const std::vector<std::u16string>& body) {
  std::vector<std::u16string> lines = {u"<!DOCTYPE html>", kHead};
  lines.insert(lines.end(), body.begin(), body.end());
  lines.push_back(u"</body></html>");
  return lines;
}

using Found = std::vector<std::pair<int32_t, int32_t>>;  // (line, id), in text order

Found found(const std::vector<Message>& messages) {
  Found out;
  for (const Message& m : messages) out.emplace_back(m.line, m.id);
  return out;
}

TEST(EngineHtml5, TheStandardsRulesApplyToHtml5DoctypesAndDocumentsWithout) {
  const std::pair<std::u16string, bool> cases[] = {
      {u"<!DOCTYPE html><p>x", true},
      {u"<!doctype HTML >\n<p>x", true},
      {u"\xFEFF  <!-- a comment -->\n<!DOCTYPE html>", true},
      {u"<!DOCTYPE html SYSTEM \"about:legacy-compat\">", true},
      {u"<p>a fragment without doctype</p>", true},
      {u"", true},
      {u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">", false},
      {u"<?xml version=\"1.0\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" \"x.dtd\">", false},
      {u"<?xml version=\"1.0\" encoding=\"utf-8\"?><html xmlns=\"http://www.w3.org/1999/xhtml\">", true},
      {u"<?xml version=\"1.0\"?>\n<!-- made by a tool -->\n<html>", true},
      {u"<!DOCTYPE svg>", false},
  };
  for (const auto& [text, html5] : cases) {
    SCOPED_TRACE(QString::fromStdU16String(text).toStdString());
    EXPECT_EQ(isHtml5Document(text), html5);
  }
}

TEST(EngineHtml5, EachRuleFamilyReportsItsOwnErrorOnItsLine) {
  struct Case {
    const char* rule;
    std::vector<std::u16string> body;  // in a valid page, from line 3
    Found expected;
  };
  const Case cases[] = {
      {"a valid page", {u"<h1>Title</h1>", u"<p>Text with <a href=\"x.html\">a link</a>&nbsp;&amp; more.</p>",
                        u"<ul><li>one<li>two</ul>", u"<table><tr><td>cell</table>", u"<img src=\"a.png\" alt=\"\">",
                        u"<p autocapitalize=\"words\" style=\"fill: red\" data-x=\"1\" aria-label=\"l\" onclick=\"f()\">p",
                        u"<svg viewBox=\"0 0 1 1\"><path d=\"M0 0\"/></svg>", u"<my-element foo=\"1\">custom</my-element>"},
       {}},
      {"the six-line case: a div inside code",
       {u"<pre><code><div class=\"highlight\"><pre>x = 1", u"</pre></div>", u"</code></pre>"},
       {{3, kIdChildNotAllowed}}},
      {"element not allowed as a child", {u"<span><div>block</div></span>", u"<ul><p>x</p></ul>"},
       {{3, kIdChildNotAllowed}, {4, kIdChildNotAllowed}}},
      {"text not allowed", {u"<ul>text<li>x</li></ul>"}, {{3, kIdTextNotAllowed}}},
      {"required attribute", {u"<img src=\"a.png\">", u"<img alt=\"a\">", u"<p role=\"heading\">h</p>"},
       {{3, kIdRequiredAttribute}, {4, kIdRequiredAttribute}, {5, kIdRequiredAttribute}}},
      // A link in the body without rel also stands where only body-ok links may (as the Nu checker tells too).
      {"one of several attributes", {u"<link href=\"a.css\">", u"<object></object>"},
       {{3, kIdOneOfAttributes}, {3, kIdChildNotAllowed}, {4, kIdOneOfAttributes}}},
      {"attribute not allowed", {u"<div href=\"x\">x</div>", u"<p xmlns:x=\"y\">x</p>"},
       {{3, kIdAttributeNotAllowed}, {4, kIdAttributeNotAllowed}}},
      {"obsolete element and attribute", {u"<center>x</center>", u"<table border=\"1\"><tr><td>x</td></tr></table>"},
       {{3, kIdObsoleteElement}, {4, kIdObsoleteAttribute}}},
      {"unknown element", {u"<fnord>x</fnord>"}, {{3, kIdUnknownElement}}},
      {"unclosed elements and the end tag that closes them", {u"<div><span>x", u"</div>", u"<p>a <b>bold</p>"},
       {{3, kIdUnclosedElement}, {4, kIdEndTagWithOpenElements}, {5, kIdUnclosedElement}, {5, kIdEndTagWithOpenElements}}},
      {"end tags with no open element of their name", {u"<p>x</p>", u"</span>", u"</p>", u"<i>x</i></b></i>"},
       {{4, kIdNoElementForEndTag}, {5, kIdNoElementForEndTag}, {6, kIdNoElementForEndTag}, {6, kIdNoElementForEndTag}}},
      {"duplicate and bad ids", {u"<p id=\"a\">x</p>", u"<p id=\"a\">y</p>", u"<p id=\"a b\">z</p>"},
       {{4, kIdDuplicateId}, {5, kIdBadId}}},
      {"values outside a closed set", {u"<input type=\"txt\">", u"<input disabled=\"no\">", u"<p dir=\"up\">x</p>", u"<ol type=\"A\"><li>x</ol>"},
       {{3, kIdBadAttributeValue}, {4, kIdBadAttributeValue}, {5, kIdBadAttributeValue}}},
      {"character references", {u"<p>&nbsp x</p>", u"<p>&foo; y</p>", u"<p>&#0; z</p>", u"<p>a & b &T x</p>"},
       {{3, kIdReferenceWithoutSemicolon}, {4, kIdUnknownReference}, {5, kIdBadNumericReference}}},
      {"tag syntax", {u"<div/>x</div>", u"<p class=\"a\" class=\"b\">x</p>", u"<p>1 < 2</p>"},
       {{3, kIdTagSyntax}, {4, kIdDuplicateAttribute}, {5, kIdTagSyntax}}},
      {"heading levels", {u"<h1>a</h1>", u"<h3>b</h3>", u"<h2>c</h2>", u"<hgroup><h3>d</h3><p>e</p></hgroup>"},
       {{4, kIdSkippedHeadingLevel}}},
      {"interactive content nested", {u"<a href=\"x\"><button>b</button></a>", u"<button><input type=\"hidden\">b</button>"},
       {{3, kIdInteractiveInside}}},
      {"misplaced start tag", {u"<p>x</p>", u"<body class=\"late\">"}, {{4, kIdMisplacedStartTag}}},
      {"required children and their order",
       {u"<dl><dt>term</dt>", u"</dl>", u"<dl><dd>no term</dd></dl>", u"<dl><div><dt>a</dt><dd>b</dd></div><div><dt>c</dt></div></dl>",
        u"<dl><dt>a<dd>b<dt>c<dd>d</dl>", u"<figure><img src=\"a.png\" alt=\"\"><figcaption>c</figcaption><p>x</p></figure>",
        u"<figure><figcaption>a</figcaption><p>x</p><figcaption>b</figcaption></figure>",
        u"<figure><figcaption>a</figcaption><img src=\"a.png\" alt=\"\"></figure>", u"<details><p>no summary</p></details>",
        u"<fieldset><p>x</p><legend>late</legend></fieldset>", u"<picture><source srcset=\"a.webp\"></picture>",
        u"<hgroup><p>no heading</p></hgroup>"},
       {{4, kIdRequiredChild}, {5, kIdChildNotAllowed}, {6, kIdRequiredChild}, {8, kIdChildNotAllowed},
        {9, kIdChildNotAllowed}, {11, kIdRequiredChild}, {12, kIdChildNotAllowed}, {13, kIdRequiredChild},
        {14, kIdRequiredChild}}},
      {"ARIA roles", {u"<div role=\"navigation\">x</div>", u"<nav role=\"doc-toc\">x</nav>", u"<div role=\"nav\">x</div>",
                      u"<span role=\"button link\">x</span>", u"<span role=\"button lnk\">x</span>"},
       {{5, kIdBadRole}, {7, kIdBadRole}}},
      {"URL syntax", {u"<a href=\" a.html \">a</a><a href=\"#a b\">x</a>", u"<a href=\"a b.html\">a</a>",
                      u"<img src=\"a%zz.png\" alt=\"\">", u"<a href=\"a%20b.html#x{y}\">c</a><a href=\"x|y\">d</a>",
                      u"<a href=\"\">e</a>"},
       {{3, kIdBadUrl}, {4, kIdBadUrl}, {5, kIdBadUrl}, {6, kIdBadUrl}, {6, kIdBadUrl}}},
      {"a fault inside a broken subtree is told once",
       {u"<span><div><div>a</div><ul><li>b</li></ul><table><tr><td>c</td></tr></table></div></span>",
        u"<a href=\"x\"><span><button><input type=\"text\"><select></select></button></span></a>"},
       {{3, kIdChildNotAllowed}, {4, kIdInteractiveInside}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    const std::vector<Message> messages = check(page(c.body));
    EXPECT_EQ(found(messages), c.expected);
    for (const Message& m : messages) {
      EXPECT_EQ(m.type, 1) << m.text.toStdString();
      EXPECT_FALSE(QString::fromUtf8(html5Explanation(m.id)).isEmpty()) << m.id;
    }
  }
}

// URL values without a unit the rules judge are passed over at once; every ASCII unit, written in the
// path and in the fragment, must still be told exactly as the rules say: '%' without two hexadecimal
// digits, blanks, the space and the characters that are no URL code points anywhere; a second '#'.
TEST(EngineHtml5, EveryAsciiUnitOfAUrlIsJudgedAsTheRulesSay) {
  const std::u16string forbidden = u"\"<>\\^`{|}[]";
  std::vector<std::u16string> body;
  Found expected;
  for (char16_t c = 1; c < 0x80; ++c) {
    if (c == u'\'' || c == u'&') continue;  // they end the quoted value, or start a reference
    // The parser reads the other control characters and DEL as U+FFFD, which no URL rule judges.
    if (c <= 0x08 || c == 0x0B || (c >= 0x0E && c <= 0x1F) || c == 0x7F) continue;
    const bool control = c <= u' ';
    for (const bool inFragment : {false, true}) {
      body.push_back(std::u16string(u"<a href='a") + (inFragment ? u"#b" : u"") + c + u"z.html'>x</a>");
      const bool bad = c == u'%' || control || forbidden.find(c) != std::u16string::npos || (inFragment && c == u'#');
      if (bad) expected.emplace_back(static_cast<int32_t>(body.size()) + 2, kIdBadUrl);
    }
  }
  Found urls;
  for (const Message& m : check(page(body))) {
    if (m.id == kIdBadUrl) urls.emplace_back(m.line, m.id);
    else ADD_FAILURE() << m.line << " " << m.id << " " << m.text.toStdString();
  }
  EXPECT_EQ(urls, expected);
}

TEST(EngineHtml5, EachElementTakesTheRolesItAllows) {
  struct Case {
    std::u16string markup;
    bool allowed;
  };
  const Case cases[] = {
      {u"<button role=\"link\">x</button>", true},
      {u"<button role=\"heading\" aria-level=\"2\">x</button>", false},
      {u"<h1 role=\"presentation\">x</h1>", true},
      {u"<H2 ROLE=\"Button\">x</H2>", false},
      {u"<ul role=\"tablist\"><li>x</li></ul>", true},
      {u"<ol role=\"navigation\"><li>x</li></ol>", false},
      {u"<nav role=\"region\">x</nav>", false},
      {u"<main role=\"none\">x</main>", false},
      {u"<section role=\"navigation\">x</section>", true},
      {u"<section role=\"list\">x</section>", false},
      {u"<img src=\"a.png\" alt=\"a\" role=\"link\">", true},
      {u"<img src=\"a.png\" alt=\"a\" role=\"presentation\">", false},
      {u"<textarea role=\"none\"></textarea>", false},
      {u"<dl role=\"list\"><dt>a</dt><dd>b</dd></dl>", true},
      {u"<div role=\"main\">x</div>", true},
      {u"<p role=\"button\">x</p>", true},
      {u"<table role=\"grid\"><tr><td>x</td></tr></table>", true},
      {u"<table><caption role=\"none\">c</caption><tr><td>x</td></tr></table>", false},
      {u"<svg role=\"img\"><title>t</title></svg>", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromStdU16String(c.markup).toStdString());
    const Found f = found(check(page({c.markup})));
    EXPECT_EQ(f, c.allowed ? Found{} : (Found{{3, kIdBadRole}}));
  }
  const std::vector<Message> m = check(page({u"<nav role=\"region\">x</nav>"}));
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].text, QStringLiteral("Bad value \"region\" for attribute \"role\" on element \"nav\": the role \"region\" is not allowed on this element."));
  EXPECT_EQ(m[0].character, 6);
}

TEST(EngineHtml5, MessagesNameWhatIsWrongAtItsColumn) {
  const std::vector<Message> m =
      check(page({u"<pre><code><div class=\"highlight\"><pre>x = 1", u"  <p>&nbsp x &foo; <img src=\"a.png\"></p>"}));
  const auto first = [&](int32_t id) {
    const auto it = std::find_if(m.begin(), m.end(), [&](const Message& x) { return x.id == id; });
    EXPECT_NE(it, m.end()) << id;
    return it == m.end() ? Message{} : *it;
  };
  const Message child = first(kIdChildNotAllowed);
  EXPECT_EQ(child.character, 12);
  EXPECT_EQ(child.length, 23);  // <div class="highlight">
  EXPECT_EQ(child.text, QStringLiteral("Element \"div\" is not allowed as a child of element \"code\" here."));
  const Message semicolon = first(kIdReferenceWithoutSemicolon);
  EXPECT_EQ(semicolon.line, 4);
  EXPECT_EQ(semicolon.character, 6);
  EXPECT_EQ(semicolon.length, 5);
  const Message unknown = first(kIdUnknownReference);
  EXPECT_EQ(unknown.character, 14);
  EXPECT_EQ(unknown.text, QStringLiteral("\"&foo;\" is not a known character reference (write \"&amp;\" for a \"&\")."));
  EXPECT_EQ(first(kIdRequiredAttribute).character, 20);
  // The elements left open at the end: the two pre, the code and the div are not closed.
  EXPECT_EQ(std::count_if(m.begin(), m.end(), [](const Message& x) { return x.id == kIdUnclosedElement; }), 4);
  EXPECT_EQ(first(kIdEndTagWithOpenElements).line, 5);  // "</body>" with them open
  EXPECT_EQ(std::count_if(m.begin(), m.end(), [](const Message& x) { return x.id == kIdEndOfFileOpenElements; }), 0);
  // Without "</body></html>" the end of the text says so.
  const Found atEnd = found(check({u"<!DOCTYPE html>", kHead, u"<div>open"}));
  EXPECT_EQ(atEnd, (Found{{3, kIdUnclosedElement}, {3, kIdEndOfFileOpenElements}}));
  // It stands at the input's last character, past blank lines: the last text of a line without a
  // line break, or a final line break on the line it ends; the unclosed element stays where it opened.
  // The Nu checker (vnu-jar 26.10.12) tells "End of file seen and there were open elements." at the
  // same line and column of each of these pages.
  const struct {
    std::vector<std::u16string> lines;
    int32_t line;
    int32_t character;
  } ends[] = {
      {{u"<!DOCTYPE html>", kHead, u"<div>open"}, 3, 9},
      {{u"<!DOCTYPE html>", kHead, u"<div>open", u""}, 3, 10},
      {{u"<!DOCTYPE html>", kHead, u"<div>open", u"  ", u"", u""}, 5, 1},
      {{u"<!DOCTYPE html>", kHead, u"<div>open", u"", u"  "}, 5, 2},
  };
  for (const auto& end : ends) {
    SCOPED_TRACE(end.lines.size());
    const std::vector<Message> m = check(end.lines);
    EXPECT_EQ(found(m), (Found{{3, kIdUnclosedElement}, {end.line, kIdEndOfFileOpenElements}}));
    EXPECT_EQ(m.back().character, end.character);
  }
}

// An input that ends inside a comment, a tag or the doctype is told at its last character, past the
// parser's 64-byte blocks of UTF-8 and past wide characters before it, where the Nu checker (vnu-jar
// 26.10.12) tells its own message (kept beside each page).
TEST(EngineHtml5, AnInputEndingInsideMarkupIsToldAtItsLastCharacter) {
  const std::u16string x(70, u'x');
  const struct {
    std::vector<std::u16string> lines;
    int32_t line, character;
    const char* nu;
  } ends[] = {
      {{u"<!DOCTYPE html>", kHead, u"<p>" + x + u"</p>", u"<!-- open comment " + x}, 4, 88, "End of file inside comment."},
      {{u"<!DOCTYPE html>", kHead, u"<p>\u00e9\U0001F600" + x + u"</p>", u"<!-- open comment " + x, u""}, 4, 89, "End of file inside comment."},
      {{u"<!DOCTYPE html>", kHead, u"<p>" + x + u"</p>", u"<p>" + x + u" <img src=\"a.png\" alt=\""}, 4, 96,
       "End of file reached when inside an attribute value. Ignoring tag."},
      {{u"<!DOCTYPE html>", kHead, u"<p>" + x + u"</p>", u"<div class=\"a\" " + x}, 4, 85, "End of file occurred in an attribute name. Ignoring tag."},
      {{u"<!DOCTYPE html"}, 1, 14, "End of file inside doctype."},
  };
  for (const auto& end : ends) {
    SCOPED_TRACE(QString::fromUtf16(end.lines.back().data(), static_cast<qsizetype>(end.lines.back().size())).toStdString() +
                 "\n  Nu: " + end.nu);
    std::vector<Message> m = check(end.lines);
    std::erase_if(m, [](const Message& x) { return x.id != kIdTagSyntax; });
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].line, end.line);
    EXPECT_EQ(m[0].character, end.character);
  }
}

// The application cache's manifest is obsolete: a warning, whatever its value, which is not judged.
// The Nu checker (vnu-jar 26.10.12) gives each of these pages only: "The “manifest” attribute on the
// “html” element is obsolete. Use service workers instead." (an info warning).
TEST(EngineHtml5, TheManifestAttributeIsWarnedOfAndItsValueNotJudged) {
  for (const char16_t* value : {u"data:example.com/", u"data:/example.com/", u"data:text/plain;charset,x", u"a b", u"", u"app.appcache"}) {
    SCOPED_TRACE(QString::fromUtf16(value).toStdString());
    const std::vector<Message> m = check({u"<!DOCTYPE html>", u"<html lang=\"en\" manifest=\"" + std::u16string(value) + u"\"><head><title>t</title></head><body>",
                                          u"<p>x</p>", u"</body></html>"});
    ASSERT_EQ(m.size(), 1u) << (m.empty() ? std::string() : m.back().text.toStdString());
    EXPECT_EQ(m[0].type, 2);
    EXPECT_EQ(m[0].line, 2);
    EXPECT_EQ(m[0].character, 17);
    EXPECT_EQ(m[0].text, QStringLiteral("The \"manifest\" attribute on the \"html\" element is obsolete. Use service workers instead."));
  }
}

TEST(EngineHtml5, DocumentsWithoutDoctypeAreCheckedAndToldSo) {
  const Found f = found(check({u"", u"<p>a fragment</p>"}));
  EXPECT_EQ(f, (Found{{2, kIdMissingDoctype}, {2, kIdMissingTitle}}));
}

TEST(EngineHtml5, AnXmlDeclaredPageWithoutDoctypeIsCheckedAsHtml) {
  // gtk-doc's pages: an XML declaration, no doctype, served as HTML. The declaration is a processing
  // instruction HTML does not have; the doctype is missed at the first tag; the content is judged.
  const std::vector<Message> m = check({u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                                        u"<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title></head>",
                                        u"<body><p><div>x</div></p>", u"</body></html>"});
  EXPECT_EQ(found(m), (Found{{1, kIdTagSyntax}, {2, kIdMissingDoctype}, {3, kIdNoElementForEndTag}}));
  for (const Message& x : m) EXPECT_FALSE(x.text.contains(QLatin1String("input-xml"))) << x.text.toStdString();
  EXPECT_EQ(m.front().text, QStringLiteral("\"<?\" starts an XML processing instruction, which HTML does not have."));
}

TEST(EngineHtml5, RdfaAttributesAreAcceptedAsHtmlPlusRdfaAllowsThem) {
  // Open Graph tags and RDFa Lite in a valid page: no message.
  const std::vector<std::u16string> valid = {
      u"<!DOCTYPE html>",
      u"<html lang=\"en\" prefix=\"og: https://ogp.me/ns#\"><head><title>t</title>",
      u"<meta property=\"og:title\" content=\"A title\"><meta property=\"og:type\" content=\"website\">",
      u"<link property=\"og:see_also\" href=\"https://example.org/\"></head>",
      u"<body vocab=\"https://schema.org/\" typeof=\"WebPage\">",
      u"<div about=\"#me\" typeof=\"Person\" resource=\"#me\"><span property=\"name\" content=\"Ann\" datatype=\"xsd:string\">A.</span>",
      u"<ul inlist=\"\" property=\"items\"><li>x</li></ul></div>",
      u"</body></html>"};
  EXPECT_EQ(found(check(valid)), Found{});
  // What RDFa does not change: a meta with a property still needs its content, "rev" stays obsolete,
  // and a made-up attribute is still no attribute of HTML.
  const Found f = found(check(page({u"<meta property=\"og:title\">", u"<a href=\"x\" rev=\"made\">x</a>",
                                    u"<p propery=\"name\">x</p>"})));
  EXPECT_EQ(f, (Found{{3, kIdRequiredAttribute}, {4, kIdObsoleteAttribute}, {5, kIdAttributeNotAllowed}}));
}

TEST(EngineHtml5, OlderDoctypesAreJudgedByTheirDtdAndANestedLinkIsNamedOnce) {
  // An XHTML 1.0 page as PostgreSQL's documentation writes them: "rev", a link without "rel" and a
  // table without "summary" are what its DTD allows; the nested links are the only faults, each told
  // once at the inner link, with no repair report and no "discarding unexpected" on the correct end tags.
  const std::vector<Message> m = check({
      u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>",
      u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">",
      u"<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title><link rev=\"made\" href=\"mailto:a@b.c\" />",
      u"<link href=\"index.html\" title=\"Contents\" /></head><body>",
      u"<table border=\"0\"><tr><td><a href=\"a.html\">one</a></td></tr></table>",
      u"<p><a href=\"a.html\"><code class=\"x\">one <a href=\"b.html\">two</a></code></a> three</p>",
      u"<div><a name=\"x\">", u"<a href=\"b.html\">two</a></a></div>",
      u"<p><img src=\"a.png\" /></p>",
      u"</body></html>"});
  EXPECT_EQ(found(m), (Found{{6, kIdNestedLink}, {8, kIdNestedLink}, {9, 597}}));
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].type, 1);
  EXPECT_EQ(m[0].character, 41);
  EXPECT_EQ(m[0].length, 17);
  EXPECT_EQ(m[0].text, QStringLiteral("Element \"a\" is inside another \"a\" element (opened on line 6): links cannot nest."));
  EXPECT_EQ(m[1].text, QStringLiteral("Element \"a\" is inside another \"a\" element (opened on line 7): links cannot nest."));
  EXPECT_EQ(m[2].text, QStringLiteral("<img> lacks \"alt\" attribute"));  // required by the DTD: kept
  EXPECT_FALSE(QString::fromUtf8(html5Explanation(kIdNestedLink)).isEmpty());
  // HTML 4.01: a third link after the inner one is no longer inside the first (the browser ended it).
  const Found strict = found(check(
      {u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">",
       u"<html><head><title>t</title><link href=\"index.html\" title=\"x\"></head><body>",
       u"<p><a href=\"a.html\">1 <a href=\"b.html\">2</a> <a href=\"c.html\">3</a></a></p>",
       u"<p><a href=\"a.html\">1</a> <a href=\"b.html\">2</a></p>", u"<table><tr><td>x</td></tr></table>", u"</body></html>"}));
  EXPECT_EQ(strict, (Found{{3, kIdNestedLink}}));
  // However the first link ended, or did not, before the next one: a link inside a link is named only
  // when it is one (at its column), also after stray and missing end tags.
  const struct {
    const char16_t* body;
    std::vector<int32_t> nestedAt;
  } cases[] = {
      {u"<p><a href=\"a.html\">1</a><a href=\"b.html\">2</a></p>", {}},
      {u"<div><a href=\"a.html\">1</div><p><a href=\"b.html\">2</a></p>", {}},
      {u"<p><a href=\"a.html\">1<a name=\"x\"/></a></p>", {22}},
      {u"<p><a href=\"a.html\">1</a></a><a href=\"b.html\">2<a href=\"c.html\">3</a></a></p>", {48}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.body).toStdString());
    std::vector<int32_t> nestedAt;
    for (const Message& msg : check({u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">",
                                     u"<html><head><title>t</title></head><body>", c.body, u"</body></html>"}))
      if (msg.id == kIdNestedLink) nestedAt.push_back(msg.character);
    EXPECT_EQ(nestedAt, c.nestedAt);
  }
}

TEST(EngineHtml5, NoMessageDescribesARepair) {
  // libtidy would answer these with "inserting implicit", "missing </x> before" and "trimming empty".
  const std::vector<Message> m = check(page({u"<p>x<div>y</div>", u"<li>z", u"<b><i>w</b></i>", u"<p></p>", u"<table><td>c</table>"}));
  for (const Message& x : m) {
    EXPECT_GE(x.id, 100000) << x.text.toStdString();
    EXPECT_FALSE(x.text.contains(QLatin1String("inserting"))) << x.text.toStdString();
    EXPECT_FALSE(x.text.contains(QLatin1String("before"))) << x.text.toStdString();
  }
  // An HTML 4.01 document stays with libtidy.
  const std::vector<Message> old =
      check({u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">",
             u"<html><head><title>t</title></head><body>", u"<p><fnord>x</fnord></p>", u"</body></html>"});
  ASSERT_FALSE(old.empty());
  EXPECT_LT(old.front().id, 100000);
}

TEST(EngineHtml5, AccessibilityChecksStillComeFromLibtidyAndOnlyThey) {
  HtmlCheckSettings settings;
  settings.accessibility = true;
  const std::vector<Message> m = check(page({u"<img src=\"a.png\">", u"<p>x<div>y</div>"}), settings);
  bool access = false;
  for (const Message& x : m) {
    if (x.flags & 0x2) access = true;
    else EXPECT_GE(x.id, 100000) << x.text.toStdString();
  }
  EXPECT_TRUE(access);
}

TEST(EngineHtml5, NulCharactersAreReportedInEveryKindOfDocument) {
  for (const std::u16string& doctype : {std::u16string(u"<!DOCTYPE html>"),
                                        std::u16string(u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">")}) {
    std::u16string body = u"<p>a";
    body.push_back(u'\0');
    body += u"b</p>";
    const std::vector<Message> m = check({doctype, kHead, body, u"</body></html>"});
    const auto nul = std::find_if(m.begin(), m.end(), [](const Message& x) { return x.id == kIdNulCharacter; });
    ASSERT_NE(nul, m.end());
    EXPECT_EQ(nul->line, 3);
    EXPECT_EQ(nul->character, 5);
    EXPECT_EQ(nul->type, 1);
  }
}

TEST(EngineHtml5, NulCharactersPastTheCapAreCountedInOneLine) {
  std::u16string body = u"<p>";
  body.append(SourceText::kMaxNulOffsets + 250, u'\0');
  body += u"</p>";
  const std::vector<Message> m = check(page({body}));
  EXPECT_EQ(std::count_if(m.begin(), m.end(), [](const Message& x) { return x.id == kIdNulCharacter; }),
            static_cast<long>(SourceText::kMaxNulOffsets));
  ASSERT_FALSE(m.empty());
  EXPECT_EQ(m.back().id, kIdTooManyMessages);
  EXPECT_EQ(m.back().type, 4);
  EXPECT_EQ(m.back().text, QStringLiteral("250 further messages about NUL characters were left out."));
  // At the cap exactly, nothing is left out.
  std::u16string full = u"<p>";
  full.append(SourceText::kMaxNulOffsets, u'\0');
  const std::vector<Message> atCap = check(page({full + u"</p>"}));
  EXPECT_TRUE(std::none_of(atCap.begin(), atCap.end(), [](const Message& x) { return x.id == kIdTooManyMessages; }));
}

TEST(EngineHtml5, DuplicateIdsAreFoundAmongAHundredThousandByTheirDecodedValue) {
  std::vector<std::u16string> body;
  for (int i = 0; i < 100000; ++i) body.push_back(u"<span id=\"i" + QString::number(i).toStdU16String() + u"\">x</span>");
  body.push_back(u"<p id=i5>unquoted</p>");               // line 100003: i5 again
  body.push_back(u"<p id='i&#55;'>a reference</p>");      // line 100004: i7, written with a reference
  body.push_back(u"<p id=\"a&amp;b\">x</p><p id=\"a&b\">y</p>");  // line 100005: the second is the first
  const std::vector<Message> m = check(page(body));
  EXPECT_EQ(found(m), (Found{{100003, kIdDuplicateId}, {100004, kIdDuplicateId}, {100005, kIdDuplicateId}}));
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].text, QStringLiteral("Duplicate id \"i5\": the id was already used on line 8."));
  EXPECT_EQ(m[1].text, QStringLiteral("Duplicate id \"i7\": the id was already used on line 10."));
  EXPECT_EQ(m[2].text, QStringLiteral("Duplicate id \"a&b\": the id was already used on line 100005."));
  EXPECT_EQ(m[2].character, 25);
}

TEST(EngineSourceText, AWholeTextIsTakenAsItIsUnlessItsLinesWouldChange) {
  struct Case {
    std::u16string text;
    bool unchanged;
  };
  const Case cases[] = {
      {u"<!DOCTYPE html>\n<p>x</p>\n", true},
      {u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">\n", true},
      {u"<p>x</p><?xml-stylesheet href=\"a.css\"?>", true},
      {u"<p><?php echo 1; ?></p>", false},
      {u"<p><?PHP echo 1; ?></p>", false},
      {u"<p><?= $x ?></p>", false},
      {u"<p><? echo 1; ?></p>", false},
      {u"<p>ends in <?", false},
      {u"a\r\nb", false},
      {std::u16string(u"a\0b", 3), false},
      {u"", true},
      {u"a\n\nb\n", true},
      {u"\n", true},
      {u"?<p>?</p>", true},
      {u"a\xD800" u"b", false},
      {u"a\xDC00", false},
      {u"ends in CR\r", false},
      // Longer than the blocks the text is looked at in, with the fault or the line ends at their edges.
      {std::u16string(15, u'a') + u"<?php x ?>" + std::u16string(40, u'b'), false},
      {std::u16string(4095, u'a') + u"<?= x ?>", false},
      {std::u16string(4095, u'a') + u"<?xml-stylesheet?>\n" + std::u16string(5000, u'\n') + u"end", true},
      {std::u16string(4096 * 2, u'a') + u"\r", false},
      {std::u16string(15, u'a') + u"\n" + std::u16string(16, u'b') + u"\n\n" + std::u16string(33, u'c') + u"\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromStdU16String(c.text).toStdString());
    EXPECT_EQ(SourceText::keepsUnchanged(c.text), c.unchanged);
    // What the lines build is the text itself exactly when it is taken whole.
    std::vector<std::u16string> lines;
    for (size_t from = 0;;) {
      const size_t end = c.text.find(u'\n', from);
      lines.push_back(c.text.substr(from, end == std::u16string::npos ? std::u16string::npos : end - from));
      if (end == std::u16string::npos) break;
      from = end + 1;
    }
    const SourceText built(lines);
    EXPECT_EQ(built.text() == c.text, c.unchanged);
    std::u16string given = c.text;
    const std::optional<SourceText> whole = SourceText::takeUnchanged(given);
    ASSERT_EQ(whole.has_value(), c.unchanged);
    if (!c.unchanged) {
      EXPECT_EQ(given, c.text);  // left as it was
      continue;
    }
    // A text taken whole is indexed as the one its lines build, and gives its lines from its own line
    // starts, as splitting it gives them.
    EXPECT_EQ(whole->text(), c.text);
    EXPECT_EQ(whole->lines(), lineViews(whole->text()));
    EXPECT_EQ(whole->lineCount(), built.lineCount());
    for (size_t offset = 0; offset <= c.text.size(); ++offset)
      EXPECT_EQ(std::make_pair(whole->lineOf(offset), whole->columnOf(offset)), std::make_pair(built.lineOf(offset), built.columnOf(offset)));
    EXPECT_FALSE(whole->hasPhp());
    SourceText kept = std::move(*whole);
    EXPECT_EQ(kept.releaseText(), c.text);
  }
}

TEST(EngineHtml5, TheParsersMemoryBudgetEndsTheCheckCleanly) {
  std::vector<std::u16string> lines = {u"<!DOCTYPE html>", kHead};
  for (int i = 0; i < 2000; ++i) lines.push_back(u"<p class=\"c\">text <span>x</span>");
  const SourceText source(lines);
  const ScanResult scan = scanHtml(source.text(), kMaxElements);
  for (const size_t budget : {size_t{64}, size_t{64 * 1024}}) {
    std::vector<Message> out;
    EXPECT_FALSE(checkHtml5(source, scan, budget, out));
    EXPECT_TRUE(out.empty());
  }
  std::vector<Message> out;
  EXPECT_TRUE(checkHtml5(source, scan, kMaxHtmlCheckBytes, out));
  const HtmlTree tree = parseHtmlTree(source, kMaxHtmlCheckBytes);
  EXPECT_GE(tree.nodes.size(), 6000u);
}

TEST(EngineHtml5, TreePositionsAreUtf16OffsetsPastWideCharacters) {
  // An emoji is four bytes of UTF-8 and two UTF-16 units; the parser's byte offsets come back as units.
  std::u16string line = u"<p>\U0001F600\u00E9</p><span id=\"x\">y</span>";
  for (int i = 0; i < 40; ++i) line = u"\u00E9\U0001F600" + line;  // across several 64-byte blocks
  const SourceText source(std::vector<std::u16string>{u"<!DOCTYPE html>", line});
  const HtmlTree tree = parseHtmlTree(source, kMaxHtmlCheckBytes);
  const auto span = std::find_if(tree.nodes.begin(), tree.nodes.end(), [&](const HtmlTreeNode& n) { return tree.nameOf(n) == u"span"; });
  ASSERT_NE(span, tree.nodes.end());
  EXPECT_EQ(source.text().substr(span->start(), 5), u"<span");
  EXPECT_EQ(source.text().substr(span->closedAt(), 7), u"</span>");
  ASSERT_EQ(span->attributeCount, 1u);
  EXPECT_EQ(source.text().substr(tree.attributes[span->firstAttribute].nameStart(), 2), u"id");
}

TEST(EngineHtml5, TreeValuesAndPlacesReadBackAsWritten) {
  // Each value as written after "<span data-v" and what it decodes to; the tree points into the text
  // where the value reads there as written, else it keeps a copy. The line before the span moves the
  // span past wide, NUL and lone-surrogate characters, which the parser's UTF-8 counts in other widths.
  struct Case {
    const char* what;
    std::u16string before;
    std::u16string written;
    std::u16string value;
  };
  const std::u16string wide = u"\u00E9\U0001F600\u4E2D";
  const std::vector<Case> cases = {
      {"quoted ASCII", u"", u"=\"abc\"", u"abc"},
      {"unquoted", wide, u"=abc", u"abc"},
      {"single quotes with a blank", wide + wide, u"='a b'", u"a b"},
      {"wide characters", wide, u"=\"x" + wide + u"y\"", u"x" + wide + u"y"},
      {"wide characters first", u"", u"=\"" + wide + u"\"", wide},
      {"a reference", wide, u"=\"a&amp;b\"", u"a&b"},
      {"a reference to a wide character", u"", u"=\"a&eacute;\"", u"a\u00E9"},
      {"a NUL", u"", std::u16string(u"=\"a") + char16_t(0) + u"b\"", u"a\uFFFDb"},
      {"empty", wide, u"=\"\"", u""},
      {"no value", wide, u"", u""},
      {"after a NUL in the text", std::u16string(u"z") + char16_t(0) + u"z", u"=\"v\"", u"v"},
      {"after a lone surrogate", std::u16string(u"z") + char16_t(0xD800) + u"z", u"=\"v\"", u"v"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::u16string line = c.before + u"<p>" + c.before + u"</p><span data-v" + c.written + u">y</span>";
    for (int i = 0; i < 20 && !c.before.empty(); ++i) line = c.before + line;  // across several 64-byte blocks
    const SourceText source(std::vector<std::u16string>{u"<!DOCTYPE html>", line});
    const std::u16string& text = source.text();
    const HtmlTree tree = parseHtmlTree(source, kMaxHtmlCheckBytes);
    const auto span = std::find_if(tree.nodes.begin(), tree.nodes.end(), [&](const HtmlTreeNode& n) { return tree.nameOf(n) == u"span"; });
    ASSERT_NE(span, tree.nodes.end());
    EXPECT_EQ(span->start(), text.find(u"<span"));
    EXPECT_EQ(span->closedAt(), text.find(u"</span>"));
    ASSERT_EQ(span->attributeCount, 1u);
    const HtmlTreeAttribute& a = tree.attributes[span->firstAttribute];
    EXPECT_EQ(tree.nameOf(a), u"data-v");
    EXPECT_EQ(a.nameStart(), text.find(u"data-v"));
    EXPECT_EQ(tree.valueOf(a), c.value);
    if (!c.written.empty()) {
      EXPECT_EQ(a.valueStart(), text.find(u"data-v") + 7);
      const size_t from = a.valueStart() + (text[a.valueStart()] == u'"' || text[a.valueStart()] == u'\'');
      const bool readsAsWritten = text.compare(from, c.value.size(), c.value) == 0;
      EXPECT_EQ((a.valueAt & HtmlTreeAttribute::kCopied) == 0, readsAsWritten || c.value.empty());
    }
    // The text after the span is one node that starts at its first unit.
    ASSERT_GE(span->firstChild, 0);
    EXPECT_EQ(tree.nodes[static_cast<size_t>(span->firstChild)].start(), text.find(u">y<") + 1);
  }
  // A byte-order mark at the start is read as a blank and keeps the places after it.
  const SourceText bom(std::vector<std::u16string>{u"\uFEFF<!DOCTYPE html>", u"<p>" + wide + u"<span id=x>y</span>"});
  const HtmlTree tree = parseHtmlTree(bom, kMaxHtmlCheckBytes);
  EXPECT_TRUE(tree.hasDoctype);
  const auto span = std::find_if(tree.nodes.begin(), tree.nodes.end(), [&](const HtmlTreeNode& n) { return tree.nameOf(n) == u"span"; });
  ASSERT_NE(span, tree.nodes.end());
  EXPECT_EQ(span->start(), bom.text().find(u"<span"));
}

TEST(EngineHtml5, TreePlacesHoldWhereverARunOfAsciiIsBroken) {
  // The text handed to the parser is written many units at a time while they are plain ASCII: one
  // other unit (NUL, the first units past ASCII, a wide one, a pair, a lone surrogate, DEL) at any
  // place of a long run must leave the places after it right.
  const std::vector<std::u16string> odd = {std::u16string(1, char16_t(0)), u"\u0080", u"\u00FF", u"\u0100", u"\u4E2D",
                                           u"\U0001F600", std::u16string(1, char16_t(0xDC00)), u"\u007F", u"\uFF80"};
  for (const std::u16string& unit : odd) {
    for (size_t at = 0; at < 70; ++at) {
      std::u16string run(80, u'a');
      run.insert(at, unit);
      const SourceText source(std::vector<std::u16string>{u"<!DOCTYPE html>", u"<p>" + run + u"<span id=x>" + run + u"</span>"});
      const std::u16string& text = source.text();
      const HtmlTree tree = parseHtmlTree(source, kMaxHtmlCheckBytes);
      const auto span = std::find_if(tree.nodes.begin(), tree.nodes.end(), [&](const HtmlTreeNode& n) { return tree.nameOf(n) == u"span"; });
      ASSERT_NE(span, tree.nodes.end());
      SCOPED_TRACE(at);
      EXPECT_EQ(span->start(), text.find(u"<span"));
      EXPECT_EQ(span->closedAt(), text.find(u"</span>"));
      ASSERT_EQ(span->attributeCount, 1u);
      EXPECT_EQ(tree.attributes[span->firstAttribute].nameStart(), text.find(u"id=x"));
      ASSERT_GE(span->firstChild, 0);
      EXPECT_EQ(tree.nodes[static_cast<size_t>(span->firstChild)].start(), text.find(u"id=x>") + 5);
    }
  }
}

TEST(EngineHtml5, TreeNamesAreHeldOnceAndToldApart) {
  // Names of one length with the same first and last letters share a place in the builder's cache;
  // written in any case, an element's name is one name.
  const SourceText source(std::vector<std::u16string>{
      u"<!DOCTYPE html>", u"<x-ab data-xa=1 data-ya=2><X-AB data-ya=3 data-xa=4 title=t></X-AB></x-ab><svg viewBox=\"0 0 1 1\"></svg>"});
  const HtmlTree tree = parseHtmlTree(source, kMaxHtmlCheckBytes);
  std::vector<const HtmlTreeNode*> custom;
  for (const HtmlTreeNode& n : tree.nodes)
    if (tree.nameOf(n) == u"x-ab") custom.push_back(&n);
  ASSERT_EQ(custom.size(), 2u);
  EXPECT_EQ(custom[0]->name, custom[1]->name);
  std::vector<std::pair<std::u16string, std::u16string>> read;
  std::vector<uint32_t> numbers;
  for (const HtmlTreeAttribute& a : tree.attributes) {
    read.emplace_back(tree.nameOf(a), tree.valueOf(a));
    numbers.push_back(a.name);
  }
  const std::vector<std::pair<std::u16string, std::u16string>> expected = {
      {u"data-xa", u"1"}, {u"data-ya", u"2"}, {u"data-ya", u"3"}, {u"data-xa", u"4"}, {u"title", u"t"}, {u"viewBox", u"0 0 1 1"}};
  EXPECT_EQ(read, expected);
  ASSERT_EQ(numbers.size(), 6u);
  EXPECT_EQ(numbers[0], numbers[3]);
  EXPECT_EQ(numbers[1], numbers[2]);
  EXPECT_NE(numbers[0], numbers[1]);
}

TEST(EngineHtml5, TreeTellsElementsClosedByTheirOwnEndTags) {
  // The first "b" or "x-b" element of each line, and whether its own end tag closed it.
  const std::vector<std::pair<std::u16string, bool>> cases = {
      {u"<b>x</b>", true},
      {u"<B>x</b>", true},
      {u"<b class=\"c\">x</B>", true},
      {u"<b\tid=i>x</b >", true},
      {u"<b>x</b\n>", true},
      {u"<b>x</b/>", true},
      {u"<b/>x</b>", true},
      {u"<x-b>x</x-b>", true},
      {u"<x-b>x</x-bb>", false},
      {u"<b>x<p>y</p>", false},
      {u"<b>x", false},
  };
  for (const auto& [line, closed] : cases) {
    SCOPED_TRACE(std::string(line.begin(), line.end()));
    const SourceText source(std::vector<std::u16string>{u"<!DOCTYPE html>", kHead + line});
    const HtmlTree tree = parseHtmlTree(source, kMaxHtmlCheckBytes);
    const auto b = std::find_if(tree.nodes.begin(), tree.nodes.end(),
                                [&](const HtmlTreeNode& n) { return tree.nameOf(n) == u"b" || tree.nameOf(n) == u"x-b"; });
    ASSERT_NE(b, tree.nodes.end());
    EXPECT_EQ(b->closedByEndTag, closed);
  }
  // An end tag with a blank or "/" before its ">" closes its element: nothing is reported unclosed.
  const std::vector<Message> m = check(page({u"<b>x</b >", u"<span>y</span\n>", u"<i>z</i/>"}));
  EXPECT_EQ(std::count_if(m.begin(), m.end(), [](const Message& x) { return x.id == kIdUnclosedElement; }), 0);
}

}  // namespace
}  // namespace qelengine
