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

// The decimal digits of a count, in UTF-16.
std::u16string digits(size_t n) {
  std::string d = std::to_string(n);
  return std::u16string(d.begin(), d.end());
}

TEST(ErrorStoreW, ChainedTextIsBoundedAndCountsWhatIsLeftOut) {
  constexpr size_t kBound = ErrorStoreW::kMaxChainedUnits;
  // Many short messages: the text keeps those that fit, in order, then says how many did not.
  ErrorStoreW many;
  const size_t count = 300000;
  for (size_t k = 0; k < count; ++k) many.setError(0, (u"message " + digits(k)).c_str());
  const std::u16string text = many.formatted();
  EXPECT_LE(text.size(), kBound + 64);
  EXPECT_EQ(text.substr(0, 31), u"message 0; message 1; message 2");
  size_t kept = 1;
  for (size_t at = text.find(u"; message "); at != std::u16string::npos; at = text.find(u"; message ", at + 1)) ++kept;
  const std::u16string tail = u"; (" + digits(count - kept) + u" more message(s) left out)";
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  EXPECT_TRUE(many.isSet);

  // One message longer than the bound is cut; the code still goes in front.
  struct Case {
    int32_t code;
    size_t length;
    size_t shown;
    const char16_t* tail;
  };
  for (const Case& c : {Case{0, kBound, kBound, u""}, Case{0, kBound + 1, kBound, u"; (1 more message(s) left out)"},
                        Case{7, 100000, kBound, u"; (1 more message(s) left out)"}}) {
    ErrorStoreW one;
    one.setError(c.code, std::u16string(c.length, u'x').c_str());
    const std::u16string prefix = c.code ? digits(size_t(c.code)) + u": " : u"";
    EXPECT_EQ(one.formatted(), prefix + std::u16string(c.shown, u'x') + c.tail) << c.length;
  }
  // A cut never splits a surrogate pair.
  ErrorStoreW pairs;
  std::u16string emoji;
  while (emoji.size() < kBound + 10) emoji += u"\U0001F600";
  pairs.setError(0, (u"x" + emoji).c_str());
  const std::u16string cut = pairs.formatted();
  EXPECT_EQ(cut.substr(0, cut.find(u"; (")).size(), kBound - 1);

  // Coded messages: the earlier code goes in front while the text has room.
  ErrorStoreW coded;
  coded.setError(1, std::u16string(kBound - 20, u'a').c_str());
  coded.setError(2, u"b");
  coded.setError(3, u"more than fits");
  coded.setError(4, u"left out too");
  EXPECT_EQ(coded.code, 4);
  const std::u16string codedText = u"2: 1: " + std::u16string(kBound - 20, u'a') + u"; b; (2 more message(s) left out)";
  EXPECT_TRUE(coded.formatted() == u"4: " + codedText);

  // Copying a record keeps its count; chaining it adds its count to this one's.
  ErrorStoreW copy;
  copy.copyErrorFrom(coded);
  EXPECT_TRUE(copy.formatted() == u"4: " + codedText);
  ErrorStoreW assigned;
  assigned = coded;
  assigned.setError(0, u"again");
  EXPECT_TRUE(assigned.formatted().ends_with(u"; b; (3 more message(s) left out)"));
  ErrorStoreW small;
  small.setError(0, u"mine");
  small.copyErrorFrom(coded);  // its text fits behind "mine"
  EXPECT_TRUE(small.formatted() == u"4: mine; " + codedText);
  small.copyErrorFrom(coded);  // the text is full now: the copy and its own count are counted
  EXPECT_TRUE(small.formatted() == u"4: mine; " + codedText.substr(0, codedText.find(u"; (2 more")) +
                                       u"; (5 more message(s) left out)");
  // Replacing the error starts afresh.
  small.setErrorEx(5, u"new");
  small.setError(0, u"next");
  EXPECT_EQ(small.formatted(), u"5: new; next");
}

// setErrors gives what one setError per message gives, also where the text fills up, for records
// that start empty, set, full or keeping their first error.
TEST(ErrorStoreW, SetErrorsIsSetErrorInOrder) {
  using List = std::vector<std::pair<int32_t, std::u16string>>;
  constexpr size_t kBound = ErrorStoreW::kMaxChainedUnits;
  auto start = [](int kind) {
    ErrorStoreW r;
    switch (kind) {
      case 1:
        r.setError(2002071604, u"first");
        break;
      case 2:
        r.setError(0, u"uncoded");
        break;
      case 3:
        r.setError(7, std::u16string(kBound + 5, u'x').c_str());
        break;  // full already
      case 4:
        r.mode = 1;
        r.setError(9, u"kept");
        break;
      case 5:
        r.code = 42;
        r.isSet = true;
        break;  // set without a message
      default:
        break;
    }
    return r;
  };
  std::vector<List> lists = {
      {},
      {{2002071604, u"QZNodeClassW::loadNodeTree(): failed for a child node"}},
      {{0, u"a"}, {0, u""}, {5, u"b"}, {0, u"c"}},
      {{1, std::u16string(kBound - 30, u'a')}, {2, u"b"}, {3, u"does not fit any more"}, {4, u"nor this"}},
      {{0, std::u16string(kBound - 3, u'a')}, {0, u"b"}, {0, u"c"}},
  };
  List deep;  // a failure carried up through 600 open elements
  deep.emplace_back(2004120706, u"tag \"d\" is nested too deep");
  for (int i = 0; i < 600; ++i)
    deep.emplace_back(2002071604, u"QZNodeClassW::loadNodeTree(): failed for a child node");
  lists.push_back(deep);
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (int n = 0; n < 40; ++n) {
    List random;
    for (int k = int(next() % 30); k > 0; --k)
      random.emplace_back(int32_t(next() % 3 == 0 ? 0 : 2000000000 + next() % 100),
                          std::u16string(next() % 4000, u'r'));
    lists.push_back(random);
  }
  for (int kind = 0; kind <= 5; ++kind) {
    for (size_t l = 0; l < lists.size(); ++l) {
      SCOPED_TRACE("start " + std::to_string(kind) + ", list " + std::to_string(l));
      ErrorStoreW one = start(kind), all = start(kind);
      for (const auto& [code, text] : lists[l]) one.setError(code, std::u16string_view(text));
      all.setErrors(lists[l]);
      EXPECT_TRUE(all.formatted() == one.formatted());
      EXPECT_EQ(all.code, one.code);
      EXPECT_EQ(all.leftOut, one.leftOut);
      EXPECT_EQ(all.isSet, one.isSet);
    }
  }
}

}  // namespace
