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
  EXPECT_TRUE(isOpenableLink(u"mailto:someone@a.example"));
  EXPECT_FALSE(isOpenableLink(u"file:///etc/passwd"));
  EXPECT_FALSE(isOpenableLink(u"javascript:alert(1)"));
  EXPECT_FALSE(isOpenableLink(u"relative/page.html"));
  EXPECT_FALSE(isOpenableLink(u""));
}

}  // namespace
}  // namespace orvane::test
