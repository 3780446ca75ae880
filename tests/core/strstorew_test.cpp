#include "core/strstorew.h"

#include <gtest/gtest.h>

#include <string>

#include "core/qzalloc.h"

namespace {

std::u16string text(const StrStoreW& s) { return s.toU16String(); }

// Makes the heap refuse every request while alive.
struct RefuseHeap {
  RefuseHeap() { setQzAllocFailHook([](size_t) { return true; }); }
  ~RefuseHeap() { setQzAllocFailHook(nullptr); }
};

TEST(StrStoreW, ConstructorsTextAndCapacity) {
  StrStoreW empty;
  EXPECT_EQ(empty.length, 0u);
  EXPECT_EQ(empty.capacity, 32u);
  EXPECT_EQ(empty.view(), u"");

  StrStoreW noBlock(0, size_t(0));
  EXPECT_EQ(noBlock.buffer, nullptr);
  EXPECT_EQ(noBlock.view(), u"");
  noBlock.append(u"x");
  EXPECT_EQ(noBlock.capacity, 66u);
  EXPECT_EQ(text(noBlock), u"x");

  EXPECT_EQ(StrStoreW(u"abc").capacity, 32u);
  std::u16string forty(40, u'z');
  EXPECT_EQ(StrStoreW(forty.c_str()).capacity, 41u);
  EXPECT_EQ(StrStoreW(u"abc", StrStoreW::exactSize).capacity, 4u);
  EXPECT_EQ(text(StrStoreW(static_cast<const char16_t*>(nullptr))), u"");
}

TEST(StrStoreW, RangeConstructor) {
  const char16_t* s = u"abcdef";
  StrStoreW mid(s + 1, s + 3, StrStoreW::noFlags);
  EXPECT_EQ(text(mid), u"bcd");
  EXPECT_EQ(mid.capacity, 32u);
  StrStoreW backwards(s + 3, s + 1, StrStoreW::noFlags);
  EXPECT_EQ(text(backwards), u"");
  EXPECT_EQ(backwards.capacity, 32u);
  EXPECT_EQ(StrStoreW(s + 3, s + 1, StrStoreW::exactSize).capacity, 1u);
  const char16_t withZero[] = {u'a', u'b', 0, u'c', 0};
  EXPECT_EQ(text(StrStoreW(withZero, withZero + 3, StrStoreW::noFlags)), u"ab");
  StrStoreW nullStart(nullptr, s, StrStoreW::noFlags);
  EXPECT_EQ(nullStart.buffer, nullptr);
}

TEST(StrStoreW, CopyKeepsOrTrimsSpareRoom) {
  StrStoreW small(100, u"ab");
  EXPECT_EQ(StrStoreW(small).capacity, 3u);
  std::u16string sixty(60, u'q');
  StrStoreW full(100, sixty.c_str());
  StrStoreW copy(full);
  EXPECT_EQ(copy.capacity, 100u);
  EXPECT_EQ(text(copy), sixty);
  StrStoreW fromPtr(&small, StrStoreW::noFlags);
  EXPECT_EQ(fromPtr.capacity, 100u);
  StrStoreW emptyExact(static_cast<const StrStoreW*>(nullptr), StrStoreW::exactSize);
  EXPECT_EQ(emptyExact.capacity, 32u);  // a null source gives the default block
  StrStoreW e;
  StrStoreW exactOfEmpty(&e, StrStoreW::exactSize);
  EXPECT_EQ(exactOfEmpty.buffer, nullptr);
  StrStoreW exact(0, size_t(0));
  exact.copyConstructExact(full);
  EXPECT_EQ(exact.capacity, 61u);
  EXPECT_EQ(text(exact), sixty);
}

TEST(StrStoreW, NumberConstructorsIgnoreLocale) {
  EXPECT_EQ(text(StrStoreW(int32_t(-5))), u"-5");
  EXPECT_EQ(text(StrStoreW(uint32_t(4294967295u))), u"4294967295");
  EXPECT_EQ(text(StrStoreW(0.5)), u"0.500000");
  EXPECT_EQ(text(StrStoreW(1.5)), u"1.500000");
  // A value longer than the default block is held whole.
  EXPECT_EQ(StrStoreW(1e30).length, 31u + 7u);
}

TEST(StrStoreW, AppendGrowthSlack) {
  struct Case {
    size_t before;
    uint32_t expectedCapacity;
  } cases[] = {{100, 101 + 65}, {101, 102 + 201}, {100001, 100002 + 100001},
               {1000000, 1000001 + 500000}};
  for (const auto& c : cases) {
    std::u16string t(c.before, u'a');
    StrStoreW s(t.c_str(), StrStoreW::exactSize);  // full store
    s.append(u"b");
    EXPECT_EQ(s.capacity, c.expectedCapacity) << c.before;
    EXPECT_EQ(s.length, c.before + 1);
    EXPECT_EQ(s.buffer[s.length], 0);
  }
}

TEST(StrStoreW, AppendCountsAndNuls) {
  StrStoreW s(u"x");
  const char16_t withNuls[] = {u'a', u'b', u'c', 0, 0, 0};
  s.append(withNuls, 5, true);
  EXPECT_EQ(text(s), u"xabc");
  s.append(u"", 5);
  EXPECT_EQ(text(s), u"xabc");
  s.append(nullptr, 3);
  EXPECT_EQ(text(s), u"xabc");
  s.append(u"hello", 2);
  EXPECT_EQ(text(s), u"xabche");
}

TEST(StrStoreW, AppendFromOwnText) {
  StrStoreW s(u"abc");
  s += s;
  EXPECT_EQ(text(s), u"abcabc");
  StrStoreW t(u"hello world", StrStoreW::exactSize);  // full: appending must reallocate
  t.append(t.buffer + 6, 5);
  EXPECT_EQ(text(t), u"hello worldworld");
  StrStoreW u(u"abcd");
  u.append(u.buffer + 1);
  EXPECT_EQ(text(u), u"abcdbcd");
}

TEST(StrStoreW, ReleaseRuleOnSetting) {
  std::u16string t126(126, u'a'), t127(127, u'b');
  StrStoreW big(0, size_t(5000));
  big.setString(t126.c_str());
  EXPECT_EQ(big.capacity, 1024u);
  EXPECT_EQ(text(big), t126);
  StrStoreW big2(0, size_t(5000));
  big2.setString(t127.c_str());
  EXPECT_EQ(big2.capacity, 5000u);
  StrStoreW edge(0, size_t(2048));
  edge.setString(u"x");
  EXPECT_EQ(edge.capacity, 2048u);
}

TEST(StrStoreW, NullSettingDiffers) {
  StrStoreW big(0, size_t(5000));
  big.setString(u"abc");  // released to 1024 already
  StrStoreW big2(0, size_t(5000));
  big2.setString(static_cast<const char16_t*>(nullptr));
  EXPECT_EQ(big2.capacity, 1024u);
  EXPECT_EQ(text(big2), u"");
  StrStoreW keep(0, size_t(5000));
  keep.setStringAndStringLength(static_cast<const char16_t*>(nullptr));
  EXPECT_EQ(keep.capacity, 5000u);
  StrStoreW none(0, size_t(0));
  none.setString(static_cast<const char16_t*>(nullptr));
  none.setStringAndStringLength(static_cast<const char16_t*>(nullptr));
  EXPECT_EQ(none.buffer, nullptr);
}

TEST(StrStoreW, SettingFromOwnText) {
  StrStoreW s(u"  trimmed  ");
  s.setString(s.buffer + 2, s.buffer + 8);
  EXPECT_EQ(text(s), u"trimmed");
  StrStoreW t(u"abcdef");
  t.setString(t.buffer + 2);
  EXPECT_EQ(text(t), u"cdef");
  StrStoreW u(u"abcdef");
  u.setStringAndStringLength(u.buffer + 1, 3);
  EXPECT_EQ(text(u), u"bcd");
  StrStoreW v(u"abcdef");
  v.setStringAndStringLength(v.buffer, 2);  // the own buffer with a shorter length cuts it
  EXPECT_EQ(text(v), u"ab");
  StrStoreW w(u"abc");
  w.setStringAndStringLength(w.buffer, -1);
  EXPECT_EQ(text(w), u"abc");
}

TEST(StrStoreW, SetStringRangeEdges) {
  StrStoreW s(u"keep");
  const char16_t* src = u"xyz";
  s.setString(src + 2, src);
  EXPECT_EQ(text(s), u"");
  StrStoreW t(u"keep");
  const char16_t trailing[] = {u'a', u'b', 0, 0};
  t.setString(trailing, trailing + 3);
  EXPECT_EQ(text(t), u"ab");
  EXPECT_EQ(t.length, 2u);
}

TEST(StrStoreW, AssignmentCopiesInPlaceOrGrowsExactly) {
  std::u16string ten(10, u'k');
  StrStoreW src(ten.c_str());
  StrStoreW fits(0, size_t(11));
  char16_t* before = fits.buffer;
  fits = src;
  EXPECT_EQ(fits.buffer, before);
  EXPECT_EQ(text(fits), ten);
  StrStoreW tight(0, size_t(10));
  tight = src;
  EXPECT_EQ(tight.capacity, 11u);
  EXPECT_EQ(text(tight), ten);
  tight = tight;
  EXPECT_EQ(text(tight), ten);
}

TEST(StrStoreW, SetStringLength) {
  StrStoreW s(u"abcdef");
  s.setStringLength(4);
  EXPECT_EQ(text(s), u"abc");
  s.setStringLength(0);
  EXPECT_EQ(text(s), u"abc");
  StrStoreW grow(u"ab", StrStoreW::exactSize);
  grow.setStringLength(10);
  EXPECT_EQ(grow.capacity, 10u);
  EXPECT_EQ(grow.length, 9u);
}

TEST(StrStoreW, NarrowTextUsesWindows1252) {
  StrStoreW s("caf\xE9 \x80");
  EXPECT_EQ(text(s), u"caf\u00E9 \u20AC");
  s.setStringAndStringLength("\x81\x8D", -1);  // undefined bytes round-trip as C1 controls
  EXPECT_EQ(text(s), u"\u0081\u008D");
  s.setStringAndStringLength("", -1);
  EXPECT_EQ(text(s), u"");
  StrStoreW a(u"x");
  a.appendA("ab\0cd", 5);  // conversion stops at the zero byte
  a += "!";
  EXPECT_EQ(text(a), u"xab!");
  a.appendA(nullptr);
  EXPECT_EQ(text(a), u"xab!");
}

TEST(StrStoreW, RefusedHeapKeepsTheStoreAndNamesTheOperation) {
  StrStoreW s(u"keep", StrStoreW::exactSize);
  std::u16string longText(100, u'L');
  {
    RefuseHeap refuse;
    try {
      s.append(u"more");
      FAIL() << "append should have failed";
    } catch (const EOutOfMemoryError& e) {
      EXPECT_EQ(e.message(), u"StrStoreW::append()");
      EXPECT_EQ(std::u16string(e.className()), u"EOutOfMemoryError");
    }
    EXPECT_EQ(text(s), u"keep");
    try {
      s.setString(longText.c_str());
      FAIL();
    } catch (const EOutOfMemoryError& e) {
      EXPECT_EQ(e.message(), u"StrStoreW::setString()");
    }
    EXPECT_EQ(text(s), u"keep");
    EXPECT_THROW(s.setStringAndStringLength(longText.c_str()), EOutOfMemoryError);
    EXPECT_THROW(s.setStringLength(200), EOutOfMemoryError);
    EXPECT_EQ(text(s), u"keep");
    try {
      StrStoreW fresh;
      FAIL();
    } catch (const EOutOfMemoryError& e) {
      EXPECT_EQ(e.message(), u"StrStoreW::StrStoreW()");
    }
  }
  StrStoreW big(0, size_t(5000));
  std::u16string longer(200, u'M');
  big.setString(longer.c_str());
  ASSERT_EQ(big.capacity, 5000u);
  {
    RefuseHeap refuse;
    try {
      big.setString(u"short");
      FAIL();
    } catch (const EOutOfMemoryError& e) {
      EXPECT_EQ(e.message(), u"StrStoreW::unAllocate()");
    }
  }
  EXPECT_EQ(big.buffer, nullptr);
  EXPECT_EQ(big.capacity, 0u);
}

TEST(StrStoreW, MoveLeavesSourceWithoutBlock) {
  StrStoreW a(u"moved");
  StrStoreW b(std::move(a));
  EXPECT_EQ(text(b), u"moved");
  EXPECT_EQ(a.buffer, nullptr);
  EXPECT_EQ(a.view(), u"");
  StrStoreW c;
  c.takeFieldsFrom(b);
  EXPECT_EQ(text(c), u"moved");
  EXPECT_EQ(b.capacity, 0u);
}

// A store made with its text inline is an ordinary store to every operation: each of these grows,
// shortens, shrinks, replaces or hands over the text, and the store stays usable and is released
// cleanly afterwards (AddressSanitizer catches a free or resize of the inline units).
TEST(StrStoreW, InlineTextBehavesAsAnyOther) {
  struct Case {
    const char* name;
    std::u16string_view start;
    void (*op)(StrStoreW&);
    std::u16string_view expected;
    bool staysInline;
  };
  static const std::u16string longer(300, u'x');
  const Case cases[] = {
      {"append within room", u"abcd", [](StrStoreW& s) { s.setStringAndStringLength(u"ab", 2); s.append(u"cd"); },
       u"abcd", true},
      {"append beyond room", u"ab", [](StrStoreW& s) { s.append(u"cdefgh"); }, u"abcdefgh", false},
      {"append own text", u"ab", [](StrStoreW& s) { s.append(s.c_str()); }, u"abab", false},
      {"set shorter", u"abcdef", [](StrStoreW& s) { s.setString(u"xy"); }, u"xy", true},
      {"set longer", u"ab", [](StrStoreW& s) { s.setString(longer.c_str()); }, longer, false},
      {"set from own text", u"abcdef", [](StrStoreW& s) { s.setString(s.c_str() + 2); }, u"cdef", false},
      {"assign", u"ab", [](StrStoreW& s) { s = StrStoreW(u"a longer text"); }, u"a longer text", false},
      {"string length", u"ab", [](StrStoreW& s) { s.setStringLength(10); }, std::u16string_view(u"ab\0\0\0\0\0\0\0", 9),
       false},
      {"shrink", u"abcdef", [](StrStoreW& s) { s.setString(u"ab"); s.shrinkToFit(); }, u"ab", true},
      {"shrink empty", u"abcdef", [](StrStoreW& s) { s.setString(u""); s.shrinkToFit(); }, u"", false},
      {"take a block", u"ab", [](StrStoreW& s) { StrStoreW other(u"taken"); s.takeFieldsFrom(other); }, u"taken",
       false},
      {"code page", u"ab", [](StrStoreW& s) { s.setStringFromCodePage("bytes", 5, 1252, 0); }, u"bytes", false},
      {"no terminating null", u"ab", [](StrStoreW& s) { s.setStringAndStringLength_NoTerminatingNull(u"abcdefgh", 8); },
       u"abcdefgh", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StrStoreW* s = StrStoreW::newWithText(c.start);
    ASSERT_TRUE(s->textIsInline());
    EXPECT_EQ(s->view(), c.start);
    EXPECT_EQ(s->capacity, c.start.size() + 1);
    c.op(*s);
    EXPECT_EQ(s->view(), c.expected);
    EXPECT_EQ(s->textIsInline(), c.staysInline);
    s->append(u"!");  // still usable
    delete s;
  }
}

TEST(StrStoreW, InlineTextIsCopiedWhenHandedOver) {
  StrStoreW* s = StrStoreW::newWithText(std::u16string_view(u"a\0b", 3));
  EXPECT_EQ(s->length, 3u);  // inner zero units kept
  StrStoreW taker(0, size_t(0));
  taker.takeFieldsFrom(*s);
  EXPECT_EQ(taker.view(), std::u16string_view(u"a\0b", 3));
  EXPECT_FALSE(taker.textIsInline());
  EXPECT_EQ(s->buffer, nullptr);
  EXPECT_EQ(s->capacity, 0u);
  s->append(u"again");
  EXPECT_EQ(s->view(), u"again");
  delete s;

  // A taker with room keeps its own block; a move constructs a copy.
  StrStoreW* t = StrStoreW::newWithText(u"xyz");
  StrStoreW roomy(0, size_t(64));
  const char16_t* block = roomy.buffer;
  roomy.takeFieldsFrom(*t);
  EXPECT_EQ(roomy.buffer, block);
  EXPECT_EQ(roomy.view(), u"xyz");
  t->setString(u"uvw");
  StrStoreW moved(std::move(*t));
  EXPECT_EQ(moved.view(), u"uvw");
  EXPECT_FALSE(moved.textIsInline());
  EXPECT_EQ(t->buffer, nullptr);
  delete t;

  // Ordinary stores never count as inline, on the stack or made by new.
  StrStoreW local(u"abc");
  EXPECT_FALSE(local.textIsInline());
  auto* made = new StrStoreW(u"abc");
  EXPECT_FALSE(made->textIsInline());
  delete made;
  EXPECT_FALSE(StrStoreW(0, size_t(0)).textIsInline());
}

TEST(StrStoreW, InlineTextRefusedOrGrownWithoutRoom) {
  {
    RefuseHeap refuse;
    try {
      StrStoreW::newWithText(u"abc");
      FAIL() << "no refusal";
    } catch (const EOutOfMemoryError& e) {
      EXPECT_EQ(e.message(), u"StrStoreW::newWithText()");
    }
  }
  StrStoreW* s = StrStoreW::newWithText(u"keep");
  {
    RefuseHeap refuse;
    EXPECT_THROW(s->append(u" more"), EOutOfMemoryError);
    EXPECT_EQ(s->view(), u"keep");
    EXPECT_TRUE(s->textIsInline());
    StrStoreW taker(0, size_t(0));
    EXPECT_THROW(taker.takeFieldsFrom(*s), EOutOfMemoryError);
    EXPECT_EQ(s->view(), u"keep");
    EXPECT_EQ(taker.buffer, nullptr);
  }
  delete s;
}

}  // namespace
