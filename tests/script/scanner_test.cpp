// The scanner: how source text is cut into tokens, string literals and comments, and the lexical
// errors with their exact texts.
#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <string>
#include <vector>

#include "script/programstore.h"
#include "tokendump.h"

using tokendump::utf8;
using namespace std::string_literals;

namespace {

struct Scanned {
  std::vector<std::string> texts;  // string literals in double quotes
  std::vector<uint32_t> flags;
  std::string error;
};

// Calls the scanner until it reports the last token or fails.
Scanned scan(const std::u16string& src) {
  StrStoreW text(src);
  QZScanSource s;
  s.text = &text;
  ErrorStoreW err;
  Scanned out;
  for (int guard = 0; guard < 1000; ++guard) {
    QZScriptToken t;
    uint32_t f = 0xFFFF;
    bool ok = QZProgramStore::scanToken(t, &f, s, &err);
    // A literal with escapes owns its text (the others' lie in the source): that bit is the
    // token's, not the scan's.
    const uint32_t scanned = t.scanFlags & ~uint32_t(QZScriptToken::ownedText);
    EXPECT_EQ(f, scanned);
    EXPECT_EQ(f, s.lastTokenFlags);
    std::string txt = utf8(t.text().view());
    out.texts.push_back((t.scanFlags & QZScriptToken::isString) ? "\"" + txt + "\"" : txt);
    out.flags.push_back(scanned);
    if (!ok) {
      EXPECT_TRUE(t.text().isEmpty());
      out.error = utf8(err.formatted());
      break;
    }
    if (t.scanFlags & QZScriptToken::lastToken) break;
  }
  return out;
}

using V = std::vector<std::string>;

struct CutCase {
  std::u16string src;
  V tokens;
};

TEST(ScriptScanner, CutsSourceIntoTokens) {
  const CutCase cases[] = {
      {u"a=b", {"a", "=", "b"}},
      {u"a==b", {"a", "==", "b"}},
      {u"a===b", {"a", "===", "b"}},
      {u"a=>b", {"a", "=>", "b"}},
      {u"x<<=2", {"x", "<<=", "2"}},
      {u"x<>y", {"x", "<>", "y"}},
      {u"a!==b!=c!d", {"a", "!==", "b", "!=", "c", "!", "d"}},
      {u"-5", {"-", "5"}},
      {u"1e-5", {"1e-5"}},
      {u"1E+5x", {"1E+5", "x"}},
      {u"1e5e3", {"1e5", "e3"}},
      {u"1.2.3", {"1.2.3"}},
      {u"0x1F", {"0x1F"}},
      {u"0X1fz", {"0X1f", "z"}},
      {u"0x", {"0x"}},
      {u"0xg", {"0x", "g"}},
      {u".5", {".5"}},
      {u"..5", {".", ".5"}},
      {u"a.b", {"a", ".", "b"}},
      {u"12abc", {"12", "abc"}},
      {u"_x9 y_", {"_x9", "y_"}},
      {u"\u00e9t\u00e9 \u0436\u0443\u043a", {"\u00e9t\u00e9", "\u0436\u0443\u043a"}},
      {u"a\u0661b", {"a\u0661b"}},  // a digit of another script continues a word
      {u"$x[0]", {"$", "x", "[", "0", "]"}},
      {u"#a:b;c,d@e{f}(g)", {"#", "a", ":", "b", ";", "c", ",", "d", "@", "e", "{", "f", "}", "(", "g", ")"}},
      {u"a\t\r\n b", {"a", "b"}},
      {u"a\0b"s, {"a"}},  // a character 0 ends the text
      {u"", {""}},
      {u" \t\r\n", {""}},
  };
  for (const auto& c : cases) {
    Scanned s = scan(c.src);
    EXPECT_EQ(s.texts, c.tokens) << utf8(c.src);
    EXPECT_EQ(s.error, "") << utf8(c.src);
    EXPECT_TRUE(s.flags.back() & QZScriptToken::lastToken) << utf8(c.src);
  }
}

// Words of ASCII characters are told apart without the Unicode tables: every character below 0x80
// begins a word exactly when it is a Unicode letter or "_", and continues one when it is a letter, a
// digit or "_".
TEST(ScriptScanner, AsciiCharactersBeginAndContinueWordsAsUnicodeSays) {
  for (char16_t c = 1; c < 0x80; ++c) {
    const std::u16string one(1, c);
    const bool letter = u_isUAlphabetic(c) || c == u'_';
    const bool inWord = letter || u_isdigit(c);
    const std::string shown = "character " + std::to_string(int(c));
    EXPECT_EQ(scan(u"x" + one + u"y").texts == V{utf8(u"x" + one + u"y")}, inWord) << shown;
    EXPECT_EQ(scan(one + u"y").texts.front() == utf8(one + u"y"), letter) << shown;
  }
}

TEST(ScriptScanner, OperatorsTakeTheLongestForm) {
  // Every operator form, separated by spaces, comes back as itself; written without spaces the
  // scanner must still cut them the same way when each form is followed by a letter.
  const V forms = {"!==", "!=", "!",  "%=", "%",  "*=", "*",  "^=", "^",   "&&", "&=", "&",  "||", "|=",
                   "|",   "+=", "++", "+",  "-=", "--", "-",  "/=", "/",   "<<=", "<<", "<=", "<>", "<",
                   "===", "==", "=>", "=",  ">>=", ">>", ">=", ">", "#",  "$",   "(",  ")",  ",",  ":",
                   ";",   "@",  "[",  "]",  "{",  "}",  "."};
  for (const auto& f : forms) {
    std::u16string src(f.begin(), f.end());
    src += u"a";
    EXPECT_EQ(scan(src).texts, (V{f, "a"})) << f;
  }
}

TEST(ScriptScanner, LastTokenFlagOnlyWhenWhiteSpaceFollows) {
  Scanned s = scan(u"x;  \n");
  EXPECT_EQ(s.texts, (V{"x", ";"}));
  EXPECT_EQ(s.flags, (std::vector<uint32_t>{0, QZScriptToken::lastToken}));

  // A comment after the last token: ";" is not last, an empty end token follows.
  s = scan(u"x; // done");
  EXPECT_EQ(s.texts, (V{"x", ";", ""}));
  EXPECT_EQ(s.flags, (std::vector<uint32_t>{0, 0, QZScriptToken::lastToken}));
}

TEST(ScriptScanner, CommentsProduceNoToken) {
  const CutCase cases[] = {
      {u"a // c\nb", {"a", "b"}},
      {u"a // c\rb", {"a", "b"}},
      {u"a /* b */ c", {"a", "c"}},
      {u"a/*/ b */c", {"a", "c"}},  // "/*/" does not close itself
      {u"a/**/c", {"a", "c"}},
      {u"a /* x */ /* y */ // z\n c", {"a", "c"}},
      {u"a / b /= c", {"a", "/", "b", "/=", "c"}},
      {u"a //", {"a", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(scan(c.src).texts, c.tokens) << utf8(c.src);
}

struct StringCase {
  std::u16string src;
  std::u16string text;
  uint32_t flags;
};

TEST(ScriptScanner, StringLiterals) {
  const uint32_t S = QZScriptToken::isString, D = QZScriptToken::doubleQuoted, L = QZScriptToken::lastToken;
  const StringCase cases[] = {
      {u"\"a\\\"b\"", u"a\"b", S | D | L},
      {u"'it\\'s'", u"it's", S | L},
      {u"'a\\nb'", u"a\\nb", S | L},          // single quotes keep \n
      {u"\"a\\nb\"", u"a\nb", S | D | L},     // double quotes turn it into a line feed
      {u"\"\\t\\r\\a\\b\\f\\\\\\'\"", u"\t\r\a\b\f\\'", S | D | L},
      {u"'a\\\\b'", u"a\\b", S | L},
      {u"\"\\x\\q\"", u"\\x\\q", S | D | L},  // unknown pairs stay as written
      {u"'a\"b'", u"a\"b", S | L},             // the other quote is an ordinary character
      {u"\"line1\nline2\r\"", u"line1\nline2\r", S | D | L},
      {u"\"\"", u"", S | D | L},
      {u"'x' y", u"x", S},
  };
  for (const auto& c : cases) {
    StrStoreW text(c.src);
    QZScanSource s;
    s.text = &text;
    ErrorStoreW err;
    QZScriptToken t;
    ASSERT_TRUE(QZProgramStore::scanToken(t, nullptr, s, &err)) << utf8(c.src);
    EXPECT_EQ(std::u16string(t.text().view()), c.text) << utf8(c.src);
    EXPECT_EQ(t.scanFlags & ~uint32_t(QZScriptToken::ownedText), c.flags) << utf8(c.src);
    // Only a literal with escapes has a text of its own; the others' is read in the source.
    const bool escaped = c.src.find(u'\\') != std::u16string::npos;
    EXPECT_EQ(bool(t.scanFlags & QZScriptToken::ownedText), escaped) << utf8(c.src);
    if (!escaped && !c.text.empty()) EXPECT_EQ(t.text().buffer, text.buffer + 1) << utf8(c.src);
  }
}

struct ErrorCase {
  std::u16string src;
  std::string error;
  V before;  // tokens returned before the failing one
};

TEST(ScriptScanner, LexicalErrors) {
  const ErrorCase cases[] = {
      // Unterminated strings and comments are shown where they begin.
      {u"x = \"abc", "98012904: missing closing quotation mark for a string (source: ...x =  [[[ \" ]]] abc...)", {"x", "="}},
      {u"'abc\\'", "98012904: missing closing quotation mark for a string (source: ... [[[ ' ]]] abc\\'...)", {}},
      {u"\"abc\\", "98012904: missing closing quotation mark for a string (source: ... [[[ \" ]]] abc\\...)", {}},
      {u"a /* never closed", "98081601: cannot find the end of a comment; looking for '*/' (source: ...a  [[[ /* ]]]  never closed...)", {"a"}},
      {u"a /*/", "98081601: cannot find the end of a comment; looking for '*/' (source: ...a  [[[ /* ]]] /...)", {"a"}},
      {u"a ? b", "98012905: cannot determine token type in source \"a  [[[ ? ]]]  b\"", {"a"}},
      {u"a\\b", "98012905: cannot determine token type in source \"a [[[ \\ ]]] b\"", {"a"}},
      {u"`", "98012905: cannot determine token type in source \" [[[ ` ]]] \"", {}},
      {u"~x", "98012905: cannot determine token type in source \" [[[ ~ ]]] x\"", {}},
      // A character that does not print is shown as an escape; one beyond the basic plane whole.
      {u"a\fb", "98012905: cannot determine token type in source \"a [[[ \\f ]]] b\"", {"a"}},
      {u"a\vb", "98012905: cannot determine token type in source \"a [[[ \\v ]]] b\"", {"a"}},
      {u"a\uFEFFb", "98012905: cannot determine token type in source \"a [[[ \\uFEFF ]]] b\"", {"a"}},
      {u"a\x01\x7f", "98012905: cannot determine token type in source \"a [[[ \\u0001 ]]] \"", {"a"}},
      {u"a \U0001F600 b", "98012905: cannot determine token type in source \"a  [[[ \U0001F600 ]]]  b\"", {"a"}},
      {std::u16string(u"a ") + char16_t(0xD800) + u" b",
       "98012905: cannot determine token type in source \"a  [[[ \\uD800 ]]]  b\"", {"a"}},
      {u"price \u20ac", "98012905: cannot determine token type in source \"price  [[[ \u20ac ]]] \"", {"price"}},
      // Blanks other than the space, line and paragraph separators and characters drawn as nothing
      // are escaped too: the message names them and stays on one line.
      {u"a\u2028b", "98012905: cannot determine token type in source \"a [[[ \\u2028 ]]] b\"", {"a"}},
      {u"a\u2029b", "98012905: cannot determine token type in source \"a [[[ \\u2029 ]]] b\"", {"a"}},
      {u"a\u00A0b", "98012905: cannot determine token type in source \"a [[[ \\u00A0 ]]] b\"", {"a"}},
      {u"a\u3000b", "98012905: cannot determine token type in source \"a [[[ \\u3000 ]]] b\"", {"a"}},
      {u"a\u200Bb", "98012905: cannot determine token type in source \"a [[[ \\u200B ]]] b\"", {"a"}},
      {u"a\u202Eb", "98012905: cannot determine token type in source \"a [[[ \\u202E ]]] b\"", {"a"}},
      {u"a\u00ADb", "98012905: cannot determine token type in source \"a [[[ \\u00AD ]]] b\"", {"a"}},
      {u"a\u0085b", "98012905: cannot determine token type in source \"a [[[ \\u0085 ]]] b\"", {"a"}},
      {u"a\U000E0041b", "98012905: cannot determine token type in source \"a [[[ \\uDB40\\uDC41 ]]] b\"", {"a"}},
      // In the context beside the mark a line or paragraph separator becomes a blank.
      {u"x?\u2029y", "98012905: cannot determine token type in source \"x [[[ ? ]]]  y\"", {"x"}},
      // A character outside the basic plane stays whole in the excerpt.
      {u"'\U0001F600' ?", "98012905: cannot determine token type in source \"'\U0001F600'  [[[ ? ]]] \"", {"\"\U0001F600\""}},
      // Line breaks in the excerpt become spaces; a "%" is shown as it is.
      {u"x\n%d ?\ny", "98012905: cannot determine token type in source \"x %d  [[[ ? ]]]  y\"", {"x", "%", "d"}},
  };
  for (const auto& c : cases) {
    Scanned s = scan(c.src);
    EXPECT_EQ(s.error, c.error) << utf8(c.src);
    V expected = c.before;
    expected.push_back("");
    EXPECT_EQ(s.texts, expected) << utf8(c.src);
  }
}

TEST(ScriptScanner, ErrorExcerptShowsAtMostFortyCharactersEachSide) {
  std::u16string src(50, u'a');
  src += u" ? ";
  src += std::u16string(50, u'b');
  Scanned s = scan(src);
  std::string expected = "98012905: cannot determine token type in source \"" + std::string(39, 'a') +
                         "  [[[ ? ]]]  " + std::string(39, 'b') + "\"";
  EXPECT_EQ(s.error, expected);
}

TEST(ScriptScanner, RefusesToRunOnceAnErrorIsRecorded) {
  StrStoreW text(u"abc");
  QZScanSource s;
  s.text = &text;
  ErrorStoreW err;
  err.setErrorEx(1, u"earlier");
  QZScriptToken t;
  t.setOwnText(u"stale");
  uint32_t f = 99;
  EXPECT_FALSE(QZProgramStore::scanToken(t, &f, s, &err));
  EXPECT_TRUE(t.text().isEmpty());
  EXPECT_EQ(f, 0u);
  EXPECT_EQ(s.scanPos, 0u);
  EXPECT_EQ(utf8(err.formatted()), "1: earlier");
}

TEST(ScriptScanner, SourceOffsetsCountUtf16Units) {
  QZProgramStore p;
  // The emoji is two UTF-16 units; the token after a comment keeps the offset recorded before it.
  p.tokenize(StrStoreW(u"'\U0001F600' x\n  y /* c */ z"), 0);
  ASSERT_EQ(p.tokenCount, 4u);
  EXPECT_EQ(p.tokenAt(0)->sourceOffset, 0u);
  EXPECT_EQ(p.tokenAt(1)->sourceOffset, 5u);
  EXPECT_EQ(p.tokenAt(2)->sourceOffset, 9u);
  EXPECT_EQ(p.tokenAt(3)->sourceOffset, 11u);
  EXPECT_EQ(std::u16string(p.tokenAt(3)->text().view()), u"z");
  EXPECT_EQ(p.tokenAt(0)->text().length, 2u);
}

}  // namespace
