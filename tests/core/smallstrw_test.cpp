#include "core/smallstrw.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

std::u16string units(size_t n, char16_t first = u'a') {
  std::u16string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char16_t>(first + i % 26);
  return s;
}

TEST(SmallStrW, AssignAcrossTheInlineLimit) {
  SmallStrW s;
  EXPECT_TRUE(s.isInline());
  EXPECT_EQ(s.view(), u"");
  EXPECT_EQ(s.c_str()[0], 0);

  std::u16string fifteen = units(15);
  s.assign(fifteen.c_str());
  EXPECT_TRUE(s.isInline());
  EXPECT_EQ(s.view(), fifteen);

  std::u16string sixteen = units(16, u'A');
  s.assign(sixteen.c_str());
  EXPECT_FALSE(s.isInline());
  EXPECT_EQ(s.view(), sixteen);
  EXPECT_EQ(s.c_str()[16], 0);

  // Emptying keeps the block; a text that fits it reuses it.
  const char16_t* block = s.c_str();
  s.assign(static_cast<const char16_t*>(nullptr));
  EXPECT_EQ(s.length(), 0u);
  EXPECT_EQ(s.c_str()[0], 0);
  s.assign(u"0123456789abcdef", 16);
  EXPECT_EQ(s.c_str(), block);
  EXPECT_EQ(s.view(), u"0123456789abcdef");
}

TEST(SmallStrW, AssignOverloadsAndRanges) {
  SmallStrW s;
  s.assign(u"abcdef", 3u);
  EXPECT_EQ(s.view(), u"abc");
  s.assign(u"abcdef", -1);
  EXPECT_EQ(s.view(), u"abcdef");
  s.assign(u"");
  EXPECT_EQ(s.view(), u"");
  s.assign(u"xyz");
  s.assign(nullptr, 5);
  EXPECT_EQ(s.view(), u"");

  const char16_t* t = u"hello";
  s.assignRange(t + 1, t + 3);
  EXPECT_EQ(s.view(), u"ell");
  s.assignRange(t + 2, t + 2);
  EXPECT_EQ(s.view(), u"l");
  s.assignRange(t + 2, t + 1);
  EXPECT_EQ(s.view(), u"");
  s.assign(u"abc");
  s.assignRange(nullptr, t);
  EXPECT_EQ(s.view(), u"");
  s.assign(u"abc");
  s.assignRange(t, nullptr);
  EXPECT_EQ(s.view(), u"");

  // A part of the string's own text.
  std::u16string long20 = units(20);
  s.assign(long20.c_str());
  s.assign(s.c_str() + 5, 10u);
  EXPECT_EQ(s.view(), long20.substr(5, 10));
}

TEST(SmallStrW, AppendingKeepsTheText) {
  SmallStrW s;
  std::u16string expected;
  for (int i = 0; i < 100; ++i) {
    char16_t c = static_cast<char16_t>(u'a' + i % 26);
    s.appendChar(c);
    expected += c;
    ASSERT_EQ(s.view(), expected) << "after " << i + 1 << " units";
    ASSERT_EQ(s.c_str()[s.length()], 0);
  }
  s.append(u"XYZ", 2);
  expected += u"XY";
  EXPECT_EQ(s.view(), expected);
  s.append(u"ignored", 0);
  s.append(nullptr, 3);
  EXPECT_EQ(s.view(), expected);

  SmallStrW t;
  t.assign(u"0123456789");
  t.append(t.c_str(), t.length());  // its own text, growing past the inline area
  EXPECT_EQ(t.view(), u"01234567890123456789");
  t.append(t.c_str() + 18, 2);
  EXPECT_EQ(t.view(), u"0123456789012345678989");
}

TEST(SmallStrW, TruncateAndTrim) {
  SmallStrW s;
  s.assign(u"key=value");
  EXPECT_EQ(s.truncateAtChar(u'#'), -1);
  EXPECT_EQ(s.view(), u"key=value");
  EXPECT_EQ(s.truncateAtChar(u'='), 3);
  EXPECT_EQ(s.view(), u"key");

  const struct {
    const char16_t* text;
    int mode;
    const char16_t* expected;
  } cases[] = {
      {u"    ", 0, u""},
      {u"  a", 0, u"a"},
      {u" a b ", 0, u"a b"},
      {u" a b ", 1, u"a b "},
      {u"ab \t", 0, u"ab"},
      {u"ab", 0, u"ab"},
      {u"\u00A0x\v", 0, u"x"},
      {u"", 0, u""},
      {u"   a long text that lives on the heap   ", 0, u"a long text that lives on the heap"},
  };
  for (const auto& c : cases) {
    SmallStrW t;
    t.assign(c.text);
    t.trim(c.mode);
    EXPECT_EQ(t.view(), c.expected) << "mode " << c.mode;
    EXPECT_EQ(t.c_str()[t.length()], 0);
  }

  SmallStrW r;
  r.assign(u"  x \u3000\t");
  r.trimRight();
  EXPECT_EQ(r.view(), u"  x");
}

TEST(SmallStrW, IntegersCopiesAndMoves) {
  const struct {
    int value;
    const char16_t* text;
  } ints[] = {{0, u"0"}, {-7, u"-7"}, {2147483647, u"2147483647"}, {-2147483647 - 1, u"-2147483648"}};
  for (const auto& c : ints) {
    SmallStrW s(c.value);
    EXPECT_EQ(s.view(), c.text);
    EXPECT_TRUE(s.isInline());
  }

  std::u16string longText = units(40);
  SmallStrW heap;
  heap.assign(longText.c_str());
  SmallStrW inlined;
  inlined.assign(u"short");

  SmallStrW copyHeap(heap);
  SmallStrW copyInline(inlined);
  EXPECT_EQ(copyHeap.view(), longText);
  EXPECT_NE(copyHeap.c_str(), heap.c_str());
  EXPECT_EQ(copyInline.view(), u"short");
  EXPECT_TRUE(copyInline.isInline());

  SmallStrW moved(std::move(heap));
  EXPECT_EQ(moved.view(), longText);
  EXPECT_EQ(heap.view(), u"");  // NOLINT(bugprone-use-after-move): a moved-from string is empty

  // Assigning an inline text to a string on the heap, and the other way round.
  moved = inlined;
  EXPECT_EQ(moved.view(), u"short");
  SmallStrW target;
  target = std::move(copyHeap);
  EXPECT_EQ(target.view(), longText);
  SmallStrW bigTarget;
  bigTarget.assign(longText.c_str());
  bigTarget = SmallStrW(12345);
  EXPECT_EQ(bigTarget.view(), u"12345");
  target = target;  // self-assignment keeps the text
  EXPECT_EQ(target.view(), longText);
}

}  // namespace
