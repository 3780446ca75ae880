// The check routines behind checkArray, checkString and checkStringEx: the number test's flags
// and codes, the number check of arrays, the pattern check on hostile texts, and the engine's
// judgement of checkString bit 0x40000.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/strsearch.h"
#include "script/checks.h"
#include "script/interpreter.h"
#include "script/variablearraystore.h"
#include "tools/orvane-script/scriptrunner.h"

namespace {

int32_t numberCode(int32_t flags, const char16_t* text) {
  InterpreterW it;
  ErrorStoreW errors;
  StrStoreW t(text);
  int32_t answer = checkStringExRP(it, errors, flags, 10, &t, nullptr);
  EXPECT_FALSE(errors.isSet);
  return answer;
}

TEST(CheckStringEx, NumberTestFlagsAndCodes) {
  struct Row {
    int32_t flags;
    const char16_t* text;
    int32_t answer;
  };
  const Row rows[] = {
      {0x000, u"12", 1},      {0x000, u"-1", 0},      {0x004, u"-1", 1},      {0x000, u"1.5", 0},
      {0x010, u"1.5", 1},     {0x010, u"5.", 1},      {0x010, u".5", 1},      {0x014, u"-1.5", 1},
      {0x000, u" 1", 0},      {0x001, u" 1", 1},      {0x002, u"1 ", 1},      {0x040, u"5%", 1},
      {0x000, u"1e3", 0},     {0x100, u"12", 0},      {0x104, u"1-", -2},     {0x104, u"--1", -2},
      {0x114, u"1.2.3", -3},  {0x108, u"1", -4},      {0x120, u"1", -5},      {0x180, u"1", -6},
      {0x1A8, u"1", -6},      {0x128, u"1", -5},      {0x100, u"12px", -7},   {0x500, u"12px", 0},
      {0x100, u"", -8},       {0x104, u"-", -8},      {0x3C0, u"150%", 1},    {0x340, u"50%", 0},
      {0x140, u"150%", 0},    {0x1C0, u"150%", 0},
  };
  for (const Row& r : rows)
    EXPECT_EQ(numberCode(r.flags, r.text), r.answer) << "flags 0x" << std::hex << r.flags;
  // A missing text is read as empty when the auxiliary pointer is given, so the check sees no
  // digits rather than no text; with neither, the input error is recorded and the answer is 1.
  InterpreterW it;
  ErrorStoreW errors;
  int aux = 0;
  EXPECT_EQ(checkStringExRP(it, errors, 0x100, 10, nullptr, &aux), -8);
  EXPECT_FALSE(errors.isSet);
  EXPECT_EQ(checkStringExRP(it, errors, 0x100, 10, nullptr, nullptr), 1);
  EXPECT_EQ(errors.code, kCheckInputError);
  EXPECT_EQ(errors.formatted(), u"2006051203: checkStringExRP(): string and auxptr are both NULL");
  // The absent-text code itself belongs to the number reader.
  EXPECT_EQ(checkNumberText(nullptr, 0x100, nullptr), -9);
}

VariableStore arrayOf(const std::vector<VariableStore>& elements) {
  VariableStore a;
  a.setType(VariableStore::typeArray);
  for (const VariableStore& e : elements) *a.getElementAt(a.array->length) = e;
  return a;
}

TEST(CheckArray, NumbersKindOnTheRoutine) {
  auto s = [](const char16_t* t) { return VariableStore::fromString(t); };
  struct Row {
    int32_t flags;
    VariableStore value;
    int32_t answer;
  };
  const Row rows[] = {
      {0, arrayOf({s(u"1"), s(u"-2.5"), s(u".5"), s(u"5.")}), 1},
      {0, arrayOf({}), 1},
      {0, arrayOf({s(u" 1")}), 0},
      {1, arrayOf({s(u" 1")}), 1},
      {1, arrayOf({s(u"1\t")}), 0},
      {2, arrayOf({s(u"1\t")}), 1},
      {3, arrayOf({s(u"\f1\r\n")}), 1},
      {3, arrayOf({s(u"\v1")}), 0},  // vertical tab is not among the white space allowed
      {0, arrayOf({s(u"1"), s(u"1e3")}), 0},
      {0, arrayOf({s(u"+5")}), 0},
      {0, arrayOf({s(u"-")}), 0},
      {0, arrayOf({s(u".")}), 0},
      {0, arrayOf({s(u"")}), 0},
      {0, arrayOf({s(u"1-")}), 0},
      {0, arrayOf({s(u"1.2.3")}), 0},
      {0, arrayOf({s(u"1"), VariableStore::fromInt(2)}), 0},
      {0, arrayOf({VariableStore::fromDouble(2.5)}), 0},
      {0, arrayOf({s(u"12%")}), 0},
  };
  InterpreterW it;
  for (size_t i = 0; i < std::size(rows); ++i) {
    ErrorStoreW errors;
    EXPECT_EQ(checkArrayRP(it, errors, rows[i].flags, 13, rows[i].value), rows[i].answer) << "row " << i;
    EXPECT_FALSE(errors.isSet);
  }
  // A hole answers 0.
  VariableStore holes;
  holes.setType(VariableStore::typeArray);
  holes.getElementAt(1)->setUnicodeStringValue(u"3");
  ErrorStoreW errors;
  EXPECT_EQ(checkArrayRP(it, errors, 0, 13, holes), 0);
  // Not an array: the input error, whatever the kind.
  EXPECT_EQ(checkArrayRP(it, errors, 0, 2, VariableStore::fromString(u"1")), 0);
  EXPECT_EQ(errors.formatted(), u"2006051203: checkArrayRP(): variable is not an array");
}

int32_t patternAnswer(InterpreterW& it, const std::u16string& text, std::u16string* details) {
  ErrorStoreW errors;
  StrStoreW t(text);
  SymbolEntry* d = it.globals.getOrAddValue(u"checkstringex74details", 0);
  d->value.setUnicodeStringValue(u"untouched");
  int32_t answer = checkStringExRP(it, errors, 0, 74, &t, nullptr);
  EXPECT_FALSE(errors.isSet);
  *details = std::u16string(d->value.stringView());
  return answer;
}

TEST(CheckStringEx, PatternCheckOnHostileTexts) {
  InterpreterW it;
  std::u16string details;
  EXPECT_EQ(patternAnswer(it, u"(a|a)*b", &details), 1);
  EXPECT_EQ(details, u"untouched");
  const PatternChecker* checker = it.patternChecker.get();
  ASSERT_NE(checker, nullptr);

  // Nesting deeper than the compiler takes: its message, no crash.
  std::u16string deep = std::u16string(5000, u'(') + u"a" + std::u16string(5000, u')');
  EXPECT_EQ(patternAnswer(it, deep, &details), 0);
  EXPECT_FALSE(details.empty());
  EXPECT_NE(details, u"untouched");

  // Nesting the compiler takes, each level quantified: answered either way.
  std::u16string nested;
  for (int i = 0; i < 200; ++i) nested += u"(?:a|";
  nested += u"b";
  for (int i = 0; i < 200; ++i) nested += u")*";
  int32_t a = patternAnswer(it, nested, &details);
  EXPECT_TRUE(a == 0 || a == 1);

  // 10,000 units that compile but that the checker must refuse at the end: the checker's
  // repeated groups could backtrack without end, so it stops at its limits and says so, or
  // refuses outright.
  std::u16string longText(9999, u'a');
  longText += u'{';
  EXPECT_EQ(patternAnswer(it, longText, &details), 0);
  EXPECT_TRUE(details.empty() || details == u"regular expression too complex to check");

  std::u16string alternatives;
  for (int i = 0; i < 2500; ++i) alternatives += u"a|b|";
  alternatives += u"c";
  EXPECT_EQ(patternAnswer(it, alternatives, &details), 1);

  // The checker is compiled once and kept.
  EXPECT_EQ(it.patternChecker.get(), checker);
}

// An engine that answers key 25012 with a fixed value and a return value that means nothing.
class JudgingEngine : public ScriptEngine {
 public:
  int32_t out = 0, ret = 0, calls = 0, lastKey = 0;
  std::u16string lastText;
  int32_t getInteger5W(int32_t key, const std::u16string& text, int32_t* o) override {
    ++calls;
    lastKey = key;
    lastText = text;
    *o = out;
    return ret;
  }
};

TEST(CheckString, EngineJudgementReplacesTheAnswer) {
  InterpreterW it;
  JudgingEngine engine;
  it.engine = &engine;
  StrStoreW text(u" http://example.org/ ");
  engine.out = 1;
  engine.ret = -1;
  EXPECT_EQ(checkStringRP(it, 0x40000, text), 1);
  EXPECT_EQ(engine.lastKey, 25012);
  EXPECT_EQ(engine.lastText, u" http://example.org/ ");
  engine.out = 0;
  engine.ret = 1;
  // Bits 0x1 and 0x2 found white space; the engine's 0 replaces their answer.
  EXPECT_EQ(checkStringRP(it, 0x40003, text), 0);
  // A later bit may still set the answer.
  EXPECT_EQ(checkStringRP(it, 0xC0000, text), 1);
  EXPECT_EQ(engine.calls, 3);
  // An empty text is passed as such.
  EXPECT_EQ(checkStringRP(it, 0x40000, StrStoreW()), 0);
  EXPECT_EQ(engine.lastText, u"");

  InterpreterW without;
  EXPECT_EQ(checkStringRP(without, 0x40003, text), 0);
}

TEST(CheckString, EngineJudgementThroughTheBuiltin) {
  FakeScriptJob job;
  JudgingEngine engine;
  engine.out = 1;
  engine.ret = 0;
  job.interpreter.engine = &engine;
  job.runText(u"$r = checkString(262144, \"https://example.org/\");");
  ASSERT_FALSE(job.scriptErrors.isSet);
  SymbolEntry* r = job.interpreter.globals.findValue(u"r", 1);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->value.type, VariableStore::typeInteger);
  EXPECT_EQ(r->value.intValue, 1);
  EXPECT_EQ(engine.lastText, u"https://example.org/");
}

}  // namespace
