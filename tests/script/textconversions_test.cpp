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

// Large requests are counted; the one with the number refuseAt is refused.
int largeRequests = 0;
int refuseAt = 0;
bool countLarge(size_t bytes) {
  if (bytes < 100000) return false;
  return ++largeRequests == refuseAt;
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
