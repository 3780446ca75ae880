// The binary operators on integers take one of several ways through the evaluator: a chain of
// integer reads and literals is computed without values, operands that are built-in calls go
// through the operator step, and a statement whose value is discarded gives its left variable
// no value at all. Every way must give the same answer.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "script/interpreter.h"

namespace {

struct ScriptRun {
  InterpreterW it;
  ErrorStoreW errors;
  explicit ScriptRun(const std::u16string& text) {
    it.program = std::make_unique<QZProgramStore>();
    it.program->tokenize(StrStoreW(text.c_str()), QZProgramStore::buildFunctionTable);
    VariableStore result;
    it.executeFunction(result, errors, StrStoreW(u"main"), -1, 0);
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

}  // namespace
