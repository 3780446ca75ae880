// Classification of tokens into codes: keywords and built-in names, named constants, numbers,
// operators with their marks, bracket pairing and call forms, and the bracket errors.
#include <gtest/gtest.h>

#include <string>

#include "script/programstore.h"
#include "tokendump.h"

using tokendump::dump;
using tokendump::errorText;
using tokendump::utf8;

namespace {

std::string tokens(const std::u16string& src) {
  QZProgramStore p;
  p.tokenize(StrStoreW(src), 0);
  EXPECT_EQ(errorText(p), "") << utf8(src);
  return dump(p);
}

struct WordCase {
  const char16_t* word;
  int32_t code;
};

TEST(ScriptKeywords, WordsGetTheirCodes) {
  const WordCase cases[] = {
      {u"ShellExecute", 53},        {u"addLink", 54},           {u"array", 56},
      {u"Array", 1},                {u"ARRAY", 1},              {u"do", 74},
      {u"else", 75},                {u"elseif", 76},            {u"for", 83},
      {u"function", 84},            {u"getValueInt", 91},       {u"if", 95},
      {u"isEmpty2", 102},           {u"isDestructiveFunctionsEnabled", 100},
      {u"resetStringSetNoCase", 130}, {u"resetString", 131},    {u"return", 132},
      {u"getStringStartIndex", 142}, {u"stripos", 142},         {u"strlen", 143},
      {u"while", 157},              {u"writeFile", 158},        {u"CurrentTarget", 20001},
      {u"CurrentTargetWithRedirect", 20002}, {u"ProgressMessage", 20003}, {u"addTarget", 20004},
      {u"addTarget_ASync", 20005},  {u"addtarget", 1},          {u"iff", 1},
      {u"_if", 1},                  {u"\u00e9l\u00e8ve", 1},   {u"array_search", 57},
      {u"date", 70},                {u"getFileInfo", 86},       {u"isDefined", 99},
      {u"isZero", 110},             {u"setInt", 135},           {u"toStringF", 152},
  };
  for (const auto& c : cases) {
    QZProgramStore p;
    p.tokenize(StrStoreW(c.word), 0);
    ASSERT_EQ(p.tokenCount, 1u) << utf8(c.word);
    EXPECT_EQ(p.tokenAt(0)->code, c.code) << utf8(c.word);
    EXPECT_FALSE(p.tokenAt(0)->isLiteral) << utf8(c.word);
  }
}

TEST(ScriptKeywords, NamedConstantsBecomeLiterals) {
  const std::pair<std::u16string, std::string> cases[] = {
      {u"TRUE true t", "32:TRUE/val=1 32:true/val=1 32:t/val=1"},
      {u"FALSE false f", "32:FALSE/val=0 32:false/val=0 32:f/val=0"},
      {u"MSG_WARNING MSG_ERROR MSG_COMMENT MSG_MESSAGE",
       "32:MSG_WARNING/val=8 32:MSG_ERROR/val=16 32:MSG_COMMENT/val=32 32:MSG_MESSAGE/val=64"},
      {u"MSGBOX_INFORMATION MSGBOX_ERROR MSGBOX_WARNING MSGBOX_YESNOQUESTION",
       "32:MSGBOX_INFORMATION/val=1 32:MSGBOX_ERROR/val=2 32:MSGBOX_WARNING/val=4 32:MSGBOX_YESNOQUESTION/val=128"},
      {u"SET_ATTRIBUTE SET_ATTVALUE SET_ATTANDATTVALUE SET_NOCASECHECK SET_NOVALUEREQUIRED",
       "32:SET_ATTRIBUTE/val=1 32:SET_ATTVALUE/val=2 32:SET_ATTANDATTVALUE/val=3 32:SET_NOCASECHECK/val=4 "
       "32:SET_NOVALUEREQUIRED/val=8"},
      // A sigil directly before a constant disappears: $TRUE is the constant itself.
      {u"$TRUE", "32:TRUE/val=1"},
      {u"$t", "32:t/val=1"},
      {u"#false", "32:false/val=0"},
      {u"$ TRUE", "32:TRUE/val=1"},
      {u"True tt", "1:True 1:tt"},
  };
  for (const auto& c : cases) EXPECT_EQ(tokens(c.first), c.second) << utf8(c.first);
}

TEST(ScriptKeywords, Numbers) {
  const std::pair<std::u16string, std::string> cases[] = {
      {u"12", "32:12/val=12"},
      {u"012", "32:012/val=12"},
      {u"0x1A", "32:0x1A/val=26"},
      {u"0Xff", "32:0Xff/val=255"},
      {u"0x", "32:0x/val=0"},
      {u"2147483647", "32:2147483647/val=2147483647"},
      {u"2147483648", "32:2147483648/val=2147483647"},
      {u"99999999999999999999", "32:99999999999999999999/val=2147483647"},
      {u"0xFFFFFFFFF", "32:0xFFFFFFFFF/val=2147483647"},
      {u"1.5", "24:1.5/float=1.5"},
      {u"1e3", "24:1e3/float=1000"},
      {u".5", "24:.5/float=0.5"},
      {u"1.2.3", "24:1.2.3/float=1.2"},
      {u"1e", "24:1e/float=1"},
      {u"2E-2", "24:2E-2/float=0.02"},
      {u"5.", "24:5./float=5"},
  };
  for (const auto& c : cases) EXPECT_EQ(tokens(c.first), c.second) << utf8(c.first);
}

TEST(ScriptKeywords, OperatorCodesAndMarks) {
  const std::pair<std::u16string, std::string> cases[] = {
      {u"= &= <<= |= >>= ^= /= -= %= *= +=",
       "2:= 3:&= 4:<<=/op/cmp 5:|= 6:>>=/op/cmp 7:^= 8:/= 9:-= 10:%= 11:*= 12:+="},
      {u"a * b & c << d | e >> k ^ g / h % i",
       "1:a 13:*/op 1:b 14:&/op 1:c 15:<</op/cmp 1:d 16:|/op 1:e 17:>>/op/cmp 1:k 18:^/op 1:g 25://op 1:h "
       "41:%/op 1:i"},
      {u"a == b > c >= d === e !== k != g <> h < i <= j",
       "1:a 21:==/op/cmp 1:b 26:>/op/cmp 1:c 27:>=/op/cmp 1:d 28:===/op 1:e 29:!==/op/cmp 1:k 31:!=/op/cmp 1:g "
       "31:<>/op/cmp 1:h 36:</op/cmp 1:i 37:<=/op/cmp 1:j"},
      {u"! a && b || c", "23:!/op/log 1:a 38:&&/op/log 1:b 39:||/op/log 1:c"},
      {u"a++ b-- , => [ ] . ; :", "1:a 30:++ 1:b 20:-- 19:, 22:=> 35:[ 48:] 42:. 49:; 1::"},
      {u"a @ b", "1:a 1:b"},
  };
  for (const auto& c : cases) EXPECT_EQ(tokens(c.first), c.second) << utf8(c.first);
}

TEST(ScriptKeywords, BracketPairsAndCallForms) {
  const std::pair<std::u16string, std::string> cases[] = {
      {u"foo()", "1:foo/call 34:(/link=2 47:)"},
      {u"$x.len()", "50:$ 1:x 43:. 1:len/call 34:(/link=5 47:)"},
      {u"(a)(b)", "34:(/link=2 1:a 47:) 34:(/link=5 1:b 47:)"},
      {u"_f() 5()", "1:_f 34:(/link=2 47:) 32:5/val=5 34:(/link=5 47:)"},
      {u"'s'()", "45:'s' 34:(/link=2 47:)"},
      {u"\u00e9t\u00e9()", "1:\u00e9t\u00e9/call 34:(/link=2 47:)"},
      {u"{ { } ( ) }", "33:{/link=5 33:{/link=2 46:} 34:(/link=4 47:) 46:}"},
      // The two kinds are counted independently.
      {u"( { ) }", "34:(/link=2 33:{/link=3 47:) 46:}"},
      // A removed "@" does not hide the name before "(".
      {u"g @ ()", "1:g/call 34:(/link=2 47:)"},
  };
  for (const auto& c : cases) EXPECT_EQ(tokens(c.first), c.second) << utf8(c.first);
}

TEST(ScriptKeywords, EmptySourcesGiveNoTokens) {
  for (const char16_t* src : {u"", u"  \r\n\t", u"// only a comment", u"/* c */", u"@", u"@ @"}) {
    QZProgramStore p;
    p.tokenize(StrStoreW(src), 0);
    EXPECT_EQ(p.tokenCount, 0u) << utf8(src);
    EXPECT_EQ(errorText(p), "") << utf8(src);
  }
}

struct BracketError {
  std::u16string src;
  std::string error;
};

TEST(ScriptKeywords, BracketErrorsNameTheOffendingToken) {
  const BracketError cases[] = {
      {u") x",
       "2011070300: mismatched parenthesis; found right parenthesis with no matching left parenthesis(s)"
       " (source: ... [[[ ) ]]]  x...)"},
      {u"a } b",
       "2011062900: mismatched curly brackets; found right bracket(s) with no matching left bracket(s)"
       " (source: ...a  [[[ } ]]]  b...)"},
      {u"x { { }",
       "2011062901: mismatched curly brackets; found left bracket(s) with no matching right bracket(s)"
       " (source: ...x  [[[ { ]]]  { }...)"},
      {u"f(a, (b)",
       "2011070301: mismatched parenthesis; found left parenthesis with no matching right parenthesis"
       " (source: ...f [[[ ( ]]] a, (b)...)"},
      // With both kinds left open only the brace is reported.
      {u"( {",
       "2011062901: mismatched curly brackets; found left bracket(s) with no matching right bracket(s)"
       " (source: ...(  [[[ { ]]] ...)"},
      // Only the first error counts: the ")" is found before the open "{" is noticed.
      {u"{ ) (",
       "2011070300: mismatched parenthesis; found right parenthesis with no matching left parenthesis(s)"
       " (source: ...{  [[[ ) ]]]  (...)"},
      // The excerpt is plain text: a "%" in the script stays as it is.
      {u"'%s %d' )",
       "2011070300: mismatched parenthesis; found right parenthesis with no matching left parenthesis(s)"
       " (source: ...'%s %d'  [[[ ) ]]] ...)"},
  };
  for (const auto& c : cases) {
    QZProgramStore p;
    p.tokenize(StrStoreW(c.src), 0);
    EXPECT_EQ(errorText(p), c.error) << utf8(c.src);
  }
}

TEST(ScriptKeywords, ClassificationStopsAtTheFirstError) {
  QZProgramStore p;
  p.tokenize(StrStoreW(u"if ) TRUE"), 0);
  EXPECT_EQ(p.errors->code, 2011070300);
  // "if" was classified before the error; the ")" and the words after it were not.
  EXPECT_EQ(dump(p), "95:if 1:) 1:TRUE");
}

}  // namespace
