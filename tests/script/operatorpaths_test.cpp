// The ways through the evaluator that must agree. The binary operators on integers: a chain of
// integer reads and literals is computed without values, operands that are built-in calls go
// through the operator step, and a statement whose value is discarded gives its left variable no
// value at all. Indexed variables: "$a[...]" runs from its compiled steps, while the same reference
// with a computed name, "$("a")[...]", is read from its tokens step by step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "script/interpreter.h"
#include "script/scriptcode.h"
#include "script/variablearraystore.h"

namespace {

struct ScriptRun {
  InterpreterW it;
  ErrorStoreW errors;
  explicit ScriptRun(const std::u16string& text) {
    it.program = std::make_unique<QZProgramStore>();
    it.program->tokenize(StrStoreW(text.c_str()), QZProgramStore::buildFunctionTable);
    VariableStore result;
    it.executeFunction(result, errors, u"main", -1, 0);
  }
  int32_t integer(const char16_t* name) {
    SymbolEntry* e = it.globals.findValue(name, static_cast<uint32_t>(std::char_traits<char16_t>::length(name)));
    EXPECT_TRUE(e && e->value.type == VariableStore::typeInteger) << std::string(name, name + 1);
    return e && e->value.type == VariableStore::typeInteger ? e->value.intValue : INT32_MIN;
  }
};

std::u16string number(int32_t v) {
  // A negative number is written as a difference: the language has no negative literals.
  const std::string s = v < 0 ? "((0 - " + std::to_string(-int64_t(v) - 1) + ") - 1)" : std::to_string(v);
  return std::u16string(s.begin(), s.end());
}

int32_t expected(const std::u16string& op, int32_t a, int32_t b) {
  const auto u = [](int32_t x) { return static_cast<uint32_t>(x); };
  if (op == u"+") return static_cast<int32_t>(u(a) + u(b));
  if (op == u"-") return static_cast<int32_t>(u(a) - u(b));
  if (op == u"*") return static_cast<int32_t>(u(a) * u(b));
  if (op == u"&") return a & b;
  if (op == u"|") return a | b;
  if (op == u"^") return a ^ b;
  if (op == u"<<") return static_cast<int32_t>(u(a) << (u(b) & 31u));
  if (op == u">>") return a >> (u(b) & 31u);
  if (op == u"==") return a == b;
  if (op == u"!=" || op == u"<>") return a != b;
  if (op == u"<") return a < b;
  if (op == u"<=") return a <= b;
  if (op == u">") return a > b;
  if (op == u">=") return a >= b;
  if (op == u"&&") return a != 0 && b != 0;
  if (op == u"||") return a != 0 || b != 0;
  if (op == u"===") return a == b;
  if (op == u"!==") return a != b;
  ADD_FAILURE() << "no operator";
  return 0;
}

TEST(OperatorPaths, EveryIntegerOperatorAgreesOnEveryWay) {
  const char16_t* ops[] = {u"+",  u"-",  u"*", u"&",  u"|",  u"^",  u"<<", u">>", u"==",  u"!=",
                           u"<>", u"<",  u"<=", u">", u">=", u"&&", u"||", u"===", u"!=="};
  const int32_t pairs[][2] = {{7, 3},   {-7, 2}, {2147483647, 2}, {1, 33}, {0, 5},
                              {-8, 1},  {5, 5},  {-2147483647 - 1, 1}, {3, 0}};
  for (const char16_t* opText : ops) {
    const std::u16string op(opText);
    for (const auto& pair : pairs) {
      const int32_t a = pair[0], b = pair[1];
      const std::u16string A = number(a), B = number(b);
      // fast: integer variables and literals; steps: built-in operands; literals; mixed; and the
      // value of a function whose last statement is the bare expression (its left variable gives
      // nothing, so the operator works on the 10 the assignment before it left).
      const std::u16string text = u"function bare() { $ten = 10; $a " + op + u" $b; }\n" +
                                  u"function main() { $a = " + A + u"; $b = " + B + u";\n" +
                                  u"$fast = $a " + op + u" $b;\n" +
                                  u"$steps = toInt($a) " + op + u" toInt($b);\n" +
                                  u"$literal = " + A + u" " + op + u" " + B + u";\n" +
                                  u"$mixed = $a " + op + u" toInt($b);\n" +
                                  u"$bare = bare(); }";
      ScriptRun run(text);
      const std::string where = std::string(op.begin(), op.end()) + " " + std::to_string(a) + " " + std::to_string(b);
      ASSERT_FALSE(run.errors.isSet) << where;
      const int32_t want = expected(op, a, b);
      EXPECT_EQ(run.integer(u"fast"), want) << where;
      EXPECT_EQ(run.integer(u"steps"), want) << where;
      EXPECT_EQ(run.integer(u"literal"), want) << where;
      EXPECT_EQ(run.integer(u"mixed"), want) << where;
      EXPECT_EQ(run.integer(u"bare"), expected(op, 10, b)) << where;
    }
  }
}

// The text of a global as JSON, or "absent".
std::string jsonOf(InterpreterW& it, const char16_t* name) {
  SymbolEntry* e = it.globals.findValue(name, static_cast<uint32_t>(std::char_traits<char16_t>::length(name)));
  if (!e) return "absent";
  StrStoreW text;
  e->value.toJson(text, false);
  const std::u16string u = text.toU16String();
  return std::string(u.begin(), u.end()) + " type " + std::to_string(e->value.type);
}

// What a run left: the error (its code, and its text up to the source excerpt, which shows the
// reference as written) and the globals the cases use.
std::string outcome(const std::u16string& body) {
  std::unique_ptr<ScriptRun> ran;
  try {
    ran = std::make_unique<ScriptRun>(u"function main() { " + body + u" }");
  } catch (const Exception& e) {
    const std::u16string m = e.message();
    return "exception " + std::string(m.begin(), m.end());
  }
  ScriptRun& run = *ran;
  std::string out;
  if (run.errors.isSet) {
    const std::u16string m = run.errors.message ? run.errors.message->toU16String() : std::u16string();
    const std::u16string text = m.substr(0, m.find(u" (source:"));
    out += "error " + std::to_string(run.errors.code) + " " + std::string(text.begin(), text.end()) + "\n";
  }
  for (const char16_t* name : {u"a", u"r", u"i", u"k", u"s"}) out += jsonOf(run.it, name) + "\n";
  return out;
}

TEST(OperatorPaths, IndexedVariablesAgreeWithReferencesReadFromTheirTokens) {
  // "A" stands for the array's name as written: "$a" or "$("a")".
  const char16_t* cases[] = {
      u"$i = 2; A[$i] = 5; A[$i + 1] = A[$i] * 2; $r = A[$i + 1] - A[$i];",
      u"A[] = 1; A[] = 2; A[5] = 6; A[] = 7; $r = A[6] + A[0];",
      u"A[\"x\"] = 1; A.y = 2; A[\"x\"] += 10; A.y++; $r = A[\"x\"] + A.y + A[0];",
      u"$k = \"k\"; $i = 3; A[$k + $i] = \"v\"; A[$k + $i] += \"w\"; $r = A[\"k3\"];",
      u"A[0][1][2] = 3; A[0][1][2] *= 7; A[0][\"n\"].m = 1; $r = A[0][1][2] + A[0][\"n\"].m;",
      u"A[1] = 4; $r = A[1] == 4 && A[1] < 5; $s = A[1] - 1; A[1]--; A[1] <<= 2;",
      u"A[2] = \"10abc\"; A[2]++; $r = A[2];",
      u"A = 7; A[1] = 2; $r = A[1];",                         // a number becomes an array
      u"A[0] = 1; $r = A[4] + 1;",                            // a read makes the element, and is an error
      u"A[0] = 1; $r = A[0 - 1];",                            // a negative index
      u"A[1.5] = 1;",                                         // an index of the wrong type
      u"A[$missing] = 1;",                                    // an undefined index
      u"A[0] += 1;",                                          // a compound on an undefined element
      u"A[16777216] = 1;",                                    // beyond the largest index
      u"A[0] = 1; $i = \"1\"; A[$i] = 2; $r = A[$i] + A[\"1\"];",  // a text index is a key
      u"A[0] = 1; A[0] = A[0] + A[0] + A[0]; $r = A[0];",
      u"A[0] = 5; $r = (A[0]) * 2; $s = 0 - A[0]; $i = !A[0];",
      u"A[0] = \"x\"; $r = A[0] + 1; $s = 1 + A[0];",
      u"A[0] = 1; A[1] = A[0] = 9; $r = A[1];",
      u"A[0] = 1; A[0] = $nothing; $r = 1;",                  // an undefined right-hand side
      u"$s = \"\"; for ($i = 0; $i < 5; $i++) { A[$i] = $i * $i; } for ($i = 4; $i >= 0; $i--) { $s += A[$i]; }",
  };
  // The two forms do take the two ways.
  for (const auto& [text, kind] : {std::pair{u"$a[$i + 1].k = 1;", CodeNode::indexed},
                                   std::pair{u"$(\"a\")[$i + 1].k = 1;", CodeNode::reference},
                                   std::pair{u"$a[0].trim();", CodeNode::reference}}) {
    QZProgramStore program;
    program.tokenize(StrStoreW(text), QZProgramStore::buildFunctionTable);
    const auto code = ScriptCode::compile(program);
    ASSERT_TRUE(code->nodeAt(0));
    EXPECT_EQ(code->nodeAt(0)->kind, kind) << std::string(text, text + 3);
  }
  // Indexes nested deeper than any limit: the nesting limit stops both the same way.
  std::u16string deep = u"A[0] = 0; ";
  for (int i = 0; i < 20000; ++i) deep += u"A[";
  deep += u"0";
  for (int i = 0; i < 20000; ++i) deep += u"]";
  deep += u" = 1; $r = 1;";
  std::vector<std::u16string> all(std::begin(cases), std::end(cases));
  all.push_back(deep);
  for (const std::u16string& c : all) {
    std::u16string compiled(c), tokens(c);
    for (size_t at = 0; (at = compiled.find(u'A', at)) != std::u16string::npos;) compiled.replace(at, 1, u"$a");
    for (size_t at = 0; (at = tokens.find(u'A', at)) != std::u16string::npos;) tokens.replace(at, 1, u"$(\"a\")");
    // Messages that quote the reference quote it as written.
    std::string fromTokens = outcome(tokens);
    for (size_t at = 0; (at = fromTokens.find("$(\"a\")", at)) != std::string::npos;) fromTokens.replace(at, 6, "$a");
    EXPECT_EQ(outcome(compiled), fromTokens) << std::string(compiled.begin(), compiled.begin() + std::min<size_t>(compiled.size(), 200));
  }
}

}  // namespace

namespace {

// The elements copied on this thread while a user function "main" runs.
uint64_t elementsCopiedBy(const std::u16string& text) {
  const uint64_t before = VariableArrayStore::elementsCopiedOnThisThread();
  ScriptRun run(text);
  const std::u16string error = run.errors.isSet ? run.errors.formatted() : std::u16string();
  EXPECT_TRUE(error.empty()) << std::string(error.begin(), error.end());
  return VariableArrayStore::elementsCopiedOnThisThread() - before;
}

}  // namespace

// An array read as a left operand or as a condition is not copied, so the operator's cost does not
// grow with the array; "+", whose outcome is the array itself, still copies it. A value given to
// a variable by a statement whose own value no one reads (in a loop, or in an event's function)
// is moved, not copied.
TEST(OperatorPaths, AnArrayOperandOrConditionIsNotCopied) {
  const std::u16string fill = u"$i = 0; while ($i < 2000) { $w[] = $i; $i++; } ";
  struct Case {
    const char* name;
    std::u16string body;
    bool copies;
  } cases[] = {
      {"left operand", u"for ($k = 0; $k < 50; $k++) { $x = $w != 5; $y = $w == 0; $z = $w < 3; }", false},
      {"left operand of a chained literal", u"for ($k = 0; $k < 50; $k++) { $x = $w == \"0\"; }", false},
      {"if", u"for ($k = 0; $k < 50; $k++) { if ($w) { $x = 1; } }", false},
      {"while", u"for ($k = 0; $k < 50; $k++) { while ($w) { $x = 1; } }", false},
      {"an array given to a second variable", u"$d = dissect(3, \"a,b,c\"); $e = $d; $ok = 1;", true},
      {"plus", u"$x = $w + 1;", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t copied = elementsCopiedBy(u"function main() { " + fill + c.body + u" }");
    if (c.copies) {
      EXPECT_GT(copied, 0u);
    } else {
      EXPECT_EQ(copied, 0u);
    }
  }
  // The moved value is the one the built-in made.
  EXPECT_EQ(elementsCopiedBy(u"function main() { $d = dissect(3, \"a,b,c\"); $n = $d.arrayLength(); }"), 0u);
}
