// The replacement expander and replaceRegExRP on their own, the compiled pattern under them, and
// the JSON built-ins' output checked by a strict JSON grammar and against deep nesting.
#include <gtest/gtest.h>

#include <string>

#include "core/strsearch.h"
#include "script/regexreplace.h"
#include "tools/orvane-script/scriptrunner.h"

namespace {

std::string narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out.push_back(c < 0x80 ? char(c) : '?');
  return out;
}

std::u16string replaced(const std::u16string& text, const std::u16string& pattern, const std::u16string& with,
                        RegexOptions options = 0) {
  StrStoreW t(0, text), p(0, pattern), w(0, with);
  replaceRegExRP(t, p, w, options);
  return t.toU16String();
}

TEST(ReplacementExpander, EveryForm) {
  const std::u16string two = u"([a-z]+) ([a-z]+)";
  const std::u16string named = u"(?<first>[a-z]+) (?<second>[a-z]+)";
  struct Row {
    const std::u16string& pattern;
    const char16_t* replacement;
    const char16_t* expected;
  } rows[] = {
      {two, u"$2, $1", u"green, red"},
      {two, u"\\2 \\1", u"green red"},
      {two, u"${2}", u"green"},
      {two, u"$$1", u"$1"},
      {two, u"\\$1", u"$1"},
      {two, u"[$&]", u"[red green]"},
      {two, u"$0|\\0", u"red green|red green"},
      {two, u"<$`>", u"<>"},
      {two, u"<$'>", u"<>"},
      {two, u"$+", u"green"},
      {two, u"\\\\", u"\\"},
      {named, u"${second} \\g<first>", u"green red"},
      {named, u"${2}-\\g<1>", u"green-red"},
      {two, u"[$3][\\9][${third}][\\g<x>]", u"[][][][]"},
      {two, u"$12", u"red2"},  // the longest run of digits that names a group
      {two, u"cost $", u"cost $"},
      {two, u"end \\", u"end \\"},
      {two, u"$x \\q ${ \\g<", u"$x \\q ${ \\g<"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(replaced(u"red green", r.pattern, r.replacement), r.expected) << narrow(r.replacement);
}

TEST(ReplacementExpander, TextAroundTheMatchAndUnsetGroups) {
  EXPECT_EQ(replaced(u"ab-cd", u"-", u"[$`|$']"), u"ab[ab|cd]cd");
  EXPECT_EQ(replaced(u"x", u"(a)?x", u"<$1>"), u"<>");
  EXPECT_EQ(replaced(u"ab", u"(a)|(b)", u"<$+>"), u"<><b>");  // the last group, set or not
  EXPECT_EQ(replaced(u"ab", u"x", u"$`"), u"ab");             // no match: the text as it was
}

TEST(ReplaceRegEx, OptionsAndEmptyText) {
  EXPECT_EQ(replaced(u"Aaa", u"a", u"x"), u"Axx");
  EXPECT_EQ(replaced(u"Aaa", u"a", u"x", regexIgnoreCase), u"xxx");
  EXPECT_EQ(replaced(u"a\nb\nc", u"^", u">"), u">a\nb\nc");
  EXPECT_EQ(replaced(u"a\nb\nc", u"^", u">", regexMultiLine), u">a\n>b\n>c");
  EXPECT_EQ(replaced(u"a\nb", u"a.b", u"-", regexSingleLine), u"-");
  EXPECT_EQ(replaced(u"", u"a", u"x"), u"");
  EXPECT_EQ(replaced(u"", u"a*", u"x"), u"x");
  EXPECT_EQ(replaced(u"ab", u"(?=b)", u"|"), u"a|b");
}

TEST(ReplaceRegEx, ErrorsLeaveTheText) {
  StrStoreW text(0, std::u16string(u"abc")), bad(0, std::u16string(u"(")), with(0, std::u16string(u"x"));
  try {
    replaceRegExRP(text, bad, with, 0);
    FAIL() << "no exception";
  } catch (const ERegularExpressionError& e) {
    EXPECT_EQ(e.message(), u"Error in regular expression at offset 1: missing closing parenthesis");
  }
  EXPECT_EQ(text.view(), u"abc");

  StrStoreW runaway(0, std::u16string(40, u'a') + u"!"), slow(0, std::u16string(u"(a+)+(?=$)"));
  const std::u16string before = runaway.toU16String();
  try {
    replaceRegExRP(runaway, slow, with, 0);
    FAIL() << "no exception";
  } catch (const ERegularExpressionError& e) {
    EXPECT_EQ(e.message(), u"Error in regular expression: match limit reached");
  }
  EXPECT_EQ(runaway.toU16String(), before);

  // The text before and after each of 20,000 matches: a result that grows with the square.
  StrStoreW wide(0, std::u16string(20000, u'x')), each(0, std::u16string(u"x")), around(0, std::u16string(u"$`$'"));
  try {
    replaceRegExRP(wide, each, around, 0);
    FAIL() << "no exception";
  } catch (const ERegularExpressionError& e) {
    EXPECT_EQ(e.message(), u"Error in regular expression: replacement result too long");
  }
  EXPECT_EQ(wide.length, 20000u);
}

// A lone surrogate is never part of a match: the text is searched in the stretches of valid UTF-16
// between them, each checked once, and what lies around a match ("$`", "$'") is the whole text's.
TEST(ReplaceRegEx, LoneSurrogatesStayAndSplitTheSearch) {
  const std::u16string lone = std::u16string(u"a") + char16_t(0xD800) + u"b" + char16_t(0xDC00) + u"a";
  const std::u16string pair = u"a\U0001F600a";
  struct Row {
    std::u16string text, pattern, with, expected;
    RegexOptions options = 0;
  } rows[] = {
      {lone, u"a", u"x", std::u16string(u"x") + char16_t(0xD800) + u"b" + char16_t(0xDC00) + u"x"},
      {lone, u".", u"-", std::u16string(u"-") + char16_t(0xD800) + u"-" + char16_t(0xDC00) + u"-"},
      {pair, u".", u"-", u"---"},
      // "^" and "$" belong to the text's own start and end, not to a stretch's.
      {lone, u"^", u">", u">" + lone},
      {lone, u"$", u"<", lone + u"<"},
      {lone, u"b", u"[$`|$']",
       std::u16string(u"a") + char16_t(0xD800) + u"[a" + char16_t(0xD800) + u"|" + char16_t(0xDC00) + u"a]" +
           char16_t(0xDC00) + u"a"},
      // An empty pattern matches at each stretch's ends, never inside a lone surrogate.
      {std::u16string(1, char16_t(0xDFFF)), u"", u"|", std::u16string(u"|") + char16_t(0xDFFF) + u"|"},
  };
  for (const Row& r : rows) EXPECT_EQ(replaced(r.text, r.pattern, r.with, r.options), r.expected) << narrow(r.pattern);
}

// Asked after every match; a stop leaves the text as it was.
TEST(ReplaceRegEx, StopsBetweenMatchesWhenAsked) {
  StrStoreW text(0, std::u16string(1000, u'a')), each(0, std::u16string(u"a")), with(0, std::u16string(u"b"));
  int asked = 0;
  EXPECT_FALSE(replaceRegExRP(text, each, with, 0, [&] { return ++asked == 3; }));
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(text.toU16String(), std::u16string(1000, u'a'));
  asked = 0;
  EXPECT_TRUE(replaceRegExRP(text, each, with, 0, [&] { return ++asked > 1000; }));
  EXPECT_EQ(asked, 1000);
  EXPECT_EQ(text.toU16String(), std::u16string(1000, u'b'));
}

// A script's replacement ends between matches when the batch job is aborted, with the job's abort
// error.
TEST(ReplaceRegEx, AJobAbortEndsTheScriptBuiltin) {
  std::string out;
  runScriptCommand({"--abort-after", "5", "-e",
                    "$s = \"ab\"; $i = 0; while ($i < 3) { $s += $s; $i++; } $r = replaceRegEx($s, \"a\", \"x\"); "
                    "$after = 1;",
                    "--dump", "after", "--dump", "r"},
                   out);
  EXPECT_NE(out.find("2026121302: script stopped: the batch job was aborted"), std::string::npos) << out;
  EXPECT_NE(out.find("$after absent"), std::string::npos) << out;
  // The replacement stopped part way leaves the text as it was.
  EXPECT_NE(out.find("$r = \"abababababababab\""), std::string::npos) << out;
}

TEST(RegexPatternObject, OffsetsGroupsAndNames) {
  RegexPattern p(StrStoreW(0, std::u16string(u"(?<word>[a-z]+)(\\d)?")), 0);
  ASSERT_TRUE(p.valid());
  EXPECT_EQ(p.groupCount(), 2u);
  EXPECT_EQ(p.groupNumber(u"word"), 1);
  EXPECT_EQ(p.groupNumber(u"none"), -1);
  const std::u16string text = u"12 ab 7cd5";
  RegexBudget budget(text.size());
  size_t b = 0, e = 0;
  ASSERT_EQ(p.match(text.data(), text.size(), 0, 0, budget), RegexOutcome::matched);
  EXPECT_TRUE(p.group(1, &b, &e));
  EXPECT_EQ(text.substr(b, e - b), u"ab");
  EXPECT_FALSE(p.group(2, &b, &e));
  ASSERT_EQ(p.match(text.data(), text.size(), 5, 0, budget), RegexOutcome::matched);
  EXPECT_TRUE(p.group(0, &b, &e));
  EXPECT_EQ(text.substr(b, e - b), u"cd5");
  EXPECT_EQ(p.match(text.data(), text.size(), 10, 0, budget), RegexOutcome::noMatch);
  EXPECT_FALSE(p.group(0, &b, &e));

  RegexPattern bad(StrStoreW(0, std::u16string(u"a[b")), 0);
  EXPECT_FALSE(bad.valid());
  EXPECT_EQ(bad.errorOffset(), 3u);
  EXPECT_FALSE(bad.errorMessage().empty());
  EXPECT_EQ(bad.match(text.data(), text.size(), 0, 0, budget), RegexOutcome::badPattern);
}

// ---- JSON built-ins ----

// A strict JSON grammar (RFC 8259): true when text is exactly one value.
class StrictJson {
 public:
  explicit StrictJson(std::u16string_view t) : t_(t) {}
  bool document() {
    space();
    if (!value(0)) return false;
    space();
    return i_ == t_.size();
  }

 private:
  std::u16string_view t_;
  size_t i_ = 0;
  char16_t peek() const { return i_ < t_.size() ? t_[i_] : 0; }
  void space() {
    while (peek() == u' ' || peek() == u'\t' || peek() == u'\n' || peek() == u'\r') ++i_;
  }
  bool word(std::u16string_view w) {
    if (t_.substr(i_, w.size()) != w) return false;
    i_ += w.size();
    return true;
  }
  bool digits() {
    size_t s = i_;
    while (peek() >= u'0' && peek() <= u'9') ++i_;
    return i_ > s;
  }
  bool number() {
    if (peek() == u'-') ++i_;
    if (peek() == u'0') ++i_;
    else if (!digits()) return false;
    if (peek() == u'.') {
      ++i_;
      if (!digits()) return false;
    }
    if (peek() == u'e' || peek() == u'E') {
      ++i_;
      if (peek() == u'+' || peek() == u'-') ++i_;
      if (!digits()) return false;
    }
    return true;
  }
  bool string() {
    ++i_;
    for (;;) {
      char16_t c = peek();
      if (i_ >= t_.size() || c < 0x20) return false;
      ++i_;
      if (c == u'"') return true;
      if (c != u'\\') continue;
      c = peek();
      ++i_;
      if (c == u'u') {
        for (int k = 0; k < 4; ++k, ++i_)
          if (!std::isxdigit(peek() < 0x80 ? int(peek()) : 0)) return false;
      } else if (std::u16string_view(u"\"\\/bfnrt").find(c) == std::u16string_view::npos) {
        return false;
      }
    }
  }
  bool value(int depth) {
    if (depth > 1000) return false;
    const char16_t c = peek();
    if (c == u'"') return string();
    if (c == u'-' || (c >= u'0' && c <= u'9')) return number();
    if (c == u't') return word(u"true");
    if (c == u'f') return word(u"false");
    if (c == u'n') return word(u"null");
    if (c != u'[' && c != u'{') return false;
    const char16_t close = c == u'[' ? u']' : u'}';
    ++i_;
    space();
    if (peek() == close) return ++i_, true;
    for (;;) {
      space();
      if (close == u'}') {
        if (peek() != u'"' || !string()) return false;
        space();
        if (peek() != u':') return false;
        ++i_;
        space();
      }
      if (!value(depth + 1)) return false;
      space();
      if (peek() == close) return ++i_, true;
      if (peek() != u',') return false;
      ++i_;
    }
  }
};

const VariableStore* global(FakeScriptJob& job, const std::u16string& name) {
  SymbolEntry* e = job.interpreter.globals.findValue(name.c_str(), static_cast<uint32_t>(name.size()));
  return e ? &e->value : nullptr;
}

TEST(JsonBuiltins, EncodedTextOfEveryKindIsStrictJson) {
  FakeScriptJob job;
  job.runText(
      u"$v[] = json_decode(\"[1, 2.5, \\\"x\\\", true, null, {}, [], {\\\"a\\\": {\\\"b\\\": [10]}}]\");"
      u"$v[] = \"ctl \\t \\n / \\\\ \\\" é 😀\"; $v[] = 1.0e300 * 1.0e300; $v[] = 0.1; $v[] = -0.0; $v[] = 1e20;"
      u"$v[] = 2147483647; $v[] = -2147483647 - 1; $v[20] = 1; $w[\"key\"] = json_decode(\"[1 2]\");"
      u"$w[\"\"] = \"empty key\"; $w[\"k\"][\"/\"] = 3;"
      u"$t1 = json_encode($v); $t2 = json_encode($w); $t3 = json_encode($v[0]); $t4 = json_encode($nope);");
  ASSERT_FALSE(job.scriptErrors.isSet) << narrow(job.scriptErrors.formatted());
  for (const char16_t* name : {u"t1", u"t2", u"t3", u"t4"}) {
    const VariableStore* v = global(job, name);
    ASSERT_TRUE(v && v->type == VariableStore::typeString) << narrow(name);
    EXPECT_TRUE(StrictJson(v->stringView()).document()) << narrow(name) << ": " << narrow(std::u16string(v->stringView()));
  }
}

TEST(JsonBuiltins, DeepNestingGivesAPartialValue) {
  FakeScriptJob job;
  job.runText(u"$deep = json_decode(\"" + std::u16string(100000, u'[') + u"\"); $back = json_encode($deep);");
  ASSERT_FALSE(job.scriptErrors.isSet) << narrow(job.scriptErrors.formatted());
  const VariableStore* deep = global(job, u"deep");
  ASSERT_TRUE(deep);
  EXPECT_EQ(deep->type, VariableStore::typeArray);
  const VariableStore* back = global(job, u"back");
  ASSERT_TRUE(back && back->type == VariableStore::typeString);
  EXPECT_TRUE(StrictJson(back->stringView()).document());
}

}  // namespace
