// The compiled form of token programs: what gets a node, long operator chains compiled without deep
// recursion, calls bound to the program loaded now (also from kept eval texts), and the outcome
// (value, error, marked token) of programs that stress each way the compiled code has of its own.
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

// What a program leaves: $r as JSON, the script error and what escaped.
std::u16string outcomeOf(const char16_t* text) {
  FakeScriptJob job;
  std::u16string thrown;
  try {
    job.runText(text);
  } catch (const Exception& e) {
    thrown = e.message();
  }
  StrStoreW json(0, size_t(0));
  if (SymbolEntry* e = job.interpreter.globals.findValue(u"r", 0)) e->value.toJson(json, false);
  return json.toU16String() + u" | " + std::u16string(job.scriptErrors.getMessage()->view()) + u" | " + thrown;
}

// A program and what it leaves ("$r | error | escaped"): what reading its tokens one by one gave
// before every expression ran from compiled code.
struct Expected {
  const char16_t* program;
  const char16_t* outcome;
};

template <size_t N>
void expectOutcomes(const Expected (&cases)[N]) {
  for (const Expected& c : cases)
    EXPECT_EQ(outcomeOf(c.program), c.outcome)
        << std::string(c.program, c.program + std::char_traits<char16_t>::length(c.program));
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
  EXPECT_EQ(assign->afterStatement(), 8u);  // past it
  ASSERT_NE(code->nodeAt(3), nullptr);
  EXPECT_EQ(code->nodeAt(3)->kind, CodeNode::intLiteral);
  EXPECT_EQ(code->nodeAt(3)->opCode(), qzcode::plus);
  const CodeNode* call = code->nodeAt(8);
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->kind, CodeNode::call);
  EXPECT_EQ(call->end, 11u);
  // An indexed variable holds its steps, each index expression with its own node; the end of
  // the whole is known, as its right-hand side is strlen of an argument whose end is known.
  const CodeNode* indexed = code->nodeAt(12);
  ASSERT_NE(indexed, nullptr);
  EXPECT_EQ(indexed->kind, CodeNode::indexed);
  ASSERT_NE(indexed->steps(), nullptr);
  ASSERT_EQ(indexed->steps()->steps.size(), 1u);
  EXPECT_EQ(indexed->steps()->steps[0].start, 15u);
  EXPECT_EQ(indexed->steps()->steps[0].close, 16u);
  EXPECT_EQ(indexed->steps()->steps[0].node, code->nodeAt(15));
  EXPECT_EQ(indexed->child(), code->nodeAt(18));
  EXPECT_EQ(indexed->end, 22u);
  ASSERT_NE(code->nodeAt(15), nullptr);
  // strlen and getMidString take exactly their arguments and the ")": their end is known where
  // their arguments' is.
  const CodeNode* builtin = code->nodeAt(18);
  ASSERT_NE(builtin, nullptr);
  EXPECT_EQ(builtin->kind, CodeNode::builtin);
  EXPECT_EQ(builtin->end, 22u);

  // Any other built-in reads its own arguments: the end of its expression is not known beforehand,
  // nor is that of strlen and getMidString with arguments other than theirs or one of unknown end.
  struct Case {
    const char16_t* program;
    uint32_t end;
  };
  const Case cases[] = {
      // Tokens: $ d = toUpper ( "x" ) ;
      {u"$d = toUpper(\"x\");", CodeNode::kDynamic},
      {u"$d = strlen(\"x\", 2);", CodeNode::kDynamic},
      {u"$d = getMidString(\"x\", 2);", CodeNode::kDynamic},
      {u"$d = strlen(toUpper(\"x\"));", CodeNode::kDynamic},
      // Tokens: $ d = getMidString "xyz" , 1 , 1 ) ;  (its "(" removed when read)
      {u"$d = getMidString(\"xyz\", 1, 1);", 10u},
  };
  for (const Case& c : cases) {
    QZProgramStore q;
    q.tokenize(StrStoreW(c.program), 0);
    ASSERT_FALSE(q.errors && q.errors->isSet);
    auto compiled = ScriptCode::compile(q);
    const CodeNode* call = compiled->nodeAt(3);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->kind, CodeNode::builtin);
    EXPECT_EQ(call->end, c.end) << std::string(c.program, c.program + std::char_traits<char16_t>::length(c.program));
  }
}

// The tokens whose node is made only when asked for (a token that begins no expression, a ";" or
// "}" that no operator or call follows) get the node compiling would give them, once; a ";"
// that an operator follows is compiled with its tail.
TEST(ScriptCode, NodesMadeWhenAskedForAreThoseCompilingGives) {
  // Tokens: $ a = 1 ; ; { } ; +  2  ;  (  )  ;
  //         0 1 2 3 4 5 6 7 8 9  10 11 12 13 14
  QZProgramStore p;
  p.tokenize(StrStoreW(u"$a = 1;; { } ; + 2; ();"), 0);
  ASSERT_FALSE(p.errors && p.errors->isSet);
  auto code = ScriptCode::compile(p);
  ASSERT_EQ(p.tokenCount, 15u);
  struct Case {
    uint32_t at;
    CodeNode::Kind kind;
    uint32_t afterPrimary, end, afterStatement;
    bool staticTail;
  };
  constexpr uint32_t dyn = CodeNode::kDynamic;
  const Case cases[] = {
      {1, CodeNode::badToken, dyn, dyn, dyn, false},  // the name after "$"
      {2, CodeNode::badToken, dyn, dyn, dyn, false},  // "="
      {4, CodeNode::empty, 5, 5, 6, true},            // ";" before ";": takes it as a statement's
      {5, CodeNode::empty, 6, 6, 6, true},
      {7, CodeNode::empty, 8, 8, 9, true},            // "}" before ";"
      {8, CodeNode::empty, 9, 11, 12, true},          // ";" before "+": compiled with its operator
      {13, CodeNode::badToken, dyn, dyn, dyn, false}, // ")"
      {14, CodeNode::empty, 15, 15, 15, true},        // the last token
  };
  for (const Case& c : cases) {
    const CodeNode* n = code->nodeAt(c.at);
    ASSERT_NE(n, nullptr) << c.at;
    EXPECT_EQ(n, code->nodeAt(c.at)) << c.at;  // made once
    EXPECT_EQ(n->kind, c.kind) << c.at;
    EXPECT_EQ(n->start, c.at);
    EXPECT_EQ(n->token, p.tokenAt(c.at)) << c.at;
    EXPECT_EQ(n->afterPrimary, c.afterPrimary) << c.at;
    EXPECT_EQ(n->end, c.end) << c.at;
    EXPECT_EQ(n->afterStatement(), c.afterStatement) << c.at;
    EXPECT_EQ(n->staticTail(), c.staticTail) << c.at;
    EXPECT_FALSE(n->pure) << c.at;
    EXPECT_EQ(n->intDepth, 0) << c.at;
  }
  EXPECT_EQ(code->nodeAt(8)->opCode(), qzcode::plus);
  EXPECT_EQ(code->nodeAt(8)->right(), code->nodeAt(10));
  EXPECT_FALSE(code->nodeAt(4)->hasOp());
  EXPECT_EQ(code->nodeAt(12)->kind, CodeNode::paren);
  EXPECT_EQ(code->nodeAt(15), nullptr);
  expectOutcomes({
      {u"$r = 1;; $r++; ;", u"2 | (no error text) | "},
      {u"if (1) { $r = 1;; } ; $r += 2;", u"3 | (no error text) | "},
      {u"for ($i = 0; $i < 3; $i++) { ; $r[] = $i; ; }", u"[0,1,2] | (no error text) | "},
      {u"$r = 1; ; + 2; $r = 3;", u"3 | (no error text) | "},
      {u"$r = ();",
       u"null | 2012051801: bad token ')' where expression or function expected (source: ...$r = ( [[[ ) ]]] ;...) | "},
  });
}

// The "()" after a function's name (called or defined), the name after "function" and the
// "function" of a definition are read from their tokens, not as expressions: their nodes too are
// made when asked for, as compiling made them, tail included.
TEST(ScriptCode, CallParenthesesAndFunctionNamesMadeWhenAskedFor) {
  // Tokens: function g ( ) { $ n = 1 ; }  g  (  )  ;  $  r  =  g  (  )  +  1  ;
  //         0        1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23
  QZProgramStore p;
  p.tokenize(StrStoreW(u"function g() { $n = 1; } g(); $r = g() + 1;"), QZProgramStore::buildFunctionTable);
  ASSERT_FALSE(p.errors && p.errors->isSet);
  ASSERT_EQ(p.tokenCount, 24u);
  auto code = ScriptCode::compile(p);
  struct Case {
    uint32_t at;
    CodeNode::Kind kind;
    uint32_t afterPrimary, end, afterStatement;
    int32_t op;             // the operator's code, 0 for none
    uint32_t right;         // the token of the right operand's node, 0 for none
  };
  const Case cases[] = {
      {1, CodeNode::call, 4, 4, 4, 0, 0},       // the name after "function"
      {2, CodeNode::paren, 4, 4, 4, 0, 0},      // its "()"
      {12, CodeNode::paren, 14, 14, 15, 0, 0},  // a call statement's "()"
      {19, CodeNode::paren, 21, 23, 24, qzcode::plus, 22},  // with an operator after it
      {11, CodeNode::call, 14, 14, 15, 0, 0},   // the calls themselves, compiled
      {18, CodeNode::call, 21, 23, 24, qzcode::plus, 22},
  };
  for (const Case& c : cases) {
    const CodeNode* n = code->nodeAt(c.at);
    ASSERT_NE(n, nullptr) << c.at;
    EXPECT_EQ(n, code->nodeAt(c.at)) << c.at;  // made once
    EXPECT_EQ(n->kind, c.kind) << c.at;
    EXPECT_EQ(n->start, c.at);
    EXPECT_EQ(n->token, p.tokenAt(c.at)) << c.at;
    EXPECT_EQ(n->child(), nullptr) << c.at;
    EXPECT_EQ(n->afterPrimary, c.afterPrimary) << c.at;
    EXPECT_EQ(n->end, c.end) << c.at;
    EXPECT_EQ(n->afterStatement(), c.afterStatement) << c.at;
    EXPECT_TRUE(n->staticTail()) << c.at;
    EXPECT_FALSE(n->pure) << c.at;
    EXPECT_EQ(n->intDepth, 0) << c.at;
    EXPECT_EQ(n->opCode(), c.op) << c.at;
    EXPECT_EQ(n->right(), c.right ? code->nodeAt(c.right) : nullptr) << c.at;
    if (n->kind == CodeNode::call) EXPECT_EQ(n->boundCode, 0u) << c.at;
  }
  // The "function" of a definition: a built-in node without arguments or tail, made once.
  const CodeNode* definition = code->nodeAt(0);
  ASSERT_NE(definition, nullptr);
  EXPECT_EQ(definition, code->nodeAt(0));
  EXPECT_EQ(definition->kind, CodeNode::builtin);
  EXPECT_EQ(definition->start, 0u);
  EXPECT_EQ(definition->token, p.tokenAt(0));
  EXPECT_EQ(definition->args(), nullptr);
  EXPECT_EQ(definition->loop(), nullptr);
  EXPECT_EQ(definition->loopCode, nullptr);
  EXPECT_EQ(definition->child(), nullptr);
  EXPECT_FALSE(definition->hasOp());
  EXPECT_FALSE(definition->staticTail());
  EXPECT_EQ(definition->afterPrimary, CodeNode::kDynamic);
  EXPECT_EQ(definition->end, CodeNode::kDynamic);
  EXPECT_EQ(definition->afterStatement(), CodeNode::kDynamic);
  // Statements that stand on those tokens give what they gave when every node was compiled.
  expectOutcomes({
      {u"$r = 2 + function g() { }; $r = 3;",
       u"2 | 98012902: misplaced or missing left parenthesis where token 'g' found for function() (source: "
       u"...$r = 2 + function  [[[ g ]]] () { }; $r = 3;...) | "},
      {u"$r = 1; if (1) function g() { $r = 2; } $r = 4;",
       u"1 | 98012902: misplaced or missing left parenthesis where token 'g' found for function() (source: "
       u"...$r = 1; if (1) function  [[[ g ]]] () { $r = 2; } $r = 4;...) | "},
      {u"$r = 1; function g() { $r = 2; }",
       u"1 | 98012902: misplaced or missing left parenthesis where token 'g' found for function() (source: "
       u"...$r = 1; function  [[[ g ]]] () { $r = 2; }...) | "},
      {u"$r = 2; g() + 1; function g() { }",
       u"2 | 99121301: call to undefined function 'g()' (source: "
       u"...$r = 2;  [[[ g ]]] () + 1; function g() { }...) | "},
      {u"$r = 1; function () { $r = 2; };", u"1 | (no error text) | "},
      {u"$r = function g() { };",
       u"null | 98012902: misplaced or missing left parenthesis where token 'g' found for function() "
       u"(source: ...$r = function  [[[ g ]]] () { };...) | "},
  });
}

// A compiled node finds its operand and right operand in the array of nodes: a token whose node is
// otherwise made when asked for ("return;", "if (...) ;", "! ,") gets its node there when a compiled
// node links to it, and the loops, arguments and index steps found while compiling point to the
// nodes where they finally lie, each the one nodeAt gives for its token.
TEST(ScriptCode, LinkedNodesAndTheStructuresThatHoldNodesAgreeWithNodeAt) {
  const char16_t* text =
      u"function step() { if ($n > 2) return; $n++; if ($n == 2) ; return; }\n"
      u"for ($i = 0; $i < 5; $i++) { step(); $a[$i + 1] = strlen(\"ab\") + $i; while ($i > 9) ; }\n"
      u"$r = $n * 10 + $a[5]; $q = ! ,;";
  QZProgramStore p;
  p.tokenize(StrStoreW(text), QZProgramStore::buildFunctionTable);
  auto code = ScriptCode::compile(p);
  const auto sameAsNodeAt = [&](const CodeNode* n) {
    if (n) EXPECT_EQ(n, code->nodeAt(n->start)) << n->start;
  };
  size_t returns = 0, emptyBodies = 0, loops = 0, argumentLists = 0, indexSteps = 0;
  for (uint32_t i = 0; i < p.tokenCount; ++i) {
    const CodeNode* n = code->nodeAt(i);
    ASSERT_NE(n, nullptr) << i;
    sameAsNodeAt(n->child());
    sameAsNodeAt(n->right());
    if (n->kind == CodeNode::returnValue) {
      ASSERT_NE(n->child(), nullptr) << i;
      EXPECT_EQ(n->child()->start, i + 1);
      EXPECT_EQ(n->child()->kind, CodeNode::empty);
      ++returns;
    }
    if (n->kind == CodeNode::builtin && n->token->code == qzcode::kwIf && n->right() &&
        n->right()->kind == CodeNode::empty)
      ++emptyBodies;
    if (const LoopParts* l = n->loop()) {
      for (const CodeNode* part : {l->init, l->test, l->step, l->body}) sameAsNodeAt(part);
      ++loops;
    }
    if (const ArgumentList* a = n->args()) {
      for (const ArgumentList::Argument& item : a->items) EXPECT_EQ(item.node, code->nodeAt(item.start));
      ++argumentLists;
    }
    if (n->kind == CodeNode::indexed && n->steps()) {
      for (const IndexStep& step : n->steps()->steps)
        if (step.node) EXPECT_EQ(step.node, code->nodeAt(step.start));
      ++indexSteps;
    }
  }
  EXPECT_EQ(returns, 2u);
  EXPECT_EQ(emptyBodies, 1u);
  EXPECT_EQ(loops, 2u);
  EXPECT_GE(argumentLists, 1u);
  EXPECT_EQ(indexSteps, 2u);
  // The "!" before ",": its operand is the bad token's node, which running it reports.
  const CodeNode* bang = code->nodeAt(p.tokenCount - 3);
  ASSERT_NE(bang, nullptr);
  EXPECT_EQ(bang->kind, CodeNode::logicalNot);
  ASSERT_NE(bang->child(), nullptr);
  EXPECT_EQ(bang->child()->kind, CodeNode::badToken);
  // The same shapes run as they did when those nodes were made when asked for.
  expectOutcomes({
      {u"for ($i = 0; $i < 5; $i++) { $a[$i + 1] = strlen(\"ab\") + $i; if ($i == 2) ; while ($i > 9) ; }"
       u" $r = $i * 10 + $a[5]; if ($r > 0) return; $r = 0;",
       u"80 | (no error text) | "},
      {u"$r = 1; $q = ! ,; $r = 2;",
       u"1 | 2012051801: bad token ',' where expression or function expected (source: ...$r = 1; $q = !  [[[ , ]]] ;"
       u" $r = 2;...) | "},
  });
}

TEST(ScriptCode, LoopsHoldTheirPartsFromTheLoad) {
  // Tokens: for ( $ i = 0 ; $ i < 2 ; $  i  ++ )  {  }  while ( 1 )  $  r  ++ ;  do {  }  while ( 0 )  ;
  //         0   1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17    18 19 20 21 22 23 24 25 26 27 28    29 30 31 32
  QZProgramStore p;
  p.tokenize(StrStoreW(u"for ($i = 0; $i < 2; $i++) { } while (1) $r++; do { } while (0);"), 0);
  ASSERT_FALSE(p.errors && p.errors->isSet);
  auto code = ScriptCode::compile(p);
  const LoopParts* loop = code->nodeAt(0) ? code->nodeAt(0)->loop() : nullptr;
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(loop->init, code->nodeAt(2));
  EXPECT_EQ(loop->testStart, 7u);
  EXPECT_EQ(loop->test, code->nodeAt(7));
  EXPECT_EQ(loop->stepStart, 12u);
  EXPECT_EQ(loop->step, code->nodeAt(12));
  EXPECT_EQ(loop->bodyStart, 16u);
  EXPECT_EQ(loop->body, code->nodeAt(16));
  EXPECT_EQ(loop->afterBody, 18u);
  loop = code->nodeAt(18) ? code->nodeAt(18)->loop() : nullptr;
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(loop->test, code->nodeAt(19));
  EXPECT_EQ(loop->bodyStart, 22u);
  EXPECT_EQ(loop->afterBody, CodeNode::kDynamic);  // a single statement is passed over token by token
  loop = code->nodeAt(26) ? code->nodeAt(26)->loop() : nullptr;
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(loop->body, code->nodeAt(27));
  EXPECT_EQ(loop->testStart, 30u);
  EXPECT_EQ(loop->test, code->nodeAt(30));
}

TEST(ScriptCode, BuiltinsHoldTheirArgumentsFromTheLoad) {
  // Tokens: $ n = strpos ( "ab" , "b" ) ;  $  m  =  toUpper "a" )  +  strlen ( toLower "X" )  ,  1  )  ;
  //         0 1 2 3      4 5    6 7   8 9  10 11 12 13      14  15 16 17     18 19      20  21 22 23 24 25
  // (a built-in written in call form loses its "(" in the tokenizer)
  QZProgramStore p;
  p.tokenize(StrStoreW(u"$n = strpos(\"ab\", \"b\"); $m = toUpper(\"a\") + strlen(toLower(\"X\"), 1);"), 0);
  ASSERT_FALSE(p.errors && p.errors->isSet);
  auto code = ScriptCode::compile(p);
  const auto startsOf = [&](uint32_t index) {
    std::vector<uint32_t> starts;
    const CodeNode* node = code->nodeAt(index);
    if (node && node->args()) {
      for (const ArgumentList::Argument& a : node->args()->items) {
        EXPECT_EQ(a.node, code->nodeAt(a.start));
        starts.push_back(a.start);
      }
    }
    return starts;
  };
  EXPECT_EQ(startsOf(3), (std::vector<uint32_t>{5, 7}));
  EXPECT_EQ(startsOf(13), (std::vector<uint32_t>{14}));
  // The second argument follows a built-in call, whose end only running it tells.
  EXPECT_EQ(startsOf(17), (std::vector<uint32_t>{19}));
  FakeScriptJob job;
  job.runText(u"$r = strpos(\"ab\", \"b\") + strlen(toLower(\"XY\")) * 10;");
  EXPECT_FALSE(job.scriptErrors.isSet);
  EXPECT_EQ(globalInt(job, u"r"), 21);
}

TEST(ScriptCode, ABuiltinWithAHundredThousandArgumentsFindsEach) {
  // Each argument is found in its call's list by its token: a long list must not cost a walk over
  // the list for every argument (10^10 steps here).
  std::u16string text = u"$a = 1; $b = 2; $c = 3; unDefine(\"a\"";
  for (int i = 0; i < 100000; ++i) text += u", \"n" + std::u16string(1, char16_t(u'a' + i % 26)) + u"\"";
  text += u", \"c\"); $r = isSet($a) + isSet($b) * 10 + isSet($c) * 100;";
  FakeScriptJob job;
  job.runText(text);
  EXPECT_FALSE(job.scriptErrors.isSet);
  EXPECT_EQ(globalInt(job, u"r"), 10);
}

TEST(ScriptCode, TheJobsBudgetCountsCopiedElements) {
  // A loop of few passes that copies a large array each time is stopped by the budget as a loop
  // of many passes is; without the copies counted it would run all its passes.
  FakeScriptJob job;
  job.abortAfterAsks = 100000;
  job.copiedElementsPerAsk = 1;
  job.runText(u"$n = 0; while ($n < 20000) { $a[$n] = $n; $n++; } for ($i = 0; $i < 100; $i++) { $b = $a; }");
  EXPECT_EQ(globalInt(job, u"n"), 20000);
  const int i = globalInt(job, u"i");
  EXPECT_GT(i, 0);
  EXPECT_LT(i, 10);
}

TEST(ScriptCode, EveryTokenBeginsAnExpressionFromANode) {
  // No expression is dispatched from its token: each token, whatever it is, has the node of the
  // form it would begin.
  QZProgramStore p;
  p.tokenize(StrStoreW(u"$a[1].k = $(\"b\") + $c->x; ProgressMessage(\"p\"); $t = CurrentTarget;"
                       u" $o = isDestructiveFunctionsEnabled; addTarget($list); $f = function() { }; $f();"
                       u" $x = $a.hasValue(1); if ($x) { } else { $x = 2; } do { $x--; } while ($x > 0);"),
             0);
  ASSERT_FALSE(p.errors && p.errors->isSet);
  auto code = ScriptCode::compile(p);
  for (uint32_t i = 0; i < p.tokenCount; ++i) EXPECT_NE(code->nodeAt(i), nullptr) << i;
  EXPECT_EQ(code->nodeAt(p.tokenCount), nullptr);
}

TEST(ScriptCode, FormsReadStepByStepKeepTheirOutcome) {
  // References with index steps, keys, computed names and member calls, the job words, stray
  // closing tokens and bad tokens, as statements, as operands and followed by operators.
  const Expected cases[] = {
      {u"$a[0] = 1; $a[1] = 2; $r = $a[0] + $a[1] * 10;",
       u"21 | (no error text) | "},
      {u"$a.x = 5; $a.y = $a.x * 2; $r = $a.y - $a.x;",
       u"5 | (no error text) | "},
      {u"$(\"r\") = 7; $r += $(\"r\");",
       u"14 | (no error text) | "},
      {u"$a[] = 3; $a[] = 4; $r = $a.hasValue(4) + $a[1];",
       u"4 | (no error text) | "},
      {u"$a[0][1] = \"x\"; $a[0][1] += \"y\"; $r = $a[0][1];",
       u"\"xy\" | (no error text) | "},
      {u"$a[0] = 1; $a[0]++; $a[0] -= 5; $r = $a[0];",
       u"-3 | (no error text) | "},
      {u"$r = $nope[1];",
       u"null | 2012051705: undefined variable '$nope[1]' (source: ...$r = $nope[1 [[[ ] ]]] ;...) | "},
      {u"$a[0] = 1; $r = $a[0] == \"1\";",
       u"1 | (no error text) | "},
      {u"$f = function() { return 6; }; $r = $f() + 1;",
       u" | 2012051801: bad token '=' where expression or function expected ('f' is the constant 0, not a variable) (source: ...$f  [[[ = ]]]  "
       u"function() { return 6; }; $r = $f() + 1...) | "},
      {u"$r = \" ab \"; $r = $r.trim() + \"|\";",
       u"\"ab|\" | (no error text) | "},
      {u"$r = isDestructiveFunctionsEnabled + 2;",
       u"2 | (no error text) | "},
      {u"$r = CurrentTarget; $q = CurrentTargetWithRedirect;",
       u"null | (no error text) | "},
      {u"ProgressMessage(\"x\"); $r = 1;",
       u"1 | (no error text) | "},
      {u"$list[] = \"a\"; addTarget($list); $r = 2;",
       u"2 | (no error text) | "},
      {u"$r = 1;;; $r += 1;",
       u"2 | (no error text) | "},
      {u"$r = ];",
       u"null | 2012051801: bad token ']' where expression or function expected (source: ...$r =  [[[ ] ]]] "
       u";...) | "},
      {u"$r = 1 + ) 2;",
       u" | 2011070300: mismatched parenthesis; found right parenthesis with no matching left "
       u"parenthesis(s) (source: ...$r = 1 +  [[[ ) ]]]  2;...) | "},
      {u"$r = 1; $r = 2 +",
       u"2 | 2011062800: no more program tokens | "},
      {u"$r = $",
       u"null | 2011062800: no more program tokens | "},
      {u"$r = 1; $a.",
       u"1 | 2011062800: no more program tokens | "},
  };
  expectOutcomes(cases);
}

TEST(ScriptCode, ForLoopsPassOverTheirStepAlikeEveryTime) {
  // A for loop reads past its step once and then remembers where that ended: loops run again
  // (nested, in a function called twice), steps with brackets, with a string literal of one
  // bracket (which is no bracket) and with a built-in whose "(" the tokenizer removed.
  const Expected cases[] = {
      {u"$r = 0; for ($i = 0; $i < 3; $i++) { for ($j = 0; $j < 4; $j += (1 + (0))) { $r++; } } $r += 100;",
       u"112 | (no error text) | "},
      {u"$r = 0; $f = function() { for ($i = 0; $i < 3; $i += strlen(\"ab\") - 1) { $r++; } }; $f(); $f();",
       u"0 | 2012051801: bad token '=' where expression or function expected ('f' is the constant 0, not a variable) (source: ...$r = 0; $f  [[[ = "
       u"]]]  function() { for ($i = 0; $i < 3; $i +=...) | "},
      {u"$r = 0; for ($i = 0; $i < 2; ) { $i++; $r += 5; }",
       u"10 | (no error text) | "},
      {u"$r = 0; for ($i = 0; $i < 3; $i += strlen(\")\")) { $r++; } $r += 10;",
       u"13 | (no error text) | "},
      {u"$r = 0; for ($i = 0; $i < 3; $i += strlen(\"(\")) { $r++; } $r += 10;",
       u"13 | (no error text) | "},
      {u"$r = 0; for ($i = 0; $i < 3; $i = toInt($i) + 1) { $r++; } $r += 10;",
       u"13 | (no error text) | "},
      {u"$r = 0; for ($i = 0; $i < 3; $i++ { $r++; }",
       u" | 2011070301: mismatched parenthesis; found left parenthesis with no matching right parenthesis "
       u"(source: ...$r = 0; for  [[[ ( ]]] $i = 0; $i < 3; $i++ { $r++; }...) | "},
  };
  expectOutcomes(cases);
  FakeScriptJob job;
  job.runText(u"$r = 0; for ($k = 0; $k < 3; $k++) { for ($i = 0; $i < 4; $i += (2 - 1)) { $r++; } }");
  EXPECT_FALSE(job.scriptErrors.isSet);
  EXPECT_EQ(globalInt(job, u"r"), 12);
}

TEST(ScriptCode, LongOperatorChainsCompileAndStopAtTheNestingLimit) {
  std::u16string text = u"$r = 1";
  for (int i = 0; i < 200000; ++i) text += u" + 1";
  text += u";";
  FakeScriptJob job;
  job.runText(text);
  EXPECT_TRUE(job.scriptErrors.isSet);
  EXPECT_EQ(job.scriptErrors.code, InterpreterW::errNestingTooDeep);
  EXPECT_EQ(job.interpreter.nestingDepth(), 0u);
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

TEST(ScriptCode, ProgramsThatStressTheCompiledCodeKeepTheirOutcome) {
  // Each program leaves $r and its error as it always has.
  const Expected cases[] = {
      {u"$r = 0; for ($i = 0; $i < 50; $i++) { $r += $i * 2 - ($i % 3); if ($r > 400) { $r -= 7; } }",
       u"1087 | (no error text) | "},
      {u"$r = \"\"; $n = 0; while ($n < 5) { $r += $n; $n++; } $r += -$n + !0;",
       u"\"01234-6\" | (no error text) | "},
      {u"$a = 5; $r = $a-- + $a++ + ($a += 2) + ($a = 1);",
       u"17 | (no error text) | "},
      {u"$r = 1; $r <<= 3; $r |= 5; $r ^= 2; $r >>= 1; $r &= 6; $r *= -3; $r /= 2;",
       u"-9 | (no error text) | "},
      {u"$f = function() { $r = $r + 1; return $r * 10; }; $r = 1; $r = $f() + $f();",
       u" | 2012051801: bad token '=' where expression or function expected ('f' is the constant 0, not a variable) (source: ...$f  [[[ = ]]]  "
       u"function() { $r = $r + 1; return $r * 1...) | "},
      {u"$r = 0; do { $r += 3; } while ($r < 10); $r = $r == \"12\";",
       u"1 | (no error text) | "},
      {u"$s = \"ab\"; $r = $s != \"AB\"; $r += $s == 'ab';",
       u"1 | (no error text) | "},
      {u"$r = 1; unDefine(\"r\"); $r += 1;",
       u"null | 2012070400: undefined variable '$r' (source: ...$r = 1; unDefine(\"r\"); $r  [[[ += ]]]  "
       u"1;...) | "},
      {u"$r = 2.5; $r++;",
       u"2.5 | (no error text) | 2011041179: Exception: 2012051810: Exception: 2012051807: Exception: "
       u"2012051706 in InterpreterW::processVariable(): Exception: 2012051701"},
      {u"$r = (1 + 2;",
       u" | 2011070301: mismatched parenthesis; found left parenthesis with no matching right parenthesis "
       u"(source: ...$r =  [[[ ( ]]] 1 + 2;...) | "},
      {u"$r = 1 + $undefined;",
       u"1 | 2013101801: undefined variable '$undefined' (source: ...$r = 1 + $ [[[ undefined ]]] ;...) | "},
      {u"$r = eval(\"$q = 4; $q * $q\") + eval(\"$q * $q\");",
       u"4 | 2014052102: eval() execute error: no more program tokens | "},
  };
  expectOutcomes(cases);
}

// The token an error marks in its excerpt ("[[[ token ]]]"), or "" without one.
std::u16string markedToken(const std::u16string& message) {
  const size_t open = message.find(u" [[[ ");
  const size_t close = message.find(u" ]]]", open == std::u16string::npos ? 0 : open);
  if (open == std::u16string::npos || close == std::u16string::npos) return u"";
  return message.substr(open + 5, close - open - 5);
}

TEST(ScriptCode, EachErrorMarksItsToken) {
  struct Case {
    const char16_t* text;
    int32_t code;
    const char16_t* marked;
    int64_t abortAfterAsks = -1;
    bool asEvent = false;  // text is a program whose "main" is run
  };
  // Errors raised by the interpreter itself, several where the compiled code has ways of its own
  // (integer arithmetic, loop parts, compound assignments, statements in loops and calls).
  const Case cases[] = {
      {u"$r = isDefined", InterpreterW::errMissingLeftParen, u"isDefined"},
      {u"$x = (1 + 2 3);", InterpreterW::errMissingRightParen, u"3"},
      {u"$a = 1; $x = ($a < 2 3);", InterpreterW::errMissingRightParen, u"3"},
      {u"$r = 1 + ];", InterpreterW::errBadToken, u"]"},
      {u"$r = 1 + $nope;", InterpreterW::errUndefinedRead, u"nope"},
      {u"$r = $nope < 3;", InterpreterW::errUndefinedOperand, u"nope"},
      {u"$i = 0; while ($i < $nope) { $i++; }", InterpreterW::errUndefinedRead, u"nope"},
      {u"$nope += 1;", InterpreterW::errUndefinedCompound, u"+="},
      {u"$r = 0; for ($i = 0; $i < 5; $i++) { $r += $i; $nope -= 1; }", InterpreterW::errUndefinedCompound, u"-="},
      {u"$r = 0; for ($i = 0; $i < 5; $i += $u) { $r++; }", InterpreterW::errUndefinedRead, u"u"},
      {u"$r = 0; for ($i = 0; $i < $u; $i++) { $r++; }", InterpreterW::errUndefinedRead, u"u"},
      {u"$r = 0; for ($i = 0; $i < 9; $i++) { $r += $i; if ($r > 5) { $r = $i $q; } }",
       InterpreterW::errUndefinedRead, u"q"},
      {u"function main() { $x = 2 + missing(); }", InterpreterW::errUndefinedFunction, u"missing", -1, true},
      {u"$v = 3; $w = $v();", InterpreterW::errNotAFunction, u")"},
      {u"$(\"\") = 1;", InterpreterW::errEmptyVariableName, u"\"\""},
      {u"$a[1.5] = 1;", InterpreterW::errBadIndexType, u"1.5"},
      {u"$a[-1] = 1;", InterpreterW::errBadIndex, u"]"},
      {u"$a[1 = 2;", InterpreterW::errMissingBracket, u"="},
      {u"addTarget(1);", InterpreterW::errAddTargetNoVariable, u"("},
      {u"addTarget($never);", InterpreterW::errAddTargetNotArray, u"never"},
      {u"$a[] = \"x\"; $r = $a.hasValue(unDefine(\"a\"));", InterpreterW::errReferenceLost, u")"},
      {u"for ($i = 0; $i < 3 $i++) { }", 98081401, u"$"},
      {u"$r = 0; if ($r < 1) { $r = $q; }", InterpreterW::errUndefinedRead, u"q"},
      {u"$r = 0; if ($nope < 1) { $r = 1; }", InterpreterW::errUndefinedOperand, u"nope"},
      {u"$r = 1; if ($r < 1) { $r = 2; } else { $r = (3 4); }", InterpreterW::errMissingRightParen, u"4"},
      {u"$r = 1; if ($r) { $r = 2; } elseif ($r == 2) { } else { }", 0, u""},
      {u"function main() { if (1 < 2) { missing(); } }", InterpreterW::errUndefinedFunction, u"missing", -1, true},
      {u"$s = \"1\"; for ($i = 0; $i < 5000; $i++) { $s += \" + 1\"; } $r = eval($s);",
       2014052102, u"+"},
      {u"$n = 0; for ($i = 0; $i < 1000000; $i++) { $n += 2; }", InterpreterW::errAborted, u")", 50},
  };
  for (const Case& c : cases) {
    const std::string label(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    FakeScriptJob job;
    job.abortAfterAsks = c.abortAfterAsks;
    if (c.asEvent) {
      ASSERT_TRUE(job.loadText(c.text)) << label;
      job.fireEvent(u"main");
    } else {
      job.runText(c.text);
    }
    EXPECT_EQ(job.scriptErrors.code, c.code) << label;
    EXPECT_EQ(markedToken(job.scriptErrors.getMessage()->toU16String()), c.marked) << label;
    EXPECT_EQ(job.interpreter.nestingDepth(), 0u) << label;
  }
}

TEST(ScriptCode, RecursionStopsAtTheDepthTheNestingLimitGives) {
  // Each level of this recursion counts five levels against the limit (the call expression, the
  // function's run and its block, the "if" statement and its block): 4096 levels let it go 819
  // deep, as reading the tokens one by one did.
  FakeScriptJob job;
  ASSERT_TRUE(job.loadText(u"function down() { $d++; if ($d > 0) { down(); } } function main() { $d = 0; down(); }"));
  job.fireEvent(u"main");
  EXPECT_EQ(job.scriptErrors.code, InterpreterW::errNestingTooDeep);
  EXPECT_EQ(globalInt(job, u"d"), 819);
  EXPECT_EQ(job.interpreter.nestingDepth(), 0u);
}

TEST(ScriptCode, IfStatementsOfEveryShapeKeepTheirOutcome) {
  // An "if" whose condition is integer arithmetic and whose body is a block runs its compiled
  // parts; the other shapes, what follows the body (";", else, elseif, an operator or a member)
  // and conditions of other types keep the outcome reading the tokens one by one gave.
  const Expected cases[] = {
      {u"$r = 0; for ($i = 0; $i < 6; $i++) { if ($i < 2) { $r += 1; } elseif ($i < 4) { $r += 10; } else { $r += 100; } }",
       u"222 | (no error text) | "},
      {u"$r = 0; $a = 3; if ($a > 2) { $r = 1; }; $r += 5;",
       u"6 | (no error text) | "},
      {u"$r = 0; if (0) { $r = 1; };; $r += 2;",
       u"2 | (no error text) | "},
      {u"$r = 0; if (1) { $r = 1; };; $r += 2;",
       u"3 | (no error text) | "},
      {u"$a = \"x\"; $r = 0; if ($a == 1) { $r = 1; } else { $r = 2; }",
       u"2 | (no error text) | "},
      {u"$a = \"1\"; $r = 0; if ($a) { $r = 1; } else { $r = 2; }",
       u"1 | (no error text) | "},
      {u"$r = 1; $q = 4; $q = if ($r) { $r = 7; } + 3; $r = $r * 100 + $q;",
       u"728 | (no error text) | "},
      {u"$r = 1; $q = 4; $q = if (0) { $r = 7; } + 3; $r = $r * 100 + $q;",
       u"107 | (no error text) | "},
      {u"$r = 0; if ($r == 0) { $r = 1; } .toString(); $r += 1;",
       u"1 | 2012101000: found unknown function 'toString()' (source: ...$r = 0; if ($r == 0) { $r = 1; } . "
       u"[[[ toString ]]] (); $r += 1;...) | "},
      {u"$r = 0; if (1) $r = 5; if (0) $r = 6; else $r += 1;",
       u"6 | (no error text) | "},
      {u"$r = 0; if (1 < 2) { if (2 < 1) { $r = 1; } else { $r = 2; } }",
       u"2 | (no error text) | "},
      {u"$r = 0; $fn = function() { if (1) { $r = 4; return 4; } $r = 5; }; $fn(); $r += 1;",
       u"5 | (no error text) | "},
      {u"$r = 0; $fn = function() { if (0) { $r = 4; return 4; } $r = 5; }; $fn(); $r += 1;",
       u"6 | (no error text) | "},
      {u"$r = 0; if (($r + 1) * 2) { $r = 9; }",
       u"9 | (no error text) | "},
      {u"$r = 0; if (1) { } $r = 3;",
       u"3 | (no error text) | "},
      {u"$r = 0; if (1) { $r = 1; } elseif (1) { $r = 2; } else { $r = 3; } $r += 10;",
       u"11 | (no error text) | "},
      {u"$r = 0; if (0) { $r = 1; } elseif (0) { $r = 2; } else { $r = 3; } $r += 10;",
       u"13 | (no error text) | "},
      {u"$r = 0; if (0) { $r = 1; } elseif ($r == 0) { $r = 2; } $r += 10;",
       u"12 | (no error text) | "},
      {u"$r = 0; if (1) { $r = 1; } else",
       u"1 | 2011062800: no more program tokens | "},
      {u"$r = 0; if (1) { $r = 1; }",
       u"1 | (no error text) | "},
      {u"$r = 0; if (0) { $r = 1; }",
       u"0 | (no error text) | "},
  };
  expectOutcomes(cases);
}

TEST(ScriptCode, WhileLoopsOfEveryShapeKeepTheirOutcome) {
  // A while loop looks its condition up once and its body wherever the condition ended: bodies
  // that are blocks, single statements, blocks followed by ";" or an operator, conditions of other
  // types and bodies that change what the condition reads.
  const Expected cases[] = {
      {u"$i = 0; $r = 0; while ($i < 5) { $r += $i; $i++; }",
       u"10 | (no error text) | "},
      {u"$i = 0; $r = 0; while ($i < 5) $i++; $r = $i;",
       u"5 | (no error text) | "},
      {u"$i = 0; $r = 0; while ($i < 3) { $i++; }; $r = $i + 10;",
       u"13 | (no error text) | "},
      {u"$i = \"3\"; $r = 0; while ($i) { $r++; $i = $i - 1; }",
       u"3 | (no error text) | "},
      {u"$i = 0; $r = 0; while ((($i + 1) * 2) < 9) { $i++; $r = $i; } $r += 100;",
       u"104 | (no error text) | "},
      {u"$i = 0; $r = 0; while ($i < 4) { $i++; if ($i == 2) { $r = $i; } }",
       u"2 | (no error text) | "},
      {u"$r = 0; $fn = function() { $i = 0; while (1) { $i++; if ($i == 7) { return $i; } } }; $fn(); $r = $i * 10 + $r;",
       u"70 | (no error text) | "},
      {u"$i = 0; $r = 0; while ($i < 2) { $i++; $j = 0; while ($j < 3) { $j++; $r += $j; } }",
       u"12 | (no error text) | "},
      {u"$i = 0; $r = 0; while ($i < 3) { $i++; $r += $u; }",
       u"0 | 2013101801: undefined variable '$u' (source: ...; $r = 0; while ($i < 3) { $i++; $r += $ [[[ u "
       u"]]] ; }...) | "},
      {u"$i = 0; $r = 0; while ($i < 3) { $i++; } + 4; $r = $i;",
       u"3 | (no error text) | "},
  };
  expectOutcomes(cases);
}

TEST(ScriptCode, DoWhileLoopsOfEveryShapeKeepTheirOutcome) {
  // A do loop looks its body up once and its condition wherever the body ended.
  const Expected cases[] = {
      {u"$r = 0; do { $r += 2; } while ($r < 9); $r += 100;",
       u"110 | (no error text) | "},
      {u"$r = 0; do $r++; while ($r < 4); $r += 100;",
       u"104 | (no error text) | "},
      {u"$r = 0; do { $r++; }; while ($r < 3); $r += 100;",
       u"103 | (no error text) | "},
      {u"$r = \"3\"; do { $r = $r - 1; } while ($r); $r += 100;",
       u"100 | (no error text) | "},
      {u"$r = 0; do { $r++; } until ($r < 3);",
       u"1 | 98081701: found token 'until' where while expected in do/while loop | "},
      {u"$r = 0; do { $r++; }",
       u"1 | 2011062800: no more program tokens | "},
      {u"$r = 0; $f = function() { do { $r++; if ($r == 3) { return 7; } } while (1); }; $r = $f() * 10 + $r;",
       u"0 | 2012051801: bad token '=' where expression or function expected ('f' is the constant 0, not a variable) (source: ...$r = 0; $f  [[[ = "
       u"]]]  function() { do { $r++; if ($r == 3) { ...) | "},
      {u"$r = 0; do { $i = 0; do { $i++; $r++; } while ($i < 3); } while ($r < 9);",
       u"9 | (no error text) | "},
      {u"$r = 0; do { $r++; } while ($r < $u);",
       u"1 | 2013101801: undefined variable '$u' (source: ...$r = 0; do { $r++; } while ($r < $ [[[ u ]]] "
       u");...) | "},
  };
  expectOutcomes(cases);
}

TEST(ScriptCode, LoopPartsWhoseEndIsKnownOnlyWhenTheyRun) {
  // A loop holds the parts the load found; a part that ends in a built-in call ends where only
  // running it tells, and the loop reads on from the tokens there: init, condition, step and
  // bodies of that kind, nested loops as bodies, and bodies passed over without running.
  const Expected cases[] = {
      {u"$r = 0; for ($i = strlen(\"\"); $i < strlen(\"abc\"); $i += strlen(\"x\")) { $r += 2; } $r += 100;",
       u"106 | (no error text) | "},
      {u"$r = 0; for ($i = 0; $i < 3; $i++) $r += toInt(\"2\"); $r += 100;",
       u"106 | (no error text) | "},
      {u"$r = 0; for ($i = 0; $i < 2; $i++) for ($j = 0; $j < 3; $j++) $r++; $r += 100;",
       u"106 | (no error text) | "},
      {u"$r = 0; while ($r < strlen(\"abcd\")) $r++; $r += 10;",
       u"14 | (no error text) | "},
      {u"$r = 1; while (0) { $r = 2; } $r += 10; for ($i = 0; $i < 0; $i++) { $r = 3; } $r += 10;",
       u"21 | (no error text) | "},
      {u"$r = 0; do $r += toInt(\"3\"); while ($r < 7); $r += 100;",
       u"109 | (no error text) | "},
      {u"$r = 0; do while ($r < 3) $r++; while ($r < 0); $r += 100;",
       u"103 | (no error text) | "},
  };
  expectOutcomes(cases);
}

TEST(ScriptCode, IntegerWaysKeepTheValuesOfOtherTypes) {
  // Integer arithmetic from the nodes applies only while every operand holds an integer; other
  // types, wrapping and a return inside a loop give what the general steps give.
  const Expected cases[] = {
      {u"$a = 2147483647; $r = 0; for ($i = 0; $i < 3; $i++) { $a += 1; $r = $a - 1 < $a; }",
       u"-2147483646 | (no error text) | "},
      {u"$a = \"5\"; $r = 0; for ($i = 0; $i < 3; $i++) { $r += $a; $a -= 1; }",
       u"\"0543\" | (no error text) | "},
      {u"$a = 1.5; $r = 1; for ($i = 0; $i < 3; $i++) { $r += $a * 2; $a++; }",
       u"4 | (no error text) | 2011041179: Exception: 2012051810: Exception: 2012051807: Exception: "
       u"2011041237: Exception: 2011041180: Exception: 2012051807: Exception: 2012051810: Exception: "
       u"2012051807: Exception: 2012051706 in InterpreterW::processVariable(): Exception: 2012051701"},
      {u"$r = 0; $f = function() { for ($i = 0; $i < 10; $i++) { $r += $i; if ($i == 4) { return $r; } } }; $r = $f();",
       u"0 | 2012051801: bad token '=' where expression or function expected ('f' is the constant 0, not a variable) (source: ...$r = 0; $f  [[[ = "
       u"]]]  function() { for ($i = 0; $i < 10; $i++...) | "},
      {u"$r = 3; $r = ($r << 2) | 1 ^ ($r >> 1) & 7 && $r || 0;",
       u"12 | (no error text) | "},
      {u"$r = 0; $i = 0; do { $r += $i * $i; $i++; } while ($i < 5);",
       u"30 | (no error text) | "},
      {u"$a[0] = 1; $r = 0; for ($i = 0; $i < 3; $i++) { $r += $a[0]; }",
       u"3 | (no error text) | "},
  };
  expectOutcomes(cases);
}

}  // namespace
