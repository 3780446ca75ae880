// The conversion routines behind convertString, convertStringEx, dissect and addValue, and a
// refused allocation inside a text built-in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/qzalloc.h"
#include "script/textconversions.h"
#include "script/textpieces.h"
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

// The pieces of a long list are stored in one request, made before any piece is stored: refused,
// the target is left an empty array. Made elements later (by a change), the places, the elements
// and the texts are each asked for in one request or a few; whichever is refused, the array still
// holds its pieces and reads as before, and nothing leaks.
TEST(Dissect, ARefusedBlockLeavesAnEmptyArrayOrThePiecesAsTheyWere) {
  std::u16string text;
  for (int i = 0; i < 60000; ++i) text += u"ab,";
  const StrStoreW source(text.c_str());
  largeRequests = 0;
  refuseAt = 0;
  setQzAllocFailHook(countLarge);
  {
    VariableStore d;
    dissectRP(d, 3, 0, source, nullptr, 0);
    ASSERT_EQ(d.array->length, 60001u);
  }
  setQzAllocFailHook(nullptr);
  ASSERT_EQ(largeRequests, 1);
  largeRequests = 0;
  refuseAt = 1;
  setQzAllocFailHook(countLarge);
  {
    VariableStore d = VariableStore::fromString(u"before");
    EXPECT_THROW(dissectRP(d, 3, 0, source, nullptr, 0), Exception);
    setQzAllocFailHook(nullptr);
    ASSERT_TRUE(d.isArray());
    EXPECT_EQ(d.array->length, 0u);
    EXPECT_EQ(d.array->heldCount(), 0u);
  }

  // Made elements: the requests counted with none refused, then each one refused in turn.
  VariableStore d;
  ASSERT_TRUE(dissectRP(d, 3, 0, source, nullptr, 0));
  {
    VariableStore made = d;
    ASSERT_TRUE(made.array->holdsPieces());
    largeRequests = 0;
    refuseAt = 0;
    setQzAllocFailHook(countLarge);
    made.array->elementAt(0);
    setQzAllocFailHook(nullptr);
    EXPECT_FALSE(made.array->holdsPieces());
  }
  const int requests = largeRequests;
  ASSERT_GE(requests, 2);
  for (int k = 1; k <= requests; ++k) {
    SCOPED_TRACE(k);
    largeRequests = 0;
    refuseAt = k;
    VariableStore kept = d;
    setQzAllocFailHook(countLarge);
    EXPECT_THROW(kept.array->elementAt(1), Exception);
    setQzAllocFailHook(nullptr);
    ASSERT_TRUE(kept.array->holdsPieces());
    EXPECT_EQ(kept.array->length, 60001u);
    EXPECT_EQ(kept.array->heldCount(), 60001u);
    std::u16string buffer;
    EXPECT_EQ(kept.array->pieceText(59999, buffer), u"ab");
    EXPECT_EQ(kept.array->pieceText(60000, buffer), u"");
    // Given room, the same array makes its elements.
    EXPECT_EQ(kept.array->elementAt(1)->stringView(), u"ab");
    EXPECT_FALSE(kept.array->holdsPieces());
  }
}

// A list's pieces take about a byte for each unit of their text and one for each piece (two for
// each unit once one is beyond U+00FF), not an element and a text object each, until the array is
// changed; every piece, a long one among them, reads as its text.
TEST(Dissect, ListPiecesTakeAboutAByteAUnitAndAPiece) {
  const std::u16string longPiece(70000, u'q');
  for (const std::u16string& extra : {std::u16string(u"x"), std::u16string(u"\u2603")}) {
    SCOPED_TRACE(extra.size());
    std::u16string text;
    std::vector<std::u16string> words;
    for (int i = 0; i < 100000; ++i) {
      words.push_back(u"w" + std::u16string(1, char16_t(u'a' + i % 26)) + (i % 7 ? u"" : extra));
      text += words.back() + u"  ";
    }
    words.push_back(longPiece);
    text += longPiece;
    size_t units = 0;
    for (const std::u16string& w : words) units += w.size();
    VariableStore d;
    ASSERT_TRUE(dissectRP(d, 2, 0, StrStoreW(text.c_str()), nullptr, 0));
    const VariableArrayStore& a = *d.array;
    ASSERT_TRUE(a.holdsPieces());
    ASSERT_EQ(a.length, words.size());
    const size_t unitBytes = extra == u"x" ? 1 : 2;
    EXPECT_LT(a.pieceBytes(), units * unitBytes + words.size() * 2);
    EXPECT_LE(a.placesHeld(), 4u);
    std::u16string buffer;
    for (uint32_t i = 0; i < a.length; ++i) ASSERT_EQ(a.pieceText(i, buffer), words[i]) << i;
    // A copy holds pieces too.
    VariableStore copy = d;
    ASSERT_TRUE(copy.array->holdsPieces());
    EXPECT_EQ(copy.array->pieceText(100000, buffer), longPiece);
  }
}

// A script that only reads the pieces (by index, in loops, as arguments, as keys, as JSON, in a
// copy) leaves the array holding pieces; a change, or a read past the last piece (which makes an
// element there), gives it elements, each as the piece was.
TEST(Dissect, ReadingPiecesKeepsThemAndAChangeMakesElements) {
  struct Case {
    const char* name;
    std::u16string body;
    bool keeps;
  } cases[] = {
      {"element read", u"$x = $w[1] + $w[0];", true},
      {"read in a loop and counted", u"$n = $w.arrayLength(); for ($i = 0; $i < $n; $i++) { $c[$w[$i]]++; }", true},
      {"argument and comparison", u"$n = strlen($w[2]); $e = $w[3] == \"d\"; $g = getMidString($w[0], 0, 1);", true},
      {"JSON and copies", u"$j = json_encode($w); $b = $w; $m[0] = $w; $z = $m[0][2];", true},
      {"element written", u"$w[1] = 5;", false},
      {"element appended", u"$w[] = 5;", false},
      {"key added", u"$w[\"k\"] = 5;", false},
      {"read past the last piece", u"$x = $w[9];", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeScriptJob job;
    job.runText(u"$w = dissect(2, \"a b c d\"); " + c.body);
    const SymbolEntry* w = job.interpreter.globals.findValue(u"w", 1);
    ASSERT_TRUE(w && w->value.isArray());
    EXPECT_EQ(w->value.array->holdsPieces(), c.keeps);
    // The pieces no statement changed read as before, either way.
    VariableStore scratch;
    const VariableStore* first = w->value.array->valueAt(0, scratch);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->stringView(), u"a");
    const VariableStore* third = w->value.array->valueAt(2, scratch);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->stringView(), u"c");
  }
}

// Pieces come back as they were stored, in each form the units are kept in: all of one byte, a
// few above U+00FF among them (kept aside: at a piece's start and end, in long pieces, past a group
// of offsets), and many of them; and a copy of the pieces too.
TEST(TextPieces, PiecesComeBackAsStoredInEveryForm) {
  const std::u16string longNarrow(300, u'a');
  std::u16string longMixed(400, u'b');
  longMixed[0] = u'\u2603';
  longMixed[299] = u'\u20ac';
  longMixed[399] = u'\u00e9';
  std::vector<std::vector<std::u16string>> lists = {
      {u"ab", u"", u"c\u00ff", longNarrow, u"x"},
      {u"\u2603ab", u"cd\u20ac", longMixed, u"plain", u"", u"\u00e9t\u00e9", longNarrow, u"e\u2014f"},
      {u"\u2603\u2603", u"\u20ac", u"a\u2014", u"\u4e2d\u6587"},
  };
  // Many short pieces, one in forty with a unit above U+00FF.
  std::vector<std::u16string> many;
  for (int i = 0; i < 1000; ++i) many.push_back(i % 40 == 7 ? u"w\u2603" + std::u16string(i % 5, u'z') : u"word" + std::u16string(i % 3, u'q'));
  lists.push_back(many);
  for (const auto& list : lists) {
    TextPieces::Measure m;
    for (const auto& piece : list) m.add(piece);
    std::unique_ptr<TextPieces> pieces = TextPieces::make(m);
    for (const auto& piece : list) pieces->append(piece);
    const std::unique_ptr<TextPieces> copy = pieces->clone();
    ASSERT_EQ(pieces->size(), list.size());
    std::u16string buffer;
    for (uint32_t i = 0; i < list.size(); ++i) {
      EXPECT_EQ(pieces->pieceLength(i), list[i].size()) << i;
      EXPECT_EQ(pieces->copyPiece(i, buffer), list[i]) << i;
      EXPECT_EQ(copy->copyPiece(i, buffer), list[i]) << i;
    }
  }
  // A few units above U+00FF keep the pieces at about a byte a unit.
  TextPieces::Measure m;
  for (const auto& piece : many) m.add(piece);
  EXPECT_LT(TextPieces::make(m)->bytes(), m.units * 3 / 2 + 1024);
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
