// The token program as a whole: tokenizing and re-tokenizing, the function table, views made by
// shareFrom, token copies, and the cursor with its skip operations and error reports.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "script/keywords.h"
#include "script/programstore.h"
#include "tokendump.h"

using tokendump::dump;
using tokendump::errorText;
using tokendump::utf8;

namespace {

std::unique_ptr<QZProgramStore> program(const std::u16string& src, uint32_t flags = 0) {
  auto p = std::make_unique<QZProgramStore>();
  p->tokenize(StrStoreW(src), flags);
  return p;
}

std::string text(const StrStoreW& s) { return utf8(s.view()); }
std::string text(const TokenText& s) { return utf8(s.view()); }

TEST(ScriptProgram, SourceWithoutBufferGivesAnEmptyProgram) {
  QZProgramStore p;
  StrStoreW none(0, size_t(0));
  ASSERT_EQ(none.buffer, nullptr);
  p.tokenize(none, 1);
  EXPECT_EQ(p.tokenCount, 0u);
  EXPECT_EQ(errorText(p), "");
  ASSERT_NE(p.errors, nullptr);
  EXPECT_EQ(p.source, nullptr);
  ASSERT_NE(p.functions, nullptr);
  EXPECT_EQ(p.functions->inarray, 0u);
  EXPECT_EQ(p.findFunction(u"x", 0), -1);
}

TEST(ScriptProgram, FunctionTableListsDefinitionsInOrder) {
  auto p = program(
      u"function onTargetCanAdd { a; }\n"
      u"function other { }\n"
      u"function onTargetCanAdd { b; }\n",
      QZProgramStore::buildFunctionTable);
  ASSERT_EQ(errorText(*p), "");
  ASSERT_NE(p->functions, nullptr);
  ASSERT_EQ(p->functions->inarray, 3u);
  EXPECT_EQ(p->findFunction(u"onTargetCanAdd", 0), 0);
  EXPECT_EQ(p->findFunction(u"onTargetCanAdd", 1), 2);
  EXPECT_EQ(p->findFunction(u"onTargetCanAdd", 3), -1);
  EXPECT_EQ(p->findFunction(u"onTargetCanAdd", 100), -1);
  EXPECT_EQ(p->findFunction(u"ontargetcanadd", 0), -1);
  EXPECT_EQ(p->findFunction(u"onTargetCanAd", 0), -1);
  EXPECT_EQ(p->findFunction(StrStoreW(u"other"), 0), 1);
  // The body index points at the "{" after the name.
  for (uint32_t i = 0; i < 3; ++i) {
    const FunctionEntry* e = p->functions->items[i];
    EXPECT_EQ(p->tokenAt(e->bodyIndex)->code, 33) << i;
    EXPECT_EQ(p->tokenAt(e->bodyIndex - 1)->text().view(), e->name.view()) << i;
  }
  EXPECT_EQ(p->functions->items[2]->bodyIndex, 12u);

  // Without the flag there is no table, and a lookup finds nothing.
  auto q = program(u"function a { }");
  EXPECT_EQ(q->functions, nullptr);
  EXPECT_EQ(q->findFunction(u"a", 0), -1);
}

TEST(ScriptProgram, FunctionAsTheLastTokenAddsNoEntry) {
  auto p = program(u"x; function", QZProgramStore::buildFunctionTable);
  ASSERT_NE(p->functions, nullptr);
  EXPECT_EQ(p->functions->inarray, 0u);
  // Body indexes are those of the compacted tokens.
  auto q = program(u"@ @ function g { }", QZProgramStore::buildFunctionTable);
  ASSERT_EQ(q->functions->inarray, 1u);
  EXPECT_EQ(q->functions->items[0]->bodyIndex, 2u);
}

TEST(ScriptProgram, LexicalErrorKeepsEarlierTokensAndBuildsNoTable) {
  auto p = program(u"function a { } x = 'unclosed", QZProgramStore::buildFunctionTable);
  EXPECT_EQ(errorText(*p),
            "98012904: missing closing quotation mark for a string (source: ...function a { } x =  [[[ ' ]]] unclosed...)");
  EXPECT_EQ(p->functions, nullptr);
  // The scanned tokens stay, unclassified, with the failed one last.
  EXPECT_EQ(dump(*p), "1:function 1:a 1:{ 1:} 1:x 1:= 1:");
}

TEST(ScriptProgram, RetokenizingReplacesTokensAndClearsTheError) {
  QZProgramStore p;
  p.tokenize(StrStoreW(u"a ?"), 1);
  EXPECT_TRUE(p.errors->isSet);
  ErrorStoreW* record = p.errors;
  p.tokenize(StrStoreW(u"function b { }"), 1);
  EXPECT_EQ(p.errors, record);  // the record is reused
  EXPECT_EQ(errorText(p), "");
  EXPECT_EQ(p.tokenCount, 4u);
  EXPECT_EQ(p.findFunction(u"b", 0), 0);
  p.cursor = 3;
  p.tokenize(StrStoreW(u"x"), 1);
  EXPECT_EQ(p.cursor, 0u);
  EXPECT_EQ(p.findFunction(u"b", 0), -1);
  EXPECT_EQ(text(*p.source), "x");
}

// The function table tells once which definitions have the header "()" with a token after it, the
// only header a call runs the body's integer form for (a call then reads no tokens of the header).
TEST(ScriptProgram, FunctionTableTellsWhichHeadersAreEmpty) {
  struct Case {
    std::u16string source;
    bool emptyHeader;
  };
  std::u16string words;  // "(" and ")" on either side of a pack's end
  for (uint32_t i = 0; i + 3 < QZProgramStore::kPackTokens; ++i) words += u"a ";
  const Case cases[] = {
      {u"function h() { }", true},
      {u"function h() x", true},  // the body is looked at by the call
      {u"function h { }", false},
      {u"function h(1) { }", false},
      {u"function h()", false},  // nothing after the header
      {u"function h k() { }", false},
      {words + u"function h() { }", true},
  };
  for (const Case& c : cases) {
    QZProgramStore p;
    p.tokenize(StrStoreW(c.source), QZProgramStore::buildFunctionTable);
    const int32_t f = p.findFunction(u"h", 0);
    ASSERT_GE(f, 0) << utf8(c.source) << errorText(p);
    EXPECT_EQ(p.functions->items[f]->emptyHeader, c.emptyHeader) << utf8(c.source);
  }
}

TEST(ScriptProgram, ViewsShareTokensButKeepTheirOwnCursorAndErrors) {
  auto p = program(u"function g { a; b; }", QZProgramStore::buildFunctionTable);
  p->cursor = 4;
  {
    QZProgramStore view;
    view.errors = new ErrorStoreW();
    view.ownership = QZProgramStore::ownsErrors;
    ErrorStoreW* own = view.errors;
    view.cursor = 7;
    view.shareFrom(*p);
    EXPECT_EQ(view.cursor, 0u);
    EXPECT_EQ(view.tokens, p->tokens);
    EXPECT_EQ(view.functions, p->functions);
    EXPECT_EQ(view.source, p->source);
    EXPECT_EQ(view.tokenCount, p->tokenCount);
    EXPECT_EQ(view.errors, own);
    EXPECT_EQ(view.ownership, uint32_t(QZProgramStore::ownsErrors));
    EXPECT_EQ(view.findFunction(u"g", 0), 0);
    view.cursor = view.tokenCount;
    EXPECT_EQ(view.nextToken(), nullptr);
    EXPECT_EQ(own->code, 2011062800);
    EXPECT_FALSE(p->errors->isSet);
    EXPECT_EQ(p->cursor, 4u);

    // As the interpreter does: point the view at the program's record, give up its own.
    delete view.errors;
    view.errors = p->errors;
    view.ownership &= ~uint32_t(QZProgramStore::ownsErrors);
    view.clear(0);
    EXPECT_EQ(view.tokens, nullptr);
  }
  // The program is untouched by the view's end.
  EXPECT_EQ(p->tokenCount, 8u);
  EXPECT_EQ(p->tokenAt(3)->text().view(), u"a");
  EXPECT_FALSE(p->errors->isSet);
}

TEST(ScriptProgram, ClearKeepsTheErrorRecordOnRequest) {
  auto p = program(u"a ?");
  ErrorStoreW* record = p->errors;
  p->clear(1);
  EXPECT_EQ(p->errors, record);
  EXPECT_EQ(p->tokens, nullptr);
  EXPECT_EQ(p->source, nullptr);
  EXPECT_EQ(p->errors->code, 98012905);
  p->clear(0);
  EXPECT_EQ(p->errors, nullptr);
}

TEST(ScriptProgram, TokenCopyIsDeep) {
  auto p = program(u"getValueInt(1, $x) ($a == 'q')");
  const QZScriptToken* call = p->tokenAt(0);
  ASSERT_NE(call->extra(), nullptr);
  const QZScriptToken* eq = p->tokenAt(8);
  ASSERT_NE(eq->chained(), nullptr);

  QZScriptToken a, b;
  b.ensureExtra().chained = new QZScriptToken();  // whatever the target held is released
  QZScriptToken::copy(a, *call);
  QZScriptToken::copy(b, *eq);
  EXPECT_EQ(tokendump::token(a), tokendump::token(*call));
  EXPECT_EQ(tokendump::token(b), tokendump::token(*eq));
  EXPECT_NE(a.extra(), call->extra());
  EXPECT_NE(a.extra()->intParams, call->extra()->intParams);
  EXPECT_NE(b.chained(), eq->chained());
  EXPECT_EQ(a.sourceOffset, call->sourceOffset);
  p.reset();  // the copies must not depend on the program
  EXPECT_EQ(tokendump::token(a), "91:getValueInt/call/ints=1");
  EXPECT_EQ(tokendump::token(b), "21:==/op/cmp/chain=45:'q'");
}

// A loaded program's tokens read their texts where they lie in its copy of the source (a literal
// with escapes, whose text differs from its source, from the program's own blocks); a token copied
// from it, or into one of its tokens, has a text of its own, so that no text is written into or
// freed twice, and a copy outlives the program.
TEST(ScriptProgram, TokenTextsLieInTheSourceAndCopiesOwnTheirs) {
  auto p = program(u"function g() { $name = \"a longer string literal\"; $e = 'it\\'s'; } $x", 1);
  auto q = program(u"$a = 12345 + $b;");
  ASSERT_EQ(errorText(*p), "");
  ASSERT_GT(p->tokenCount, 5u);
  const std::u16string_view source = p->source->view();
  uint32_t escaped = 0;
  for (uint32_t i = 0; i < p->tokenCount; ++i) {
    const QZScriptToken* t = p->tokenAt(i);
    const TokenText tt = t->text();
    EXPECT_FALSE(t->scanFlags & QZScriptToken::ownedText) << i;
    if (tt.view() == u"it's") {
      escaped = i;
      EXPECT_TRUE(tt.buffer < source.data() || tt.buffer >= source.data() + source.size()) << i;
      continue;
    }
    ASSERT_GE(tt.buffer, source.data()) << i;
    ASSERT_LE(tt.buffer + tt.length, source.data() + source.size()) << i;
    const uint32_t at = t->sourceOffset + ((t->scanFlags & QZScriptToken::isString) ? 1 : 0);
    EXPECT_EQ(tt.buffer, source.data() + at) << i;
  }
  ASSERT_GT(escaped, 0u);
  uint32_t literal = 0;
  while (literal < p->tokenCount && !(p->tokenAt(literal)->scanFlags & QZScriptToken::isString)) ++literal;
  ASSERT_LT(literal, p->tokenCount);
  std::vector<std::string> others;
  for (uint32_t i = 1; i < q->tokenCount; ++i) others.push_back(text(q->tokenAt(i)->text()));
  QZScriptToken* target = q->tokenAt(0);
  QZScriptToken::copy(*target, *p->tokenAt(literal));  // longer than the text it replaces
  EXPECT_TRUE(target->scanFlags & QZScriptToken::ownedText);
  EXPECT_EQ(text(target->text()), "a longer string literal");
  for (uint32_t i = 1; i < q->tokenCount; ++i) EXPECT_EQ(text(q->tokenAt(i)->text()), others[i - 1]) << i;
  QZScriptToken kept, keptEscaped;
  QZScriptToken::copy(kept, *p->tokenAt(1));
  QZScriptToken::copy(keptEscaped, *p->tokenAt(escaped));
  EXPECT_TRUE(kept.scanFlags & QZScriptToken::ownedText);
  p.reset();
  q.reset();
  EXPECT_EQ(text(kept.text()), "g");
  EXPECT_EQ(text(keptEscaped.text()), "it's");
}

// A token's extra record takes the place of its text's address: the text reads the same before
// and after the record is made, through copies and moves, and both are released with the token.
TEST(ScriptProgram, TokenTextSurvivesItsExtraRecord) {
  QZScriptToken a;
  a.setOwnText(u"abc");
  EXPECT_EQ(a.extra(), nullptr);
  a.ensureExtra().floatValue = 2.5;
  EXPECT_EQ(text(a.text()), "abc");
  a.appendText(u"defghijklmnop");
  EXPECT_EQ(text(a.text()), "abcdefghijklmnop");
  EXPECT_EQ(a.extra()->floatValue, 2.5);
  QZScriptToken b;
  QZScriptToken::copy(b, a);
  EXPECT_NE(b.text().buffer, a.text().buffer);
  EXPECT_NE(b.extra(), a.extra());
  QZScriptToken c;
  QZScriptToken::moveInto(c, a);
  EXPECT_EQ(text(c.text()), "abcdefghijklmnop");
  EXPECT_EQ(c.extra()->floatValue, 2.5);
  EXPECT_EQ(a.extra(), nullptr);
  EXPECT_TRUE(a.text().isEmpty());
  b.reset();
  EXPECT_EQ(b.extra(), nullptr);
  EXPECT_TRUE(b.text().isEmpty());
  EXPECT_EQ(b.firstChar(), u'\0');
}

// A long program: its tokens past 65,536 read back by index, their texts over many blocks of
// texts (a literal longer than one block among them), literals joined by "+" into a text of their
// own, and a copy of the program's tokens that outlives it.
TEST(ScriptProgram, LongProgramKeepsEveryTokenAndText) {
  const std::u16string longText(5000, u'x');
  std::u16string src;
  std::vector<std::u16string> names;
  for (int i = 0; i < 14000; ++i) {
    names.push_back(u"name" + std::u16string(1, char16_t(u'a' + i % 26)) + std::u16string(i % 7, u'q'));
    src += u"$" + names.back() + u" += " + (i == 7000 ? u"\"" + longText + u"\"" : u"\"a\" + \"b\"") + u";\n";
  }
  auto p = program(src);
  ASSERT_EQ(errorText(*p), "");
  // "$" name "+=" literal ";" for every line, the joined literal one token.
  ASSERT_EQ(p->tokenCount, 14000u * 5u);
  std::vector<QZScriptToken> copies(3);
  for (uint32_t line = 0; line < 14000; ++line) {
    const uint32_t at = line * 5;
    ASSERT_EQ(text(p->tokenAt(at + 1)->text()), utf8(names[line])) << line;
    ASSERT_EQ(text(p->tokenAt(at + 3)->text()), line == 7000 ? utf8(longText) : "ab") << line;
    ASSERT_EQ(p->tokenAt(at + 4)->code, qzcode::semicolon) << line;
  }
  EXPECT_EQ(p->tokenAt(14000u * 5u), nullptr);
  QZScriptToken::copy(copies[0], *p->tokenAt(7000 * 5 + 3));
  QZScriptToken::copy(copies[1], *p->tokenAt(13999 * 5 + 1));
  QZScriptToken::copy(copies[2], *p->tokenAt(0 * 5 + 3));
  p.reset();
  EXPECT_EQ(text(copies[0].text()), utf8(longText));
  EXPECT_EQ(text(copies[1].text()), utf8(names[13999]));
  EXPECT_EQ(text(copies[2].text()), "ab");
}

// The tokens lie in packs of QZProgramStore::kPackTokens; the passes empty, detach and close up
// slots in place. Each construct whose passes take tokens out (a negative literal, joined
// literals, a constant after "$", an integer argument list, a chained string operand, a
// call-form built-in's "(", "@") comes out as written below alone, and after as many plain words
// as bring its tokens up to, onto and past a pack's end (the first pack's growth among them): its
// tokens come out the same, their links moved by the words before them, and a view reads the same
// tokens.
TEST(ScriptProgram, PassesGiveTheSameTokensAcrossPackBoundaries) {
  struct Construct {
    const char16_t* source;
    const char* tokens;  // as it comes out alone
  };
  const Construct constructs[] = {
      {u"g(1, -2, -3, - 4) x",
       "1:g/call 34:(/link=9 32:1/val=1 19:, 32:2/val=-2 19:, 32:3/val=-3 19:, 32:4/val=-4 47:) 1:x"},
      {u"x = \"a\" + \"b\" + 'c' + \"d\"; y", "1:x 2:= 45:\"abcd\" 49:; 1:y"},
      {u"$TRUE + $t + $MSG_ERROR;", "32:TRUE/val=1 44:+/op 32:t/val=1 44:+/op 32:MSG_ERROR/val=16 49:;"},
      {u"getValueInt(1, 2, -3) + getValueString(4)",
       "91:getValueInt/call/args/ints=1,2,-3 44:+/op 92:getValueString/call/args/ints=4"},
      {u"if ($a == 'q') { $b = 1; } elseif ($a != \"r\") { $b = 2; } elseif (1) { } else { $c = 3; }",
       "95:if/call 34:(/link=5 50:$ 1:a 21:==/op/cmp/chain=45:'q' 47:) 33:{/link=12 52:$ 1:b 2:= "
       "32:1/val=1 49:; 46:} 76:elseif/link=39/call 34:(/link=18 50:$ 1:a 31:!=/op/cmp/chain=45:\"r\" 47:) "
       "33:{/link=25 52:$ 1:b 2:= 32:2/val=2 49:; 46:} 76:elseif/link=39/call 34:(/link=29 32:1/val=1 47:) "
       "33:{/link=31 46:} 75:else/link=39 33:{/link=39 52:$ 1:c 2:= 32:3/val=3 49:; 46:}"},
      {u"strlen(\"x\") + getMidString(\"abc\", 1, 1)",
       "143:strlen/call 34:(/link=3 45:\"x\"/whole 47:) 44:+/op 88:getMidString/call 45:\"abc\"/whole 19:, "
       "32:1/val=1 19:, 32:1/val=1 47:)"},
      {u"@ @ @ x @ ( @ ) @", "1:x/call 34:(/link=2 47:)"},
      {u"setToVar($y, 1); $z", "137:setToVar/call 34:(/link=5 1:y 19:, 32:1/val=1 47:) 49:; 50:$ 1:z"},
  };
  constexpr uint32_t k = QZProgramStore::kPackTokens;
  const uint32_t paddings[] = {0,     14,    15,    16,    17, 30,    62,    250,       k - 12,    k - 6,
                               k - 4, k - 3, k - 2, k - 1, k,  k + 1, k + 2, 2 * k - 5, 2 * k - 1, 3 * k};
  // The dump of the tokens from `from` on, with each link told from `from`.
  const auto dumpFrom = [](const QZProgramStore& p, uint32_t from) {
    std::string s;
    for (uint32_t i = from; i < p.tokenCount; ++i) {
      const QZScriptToken* t = p.tokenAt(i);
      std::string one = tokendump::token(*t);
      if (t->attributes & QZScriptToken::linked) {
        const std::string link = "/link=" + std::to_string(t->value);
        one.replace(one.find(link), link.size(), "/link=" + std::to_string(t->value - int32_t(from)));
      }
      s += (i > from ? " " : "") + one;
    }
    return s;
  };
  for (const Construct& c : constructs) {
    const char16_t* construct = c.source;
    const auto alone = program(construct, 1);
    ASSERT_EQ(errorText(*alone), "") << utf8(construct);
    const std::string expected = dumpFrom(*alone, 0);
    EXPECT_EQ(expected, c.tokens) << utf8(construct);
    for (uint32_t padding : paddings) {
      std::u16string src;
      for (uint32_t i = 0; i < padding; ++i) src += u"a ";
      const auto p = program(src + construct, 1);
      SCOPED_TRACE(utf8(construct) + " after " + std::to_string(padding) + " words");
      ASSERT_EQ(errorText(*p), "");
      ASSERT_EQ(p->tokenCount, padding + alone->tokenCount);
      EXPECT_EQ(p->tokenAt(p->tokenCount), nullptr);
      for (uint32_t i = 0; i < padding; ++i) ASSERT_EQ(tokendump::token(*p->tokenAt(i)), "1:a") << i;
      EXPECT_EQ(dumpFrom(*p, padding), expected);
      QZProgramStore view;
      view.shareFrom(*p);
      for (uint32_t i = 0; i <= p->tokenCount; ++i) ASSERT_EQ(view.tokenAt(i), p->tokenAt(i)) << i;
    }
  }
}

// A fault the scan or the bracket pairing finds far into a program is reported as it is near its
// start: the same code and message (the excerpt shows the same 40 characters of words before it),
// its place in the source moved by the words before it; the tokens scanned so far are released.
TEST(ScriptProgram, FaultsFarIntoAProgramReadAsNearItsStart) {
  struct Case {
    const char16_t* fault;
    int32_t code;
  };
  const Case cases[] = {
      {u"x = \"open", QZProgramStore::errMissingQuote},
      {u"x = ` y", QZProgramStore::errUnknownCharacter},
      {u"x /* open", QZProgramStore::errUnclosedComment},
      {u"x ) y", QZProgramStore::errUnmatchedRightParen},
      {u"x } y", QZProgramStore::errUnmatchedRightBrace},
      {u"{ x", QZProgramStore::errUnclosedBrace},
      {u"f( x", QZProgramStore::errUnclosedParen},
      {u"if (x) { } elseif (y) z;", QZProgramStore::errElseWithoutBlock},
      {u"function t() { }", QZProgramStore::errConstantFunctionName},
  };
  constexpr uint32_t k = QZProgramStore::kPackTokens;
  const auto words = [](uint32_t n) {
    std::u16string s;
    // Every third an "@", whose slot the passes empty, counted from the end so that the words
    // before the fault read the same whatever their number.
    for (uint32_t i = 0; i < n; ++i) s += ((n - i) % 3 == 1) ? u"@ " : u"a ";
    return s;
  };
  for (const Case& c : cases) {
    const auto near = program(words(30) + c.fault + u" " + words(40), 1);
    ASSERT_EQ(near->errors->code, c.code) << utf8(c.fault);
    for (uint32_t padding : {k - 1, k, k + 1, 5 * k + 7}) {
      SCOPED_TRACE(utf8(c.fault) + " after " + std::to_string(padding) + " words");
      const auto far = program(words(padding) + c.fault + u" " + words(40), 1);
      EXPECT_EQ(errorText(*far), errorText(*near));
      EXPECT_EQ(far->errorOffset, near->errorOffset + 2 * (padding - 30));
    }
  }
}

// A token's flags and code lie packed in a few bytes: the highest codes, the literal and call-form
// flags and the class character (read from the first character, none for a string literal) each
// come through tokenizing and copying unmixed with their neighbours.
TEST(ScriptProgram, PackedTokenFieldsKeepTheirValues) {
  struct Case {
    const char16_t* source;
    uint32_t index;
    const char* dump;
    char16_t classChar;
  };
  const Case cases[] = {
      {u"addTarget_ASync(\"a\")", 0, "20005:addTarget_ASync/call", u'a'},
      {u"$x = CurrentTarget;", 3, "20001:CurrentTarget", u'C'},
      {u"$x = \"{\";", 3, "45:\"{\"", u'\0'},
      {u"f(\"(\")", 2, "45:\"(\"/whole", u'\0'},
      {u"{ $q = 1; }", 0, "33:{/link=6", u'{'},
      {u"$x = TRUE;", 3, "32:TRUE/val=1", u'T'},
      {u"($x < -2147483647)", 4, "32:2147483647/val=-2147483647", u'2'},
      {u"g();", 0, "1:g/call", u'g'},
  };
  for (const Case& c : cases) {
    auto p = program(c.source);
    const QZScriptToken* t = p->tokenAt(c.index);
    ASSERT_NE(t, nullptr) << utf8(c.source);
    EXPECT_EQ(tokendump::token(*t), c.dump) << utf8(c.source);
    EXPECT_EQ(t->classChar(), c.classChar) << utf8(c.source);
    QZScriptToken copied;
    QZScriptToken::copy(copied, *t);
    EXPECT_EQ(tokendump::token(copied), c.dump) << utf8(c.source);
    EXPECT_EQ(copied.classChar(), c.classChar) << utf8(c.source);
  }
}

// ---- Cursor ----

TEST(ScriptCursor, ReadingPastTheEndRecordsAnError) {
  auto p = program(u"a b");
  EXPECT_EQ(p->nextToken()->text().view(), u"a");
  EXPECT_EQ(p->nextToken()->text().view(), u"b");
  EXPECT_EQ(p->nextToken(), nullptr);
  EXPECT_EQ(errorText(*p), "2011062800: no more program tokens");
  EXPECT_EQ(p->cursor, 2u);
  p->errors->setErrorEx(0, u"");
  EXPECT_EQ(p->nextToken(), nullptr);
  EXPECT_EQ(errorText(*p), "2011062800: no more program tokens");
  p->putBack();
  EXPECT_EQ(p->nextToken()->text().view(), u"b");
}

TEST(ScriptCursor, ThrowNoMoreTokens) {
  auto p = program(u"a");
  try {
    p->throwNoMoreTokens();
    FAIL();
  } catch (const QZPrgStore_NoMoreTokens_Exception& e) {
    EXPECT_EQ(utf8(e.message()), "2011062800: no more program tokens");
    EXPECT_EQ(std::u16string(e.className()), u"QZPrgStore_NoMoreTokens_Exception");
  }
  QZProgramStore bare;
  try {
    bare.throwNoMoreTokens();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(utf8(e.message()), "2013101802");
  }
}

struct MissingCase {
  std::u16string src;
  uint32_t cursor;
  uint32_t mode;
  const char16_t* context;
  const char16_t* expected;
  std::string error;  // empty: nothing recorded
};

TEST(ScriptCursor, ReportMissingToken) {
  const MissingCase cases[] = {
      {u"getValueInt(5 x) y", 3, 1, u" for getValueInt()", u"right parenthesis",
       "98012903: misplaced or missing right parenthesis where token 'x' found for getValueInt()"
       " (source: ...getValueInt(5  [[[ x ]]] ) y...)"},
      // At the end the token is "(na)" and the excerpt shows the last token.
      {u"a x b", 3, 1, u" for getValueInt()", u"right parenthesis",
       "98012903: misplaced or missing right parenthesis where token '(na)' found for getValueInt()"
       " (source: ...a x  [[[ b ]]] ...)"},
      {u"a 'quoted' b", 1, 1, nullptr, u"left parenthesis",
       "98012903: misplaced or missing left parenthesis where token 'quoted' found"
       " (source: ...a  [[[ 'quoted' ]]]  b...)"},
      {u"a b", 1, 2, u"found token '%s' where { expected", u"z%d",
       "98012903: found token 'z%d' where { expected (source: ...a  [[[ b ]]] ...)"},
      {u"a b", 1, 0, u"context", u"expected", ""},
  };
  for (const auto& c : cases) {
    auto p = program(c.src);
    p->cursor = c.cursor;
    EXPECT_FALSE(p->reportMissingToken(98012903, c.context, c.expected, c.mode)) << utf8(c.src);
    EXPECT_EQ(errorText(*p), c.error) << utf8(c.src);
  }
}

TEST(ScriptCursor, ReportWithoutSourceCopyHasNoExcerpt) {
  auto p = program(u"a x");
  // The tokens read their texts from the source: it is kept alive, out of the program's reach.
  const std::unique_ptr<StrStoreW> kept(p->source);
  p->source = nullptr;
  p->ownership &= ~uint32_t(QZProgramStore::ownsSource);
  p->cursor = 1;
  p->reportMissingToken(98012903, u" for getValueInt()", u"right parenthesis", 1);
  EXPECT_EQ(errorText(*p),
            "98012903: misplaced or missing right parenthesis where token 'x' found for getValueInt()");
  p->setError(p->errors, 5, u"plain");
  EXPECT_EQ(errorText(*p), "5: plain");
}

TEST(ScriptCursor, SetErrorShowsTheLastTokenRead) {
  auto p = program(u"first second\nthird");
  p->setError(p->errors, 7, u"at start");
  EXPECT_EQ(errorText(*p), "7: at start (source: ... [[[ first ]]]  second third...)");
  p->cursor = 3;
  p->setError(p->errors, 8, u"100% sure");
  EXPECT_EQ(errorText(*p), "8: 100% sure (source: ...first second  [[[ third ]]] ...)");
  // Another record can be given; the program's own stays untouched.
  ErrorStoreW other;
  p->setError(&other, 9, u"elsewhere");
  EXPECT_EQ(utf8(other.formatted()), "9: elsewhere (source: ...first second  [[[ third ]]] ...)");
  EXPECT_EQ(p->errors->code, 8);
}

TEST(ScriptCursor, SourceContextOfATokenAndItsWrapping) {
  auto p = program(u"x = \"a\\\"b\" + 1;");
  StrStoreW out;
  p->getSourceContext(out, p->tokenAt(2), 0);
  // A string literal is marked with its quotes (its text length plus two).
  EXPECT_EQ(text(out), "x =  [[[ \"a\\\"b ]]] \" + 1;");
  p->getSourceContext(out, p->tokenAt(0), 1);
  EXPECT_EQ(text(out), " (source: ... [[[ x ]]]  = \"a\\\"b\" + 1;...)");
  QZProgramStore empty;
  empty.getSourceContext(out, nullptr, 1);
  EXPECT_EQ(text(out), "");
}

TEST(ScriptCursor, StatementSource) {
  struct Case {
    std::u16string src;
    uint32_t cursor;
    std::string expected;
  };
  const Case cases[] = {
      {u"a; $x[1] + 2; b", 9, "x[1] + 2"},
      {u"$a = b\t+ c; d", 6, "a = b+ c"},  // non-printable characters removed
      {u"f('a b')", 3, "('a b'"},
      {u"x y", 0, ""},
      {u"x y", 1, ""},
  };
  for (const auto& c : cases) {
    auto p = program(c.src);
    p->cursor = c.cursor;
    StrStoreW out;
    p->getStatementSource(out);
    EXPECT_EQ(text(out), c.expected) << utf8(c.src);
  }
}

// ---- Skipping ----

TEST(ScriptCursor, SkipStatement) {
  auto p = program(u"a = f(1; b); c");
  p->skipStatement(p->nextToken());
  EXPECT_EQ(errorText(*p), "");
  EXPECT_EQ(p->nextToken()->text().view(), u"c");

  p = program(u"; x");
  p->skipStatement(p->nextToken());
  EXPECT_EQ(p->cursor, 1u);

  // A ")" of an enclosing list never makes the depth negative.
  p = program(u"(x) ; c");
  p->cursor = 1;
  p->skipStatement(p->nextToken());
  EXPECT_EQ(p->nextToken()->text().view(), u"c");

  p = program(u"a = 1");
  p->skipStatement(p->nextToken());
  EXPECT_EQ(errorText(*p), "2005032900: can't find end of skipped single statement; looking for ';'; inpar is 0");

  // The depth at the end is reported (the unbalanced source is refused first; the test clears
  // that error to walk the tokens anyway).
  p = program(u"x ( ( y )");
  EXPECT_EQ(p->errors->code, 2011070301);
  p->errors->setErrorEx(0, u"");
  ASSERT_FALSE(p->errors->isSet);
  p->cursor = 0;  // the classifier left it after the "(" it reported
  p->skipStatement(p->nextToken());
  EXPECT_EQ(errorText(*p), "2005032900: can't find end of skipped single statement; looking for ';'; inpar is 1");

  p = program(u"\"text\" y;");
  p->skipStatement(p->nextToken());
  EXPECT_EQ(errorText(*p),
            "98081706: found token 'text' where { expected to start a statement block"
            " (source: ...\"text\"  [[[ y ]]] ;...)");
}

TEST(ScriptCursor, SkipBlock) {
  auto p = program(u"f(a, (b), g(c)) d");
  p->cursor = 2;  // after "f" and "("
  p->skipBlock(u')', u'(');
  EXPECT_EQ(errorText(*p), "");
  EXPECT_EQ(p->nextToken()->text().view(), u"d");

  // A string literal is never a mark, whatever it holds; a built-in whose "(" the tokenizer
  // removed is passed over with its own ")".
  struct Row {
    const char16_t* source;
    uint32_t cursor;
    char16_t close, open;
    const char16_t* next;
  } rows[] = {
      {u"f(\")\" x) y", 2, u')', u'(', u"y"},
      {u"f(\"(\", x) y", 2, u')', u'(', u"y"},
      {u"f(a, toUpper(b), \")\", toInt(toLower(\"(\"))) d", 2, u')', u'(', u"d"},
      {u"f(toUpper(\"x\")) d", 2, u')', u'(', u"d"},
      {u"{ \"}\" x { y } } z", 1, u'}', u'{', u"z"},
  };
  for (const Row& r : rows) {
    p = program(r.source);
    p->cursor = r.cursor;
    p->skipBlock(r.close, r.open);
    EXPECT_EQ(errorText(*p), "") << tokendump::utf8(r.source);
    const QZScriptToken* next = p->nextToken();
    ASSERT_TRUE(next) << tokendump::utf8(r.source);
    EXPECT_EQ(next->text().view(), r.next) << tokendump::utf8(r.source);
  }

  p = program(u"a b");
  p->skipBlock(u')', u'(');
  EXPECT_EQ(errorText(*p), "98081707: ran out of tokens trying to skip a block looking for ')'");
  EXPECT_EQ(p->cursor, 2u);
}

}  // namespace
