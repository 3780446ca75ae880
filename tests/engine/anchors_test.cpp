// The anchors of a linked page read from its bytes, on the engine's inner units: UTF-8 pages are
// scanned without decoding them, and must give the very set that decoding the bytes and scanning the
// text gives (ids and anchor names hidden in comments, scripts and other raw text, character
// references, case, attribute limits), whatever the bytes' encoding or declared charset. Plain
// relative references resolve by joining paths exactly as resolving them as addresses does.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <string>
#include <vector>

#include "links.h"
#include "scan.h"
#include "textdecode.h"

namespace qelengine {
namespace {

std::vector<std::string> sorted(const AnchorSet& anchors) {
  std::vector<std::string> out;
  anchors.forEach([&](QStringView a) { out.push_back(a.toString().toStdString()); });
  std::sort(out.begin(), out.end());
  return out;
}

// The set the bytes give, checked against the set of their decoded text.
std::vector<std::string> anchorsOf(const std::string& bytes) {
  const QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
  const AnchorSet fromBytes = anchorsOfFileBytes(data);
  EXPECT_EQ(fromBytes, anchorsOfText(decodeBytes(data, -1, {}).text));
  return sorted(fromBytes);
}

using Anchors = std::vector<std::string>;

TEST(EngineAnchors, MarkupThatHidesOrShowsAnAnchorReadsAsTheTokenizerReadsIt) {
  struct Case {
    const char* what;
    std::string page;
    Anchors expected;
  };
  std::string manyAttributes = "<p";
  for (int k = 0; k < 257; ++k) manyAttributes += " data-" + std::to_string(k) + "=x";
  const Case cases[] = {
      {"ids and anchor names", "<h1 id=top>t</h1><a name=\"old\" id='both'>x</a><p name=\"not-an-anchor\">", {"both", "old", "top"}},
      {"upper case names", "<H2 ID=\"Up\"></H2><A NAME=Named></A><Script Id=s></SCRIPT>", {"Named", "Up", "s"}},
      {"the first id of a tag counts", "<p id=one id=two ID=three>", {"one"}},
      {"an id without a value, an empty one", "<p id><div id=\"\">", {""}},
      {"unquoted, slashes and spaces", "<p/id=a/><img id = b src=x/ ><br id=c/>", {"a/", "b", "c/"}},
      {"comments, declarations, CDATA and processing instructions",
       "<!-- <p id=c1> --><!DOCTYPE html id=d><![CDATA[<p id=c2>]]><?php <p id=pi ?><p id=after><?x a=\">\" <p id=pi?>",
       {"after", "pi?"}},
      {"an unclosed comment hides the rest", "<p id=before><!-- <p id=hidden>", {"before"}},
      {"script, style, textarea, title keep their text", "<script id=s>var x = '<p id=in-script>';</script><style>"
       "</styles><p id=in-style></style ><textarea><a name=ta></TEXTAREA><title><p id=t></title/><p id=out>",
       {"out", "s"}},
      {"a self-closed script is no raw text", "<script src=x /><p id=seen>", {"seen"}},
      {"plaintext runs to the end", "<plaintext><p id=no></plaintext><p id=no2>", {}},
      {"every raw-text name, beside names of its length that are none",
       "<XMP><p id=x1></xmp><xmq><p id=x2></xmq><iframe><p id=i1></iframe><iframz><p id=i2>"
       "<noembed><p id=e1></noembed><noembex><p id=e2><noframes><p id=f1></noframes><textarez><p id=f2>"
       "<stylo><p id=s1><titles><p id=s2><span><p id=s3><plaintexd><p id=s4>",
       {"e2", "f2", "i2", "s1", "s2", "s3", "s4", "x2"}},
      {"character references", "<p id=\"a&amp;b\"><p id='caf&eacute;'><a name=\"&#x1F600;\"><p id=&lt>",
       {"<", "a&b", "caf\xC3\xA9", "\xF0\x9F\x98\x80"}},
      // A leading U+FEFF is dropped from every text the engine hands out, this one included.
      {"non-ASCII, quotes and U+FEFF inside values", "<p id=\"caf\xC3\xA9\"><p id='\xE2\x80\x9Cq\xE2\x80\x9D \"x\"'><p id=\"\xEF\xBB\xBF\xEF\xBB\xBFx\">",
       {"caf\xC3\xA9", "\xE2\x80\x9Cq\xE2\x80\x9D \"x\"", "\xEF\xBB\xBFx"}},
      {"a value with NUL", std::string("<p id=\"a\0b\">", 12), {std::string("a\0b", 3)}},
      {"an id past the attributes kept", manyAttributes + " id=late><p id=kept>", {"kept"}},
      {"cut off inside a tag", "<p id=whole><p id=\"cut", {"cut", "whole"}},
      {"not tags", "a < b, <3, </ x>, <=, <p id=real>", {"real"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(anchorsOf(c.page), c.expected);
  }
}

TEST(EngineAnchors, BytesReadAsTheirEncodingOrDeclaredCharsetSays) {
  const std::string padding(4094, ' ');
  struct Case {
    const char* what;
    std::string page;
    Anchors expected;
  };
  const Case cases[] = {
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF<p id=\"\xC3\xA9t\xC3\xA9\">", {"\xC3\xA9t\xC3\xA9"}},
      {"declared UTF-8", "<meta charset=utf-8><p id=\"\xC3\xA9\">", {"\xC3\xA9"}},
      {"declared UTF-8, not valid", "<meta charset=\"UTF-8\"><p id=\"a\xE9z\"><p id=\"\xF0\x9F\x98\">", {"a\xEF\xBF\xBDz", "\xEF\xBF\xBD"}},
      {"not valid UTF-8 and nothing declared: windows-1252", "<p id=\"caf\xE9\"><p id=\"\x80\">", {"caf\xC3\xA9", "\xE2\x82\xAC"}},
      {"valid UTF-8 declared as Latin-1", "<meta charset=iso-8859-1><p id=\"\xC3\xA9\">", {"\xC3\x83\xC2\xA9"}},
      {"valid UTF-8 in an XML document declared as windows-1252",
       "<?xml version=\"1.0\" encoding=\"windows-1252\"?><p id=\"\xE2\x82\xAC\">", {"\xC3\xA2\xE2\x80\x9A\xC2\xAC"}},
      {"an unknown charset: the bytes decide", "<meta charset=x-unknown-thing><p id=\"\xC3\xA9\">", {"\xC3\xA9"}},
      {"UTF-16 with a byte-order mark", std::string("\xFF\xFE<\0p\0 \0i\0d\0=\0x\0>\0", 18), {"x"}},
      {"Shift_JIS, whose second bytes may be ASCII letters",
       "<meta charset=shift_jis><p id=\"\x83\x41\"><p \x83id=no><a name=\"\x95\\\">", {"\xE3\x82\xA2", "\xE8\xA1\xA8"}},
      {"a character across the end of the window that declarations are looked for in",
       padding + "\xE2\x82\xAC<meta charset=iso-8859-1><p id=\"\xC3\xA9\">", {"\xC3\xA9"}},
      {"a declaration that ends the window", std::string(4096 - 23, ' ') + "<meta charset=latin1><p id=\"\xC3\xA9\">",
       {"\xC3\x83\xC2\xA9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(anchorsOf(c.page), c.expected);
  }
}

TEST(EngineAnchors, PlainRelativeReferencesResolveAsAddressesDo) {
  // Every reference of up to four segments from these, beside documents in these folders.
  const std::vector<std::u16string> segments = {u"p.html", u".", u"..", u"", u"d_1-x"};
  std::vector<std::u16string> references;
  std::vector<std::u16string> level = {u""};
  for (int depth = 0; depth < 4; ++depth) {
    std::vector<std::u16string> next;
    for (const std::u16string& prefix : level)
      for (const std::u16string& segment : segments) next.push_back(depth == 0 ? segment : prefix + u"/" + segment);
    references.insert(references.end(), next.begin(), next.end());
    level = next;
  }
  int compared = 0;
  for (const QString& folder : {QStringLiteral("/"), QStringLiteral("/a/"), QStringLiteral("/a/b/c/"), QStringLiteral("/x y/%41/\u00E9/"),
                               QStringLiteral("/x//y/"), QStringLiteral("/a/./b/../c/")}) {
    const QUrl base = QUrl::fromLocalFile(folder + QStringLiteral("doc.html"));
    for (const std::u16string& reference : references) {
      if (reference.empty() || reference.front() == u'/') continue;
      SCOPED_TRACE(folder.toStdString() + " + " + QString::fromStdU16String(reference).toStdString());
      EXPECT_EQ(plainRelativePath(folder, reference), base.resolved(QUrl(QString::fromStdU16String(reference))).toLocalFile());
      ++compared;
    }
  }
  EXPECT_GT(compared, 3000);
  for (const std::u16string_view other : {u"", u"/x.html", u"//host/x", u"a?b", u"a%20b", u"a:b", u"a b", u"\u00E9.html", u"a\\b"})
    EXPECT_EQ(plainRelativePath(QStringLiteral("/a/"), other), QString()) << QString::fromStdU16String(std::u16string(other)).toStdString();
}

// The set holds each anchor once, finds every one it holds across its growth and no other, and two
// sets of the same anchors are equal whatever order they were added in.
TEST(EngineAnchors, SetHoldsEachAnchorOnceAndFindsOnlyThose) {
  AnchorSet forward, backward;
  std::vector<QString> held{QString(), QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("\u00e9t\u00e9"),
                            QString::fromUtf16(u"\U0001F600x"), QStringLiteral("id with space")};
  for (int k = 0; k < 5000; ++k) held.push_back(QStringLiteral("sec-%1").arg(k));
  for (const QString& a : held) {
    forward.insert(a);
    forward.insert(a);  // twice: held once
  }
  // Backward, the ASCII ones as bytes.
  for (auto it = held.rbegin(); it != held.rend(); ++it) {
    const bool ascii = std::all_of(it->begin(), it->end(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) backward.insertAscii(it->toStdString());
    else backward.insert(*it);
  }
  EXPECT_EQ(forward.size(), held.size());
  EXPECT_EQ(backward.size(), held.size());
  EXPECT_TRUE(forward == backward);
  for (const QString& a : held) EXPECT_TRUE(forward.contains(a)) << a.toStdString();
  for (const char16_t* absent : {u"sec-5000", u"sec-", u"B", u"\u00e9t\u00e8", u"sec-12 ", u"id with spac"})
    EXPECT_FALSE(forward.contains(QStringView(absent))) << QString::fromUtf16(absent).toStdString();
  size_t visited = 0;
  forward.forEach([&](QStringView) { ++visited; });
  EXPECT_EQ(visited, held.size());
  backward.insert(QStringLiteral("one more"));
  EXPECT_FALSE(forward == backward);
  EXPECT_FALSE(AnchorSet().contains(QString()));
}

}  // namespace
}  // namespace qelengine
