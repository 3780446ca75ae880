// Content-model rules that reach past an element's children (a label's controls, an address inside an
// address, a caption after rows, an hgroup's one heading), the end of a document with elements open,
// the count of messages left out, and libtidy's emphasis advice on HTML 4.01 and XHTML 1.0 pages. Each faulty page
// has its valid twin; the Nu HTML checker's error on the faulty page is kept beside it as data.
#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "html5_check.h"
#include "html_check.h"
#include "job.h"
#include "scan.h"
#include "syntax_checks.h"

namespace qelengine {
namespace {

std::vector<Message> check(const std::vector<std::u16string>& lines) {
  const SourceText source(lines);
  const ScanResult scan = scanHtml(source.text(), kMaxElements);
  HtmlCheckOutcome out = checkHtml(source, scan, HtmlCheckSettings{}, kMaxElements, kMaxHtmlCheckBytes);
  EXPECT_FALSE(out.outOfMemory);
  return std::move(out.messages);
}

std::vector<Message> checkBody(const std::u16string& body) {
  return check({u"<!DOCTYPE html>", u"<html lang=\"en\"><head><title>t</title></head><body>", body, u"</body></html>"});
}

TEST(EngineElementRules, EachFaultyPageGivesItsMessageAndItsValidTwinNone) {
  struct Row {
    const char16_t* fault;
    int character;  // where the message stands on line 3
    const char16_t* message;
    const char16_t* valid;
    const char16_t* nu;
  };
  const Row rows[] = {
      {u"<label>a <input> <input></label>", 18,
       u"The \"label\" element may contain at most one \"button\", \"input\", \"meter\", \"output\", \"progress\", \"select\", or \"textarea\" descendant.",
       u"<label>a <input type=\"hidden\"> <input></label>",
       u"The “label” element may contain at most one “button”, “input”, “meter”, “output”, “progress”, “select”, or “textarea” descendant."},
      {u"<label>a <select></select> <textarea></textarea></label>", 28,
       u"The \"label\" element may contain at most one \"button\", \"input\", \"meter\", \"output\", \"progress\", \"select\", or \"textarea\" descendant.",
       u"<label>a <img src=\"x.png\" alt=\"x\"> <select></select></label>",
       u"The “label” element may contain at most one “button”, “input”, “meter”, “output”, “progress”, “select”, or “textarea” descendant."},
      {u"<label for=\"b\">a <input id=\"a\"></label><input id=\"b\">", 18,
       u"Any \"input\" descendant of a \"label\" element with a \"for\" attribute must have an ID value that matches that \"for\" attribute.",
       u"<label for=\"a\">a <input id=\"a\"></label><input id=\"b\">",
       u"Any “input” descendant of a “label” element with a “for” attribute must have an ID value that matches that “for” attribute."},
      {u"<label for=\"a\">a <input></label><input id=\"a\">", 18,
       u"Any \"input\" descendant of a \"label\" element with a \"for\" attribute must have an ID value that matches that \"for\" attribute.",
       u"<label for=\"a\">a</label><input id=\"a\">",
       u"Any “input” descendant of a “label” element with a “for” attribute must have an ID value that matches that “for” attribute."},
      {u"<address>a <address>b</address></address>", 12,
       u"The element \"address\" must not appear as a descendant of the \"address\" element.",
       u"<address>a</address><address>b</address>",
       u"The element “address” must not appear as a descendant of the “address” element."},
      {u"<address>a <div><address>b</address></div></address>", 17,
       u"The element \"address\" must not appear as a descendant of the \"address\" element.", u"<div><address>b</address></div>",
       u"The element “address” must not appear as a descendant of the “address” element."},
      {u"<table><tr><td>x</td></tr><caption>c</caption></table>", 27,
       u"Element \"caption\" is not allowed as a child of element \"table\" here: \"caption\" must be its first child.",
       u"<table><caption>c</caption><tr><td>x</td></tr></table>",
       u"Element “caption” not allowed as child of element “table” in this context. (Suppressing further errors from this subtree.)"},
      {u"<table><tbody><tr><td>x</td></tr></tbody><caption>c</caption></table>", 42,
       u"Element \"caption\" is not allowed as a child of element \"table\" here: \"caption\" must be its first child.",
       u"<table><caption>c</caption><tbody><tr><td>x</td></tr></tbody></table>",
       u"Element “caption” not allowed as child of element “table” in this context. (Suppressing further errors from this subtree.)"},
      {u"<hgroup><h1>a</h1><h2>b</h2></hgroup>", 19,
       u"Element \"h2\" is not allowed as a child of element \"hgroup\" here: an \"hgroup\" has one heading.",
       u"<hgroup><p>x</p><h1>a</h1><p>y</p></hgroup>",
       u"Element “h2” not allowed as child of element “hgroup” in this context. (Suppressing further errors from this subtree.)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(QString::fromUtf16(row.fault).toStdString());
    const std::vector<Message> m = checkBody(row.fault);
    ASSERT_EQ(m.size(), 1u) << m.back().text.toStdString();
    EXPECT_EQ(m[0].text, QString::fromUtf16(row.message));
    EXPECT_EQ(m[0].id, kIdChildNotAllowed);
    EXPECT_EQ(m[0].line, 3);
    EXPECT_EQ(m[0].character, row.character);
    EXPECT_NE(row.nu, nullptr);
    const std::vector<Message> valid = checkBody(row.valid);
    EXPECT_TRUE(valid.empty()) << QString::fromUtf16(row.valid).toStdString() << ": " << valid.front().text.toStdString();
  }
}

TEST(EngineElementRules, TheEndOfTheDocumentWithElementsOpenIsToldOnce) {
  // Nu: "End of file seen and there were open elements." once, and "Unclosed element" for each.
  const std::vector<Message> m =
      check({u"<!DOCTYPE html>", u"<html lang=\"en\"><head><title>t</title></head><body>", u"<div><span><em>x"});
  EXPECT_EQ(std::count_if(m.begin(), m.end(), [](const Message& x) { return x.id == kIdEndOfFileOpenElements; }), 1);
  EXPECT_EQ(std::count_if(m.begin(), m.end(), [](const Message& x) { return x.id == kIdUnclosedElement; }), 3);
}

TEST(EngineElementRules, OneMessageLeftOutIsToldInTheSingular) {
  std::vector<Message> out;
  const SourceText source(std::vector<std::u16string>{u"x"});
  MessageSink sink(source, out);
  for (int k = 0; k <= kMaxHtmlMessages; ++k) sink.add(1, 1, 0, 1, QStringLiteral("m"), QStringLiteral("m"));
  sink.finish(QStringLiteral("CSS"));
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back().text, QStringLiteral("1 further message of the CSS checks was left out."));
  out.clear();
  MessageSink two(source, out);
  for (int k = 0; k <= kMaxHtmlMessages + 1; ++k) two.add(1, 1, 0, 1, QStringLiteral("m"), QStringLiteral("m"));
  two.finish(QStringLiteral("CSS"));
  EXPECT_EQ(out.back().text, QStringLiteral("2 further messages of the CSS checks were left out."));
}

TEST(EngineElementRules, NestedEmphasisIsNoFindingWhereTheDoctypeAllowsIt) {
  // Each of em, strong and b inside itself, where libtidy advises against each of them.
  const auto page = [](const std::u16string& doctype) {
    return std::vector<std::u16string>{doctype, u"<html><head><title>t</title></head><body>",
                                       u"<p><em>a <em>b</em></em> <strong>c <strong>d</strong></strong> <b>e <b>f</b></b></p>",
                                       u"</body></html>"};
  };
  const auto nested = [](const std::vector<Message>& m) {
    return std::count_if(m.begin(), m.end(), [](const Message& x) { return x.text.contains(QLatin1String("nested emphasis")); });
  };
  // HTML 3.2, 4.0, 4.01 and XHTML 1.0 let emphasis hold emphasis. The Nu checker (vnu-jar 26.10.12) gives
  // no message on the nesting under any of these doctypes; it tells only the doctype: "Obsolete
  // doctype. Expected “<!DOCTYPE html>”." for HTML 4.01, "Quirky doctype. Expected “<!DOCTYPE html>”."
  // for HTML 3.2.
  for (const char16_t* doctype : {
           u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">",
           u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">",
           u"<!doctype html public \"-//W3C//DTD HTML 4.01 Transitional//EN\">",
           u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\">",
           u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">",
           u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2//EN\">",
           u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">",
           u"<?xml version=\"1.0\"?> <!-- made by a tool --> <!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
           u"\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">",
       }) {
    SCOPED_TRACE(QString::fromUtf16(doctype).toStdString());
    EXPECT_EQ(nested(check(page(doctype))), 0);
  }
  // libtidy's advice stays where no such doctype stands first: XHTML 1.1, also after a comment that
  // names 3.2's and 4.01's public ids.
  EXPECT_EQ(nested(check(page(u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" \"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">"))), 3);
  EXPECT_EQ(nested(check(page(u"<!-- -//W3C//DTD HTML 4.01//EN -//W3C//DTD HTML 3.2 Final//EN --><!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" \"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">"))), 3);
}

}  // namespace
}  // namespace qelengine
