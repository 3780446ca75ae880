// The passes after classification, checked through the token dump: negative literals, joined
// string constants, pre-parsed argument lists, dropped call parentheses, sigil resolution,
// chained string operands, compaction of removed tokens and linked elseif chains.
#include <gtest/gtest.h>

#include <string>

#include "script/programstore.h"
#include "tokendump.h"

using tokendump::dump;
using tokendump::errorText;
using tokendump::utf8;

namespace {

struct PassCase {
  std::u16string src;
  std::string tokens;
};

void expectDumps(std::initializer_list<PassCase> cases) {
  for (const auto& c : cases) {
    QZProgramStore p;
    p.tokenize(StrStoreW(c.src), 0);
    EXPECT_EQ(errorText(p), "") << utf8(c.src);
    EXPECT_EQ(dump(p), c.tokens) << utf8(c.src);
  }
}

TEST(ScriptTokenPasses, NegativeLiterals) {
  expectDumps({
      {u"( -5 )", "34:(/link=2 32:5/val=-5 47:)"},
      {u"x - 5", "1:x 40:-/op 32:5/val=5"},
      {u"$a == -1", "50:$ 1:a 21:==/op/cmp 32:1/val=-1"},
      {u"-5", "40:-/op 32:5/val=5"},
      {u"a = -5", "1:a 2:= 40:-/op 32:5/val=5"},
      {u"return -5", "132:return 40:-/op 32:5/val=5"},
      {u"g(1, -2)", "1:g/call 34:(/link=5 32:1/val=1 19:, 32:2/val=-2 47:)"},
      {u"a && -TRUE", "1:a 38:&&/op/log 32:TRUE/val=-1"},
      {u"a < -0x10", "1:a 36:</op/cmp 32:0x10/val=-16"},
      {u"(-1.5)", "34:(/link=3 40:-/op 24:1.5/float=1.5 47:)"},  // floats are never folded
      {u"(- x)", "34:(/link=3 40:-/op 1:x 47:)"},
      {u"(-2147483648)", "34:(/link=2 32:2147483648/val=-2147483647 47:)"},
  });
}

TEST(ScriptTokenPasses, ConstantStringsAreJoined) {
  expectDumps({
      {u"x = \"a\" + \"b\";", "1:x 2:= 45:\"ab\" 49:;"},
      {u"x = \"a\" + 'b' + \"c\";", "1:x 2:= 45:\"abc\" 49:;"},
      {u"x = \"a\" + $y;", "1:x 2:= 45:\"a\" 44:+/op 51:$ 1:y 49:;"},
      {u"x = 1 + 2;", "1:x 2:= 32:1/val=1 44:+/op 32:2/val=2 49:;"},
      {u"g(\"a\" + \"b\", 'c')", "1:g/call 34:(/link=5 45:\"ab\"/whole 19:, 45:'c'/whole 47:)"},
      // Removed tokens between the parts, and a run of joins that ends at a non-string.
      {u"x = \"a\" @ + \"b\" + @ 'c' + 1 + \"d\" + \"e\";", "1:x 2:= 45:\"abc\" 44:+/op 32:1/val=1 44:+/op 45:\"de\" 49:;"},
  });
  // A long run of joins makes one literal.
  std::u16string text = u"x = \"0\"";
  std::u16string joined = u"0";
  for (int i = 1; i < 20000; ++i) {
    text += u" + \"" + std::u16string(1, char16_t(u'0' + i % 10)) + u"\"";
    joined += char16_t(u'0' + i % 10);
  }
  QZProgramStore p;
  p.tokenize(StrStoreW((text + u";").c_str()), 0);
  EXPECT_EQ(errorText(p), "");
  ASSERT_EQ(p.tokenCount, 4u);
  EXPECT_EQ(std::u16string(p.tokenAt(2)->text().view()), joined);
}

TEST(ScriptTokenPasses, IntegerArgumentListsArePreparsed) {
  expectDumps({
      {u"getValueInt(3)", "91:getValueInt/call/args/ints=3"},
      {u"getValueString(1, -2, TRUE);", "92:getValueString/call/args/ints=1,-2,1 49:;"},
      {u"getValueInt($x)", "91:getValueInt/call 34:(/link=4 51:$ 1:x 47:)"},
      {u"getValueInt(1, $x)", "91:getValueInt/call/ints=1 34:(/link=4 51:$ 1:x 47:)"},
      {u"getValueInt()", "91:getValueInt/call 34:(/link=2 47:)"},
      {u"getValueInt(1.5)", "91:getValueInt/call 34:(/link=3 24:1.5/float=1.5 47:)"},
      {u"getValueInt", "91:getValueInt"},
  });
  // A list of 100,000 literals is taken whole into the call.
  std::u16string text = u"$v = getValueInt(0";
  for (int i = 1; i < 100000; ++i) {
    const std::string n = std::to_string(i);
    text += u", " + std::u16string(n.begin(), n.end());
  }
  QZProgramStore p;
  p.tokenize(StrStoreW((text + u");").c_str()), 0);
  EXPECT_EQ(errorText(p), "");
  ASSERT_EQ(p.tokenCount, 5u);
  const QZScriptToken* call = p.tokenAt(3);
  ASSERT_TRUE(call->extra() && call->extra()->intParams);
  const IntStoreW& ints = *call->extra()->intParams;
  ASSERT_EQ(ints.count, 100000u);
  EXPECT_EQ(ints.items[0], 0);
  EXPECT_EQ(ints.items[54321], 54321);
  EXPECT_EQ(ints.items[99999], 99999);
}

TEST(ScriptTokenPasses, CallFormBuiltinsLoseTheirParenthesis) {
  expectDumps({
      {u"toInt(\"5\")", "149:toInt/call 45:\"5\"/whole 47:)"},
      {u"toUpper(x, y)", "153:toUpper/call 1:x 19:, 1:y 47:)"},
      {u"stripos(a) getStringStartIndex(b)", "142:stripos/call 1:a 47:) 142:getStringStartIndex/call 1:b 47:)"},
      {u"isSet(x) isSetAny(y)", "106:isSet/call 1:x 47:) 107:isSetAny/call 1:y 47:)"},
      // White space before the "(" does not matter; strlen is not one of them.
      {u"toInt (x) strlen(y)", "149:toInt/call 1:x 47:) 143:strlen/call 34:(/link=6 1:y 47:)"},
      {u"toInt x", "149:toInt 1:x"},
  });
}

TEST(ScriptTokenPasses, SetToVarTakesItsFirstArgumentWithOrWithoutSigil) {
  QZProgramStore a, b;
  a.tokenize(StrStoreW(u"setToVar($x, 1)"), 0);
  b.tokenize(StrStoreW(u"setToVar(x, 1)"), 0);
  EXPECT_EQ(dump(a), "137:setToVar/call 34:(/link=5 1:x 19:, 32:1/val=1 47:)");
  EXPECT_EQ(dump(a), dump(b));
}

TEST(ScriptTokenPasses, SigilsLearnWhetherTheyReadOrAssign) {
  expectDumps({
      {u"$x = 5", "52:$ 1:x 2:= 32:5/val=5"},
      {u"$x;", "51:$ 1:x 49:;"},
      {u"g($a, #b)", "1:g/call 34:(/link=7 51:$ 1:a 19:, 51:# 1:b 47:)"},
      {u"if ($x) { }", "95:if/call 34:(/link=4 51:$ 1:x 47:) 33:{/link=6 46:}"},
      {u"$x + 1", "50:$ 1:x 44:+/op 32:1/val=1"},
      {u"$x[0]", "50:$ 1:x 35:[ 32:0/val=0 48:]"},
      {u"$x += 1", "50:$ 1:x 12:+= 32:1/val=1"},
      {u"$_y = 1", "52:$ 1:_y 2:= 32:1/val=1"},
      {u"$x", "50:$ 1:x"},
      {u"$ 5;", "50:$ 32:5/val=5 49:;"},
  });
}

TEST(ScriptTokenPasses, StringRightOperandsAreChained) {
  expectDumps({
      {u"if ($a == \"x\") { }", "95:if/call 34:(/link=5 50:$ 1:a 21:==/op/cmp/chain=45:\"x\" 47:) 33:{/link=7 46:}"},
      {u"$a != 'y' { }", "50:$ 1:a 31:!=/op/cmp/chain=45:'y' 33:{/link=4 46:}"},
      {u"$a <> 'y' { }", "50:$ 1:a 31:<>/op/cmp/chain=45:'y' 33:{/link=4 46:}"},
      {u"($a == \"x\" && $b)",
       "34:(/link=8 50:$ 1:a 21:==/op/cmp 45:\"x\" 38:&&/op/log 51:$ 1:b 47:)"},
      {u"($a === \"x\")", "34:(/link=5 50:$ 1:a 28:===/op 45:\"x\"/whole 47:)"},
  });
}

TEST(ScriptTokenPasses, CompactionKeepsBracketLinks) {
  // Removed tokens ("@", the "-" of a literal, joined strings) must not shift the partners.
  expectDumps({
      {u"@ ( @ a @ ) @ { @ }", "34:(/link=2 1:a 47:) 33:{/link=4 46:}"},
      {u"h(-1, \"a\" + \"b\") { g(getValueInt(2)) }",
       "1:h/call 34:(/link=5 32:1/val=-1 19:, 45:\"ab\"/whole 47:) 33:{/link=11 1:g/call 34:(/link=10 "
       "91:getValueInt/call/args/ints=2 47:) 46:}"},
  });
}

TEST(ScriptTokenPasses, ElseIfChainsLinkToTheirLastBlock) {
  expectDumps({
      {u"if (a) { } elseif (b) { } else { }",
       "95:if/call 34:(/link=3 1:a 47:) 33:{/link=5 46:} 76:elseif/link=14/call 34:(/link=9 1:b 47:) "
       "33:{/link=11 46:} 75:else/link=14 33:{/link=14 46:}"},
      {u"if (a) { } elseif (b) { x; } elseif (c) { } y;",
       "95:if/call 34:(/link=3 1:a 47:) 33:{/link=5 46:} 76:elseif/link=19/call 34:(/link=9 1:b 47:) "
       "33:{/link=13 1:x 49:; 46:} 76:elseif/link=19/call 34:(/link=17 1:c 47:) 33:{/link=19 46:} 1:y 49:;"},
      // Without an elseif nothing is linked.
      {u"if (a) { } else { }",
       "95:if/call 34:(/link=3 1:a 47:) 33:{/link=5 46:} 75:else 33:{/link=8 46:}"},
      // Nested blocks: the outer chain ends at its own last brace.
      {u"if (a) { } elseif (b) { if (c) { } elseif (d) { } }",
       "95:if/call 34:(/link=3 1:a 47:) 33:{/link=5 46:} 76:elseif/link=23/call 34:(/link=9 1:b 47:) "
       "33:{/link=23 95:if/call 34:(/link=14 1:c 47:) 33:{/link=16 46:} 76:elseif/link=22/call "
       "34:(/link=20 1:d 47:) 33:{/link=22 46:} 46:}"},
  });
}

TEST(ScriptTokenPasses, ElseIfWithoutBlockIsAnError) {
  // The report shows the else or elseif that lacks its block, wherever it stands.
  std::u16string manyLines;
  for (int i = 0; i < 300; ++i) manyLines += u"$x = 1;\n";
  const std::pair<std::u16string, std::string> cases[] = {
      {u"if (a) { } elseif (b)",
       "2016092101: missing token or statement block after 'else' or 'elseif' (source: ...if (a) { }  [[[ elseif ]]] "
       " (b)...)"},
      {u"x; if (a) { } elseif (b) { } else",
       "2016092101: missing token or statement block after 'else' or 'elseif' (source: ...x; if (a) { } elseif (b) "
       "{ }  [[[ else ]]] ...)"},
      {manyLines + u"if (a) { } elseif (b) $y = 2;\n",
       "2016092101: missing token or statement block after 'else' or 'elseif' (source: ...= 1; $x = 1; $x = 1; $x = 1; "
       "if (a) { }  [[[ elseif ]]]  (b) $y = 2; ...)"},
  };
  for (const auto& c : cases) {
    QZProgramStore p;
    p.tokenize(StrStoreW(c.first), 1);
    EXPECT_EQ(errorText(p), c.second) << utf8(c.first);
    EXPECT_EQ(p.functions, nullptr);
  }
}

TEST(ScriptTokenPasses, PassesDoNotRunAfterAnError) {
  QZProgramStore p;
  p.tokenize(StrStoreW(u"(-5) \"a\" + \"b\" {"), 0);
  EXPECT_EQ(p.errors->code, 2011062901);
  // Only the resolution pass still runs: "b" stands before a "{" and is marked as a whole argument.
  EXPECT_EQ(dump(p), "34:(/link=3 40:- 32:5/val=5 47:) 45:\"a\" 44:+ 45:\"b\"/whole 33:{");
}

}  // namespace
