// The link under the caret over a table of lines and columns.
#include <gtest/gtest.h>

#include <string>

#include "editor/linkatcaret.h"

namespace orvane::test {
namespace {

struct Case {
  std::u16string line;
  int column;
  bool decode;
  std::u16string link;
};

TEST(LinkAtCaret, Table) {
  const std::u16string nonBmp = u"see https://a.example/x\U0001F600y now";
  const Case cases[] = {
      {u"(see https://a.example/p_(x)).", 10, true, u"https://a.example/p_(x)"},  // "." then ")" dropped
      {u"say \"https://a.example/p_(x)).\" end", 8, true, u"https://a.example/p_(x))."},  // quoted: kept
      {u"link //cdn.example/a.js here", 8, true, u"https://cdn.example/a.js"},
      {u"href='https://a.example/' x", 10, true, u"https://a.example/"},  // the quote is no part of it
      {u"href='https://a.example/' x", 5, true, u""},                     // on the quote itself
      {nonBmp, 8, true, u"https://a.example/x"},                          // stops before the surrogates
      {u"https://a.example/?a=1&amp;b=2", 3, true, u"https://a.example/?a=1&b=2"},
      {u"https://a.example/?a=1&amp;b=2", 3, false, u"https://a.example/?a=1&amp;b=2"},
      {u"two words", 3, true, u""},                                       // a space
      {u"go to https://a.example/x", 24, true, u"https://a.example/x"},   // the last character
      {u"https://a.example/x", 0, true, u"https://a.example/x"},          // the first character
      {u"relative/page.html.", 3, true, u"relative/page.html."},          // not http: as found
      {u"", 0, true, u""},
      {u"abc", 3, true, u""},                                             // at the end of the line
      {u"abc", -1, true, u""},
      {u"HTTPS://A.EXAMPLE/.", 2, true, u"HTTPS://A.EXAMPLE/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(findLinkAtColumn(c.line, c.column, c.decode), c.link)
        << std::string(c.line.begin(), c.line.end()) << " @" << c.column;
  }
}

TEST(LinkAtCaret, OpenableLinks) {
  EXPECT_TRUE(isOpenableLink(u"https://a.example/"));
  EXPECT_TRUE(isOpenableLink(u"HTTP://a.example/"));
  EXPECT_TRUE(isOpenableLink(u"http:abc"));
  EXPECT_FALSE(isOpenableLink(u"mailto:someone@a.example"));  // only web addresses are handed on
  EXPECT_FALSE(isOpenableLink(u"file:///etc/passwd"));
  EXPECT_FALSE(isOpenableLink(u"javascript:alert(1)"));
  EXPECT_FALSE(isOpenableLink(u"relative/page.html"));
  EXPECT_FALSE(isOpenableLink(u""));
}

// Where the pop-up menus offer the link items: the run reaching back from the character after the
// caret must begin with http: or https:, or with // right after a quote.
TEST(LinkAtCaret, LinkAtColumnTable) {
  const std::u16string a = u"<a href='http:abc'>";  // h at 9, c at 16, closing apostrophe at 17
  const std::u16string src = u"<img src='//abc/d.png'>";
  const struct {
    std::u16string line;
    int column;
    bool link;
  } cases[] = {
      {a, 9, true},   {a, 12, true}, {a, 16, true},  // from just before the h to just before the c
      {a, 17, false},                                 // the character after the caret is the apostrophe
      {a, 8, false},                                  // just before the opening apostrophe
      {u"x HTTPS:ABC y", 5, true},   {u"x ftp:abc y", 5, false},
      {src, 12, true},               {u"see //abc/d.png", 8, false}, {u"//abc/d.png", 3, false},
      {u"<a href=\"//abc\">", 11, true},
      {u"http:abc", 8, false},                        // the caret at the end of the line
      {u"(http:abc)", 4, false},                      // the run begins with "("
      {u"http:a'b", 7, false},                        // after the apostrophe the run is "b"
      {u"http:a<b", 7, false},  {u"http:a b", 7, false}, {u"http:a b", 3, true},
      {u"", 0, false},          {u"http:abc", -1, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(isLinkAtColumn(c.line, c.column), c.link) << std::string(c.line.begin(), c.line.end()) << " @" << c.column;
}

}  // namespace
}  // namespace orvane::test
