// The conversion routines behind convertString, convertStringEx, dissect and addValue, and a
// refused allocation inside a text built-in.
#include <gtest/gtest.h>

#include <string>

#include "core/qzalloc.h"
#include "script/textconversions.h"
#include "script/variablearraystore.h"
#include "tools/orvane-script/scriptrunner.h"

namespace {

std::u16string convert(uint32_t flags, const char16_t* text) {
  StrStoreW out(u"previous");
  convertStringRP(out, flags, StrStoreW(text));
  return out.toU16String();
}

std::u16string convertEx(int32_t mode, const char16_t* text, uint32_t flags) {
  StrStoreW out(u"previous");
  convertStringExRP(out, mode, StrStoreW(text), flags);
  return out.toU16String();
}

TEST(ConvertString, StepsRunInTheirOrder) {
  EXPECT_EQ(convert(0, u" a "), u" a ");
  // References are decoded before percent escapes: the reference the escapes make stays.
  EXPECT_EQ(convert(0x21, u"%26amp%3B"), u"&amp;");
  EXPECT_EQ(convert(0x21, u"&#37;41"), u"A");
  // A link target, then its charset part.
  EXPECT_EQ(convert(0x2, u"  LinkPage(\"a.htm?charset=x\")"), u"a.htm?charset=x");
  EXPECT_EQ(convert(0x6, u"linkpage('a.htm?charset=x')"), u"x");
  EXPECT_EQ(convert(0x2, u"http://example.org/"), u"");
  EXPECT_EQ(convert(0x4, u"text/html; CHARSET=utf-8"), u"utf-8");
  // Collapse (0x8) before the spaces go (0x10); trim last.
  EXPECT_EQ(convert(0x18, u" a \t b "), u"ab");
  EXPECT_EQ(convert(0x10008, u" a \t b "), u"a b");
}

TEST(ConvertStringEx, ModesThenTrimAndLowerCase) {
  EXPECT_EQ(convertEx(3, u"http://x.org/a/Page.HTML?x=1#f", 0), u"HTML");
  EXPECT_EQ(convertEx(3, u"http://x.org/a/Page.HTML?x=1#f", 2), u"html");
  EXPECT_EQ(convertEx(4, u"None", 0), u", like style=\"clear: none\"");
  EXPECT_EQ(convertEx(4, u"justify", 0), u"");
  EXPECT_EQ(convertEx(5, u" a ,b", 1), u"a");
  EXPECT_EQ(convertEx(6, u"a\tb", 0), u"a\tb");
  EXPECT_EQ(convertEx(6, u"a  b", 0), u"a b");
  EXPECT_EQ(convertEx(0, u" Ab ", 3), u"ab");
}

TEST(Dissect, PairsReportRepeatedKeysInTheDetailRecord) {
  VariableStore target;
  ErrorStoreW detail;
  dissectRP(target, 1, 0, StrStoreW(u"a=1&b=2&a=3"), &detail, 0);
  ASSERT_TRUE(target.isArray());
  uint32_t index = 0;
  ASSERT_TRUE(target.array->findKeyText(&index, StrStoreW(u"a")));
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(target.array->elementAt(0)->stringView(), u"3");
  EXPECT_EQ(target.array->keyCount(), 2u);
  EXPECT_NE(detail.formatted().find(u"\"a\" used more than once"), std::u16string::npos);
  // A pair mode keeps the keys a target already has, and reports a repeat against them.
  ErrorStoreW properties;
  dissectRP(target, 5, 0, StrStoreW(u"b=9; c"), &properties, 1);
  EXPECT_EQ(target.array->keyCount(), 3u);
  EXPECT_NE(properties.formatted().find(u"the \"b\" property was used more than once"), std::u16string::npos);
  // A list mode replaces the target; mode 7 without a separator leaves it empty.
  dissectRP(target, 7, 0, StrStoreW(u"a|b"), nullptr, 0);
  ASSERT_TRUE(target.isArray());
  EXPECT_EQ(target.array->length, 0u);
  EXPECT_EQ(target.array->keyCount(), 0u);
}

// The pieces of a list take their short texts from the array's own room, not from blocks of their
// own; whatever a script does to such a text afterwards, it reads as any other text, and nothing
// made from it outlives the array's memory (the sanitizers check the last).
TEST(Dissect, PiecesHeldInTheArraysRoomBehaveAsOwnTexts) {
  const std::u16string longPiece(300, u'x');
  VariableStore d;
  ASSERT_TRUE(dissectRP(d, 3, 0, StrStoreW((u"a,bb,," + longPiece + u",ccc,d,e").c_str()), nullptr, 0));
  ASSERT_TRUE(d.isArray());
  VariableArrayStore& a = *d.array;
  ASSERT_EQ(a.length, 7u);
  EXPECT_TRUE(a.elementAt(0)->textIsPooled());
  EXPECT_TRUE(a.elementAt(2)->textIsPooled());  // the empty piece too
  EXPECT_FALSE(a.elementAt(3)->textIsPooled());  // a long piece gets a block of its own
  EXPECT_EQ(a.elementAt(3)->stringView(), longPiece);

  // Grown in place: the text moves to a block of its own.
  a.elementAt(1)->appendText(longPiece);
  EXPECT_EQ(a.elementAt(1)->stringView(), u"bb" + longPiece);
  // Moved out, copied out, replaced by a number, replaced by another text, removed.
  VariableStore moved(std::move(*a.elementAt(0)));
  EXPECT_FALSE(moved.textIsPooled());
  EXPECT_EQ(a.elementAt(0)->type, VariableStore::typeUndefined);
  VariableStore copied = *a.elementAt(4);
  EXPECT_FALSE(copied.textIsPooled());
  a.elementAt(5)->setInteger(12);
  *a.elementAt(6) = VariableStore::fromString(u"another text");
  a.removeElementAt(2);
  VariableStore whole = d;  // a copy of the array holds texts of its own
  // The array goes; what was taken from it stays.
  d.setUndefined();
  EXPECT_EQ(moved.stringView(), u"a");
  EXPECT_EQ(copied.stringView(), u"ccc");
  ASSERT_TRUE(whole.isArray());
  EXPECT_EQ(whole.array->elementAt(1)->stringView(), u"bb" + longPiece);
  EXPECT_EQ(whole.array->elementAt(2), nullptr);
  EXPECT_EQ(whole.array->elementAt(4)->stringView(), u"ccc");
  EXPECT_FALSE(whole.array->elementAt(4)->textIsPooled());
  EXPECT_EQ(whole.array->elementAt(5)->integerForm(), 12);
  EXPECT_EQ(whole.array->elementAt(6)->stringView(), u"another text");

  // A value moved into an element over a held text takes its place; the held text goes in place.
  VariableStore e;
  ASSERT_TRUE(dissectRP(e, 2, 0, StrStoreW(u"p q r"), nullptr, 0));
  *e.array->elementAt(1) = std::move(moved);
  EXPECT_EQ(e.array->elementAt(1)->stringView(), u"a");
  EXPECT_FALSE(e.array->elementAt(1)->textIsPooled());
  // A piece moved from one split array into another is copied.
  VariableStore f;
  ASSERT_TRUE(dissectRP(f, 2, 0, StrStoreW(u"s t"), nullptr, 0));
  *f.array->elementAt(0) = std::move(*e.array->elementAt(2));
  e.setUndefined();
  EXPECT_EQ(f.array->elementAt(0)->stringView(), u"r");
  EXPECT_FALSE(f.array->elementAt(0)->textIsPooled());
}

// Large requests are counted; the one with the number refuseAt is refused.
int largeRequests = 0;
int refuseAt = 0;
bool countLarge(size_t bytes) {
  if (bytes < 100000) return false;
  return ++largeRequests == refuseAt;
}

// The slots, the elements and the texts of a long list are each asked for in one request before
// any piece is made: whichever is refused, the target is left an empty array and nothing leaks.
TEST(Dissect, ARefusedBlockLeavesAnEmptyArray) {
  std::u16string text;
  for (int i = 0; i < 30000; ++i) text += u"ab,";
  const StrStoreW source(text.c_str());
  largeRequests = 0;
  refuseAt = 0;
  setQzAllocFailHook(countLarge);
  {
    VariableStore d;
    dissectRP(d, 3, 0, source, nullptr, 0);
    ASSERT_EQ(d.array->length, 30001u);
  }
  setQzAllocFailHook(nullptr);
  const int requests = largeRequests;
  ASSERT_EQ(requests, 3);
  for (int k = 1; k <= requests; ++k) {
    SCOPED_TRACE(k);
    largeRequests = 0;
    refuseAt = k;
    setQzAllocFailHook(countLarge);
    VariableStore d = VariableStore::fromString(u"before");
    EXPECT_THROW(dissectRP(d, 3, 0, source, nullptr, 0), Exception);
    setQzAllocFailHook(nullptr);
    ASSERT_TRUE(d.isArray());
    EXPECT_EQ(d.array->length, 0u);
    EXPECT_EQ(d.array->heldCount(), 0u);
  }
}

TEST(AddValue, AppendsToAGlobalArray) {
  SymbolValueStoreW globals;
  EXPECT_EQ(addValueRP(globals, StrStoreW(u"list"), StrStoreW(u""), 1), -1);
  EXPECT_EQ(globals.findValue(u"list", 0), nullptr);
  EXPECT_EQ(addValueRP(globals, StrStoreW(u"list"), StrStoreW(u""), 0), 0);
  EXPECT_EQ(addValueRP(globals, StrStoreW(u"list"), StrStoreW(u"b"), 1), 1);
  globals.getOrAddValue(u"text", 0)->value.setUnicodeStringValue(u"x");
  EXPECT_EQ(addValueRP(globals, StrStoreW(u"text"), StrStoreW(u"y"), 0), 0);
  EXPECT_TRUE(globals.findValue(u"text", 0)->value.isArray());
}

// Whichever large request the heap refuses while the statement runs (the sum, the built-in's
// argument, its result), the script stops with the out-of-memory error and nothing is raised.
TEST(TextBuiltins, ARefusedAllocationStopsTheScriptWithItsError) {
  const std::u16string statement = u"$r = decodeUrl($big + \"%41\");";
  auto run = [&](int refuse, std::u16string& error, bool& raised) {
    FakeScriptJob job;
    job.runText(u"$big = \"" + std::u16string(100000, u'a') + u"\";");
    largeRequests = 0;
    refuseAt = refuse;
    setQzAllocFailHook(countLarge);
    raised = false;
    try {
      job.runText(statement);
    } catch (const Exception&) {
      raised = true;
    }
    setQzAllocFailHook(nullptr);
    error = job.scriptErrors.isSet ? job.scriptErrors.formatted() : std::u16string();
    EXPECT_EQ(job.interpreter.poolCounts().textsInUse, 0u);
    return largeRequests;
  };
  std::u16string none;
  bool raised = false;
  const int requests = run(0, none, raised);
  ASSERT_TRUE(none.empty());
  ASSERT_GT(requests, 1);
  for (int k = 1; k <= requests; ++k) {
    SCOPED_TRACE(k);
    std::u16string error;
    run(k, error, raised);
    EXPECT_FALSE(raised);
    EXPECT_EQ(error.rfind(u"2026121305: out of memory: ", 0), 0u) << std::string(error.begin(), error.end());
  }
}

}  // namespace
