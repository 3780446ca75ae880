// The compiled form of token programs: what gets a node, long operator chains compiled without deep
// recursion, calls bound to the program loaded now (also from kept eval texts), and the same
// outcome from the compiled code and from the tokens on programs that stress them.
#include <gtest/gtest.h>

#include <string>

#include "script/interpreter.h"
#include "script/keywords.h"
#include "script/scriptcode.h"
#include "tools/orvane-script/scriptrunner.h"

namespace {

int32_t globalInt(FakeScriptJob& job, const char16_t* name) {
  SymbolEntry* e = job.interpreter.globals.findValue(name, 0);
  return e && e->value.type == VariableStore::typeInteger ? e->value.intValue : -999;
}

TEST(ScriptCode, NodesKnowWhereTheirExpressionEnds) {
  // Tokens: $ a = 1 + $ b ; g ( )  ;  $  c  [  1  ]  =  strlen ( "x" ) ;
  //         0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18     19 20  21 22
  QZProgramStore p;
  p.tokenize(StrStoreW(u"$a = 1 + $b; g(); $c[1] = strlen(\"x\");"), 0);
  ASSERT_FALSE(p.errors && p.errors->isSet);
  auto code = ScriptCode::compile(p);
  const CodeNode* assign = code->nodeAt(0);
  ASSERT_NE(assign, nullptr);
  EXPECT_EQ(assign->kind, CodeNode::assign);
  EXPECT_EQ(assign->end, 7u);             // at the ";"
  EXPECT_EQ(assign->afterStatement, 8u);  // past it
  ASSERT_NE(code->nodeAt(3), nullptr);
  EXPECT_EQ(code->nodeAt(3)->kind, CodeNode::intLiteral);
  ASSERT_NE(code->nodeAt(3)->op, nullptr);
  EXPECT_EQ(code->nodeAt(3)->op->code, qzcode::plus);
  const CodeNode* call = code->nodeAt(8);
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->kind, CodeNode::call);
  EXPECT_EQ(call->end, 11u);
  // An indexed variable is read from the tokens; its index expression has a node of its own.
  EXPECT_EQ(code->nodeAt(12), nullptr);
  ASSERT_NE(code->nodeAt(15), nullptr);
  // A built-in reads its own arguments: the end of its expression is not known beforehand.
  const CodeNode* builtin = code->nodeAt(18);
  ASSERT_NE(builtin, nullptr);
  EXPECT_EQ(builtin->kind, CodeNode::builtin);
  EXPECT_EQ(builtin->end, CodeNode::kDynamic);
}

TEST(ScriptCode, LongOperatorChainsCompileAndStopAtTheNestingLimitBothWays) {
  std::u16string text = u"$r = 1";
  for (int i = 0; i < 200000; ++i) text += u" + 1";
  text += u";";
  for (bool compiled : {true, false}) {
    FakeScriptJob job;
    job.interpreter.useCompiledCode = compiled;
    job.runText(text);
    EXPECT_TRUE(job.scriptErrors.isSet);
    EXPECT_EQ(job.scriptErrors.code, InterpreterW::errNestingTooDeep) << compiled;
    EXPECT_EQ(job.interpreter.nestingDepth(), 0u);
  }
}

TEST(ScriptCode, CallsFindTheFunctionsOfTheProgramLoadedNow) {
  FakeScriptJob job;
  // The eval text is kept compiled between events; its call must not keep the first program's
  // functions.
  ASSERT_TRUE(job.loadText(u"function fx() { $x = 1; } function main() { eval(\"fx();\"); }"));
  ASSERT_TRUE(job.fireEvent(u"main"));
  EXPECT_EQ(globalInt(job, u"x"), 1);
  ASSERT_TRUE(job.loadText(u"function g() { } function fx() { $x = 2; } function main() { eval(\"fx();\"); }"));
  ASSERT_TRUE(job.fireEvent(u"main"));
  EXPECT_EQ(globalInt(job, u"x"), 2);
  ASSERT_TRUE(job.loadText(u"function main() { $x = 3; eval(\"fx();\"); }"));
  job.fireEvent(u"main");
  EXPECT_NE(job.scriptErrors.getMessage()->toU16String().find(u"call to undefined function 'fx()'"), std::u16string::npos);
}

TEST(ScriptCode, CompiledCodeAndTokensAgreeOnProgramsThatStressThem) {
  // Each program leaves $r; both ways must leave the same value and the same error.
  const char16_t* programs[] = {
      u"$r = 0; for ($i = 0; $i < 50; $i++) { $r += $i * 2 - ($i % 3); if ($r > 400) { $r -= 7; } }",
      u"$r = \"\"; $n = 0; while ($n < 5) { $r += $n; $n++; } $r += -$n + !0;",
      u"$a = 5; $r = $a-- + $a++ + ($a += 2) + ($a = 1);",
      u"$r = 1; $r <<= 3; $r |= 5; $r ^= 2; $r >>= 1; $r &= 6; $r *= -3; $r /= 2;",
      u"$f = function() { $r = $r + 1; return $r * 10; }; $r = 1; $r = $f() + $f();",
      u"$r = 0; do { $r += 3; } while ($r < 10); $r = $r == \"12\";",
      u"$s = \"ab\"; $r = $s != \"AB\"; $r += $s == 'ab';",
      u"$r = 1; unDefine(\"r\"); $r += 1;",
      u"$r = 2.5; $r++;",
      u"$r = (1 + 2;",
      u"$r = 1 + $undefined;",
      u"$r = eval(\"$q = 4; $q * $q\") + eval(\"$q * $q\");",
  };
  for (const char16_t* text : programs) {
    std::u16string outcome[2];
    for (int walker = 0; walker < 2; ++walker) {
      FakeScriptJob job;
      job.interpreter.useCompiledCode = walker == 0;
      std::u16string thrown;
      try {
        job.runText(text);
      } catch (const Exception& e) {
        thrown = e.message();
      }
      StrStoreW json(0, size_t(0));
      if (SymbolEntry* e = job.interpreter.globals.findValue(u"r", 0)) e->value.toJson(json, false);
      outcome[walker] = json.toU16String() + u" | " + std::u16string(job.scriptErrors.getMessage()->view()) + u" | " +
                        thrown;
    }
    EXPECT_EQ(outcome[0], outcome[1]) << std::string(text, text + std::char_traits<char16_t>::length(text));
  }
}

}  // namespace
