#include "core/errorstorew.h"

#include <gtest/gtest.h>

namespace {

TEST(ErrorStoreW, TextForms) {
  ErrorStoreW fresh;
  EXPECT_FALSE(fresh.isSet);
  EXPECT_EQ(fresh.formatted(), u"(no error text)");

  ErrorStoreW nullText;
  nullText.setError(0, nullptr);
  EXPECT_TRUE(nullText.isSet);
  EXPECT_EQ(nullText.formatted(), u"(no error text)");

  ErrorStoreW coded;
  coded.setError(2006040602, u"ftell() failed in loadWholeFile()");
  EXPECT_EQ(coded.formatted(), u"2006040602: ftell() failed in loadWholeFile()");

  ErrorStoreW emptyFormat;
  emptyFormat.setErrorEx(5, u"");
  EXPECT_TRUE(emptyFormat.isSet);
  EXPECT_EQ(emptyFormat.formatted(), u"5: ");
  ErrorStoreW zeroEmpty;
  zeroEmpty.setErrorEx(0, u"");
  EXPECT_FALSE(zeroEmpty.isSet);

  ErrorStoreW codeOnly;
  codeOnly.code = 42;
  EXPECT_EQ(codeOnly.formatted(), u"42: (no error text)");
}

TEST(ErrorStoreW, ChainingKeepsBothErrors) {
  ErrorStoreW a;
  a.setError(0, u"a");
  a.setError(0, u"b");
  EXPECT_EQ(a.formatted(), u"a; b");

  ErrorStoreW b;
  b.setError(2006040600, u"x");
  b.setError(0, u"y");
  EXPECT_EQ(b.code, 0);
  EXPECT_EQ(b.formatted(), u"2006040600: x; y");

  ErrorStoreW c;
  c.setError(1, u"first");
  c.setErrorEx(2, u"replaced");
  EXPECT_EQ(c.formatted(), u"2: replaced");

  ErrorStoreW into;
  into.setError(0, u"mine");
  ErrorStoreW other;
  other.setError(7, u"theirs");
  into.copyErrorFrom(other);
  EXPECT_EQ(into.formatted(), u"7: mine; theirs");  // the other's code replaces ours, its text is chained
  EXPECT_EQ(into.code, 7);
  ErrorStoreW unset;
  into.copyErrorFrom(unset);
  EXPECT_EQ(into.formatted(), u"7: mine; theirs");
  into.copyErrorFrom(into);
  EXPECT_EQ(into.formatted(), u"7: 7: mine; theirs; mine; theirs");
}

TEST(ErrorStoreW, PercentSignsAreNeverFormats) {
  ErrorStoreW a;
  a.setError(0, u"cannot open /tmp/100%s.html");
  EXPECT_EQ(a.formatted(), u"cannot open /tmp/100%s.html");
  ErrorStoreW b;
  b.setErrorEx(0, u"50%d done");
  EXPECT_EQ(b.formatted(), u"50%d done");
  ErrorStoreW c;
  c.setErrorEx(3, u"ran out of tokens trying to skip a block looking for '%s'", u"}");
  EXPECT_EQ(c.formatted(), u"3: ran out of tokens trying to skip a block looking for '}'");
  // Argument texts are inserted literally, never expanded again.
  ErrorStoreW d;
  d.setErrorEx(0, u"file %s", u"%s%d%n");
  EXPECT_EQ(d.formatted(), u"file %s%d%n");
}

TEST(ErrorStoreW, FormatExpansionTakesArgumentsInOrder) {
  EXPECT_EQ(qzFormatErrorText(u"%s=%d, %s=%d", u"a", 1, u"b", -2), u"a=1, b=-2");
  EXPECT_EQ(qzFormatErrorText(u"[%5s|%-3d|%03d]", u"ab", 7, nullptr, 0), u"[   ab|7  |000]");
  EXPECT_EQ(qzFormatErrorText(u"%s %d %s %d %s", u"x", 1, u"y", 2), u"x 1 y 2 %s");
  EXPECT_EQ(qzFormatErrorText(u"100%% %q", nullptr, 0, nullptr, 0), u"100% %q");
}

TEST(ErrorStoreW, KeepFirstMode) {
  ErrorStoreW a;
  a.mode = 1;
  a.setErrorEx(2011062800, u"no more program tokens");
  a.setErrorEx(2006040600, u"later");
  EXPECT_EQ(a.code, 2011062800);
  ErrorStoreW b;
  b.mode = 1;
  b.setErrorEx(0, u"message only");
  b.setErrorEx(2006040600, u"accepted");
  EXPECT_EQ(b.formatted(), u"2006040600: accepted");
}

TEST(ErrorStoreW, FormatAppendsAndMessageCacheIsStable) {
  ErrorStoreW a;
  a.setError(0, u"msg");
  StrStoreW out(u"prefix ");
  ErrorStoreW::format(a, out);
  EXPECT_EQ(out.view(), u"prefix msg");
  StrStoreW* first = a.getMessage();
  EXPECT_EQ(first->view(), u"msg");
  a.setError(9, u"more");
  StrStoreW* second = a.getMessage();
  EXPECT_EQ(first, second);
  EXPECT_EQ(second->view(), u"9: msg; more");
}

TEST(ErrorStoreW, AssignmentCopiesStringsAndCache) {
  ErrorStoreW a;
  a.setError(4, u"x");
  ErrorStoreW noCache;
  noCache = a;
  EXPECT_EQ(noCache.text, nullptr);
  EXPECT_EQ(noCache.formatted(), u"4: x");
  a.getMessage();
  ErrorStoreW withCache(a);
  ASSERT_NE(withCache.text, nullptr);
  EXPECT_NE(withCache.text, a.text);
  EXPECT_EQ(withCache.text->view(), u"4: x");
  withCache = withCache;
  EXPECT_EQ(withCache.formatted(), u"4: x");
}

}  // namespace
