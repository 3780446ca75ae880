// Loops and ifs run from their integer forms: every program gives the same value, error (with the
// token it marks), escaped exception, abort asks and nesting limit as the general way, including
// where a check of the integer form fails half way (a variable of another type, a missing element,
// a division by zero) and the statement runs the general way.
#include <gtest/gtest.h>

#include <string>

#include "script/interpreter.h"
#include "script/keywords.h"
#include "script/scriptcode.h"
#include "tools/orvane-script/scriptrunner.h"

namespace {

struct Outcome {
  std::u16string text;
  bool loopCodeRan = false;
};

// What a program leaves ($r as JSON, the script error, what escaped, how often the job was asked
// whether it was aborted), run as statements, or with main() as the event when it defines
// functions; abortAfter: the asks after which the job answers that it was aborted (-1: never).
Outcome outcomeOf(const char16_t* text, bool loopCode, int64_t abortAfter = -1) {
  FakeScriptJob job;
  job.interpreter.loopCodeEnabled = loopCode;
  job.abortAfterAsks = abortAfter;
  std::u16string thrown;
  const std::u16string program(text);
  try {
    if (program.rfind(u"function", 0) == 0) {
      if (!job.loadText(program)) return {u"does not load"};
      job.fireEvent(u"main");
    } else {
      job.runText(program);
    }
  } catch (const Exception& e) {
    thrown = e.message();
  }
  StrStoreW json(0, size_t(0));
  if (SymbolEntry* e = job.interpreter.globals.findValue(u"r", 0)) e->value.toJson(json, false);
  Outcome o;
  o.text = json.toU16String() + u" | " + std::u16string(job.scriptErrors.getMessage()->view()) + u" | " + thrown +
           u" | asks " + [&] {
             const std::string n = std::to_string(job.abortAsks());
             return std::u16string(n.begin(), n.end());
           }();
  return o;
}

std::string narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

struct Case {
  const char16_t* program;
  int64_t abortAfter = -1;
};

void expectSameBothWays(const Case& c) {
  const std::u16string general = outcomeOf(c.program, false, c.abortAfter).text;
  const std::u16string integer = outcomeOf(c.program, true, c.abortAfter).text;
  EXPECT_EQ(integer, general) << narrow(c.program);
}

TEST(LoopCode, GivesWhatTheGeneralWayGives) {
  const Case cases[] = {
      // A shell sort: indexes computed, elements read, compared and moved.
      {u"$n = 40; $seed = 7; for ($i = 0; $i < $n; $i++) { $seed = (($seed * 75) + 74) % 65537; $a[$i] = $seed % 100; }"
       u"$h = 1; while ($h < ($n / 3)) { $h = ($h * 3) + 1; }"
       u"while ($h >= 1) { for ($i = $h; $i < $n; $i++) { $v = $a[$i]; $j = $i; $go = 1;"
       u"  while ($go) { if ($j < $h) { $go = 0; } else { $w = $a[$j - $h];"
       u"    if ($w > $v) { $a[$j] = $w; $j -= $h; } else { $go = 0; } } }"
       u"  $a[$j] = $v; } $h = $h / 3; } $r = $a;"},
      // Rows made the general way, their elements by the integer form; sums of elements.
      {u"for ($i = 0; $i < 4; $i++) { for ($j = 0; $j < 5; $j++) { $m[$i][$j] = $i * $j; } }"
       u"$s = 0; for ($i = 0; $i < 4; $i++) { for ($j = 0; $j < 5; $j++) { $s += $m[$i][$j]; $m[$i][$j]++; } }"
       u"$r = $m; $r[9] = $s;"},
      // Records with named keys, written, read and stepped; a text key the general way.
      {u"for ($i = 0; $i < 5; $i++) { $rec[$i][\"id\"] = $i; $rec[$i][\"name\"] = \"n\" + $i;"
       u"  $rec[$i][\"score\"] = (7 * $i) % 5; $rec[$i].seen = 0; }"
       u"for ($i = 0; $i < 5; $i++) { if ($rec[$i][\"score\"] > 1) { $rec[$i].seen++; $rec[$i][\"score\"] -= 1; } }"
       u"$r = $rec;"},
      // One key read from records of other shapes in turn: its key first, second, fifth (past the
      // heads held in the array), beside a long key, in a copy changed after, then missing, then
      // in a value that is no array.
      {u"$rec[0][\"score\"] = 5; $rec[0][\"id\"] = 1; $rec[1][\"id\"] = 2; $rec[1][\"score\"] = 6;"
       u"$rec[2][\"a\"] = 1; $rec[2][\"b\"] = 2; $rec[2][\"c\"] = 3; $rec[2][\"d\"] = 4; $rec[2][\"score\"] = 7;"
       u"$rec[3][\"a_long_key_name\"] = 1; $rec[3][\"score\"] = 8; $rec[4] = $rec[1]; $rec[1][\"score\"] = 9;"
       u"$rec[5][\"id\"] = 3; $rec[6] = 4;"
       u"$r = 0; for ($k = 0; $k < 2; $k++) { for ($i = 0; $i < 5; $i++) { $r += $rec[$i][\"score\"]; } }"
       u"for ($i = 0; $i < 7; $i++) { $r += $rec[$i][\"score\"]; }"},
      // Records sorted by a key through an index, some records' key of another type or the record
      // no array: a field read into an integer and compared in one step where it can be.
      {u"$n = 30; $seed = 3; for ($i = 0; $i < $n; $i++) { $seed = (($seed * 75) + 74) % 65537;"
       u"  $rec[$i][\"id\"] = $i; $rec[$i][\"score\"] = $seed % 50; $idx[$i] = $i; }"
       u"$rec[7][\"score\"] = \"12\"; $rec[9][\"score\"] = 2.5; $rec[11][\"id\"] = 0;"
       u"$h = 1; while ($h < ($n / 3)) { $h = ($h * 3) + 1; }"
       u"while ($h >= 1) { for ($i = $h; $i < $n; $i++) { $v = $idx[$i]; $s = $rec[$v][\"score\"]; $j = $i; $go = 1;"
       u"  while ($go) { if ($j < $h) { $go = 0; } else { $w = $idx[$j - $h];"
       u"    if ($rec[$w][\"score\"] > $s) { $idx[$j] = $w; $j -= $h; } else { $go = 0; } } }"
       u"  $idx[$j] = $v; } $h = $h / 3; } $r = $idx;"},
      {u"$rec[0][\"k\"] = 1; $rec[1] = 5; $r = 0; for ($i = 0; $i < 3; $i++) { if ($rec[$i][\"k\"] == 1) { $r++; } }"},
      // Keys read by statements that turn out to run the general way (a text added), between
      // keys read by the integer form: each read finds its own key's field.
      {u"for ($i = 0; $i < 3; $i++) {"
       u"  $rec[$i][\"a\"] = $i; $rec[$i][\"b\"] = 10 * $i; $rec[$i][\"c\"] = 100; }"
       u"$r = 0; for ($i = 0; $i < 3; $i++) { $w = $rec[$i][\"b\"] + \"x\"; $r += $rec[$i][\"a\"];"
       u"  if ($rec[$i][\"c\"] + \"\" == \"100\") { $r += 1000; }"
       u"  $r += $rec[$i][\"c\"] * 7; $r += $rec[$i][\"b\"]; }"},
      // "$a[$i] = $v" whose checks fail after its value was read: a value turned into a text, a
      // negative index, an array turned into a number.
      {u"$a[0] = 0; for ($i = 0; $i < 6; $i++) { $v = $i * 3; if ($i == 2) { $v = \"t\"; } $j = $i;"
       u"  $a[$j] = $v; $r[$i] = $a[$j]; if ($i == 4) { $a = 7; } } $r[9] = $a;"},
      {u"$a[0] = 0; $r = 0; for ($i = 0; $i < 6; $i++) { $j = 3 - $i; $v = $i; $a[$j] = $v; $r += $a[$j]; }"},
      // A literal assigned and added to a variable that turned into a float, a text and an array.
      {u"$r = 0; $s = 0; for ($i = 0; $i < 6; $i++) { $r += 5; $s = 3; $s -= 2; if ($i == 1) { $r = 2.5; }"
       u"  if ($i == 3) { $r = \"4\"; } if ($i == 4) { $s[0] = 1; } } $q[0] = $r; $q[1] = $s; $r = $q;"},
      // Elements read at computed indexes: a text element, negative and missing indexes, a
      // division by zero in the index, a variable that is no array; a constant stored into a
      // variable that turned into a text.
      {u"$a[0] = 5; $a[1] = \"t\"; $a[2] = 7; $a[4] = 9; $r = 0; for ($i = 3; $i > -3; $i--) { $r += $a[$i - 1]; }"},
      {u"$a[0] = 1; $a[1] = 2; $a[2] = 3; $k = 2; $r = 0; for ($i = 2; $i > -2; $i--) { $r += $a[$k / $i]; }"},
      {u"$a = 3; $r = 0; for ($i = 0; $i < 2; $i++) { $r += $a[$i + 0]; }"},
      {u"$go = 1; $r = 0; for ($i = 0; $i < 4; $i++) { $go = 0; $r += $go; if ($i == 1) { $go = \"x\"; } $go = 1; $r += $go; }"},
      // Conditions ending in an operation: a division by zero, an operand turning into a text.
      {u"$r = 0; for ($i = 2; $i > -2; $i--) { if (12 / $i) { $r++; } }"},
      {u"$r = 0; $b = 4; for ($i = 3; $i > -2; $i--) { if ((12 / $i) > $b) { $r++; } if ($i == 1) { $b = \"x\"; } }"},
      {u"$r = 0; $b = 1; for ($i = 0; $i < 5; $i++) { if (($i * 2) >= $b) { $r += $i; } if ($i == 2) { $b = 2.5; } }"},
      // A variable turning into a text, a float and an array half way.
      {u"$a = 0; $r = 0; for ($i = 0; $i < 6; $i++) { if ($i == 3) { $a = \"7\"; } $r += $a; $a++; }"},
      {u"$a = 1; $r = 0; for ($i = 0; $i < 4; $i++) { $r = $r + $a; if ($i == 1) { $a = 2.5; } }"},
      {u"$r = 0; for ($i = 0; $i < 4; $i++) { $r = $i; if ($i == 2) { $r[0] = 1; } }"},
      {u"$a[0] = 1; $a[1] = \"x\"; $a[2] = 2.5; for ($i = 0; $i < 4; $i++) { $a[$i] = $i * 2; } $r = $a;"},
      // Elements missing, negative and far indexes, a condition of another type.
      {u"$a[0] = 1; $a[1] = 2; $r = 0; for ($i = 0; $i < 3; $i++) { $r += $a[$i]; }"},
      {u"$a[0] = 1; $r = 0; for ($i = 1; $i > -2; $i--) { $r = $a[$i]; }"},
      {u"$a[0] = 1; for ($i = 16777214; $i < 16777217; $i++) { $a[$i] = 1; } $r = $i;"},
      {u"$s = \"ab\"; $r = 0; while ($s) { $r++; if ($r > 2) { $s = \"\"; } }"},
      {u"$r = 0; while ($undefined < 3) { $r++; }"},
      // Division and remainder: by zero (the error marks its token), and the one quotient that
      // does not fit.
      {u"$r = 0; for ($i = 3; $i > -2; $i--) { $r += 12 / $i; }"},
      {u"$r = 0; for ($i = 3; $i > -2; $i--) { $r += 12 % $i; }"},
      {u"$m = -2147483647 - 1; $r = 0; for ($i = 0; $i < 2; $i++) { $r = ($m / -1) + ($m % -1) + (-7 / 2) + (-7 % 2); }"},
      // "++" on a float escapes through every level around it with that level's tag.
      {u"$a = 1.5; $r = 0; for ($i = 0; $i < 3; $i++) { while ($r < 2) { if ($i >= 0) { $r++; } else { $a = 0; } } $a++; }"},
      {u"$a = 1; $r = 0; while ($r < 3) { $r++; if ($r == 2) { $a = 1.5; } else { $q = 1; } if ($r > 0) { $a++; } }"},
      // Statements of other forms inside, run the general way.
      {u"$r = \"\"; for ($i = 0; $i < 3; $i++) { $r += \"x\" + $i; $t[] = $i; } $r = $r + $t[2];"},
      // A ";" after a body, else if, and operators after a statement: the general way throughout.
      {u"$r = 0; for ($i = 0; $i < 3; $i++) { if ($i == 1) { $r += 10; }; $r++; }"},
      {u"$r = 0; for ($i = 0; $i < 4; $i++) { if ($i == 1) { $r += 10; } elseif ($i == 2) { $r += 100; } else { $r++; } }"},
  };
  for (const Case& c : cases) expectSameBothWays(c);
}

TEST(LoopCode, AbortsWhereTheGeneralWayAsks) {
  // The job asked on every pass, and the error marking the token where the loop stopped.
  for (int64_t after : {0, 1, 3, 7}) {
    expectSameBothWays({u"$r = 0; for ($i = 0; $i < 5; $i++) { $j = 0; while ($j < 2) { $j++; $r++; } }", after});
    expectSameBothWays({u"function main() { $r = 0; while ($r < 9) { $r++; } }", after});
    expectSameBothWays({u"$r = 0; $go = 1; while ($go) { $r++; if ($r > 4) { $go = 0; } }", after});
    expectSameBothWays({u"$r = 0; $n = 6; while ($r < $n) { if ($r > 2) { $r += 2; } else { $r++; } }", after});
  }
}

TEST(LoopCode, NestingLimitIsReachedAtTheSameDepth) {
  // A call inside a loop runs the general way at the depth the loop would have open around it, so
  // that recursion through loops stops at the same call as before.
  expectSameBothWays({u"function rec() { $r++; for ($i = 0; $i < 1; $i++) { if ($r > 0) { $x = rec(); } } }\n"
                      u"function main() { $r = 0; rec(); }"});
  expectSameBothWays({u"function rec() { $r++; $k = 0; while ($k < 1) { $k++; $x = rec(); } }\n"
                      u"function main() { $r = 0; rec(); }"});
  // Not vacuous: the recursion goes on until the limit stops it.
  EXPECT_NE(outcomeOf(u"function rec() { $r++; $k = 0; while ($k < 1) { $k++; $x = rec(); } }\n"
                      u"function main() { $r = 0; rec(); }",
                      true)
                .text.find(u"2026121301"),
            std::u16string::npos);
}

// A program whose main() nests depth bodies of if, while and for in turn, the innermost adding to
// $r and then "++" on a float, which escapes through every level around it with that level's tag.
std::u16string nestedBodies(int depth) {
  std::u16string text = u"function main() { $r = 0; $a = 1.5; ";
  for (int i = 0; i < depth; ++i) {
    const std::u16string n = u"$i" + std::u16string(1, char16_t(u'a' + i % 26)) + std::u16string(1, char16_t(u'a' + i / 26 % 26)) +
                             std::u16string(1, char16_t(u'a' + i / 676 % 26));
    switch (i % 3) {
      case 0: text += u"if ($r >= 0) { "; break;
      case 1: text += u"for (" + n + u" = 0; " + n + u" < 1; " + n + u"++) { "; break;
      default: text += n + u" = 0; while (" + n + u" < 1) { " + n + u"++; "; break;
    }
  }
  text += u"$r++; $a++; ";
  for (int i = 0; i < depth; ++i) text += u"} ";
  return text + u"}";
}

TEST(LoopCode, NestedBodiesOfAnyDepthGiveWhatTheGeneralWayGives) {
  // Around and past the depth an integer form reaches, and far deeper: the same value, the same
  // escaped exception with every level's tag.
  for (int depth : {2, 20, 31, 32, 33, 34, 40, 90, 600}) {
    const std::u16string program = nestedBodies(depth);
    expectSameBothWays({program.c_str()});
  }
}

TEST(LoopCode, ADeepNestGivesItsInnerStatementsTheirIntegerForm) {
  // Every statement of a 1,500-deep nest of ifs runs; those too deep for an integer form of their
  // own leave their inner statements to theirs.
  std::u16string text = u"function main() { $r = 0; ";
  for (int i = 0; i < 1500; ++i) text += u"if ($r >= 0) { $r++; ";
  for (int i = 0; i < 1500; ++i) text += u"} ";
  text += u"}";
  FakeScriptJob job;
  ASSERT_TRUE(job.loadText(text));
  ASSERT_TRUE(job.fireEvent(u"main")) << narrow(std::u16string(job.scriptErrors.getMessage()->view()));
  const SymbolEntry* r = job.interpreter.globals.findValue(u"r", 0);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->value.intValue, 1500);
  const QZProgramStore& p = *job.interpreter.program;
  ASSERT_TRUE(p.compiled);
  uint32_t withCode = 0, tried = 0;
  for (uint32_t i = 0; i < p.tokenCount; ++i) {
    if (p.tokenAt(i)->code != qzcode::kwIf) continue;
    const CodeNode* n = p.compiled->nodeAt(i);
    ASSERT_TRUE(n);
    tried += n->loopCodeTried;
    withCode += n->loopCode != nullptr;
  }
  EXPECT_GT(withCode, 0u);
  EXPECT_LT(withCode, tried);
}

TEST(LoopCode, CalledFunctionsGiveWhatTheGeneralWayGives) {
  // User functions called as statements from integer loops and ifs run their bodies from the
  // bodies' own integer forms: the same values, errors (with the token they mark), escaped
  // exceptions and abort asks as the general way.
  const Case cases[] = {
      // Recursion through an if, called from a loop.
      {u"function rec() { $calls++; $depth++; if ($depth < 20) { rec(); } $depth--; }\n"
       u"function main() { $calls = 0; $depth = 0; for ($k = 0; $k < 3; $k++) { rec(); } $r[0] = $calls; $r[1] = $depth; }"},
      // Bodies with statements of other forms, a return, a function defined twice, a function
      // whose value is taken, a call of no function.
      {u"function one() { $n++; $s += \"x\"; } function two() { $n += 10; return 5; $n = 0; }\n"
       u"function three() { $n += 100; } function three() { $n += 1000; }\n"
       u"function main() { $n = 0; $s = \"\"; for ($i = 0; $i < 3; $i++) { one(); two(); three(); $v = two(); }"
       u"  $r[0] = $n; $r[1] = $s; $r[2] = $v; }"},
      {u"function main() { $r = 0; for ($i = 0; $i < 3; $i++) { $r++; nope(); } }"},
      // A called function changing the loop's own variables: to another value, another type, gone.
      {u"function one() { $i = 10; } function main() { $r = 0; for ($i = 0; $i < 5; $i++) { $r++; one(); } }"},
      {u"function one() { $i = \"2\"; } function main() { $r = 0; for ($i = 0; $i < 5; $i++) { $r++; if ($r == 2) { one(); } } }"},
      {u"function one() { unDefine(\"i\"); } function main() { $r = 0; for ($i = 0; $i < 5; $i++) { $r++; if ($r == 3) { one(); } } }"},
      // Errors inside a called function mark their own tokens; a division by zero in a nested loop.
      {u"function one() { for ($j = 2; $j > -1; $j--) { $r += 6 / $j; } } function main() { $r = 0; for ($i = 0; $i < 2; $i++) { one(); } }"},
      // "++" on a float two calls deep escapes through every level with its tag.
      {u"function two() { $a++; } function one() { if ($a > 0) { two(); } }\n"
       u"function main() { $a = 1.5; $r = 0; for ($i = 0; $i < 2; $i++) { $r++; one(); } }"},
      // A for loop's step of another variable than its condition reads, and a condition with the
      // variable on the right.
      {u"$r = 0; $j = 0; for ($i = 0; $i < 5; $j++) { $i += 2; $r++; }"},
      {u"$r = 0; $n = 4; for ($i = 0; $n > $i; $i++) { $r += $i; }"},
      {u"$r = 0; $m = 5; for ($i = 0; $i < $m; $i++) { $r++; if ($r == 2) { $m = $i + 2; } }"},
  };
  for (const Case& c : cases) expectSameBothWays(c);
  for (int64_t after : {0, 1, 2, 5, 9}) {
    expectSameBothWays({u"function one() { $r++; } function two() { one(); $k = 0; while ($k < 2) { $k++; one(); } }\n"
                        u"function main() { $r = 0; for ($i = 0; $i < 3; $i++) { two(); } }",
                        after});
  }
}

TEST(LoopCode, RecursionThroughCallStatementsStopsAtTheSameDepth) {
  const char16_t* const programs[] = {
      u"function rec() { $r++; if ($r > 0) { rec(); } } function main() { $r = 0; rec(); }",
      u"function rec() { $r++; for ($i = 0; $i < 1; $i++) { rec(); } } function main() { $r = 0; rec(); }",
      u"function rec() { $r++; $k = 0; while ($k < 1) { $k++; rec(); } } function main() { $r = 0; rec(); }",
  };
  for (const char16_t* program : programs) {
    expectSameBothWays({program});
    // Not vacuous: the recursion goes on until the limit stops it ($r tells how deep).
    EXPECT_NE(outcomeOf(program, true).text.find(u"2026121301"), std::u16string::npos) << narrow(program);
  }
}

TEST(LoopCode, TextLoopsGiveWhatTheGeneralWayGives) {
  // strlen in a condition, a piece of a text put into a variable, a variable compared with a
  // string literal: each step takes its way only for the values it covers.
  const Case cases[] = {
      // A text under a key gone through by characters, one letter counted.
      {u"$p[\"t\"] = \"abcEdefe\"; $n = 0; for ($i = 0; $i < strlen($p[\"t\"]); $i++) {"
       u"  $c = getMidString($p[\"t\"], $i, 1); if ($c == \"e\") { $n++; } } $r[0] = $n; $r[1] = $c;"},
      // The piece's target: undefined first, then a number, a float, an array, a long text (a block
      // larger than a piece takes in place), the text itself.
      {u"$s = \"abcdef\"; for ($i = 0; $i < strlen($s); $i++) { $c = getMidString($s, $i, 2); $r[] = $c; }"},
      {u"$s = \"abcdef\"; $c = 5; for ($i = 0; $i < 3; $i++) { $c = getMidString($s, $i, 2); $r[] = $c; }"},
      {u"$s = \"abcdef\"; $c[0] = 1; for ($i = 0; $i < 3; $i++) { $c = getMidString($s, $i, 1); $r[] = $c; }"},
      {u"$s = \"abcdef\"; $c = 2.5; for ($i = 0; $i < 3; $i++) { $c = getMidString($s, $i, 300); $r[] = $c; }"},
      {u"$s = \"abcdef\"; $c = \"\"; for ($i = 0; $i < 600; $i++) { $c += \"q\"; }"
       u" for ($i = 0; $i < 3; $i++) { $c = getMidString($s, $i, 1); $r[] = $c; }"},
      {u"$c = \"abcdefgh\"; for ($i = 0; $i < 3; $i++) { $c = getMidString($c, 1, -1); $r[] = $c; }"},
      // Pieces at every edge: negative start and count, past the end, a surrogate pair cut.
      {u"$s = \"a\U0001F600bc\"; $c = \"x\"; for ($i = -3; $i < strlen($s) + 2; $i++) {"
       u"  $c = getMidString($s, $i, 2); $r[] = $c; $c = getMidString($s, -2, $i); $r[] = $c;"
       u"  $c = getMidString($s, $i, -1); $r[] = $c; }"},
      // Sources that are no text: a number's text, an array, an undefined element (the error).
      {u"$s = 12345; $c = \"x\"; for ($i = 0; $i < strlen($s); $i++) { $c = getMidString($s, $i, 1); $r[] = $c; }"},
      {u"$s[0] = 1; $c = \"x\"; $r = 0; for ($i = 0; $i < 2; $i++) { $c = getMidString($s, $i, 1); $r += strlen($s); }"},
      {u"$a[0] = \"ab\"; $c = \"x\"; for ($i = 0; $i < 3; $i++) { $c = getMidString($a[$i], 0, 1); $r[] = $c; }"},
      {u"$c = \"x\"; $r = 0; for ($i = 0; $i < 3; $i++) { $r = strlen($a[\"t\"]); }"},
      // An argument stopped by an error: the target is left the empty text, not an earlier value.
      {u"$s = \"ab\"; $c = \"x\"; $d = \"y\"; $r = 0; for ($i = 0; $i < 2; $i++) { $d = getMidString($s, 0, 1);"
       u"  $c = getMidString($s, $nothing, 1); } $r = $c;"},
      // Comparisons with literals: letter case (ASCII and beyond, the Kelvin sign folds to k),
      // numbers, floats, undefined and arrays, in parentheses and not, == and !=.
      {u"$t[0] = \"E\"; $t[1] = \"e\"; $t[2] = \"\u212a\"; $t[3] = \"\u00c9\"; $t[4] = 5; $t[5] = 2.5; $t[6] = \"\";"
       u" $r = \"\"; for ($i = 0; $i < 7; $i++) { $c = $t[$i]; if ($c == \"e\") { $r += \"a\"; }"
       u" if (($c != \"k\")) { $r += \"b\"; } if ($c == \"\u00e9\") { $r += \"c\"; } if ($c == \"5\") { $r += \"d\"; }"
       u" if ($c == \"2.5\") { $r += \"e\"; } if ($c != \"\") { $r += \"f\"; } else { $r += \"g\"; } $r += \"|\"; }"},
      {u"$c[0] = 1; $r = 0; for ($i = 0; $i < 2; $i++) { if ($c == \"0\") { $r++; } }"},
      {u"$r = 0; for ($i = 0; $i < 2; $i++) { if ($nothing == \"0\") { $r++; } }"},
      // A text that changes while the loop reads its length.
      {u"$s = \"abc\"; $r = 0; for ($i = 0; $i < strlen($s); $i++) { if ($i == 1) { $s = 7; } $r++; }"},
      {u"$s = \"abcdef\"; $r = 0; for ($i = 0; $i < strlen($s); $i++) { $s = getMidString($s, 1, -1); $r++; }"},
      // In a while loop and inside a function, whose body runs from its integer form.
      {u"function g() { $i = 0; while ($i < strlen($s)) { $c = getMidString($s, $i, 1); if ($c != \"b\") { $r += $c; } $i++; } }"
       u"\nfunction main() { $s = \"abcb\"; $r = \"\"; $c = \"\"; g(); g(); }"},
  };
  for (const Case& c : cases) expectSameBothWays(c);
}

TEST(LoopCode, ACalledFunctionsBodyRunsFromItsIntegerForm) {
  FakeScriptJob job;
  ASSERT_TRUE(job.loadText(u"function one() { $n++; }\nfunction main() { $n = 0; for ($i = 0; $i < 3; $i++) { one(); } }"));
  ASSERT_TRUE(job.fireEvent(u"main")) << narrow(std::u16string(job.scriptErrors.getMessage()->view()));
  const QZProgramStore& p = *job.interpreter.program;
  ASSERT_TRUE(p.compiled);
  // The body of one(): its "{" after the header "()".
  ASSERT_TRUE(p.functions);
  const FunctionEntry* f = p.functions->at(0);
  ASSERT_NE(f, nullptr);
  const CodeNode* body = p.compiled->nodeAt(f->bodyIndex + 2);
  ASSERT_NE(body, nullptr);
  ASSERT_EQ(body->kind, CodeNode::block);
  EXPECT_NE(body->loopCode, nullptr);
}

TEST(LoopCode, LoopsOfIntegersAndTextsRunFromTheirIntegerForm) {
  // Not vacuous: the loops above do get an integer form, the text loops (strlen, getMidString, a
  // comparison with a literal) too.
  const char16_t* const programs[] = {
      u"for ($i = 0; $i < 3; $i++) { $a[$i] = $i; while ($a[$i] > 0) { $a[$i]--; } }",
      u"$s = \"abe\"; for ($i = 0; $i < strlen($s); $i++) { $c = getMidString($s, $i, 1); if ($c == \"e\") { $n++; } }",
  };
  for (const char16_t* program : programs) {
    FakeScriptJob job;
    TemporaryProgram t(&job.scriptErrors);
    t.store.tokenize(StrStoreW(program), 0);
    job.interpreter.runStatements(job.eventResult, t.store, 0);
    EXPECT_FALSE(job.scriptErrors.isSet);
    ASSERT_TRUE(t.store.compiled);
    const CodeNode* loop = t.store.compiled->nodeAt(0);
    ASSERT_NE(loop, nullptr);
    const CodeNode* statement = loop->kind == CodeNode::builtin ? loop : t.store.compiled->nodeAt(loop->afterStatement());
    ASSERT_NE(statement, nullptr);
    EXPECT_TRUE(statement->loopCodeTried) << narrow(program);
    EXPECT_NE(statement->loopCode, nullptr) << narrow(program);
  }
}

}  // namespace
