#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <string>

#include "script/variablearraystore.h"
#include "script/variablestore.h"
#include "tests/support/testsupport.h"

namespace {

std::u16string toJson(const VariableStore& v) {
  StrStoreW out;
  v.toJson(out, false);
  return out.toU16String();
}

// Reads text; returns whether it succeeded and leaves the unread rest in *rest.
bool readJson(const std::u16string& text, VariableStore& v, std::u16string* rest = nullptr) {
  JsonReadCursor cursor(text.c_str());
  bool ok = v.fromJson(cursor, 0);
  if (rest) *rest = std::u16string(cursor.position);
  return ok;
}

// Reads text as a whole document: one value, then nothing but white space. (The reader itself
// stops after the value; a caller that wants a whole document checks the rest, as here.)
bool readWholeDocument(const std::u16string& text, VariableStore& v) {
  std::u16string rest;
  if (!readJson(text, v, &rest)) return false;
  for (char16_t c : rest)
    if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') return false;
  // A NUL inside the text ends it early for the reader: the rest of the document was never read.
  return text.find(u'\0') == std::u16string::npos;
}

VariableStore str(const char16_t* s) { return VariableStore::fromString(s); }

}  // namespace

// ---- Writer ----

TEST(ValueJsonWriter, ScalarsAndStrings) {
  struct Case {
    VariableStore value;
    std::u16string json;
  };
  Case cases[] = {
      {VariableStore::fromInt(-42), u"-42"},
      {VariableStore::fromDouble(0.1), u"0.1"},
      {VariableStore::fromDouble(3.0), u"3"},
      {VariableStore::fromDouble(1e20), u"1e+20"},
      {VariableStore::fromDouble(1.0 / 3.0), u"0.3333333333333333"},
      {VariableStore::fromDouble(0.1 + 0.2), u"0.30000000000000004"},
      {VariableStore::fromDouble(-0.0), u"-0.0"},
      {VariableStore::fromDouble(0.00001), u"1e-05"},
      {VariableStore::fromDouble(std::numeric_limits<double>::infinity()), u"null"},
      {VariableStore::fromDouble(-std::numeric_limits<double>::infinity()), u"null"},
      {VariableStore::fromDouble(std::nan("")), u"null"},
      {VariableStore(), u"null"},
      {str(u"a/b"), u"\"a\\/b\""},
      {str(u"q\"b\\s"), u"\"q\\\"b\\\\s\""},
      {str(u"\b\f\n\r\t"), u"\"\\b\\f\\n\\r\\t\""},
      {str(u"\x01x\x1f\x7f\x85\x9f\xa0\u00e9\u20ac"), u"\"\\u0001x\\u001f\\u007f\\u0085\\u009f\xa0\u00e9\u20ac\""},
  };
  for (Case& c : cases) EXPECT_EQ(toJson(c.value), c.json);

  VariableStore noText;
  noText.setType(VariableStore::typeString);
  EXPECT_EQ(toJson(noText), u"\"\"");

  VariableStore set;
  set.setType(VariableStore::typeSetCase);
  set.set->add(u"x");
  VariableStore loc;
  loc.setType(VariableStore::typeLocation);
  EXPECT_EQ(toJson(set), u"null");
  EXPECT_EQ(toJson(loc), u"null");
}

TEST(ValueJsonWriter, AppendFlagKeepsOrReplacesOutput) {
  StrStoreW out(u"x=");
  VariableStore::fromInt(1).toJson(out, true);
  EXPECT_EQ(out.toU16String(), u"x=1");
  VariableStore::fromInt(2).toJson(out, false);
  EXPECT_EQ(out.toU16String(), u"2");
}

TEST(ValueJsonWriter, ArraysAndObjects) {
  VariableStore list;
  *list.getElementAt(0) = VariableStore::fromInt(1);
  *list.getElementAt(2) = str(u"c");
  EXPECT_EQ(toJson(list), u"[1,null,\"c\"]");

  VariableStore empty;
  empty.setType(VariableStore::typeArray);
  EXPECT_EQ(toJson(empty), u"[]");

  // A keyed array writes its keys only, in the order they were added.
  VariableStore mixed;
  *mixed.getElementAt(0) = VariableStore::fromInt(0);
  *mixed.getElementByKey(str(u"b"), false) = VariableStore::fromInt(2);
  *mixed.getElementByKey(str(u"a\""), false) = VariableStore::fromInt(1);
  EXPECT_EQ(toJson(mixed), u"{\"b\":2,\"a\\\"\":1}");

  // A key whose element has gone (a hole) writes null.
  VariableStore keyed;
  keyed.setType(VariableStore::typeArray);
  keyed.array->getOrAddKey(u"k", 0);
  keyed.array->removeElementAt(0);
  EXPECT_EQ(toJson(keyed), u"{\"k\":null}");
}

// ---- Reader ----

TEST(ValueJsonReader, Scalars) {
  struct Case {
    const char16_t* text;
    int type;
    int32_t intValue;
    double floatValue;
    const char16_t* rest;
  };
  const Case cases[] = {
      {u"42", VariableStore::typeInteger, 42, 0, u""},
      {u" \t\r\n-7,", VariableStore::typeInteger, -7, 0, u","},
      {u"2147483647", VariableStore::typeInteger, 2147483647, 0, u""},
      {u"-2147483648", VariableStore::typeInteger, -2147483647 - 1, 0, u""},
      {u"2147483648", VariableStore::typeFloat, 0, 2147483648.0, u""},
      {u"-99999999999", VariableStore::typeFloat, 0, -99999999999.0, u""},
      {u"-0", VariableStore::typeInteger, 0, 0, u""},
      {u"-", VariableStore::typeInteger, 0, 0, u""},
      {u"1e3", VariableStore::typeFloat, 0, 1000.0, u""},
      {u"2.5E-1]", VariableStore::typeFloat, 0, 0.25, u"]"},
      {u"1-2", VariableStore::typeFloat, 0, 1.0, u""},
      {u"1e999", VariableStore::typeFloat, 0, std::numeric_limits<double>::infinity(), u""},
      {u"true", VariableStore::typeInteger, 1, 0, u""},
      {u"false ", VariableStore::typeInteger, 0, 0, u" "},
      {u"null", VariableStore::typeUndefined, 0, 0, u""},
      {u"nullx", VariableStore::typeUndefined, 0, 0, u"x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    VariableStore v;
    std::u16string rest;
    ASSERT_TRUE(readJson(c.text, v, &rest));
    EXPECT_EQ(v.type, c.type);
    if (c.type == VariableStore::typeInteger) {
      EXPECT_EQ(v.intValue, c.intValue);
    } else if (c.type == VariableStore::typeFloat) {
      EXPECT_EQ(v.floatValue, c.floatValue);
    }
    EXPECT_EQ(rest, c.rest);
  }
}

TEST(ValueJsonReader, Strings) {
  struct Case {
    std::u16string text;
    std::u16string value;
  };
  const Case cases[] = {
      {u"\"abc\"", u"abc"},
      {u"\"\\u0041\\u00e9\\uD83D\\uDE00\"", u"A\u00e9\U0001F600"},
      {u"\"a\\u0000b\"", u"ab"},  // a NUL escape adds nothing
      {u"\"\\q\"", u"\\q"},       // an unknown escape keeps its backslash
      {u"\"\\/\\\"\\\\\\b\\f\\n\\r\\t\"", u"/\"\\\b\f\n\r\t"},
      {u"\"\x7f\x85\u00e9\"", u"\x7f\x85\u00e9"},  // DEL and C1 controls are ordinary characters
  };
  for (const Case& c : cases) {
    VariableStore v;
    ASSERT_TRUE(readJson(c.text, v));
    EXPECT_EQ(v.type, VariableStore::typeString);
    EXPECT_EQ(std::u16string(v.stringView()), c.value);
  }
  const std::u16string failures[] = {
      u"\"abc", u"\"a\nb\"", u"\"a\tb\"", u"\"\\u12\"", u"\"\\u12G4\"", u"\"\\", u"'a'",
  };
  for (const auto& f : failures) {
    VariableStore v;
    EXPECT_FALSE(readJson(f, v)) << std::string(f.begin(), f.end());
  }
}

TEST(ValueJsonReader, ArraysAndObjects) {
  VariableStore v;
  ASSERT_TRUE(readJson(u"[1, \"two\", [3.5], {}]", v));
  ASSERT_EQ(v.type, VariableStore::typeArray);
  EXPECT_EQ(v.array->length, 4u);
  EXPECT_FALSE(v.array->hasKeys());
  EXPECT_EQ(v.array->elementAt(0)->intValue, 1);
  EXPECT_EQ(v.array->elementAt(1)->stringView(), u"two");
  EXPECT_EQ(v.array->elementAt(2)->array->elementAt(0)->floatValue, 3.5);
  // An object without members reads as an array without keys, and so writes back as [].
  EXPECT_FALSE(v.array->elementAt(3)->array->hasKeys());
  EXPECT_EQ(toJson(v), u"[1,\"two\",[3.5],[]]");

  // Trailing commas are accepted.
  ASSERT_TRUE(readJson(u"[1,2,]", v));
  EXPECT_EQ(toJson(v), u"[1,2]");
  ASSERT_TRUE(readJson(u"{\"a\":1,}", v));
  EXPECT_EQ(toJson(v), u"{\"a\":1}");

  // A repeated key keeps its first place and takes the last value; empty keys are allowed.
  ASSERT_TRUE(readJson(u"{\"a\":1,\"b\":[],\"a\":2,\"\":3}", v));
  EXPECT_EQ(v.array->keyCount(), 3u);
  EXPECT_EQ(v.array->length, 3u);
  EXPECT_EQ(toJson(v), u"{\"a\":2,\"b\":[],\"\":3}");

  const std::u16string failures[] = {
      u"[1 2]", u"[1,", u"[", u"{\"a\" 1}", u"{1:2}", u"{\"a\":}", u"{\"a\":1 \"b\":2}", u"[nul]", u"]", u"",
  };
  for (const auto& f : failures) {
    VariableStore w;
    EXPECT_FALSE(readJson(f, w)) << std::string(f.begin(), f.end());
  }
}

TEST(ValueJsonReader, FailureKeepsWhatWasReadAndReleasesOldPayload) {
  VariableStore v;
  v.setType(VariableStore::typeSetNoCase);
  v.set->add(u"x");
  ASSERT_FALSE(readJson(u"[1,2,x]", v));
  ASSERT_EQ(v.type, VariableStore::typeArray);
  EXPECT_EQ(v.array->elementAt(0)->intValue, 1);
  EXPECT_EQ(v.array->elementAt(1)->intValue, 2);

  VariableStore empty;
  JsonReadCursor none;
  EXPECT_FALSE(empty.fromJson(none, 0));
}

TEST(ValueJsonReader, NestingLimit) {
  auto nested = [](uint32_t depth) {
    return std::u16string(depth, u'[') + std::u16string(depth, u']');
  };
  VariableStore v;
  EXPECT_TRUE(readJson(nested(VariableStore::kMaxJsonDepth), v));
  EXPECT_FALSE(readJson(nested(VariableStore::kMaxJsonDepth + 1), v));
  // Objects count too, and so do keys that are themselves (refused) containers.
  std::u16string objects;
  for (uint32_t i = 0; i < VariableStore::kMaxJsonDepth + 1; ++i) objects += u"{\"k\":";
  objects += u"1";
  objects += std::u16string(VariableStore::kMaxJsonDepth + 1, u'}');
  EXPECT_FALSE(readJson(objects, v));
  // A long unclosed run far beyond the limit fails cleanly instead of exhausting the stack.
  EXPECT_FALSE(readJson(std::u16string(100000, u'['), v));
  // The cursor's depth is back at zero after each read.
  JsonReadCursor cursor(u"[[1]]");
  ASSERT_TRUE(v.fromJson(cursor, 0));
  EXPECT_EQ(cursor.depth, 0u);
}

// ---- Round trips ----

TEST(ValueJsonRoundTrip, NestedValuesComeBackEqual) {
  VariableStore v;
  *v.getElementByKey(str(u"name"), false) = str(u"tab\there \"quoted\" \\ /slash\x01\x1f\x7f\x9f end");
  *v.getElementByKey(str(u"n"), false) = VariableStore::fromInt(-2147483647 - 1);
  *v.getElementByKey(str(u"f"), false) = VariableStore::fromDouble(0.1 + 0.2);
  VariableStore* list = v.getElementByKey(str(u"list"), false);
  *list->getElementAt(0) = VariableStore::fromDouble(-1.5e-300);
  VariableStore* inner = list->getElementAt(1);
  *inner->getElementByKey(str(u"\u00e9\u20ac\U0001F600"), false) = str(u"");
  *list->getElementAt(2) = VariableStore();

  std::u16string first = toJson(v);
  VariableStore back;
  ASSERT_TRUE(readWholeDocument(first, back)) << std::string(first.begin(), first.end());
  EXPECT_EQ(toJson(back), first);
  EXPECT_EQ(back.array->findKeyOfElement(0)->name.view(), u"name");
  EXPECT_EQ(back.array->elementAt(0)->stringView(), v.array->elementAt(0)->stringView());
  EXPECT_EQ(back.array->elementAt(1)->intValue, -2147483647 - 1);
  // 15 significant digits: close to the original, not always the same bits.
  EXPECT_NEAR(back.array->elementAt(2)->floatValue, 0.3, 1e-15);
  EXPECT_EQ(back.array->elementAt(3)->array->elementAt(2)->type, VariableStore::typeUndefined);
}

// Numbers keep their value through json_decode, json_encode and json_decode again: integers
// beyond 32 bits read as floats (exact up to 2^53) and are written back as they were, and other
// floats are written with the shortest text that reads back as the same double.
TEST(ValueJsonRoundTrip, NumbersSurvive) {
  struct Case {
    const char16_t* text;
    int type;  // after the first reading
    double value;
    const char16_t* written;
  };
  const Case cases[] = {
      {u"2147483648", VariableStore::typeFloat, 2147483648.0, u"2147483648"},
      {u"-2147483649", VariableStore::typeFloat, -2147483649.0, u"-2147483649"},
      {u"9007199254740992", VariableStore::typeFloat, 9007199254740992.0, u"9007199254740992"},
      {u"9007199254740993", VariableStore::typeFloat, 9007199254740992.0, u"9007199254740992"},  // past 2^53
      // Integral values up to 2^53 in magnitude are written in plain integer notation.
      {u"1700000000000", VariableStore::typeFloat, 1700000000000.0, u"1700000000000"},
      {u"-1700000000000", VariableStore::typeFloat, -1700000000000.0, u"-1700000000000"},
      {u"5e9", VariableStore::typeFloat, 5e9, u"5000000000"},
      {u"5000000000", VariableStore::typeFloat, 5e9, u"5000000000"},
      {u"-9007199254740992", VariableStore::typeFloat, -9007199254740992.0, u"-9007199254740992"},
      {u"1e16", VariableStore::typeFloat, 1e16, u"1e+16"},  // beyond 2^53: the shortest text
      {u"1e300", VariableStore::typeFloat, 1e300, u"1e+300"},
      {u"0.1", VariableStore::typeFloat, 0.1, u"0.1"},
      {u"0.30000000000000004", VariableStore::typeFloat, 0.1 + 0.2, u"0.30000000000000004"},
      {u"1e-7", VariableStore::typeFloat, 1e-7, u"1e-07"},
      {u"-0.0", VariableStore::typeFloat, -0.0, u"-0.0"},
      {u"123456789.123456789", VariableStore::typeFloat, 123456789.123456789, u"123456789.12345679"},
      {u"2147483647", VariableStore::typeInteger, 2147483647.0, u"2147483647"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    VariableStore first;
    ASSERT_TRUE(readJson(c.text, first));
    ASSERT_EQ(first.type, c.type);
    const double value = c.type == VariableStore::typeInteger ? first.intValue : first.floatValue;
    EXPECT_EQ(value, c.value);
    const std::u16string written = toJson(first);
    EXPECT_EQ(written, c.written);
    VariableStore again;
    ASSERT_TRUE(readJson(written, again));
    EXPECT_EQ(again.type, c.type);
    if (c.type == VariableStore::typeFloat) {
      EXPECT_EQ(again.floatValue, first.floatValue);
      EXPECT_EQ(std::signbit(again.floatValue), std::signbit(first.floatValue));
    } else {
      EXPECT_EQ(again.intValue, first.intValue);
    }
  }
}

TEST(ValueJsonRoundTrip, IntegralFloatComesBackAsInteger) {
  VariableStore back;
  ASSERT_TRUE(readJson(toJson(VariableStore::fromDouble(3.0)), back));
  EXPECT_EQ(back.type, VariableStore::typeInteger);
  EXPECT_EQ(back.intValue, 3);
}

TEST(ValueJsonRoundTrip, EveryControlAndNonFiniteValueReadsBack) {
  VariableStore v;
  std::u16string all;
  for (char16_t c = 1; c < 0xA0; ++c) all += c;
  *v.getElementAt(0) = VariableStore::fromString(all);
  *v.getElementAt(1) = VariableStore::fromDouble(std::numeric_limits<double>::infinity());
  *v.getElementAt(2) = VariableStore::fromDouble(std::nan(""));
  std::u16string json = toJson(v);
  for (char16_t c : json) EXPECT_TRUE(c >= 0x20 && (c < 0x7F || c > 0x9F)) << int(c);
  VariableStore back;
  ASSERT_TRUE(readWholeDocument(json, back));
  EXPECT_EQ(back.array->elementAt(0)->stringView(), all);
  EXPECT_EQ(back.array->elementAt(1)->type, VariableStore::typeUndefined);
  EXPECT_EQ(back.array->elementAt(2)->type, VariableStore::typeUndefined);
}

// ---- The public JSON parsing test suite ----

namespace {

struct SuiteCase {
  std::string name;
  std::u16string input;
};

std::vector<SuiteCase> loadSuite() {
  std::ifstream in(orvane::test::sourceDir() / "tests/script/data/json-test-suite/parsing.txt");
  std::vector<SuiteCase> cases;
  std::string line;
  while (std::getline(in, line)) {
    size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    SuiteCase c{line.substr(0, tab), {}};
    for (size_t i = tab + 1; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '\\') {
        c.input += u'\\';
        ++i;
      } else if (line[i] == '\\' && i + 5 < line.size() && line[i + 1] == 'u') {
        c.input += static_cast<char16_t>(std::stoul(line.substr(i + 2, 4), nullptr, 16));
        i += 5;
      } else {
        c.input += static_cast<char16_t>(static_cast<unsigned char>(line[i]));
      }
    }
    cases.push_back(std::move(c));
  }
  return cases;
}

// Documents the reader accepts although strict JSON refuses them, each for a rule of the script
// language's reader that its callers rely on.
const std::set<std::string> kLenientAccepts = {
    // A comma is allowed before the closing bracket or brace.
    "n_array_extra_comma.json",
    "n_array_number_and_comma.json",
    "n_object_trailing_comma.json",
    "n_object_lone_continuation_byte_in_key_and_trailing_comma.json",
    // A number is the run of digits, signs, points and exponent letters after its first
    // character, read as far as it makes sense (an integer when it is all digits).
    "n_array_just_minus.json",
    "n_number_-01.json",
    "n_number_-1.0..json",
    "n_number_-2..json",
    "n_number_0.1.2.json",
    "n_number_0.3e+.json",
    "n_number_0.3e.json",
    "n_number_0.e1.json",
    "n_number_0_capital_E+.json",
    "n_number_0_capital_E.json",
    "n_number_0e+.json",
    "n_number_0e.json",
    "n_number_1.0e+.json",
    "n_number_1.0e-.json",
    "n_number_1.0e.json",
    "n_number_1eE2.json",
    "n_number_2.e+3.json",
    "n_number_2.e-3.json",
    "n_number_2.e3.json",
    "n_number_9.e+.json",
    "n_number_expression.json",
    "n_number_invalid+-.json",
    "n_number_neg_int_starting_with_zero.json",
    "n_number_neg_real_without_int_part.json",
    "n_number_real_without_fractional_part.json",
    "n_number_with_leading_zero.json",
    // A backslash before a character that starts no escape is kept as written.
    "n_string_escape_x.json",
    "n_string_escaped_emoji.json",
    "n_string_incomplete_surrogate_escape_invalid.json",
    "n_string_invalid_backslash_esc.json",
    "n_string_invalid_utf8_after_escape.json",
    "n_string_unicode_CapitalU.json",
    // White space is what the wide-character test calls white space (form feed included).
    "n_structure_whitespace_formfeed.json",
};

}  // namespace

TEST(ValueJsonSuite, AcceptedAndRefusedDocuments) {
  std::vector<SuiteCase> cases = loadSuite();
  ASSERT_GT(cases.size(), 300u);
  size_t accepted = 0, refused = 0;
  std::set<std::string> lenientSeen;
  for (const SuiteCase& c : cases) {
    VariableStore v;
    bool ok = readWholeDocument(c.input, v);
    // Whatever was read writes out again and reads back the same.
    std::u16string json = toJson(v);
    VariableStore again;
    if (ok) {
      EXPECT_TRUE(readWholeDocument(json, again)) << c.name;
      EXPECT_EQ(toJson(again), json) << c.name;
    }
    if (c.name.rfind("y_", 0) == 0) {
      EXPECT_TRUE(ok) << c.name;
      accepted += ok;
    } else if (c.name.rfind("n_", 0) == 0) {
      if (kLenientAccepts.count(c.name)) {
        lenientSeen.insert(c.name);
        EXPECT_TRUE(ok) << c.name << " is listed as accepted by the lenient reader";
        continue;
      }
      EXPECT_FALSE(ok) << c.name;
      refused += !ok;
    }
  }
  EXPECT_EQ(lenientSeen, kLenientAccepts);
  EXPECT_EQ(accepted, 95u);
  EXPECT_EQ(refused, 188u - kLenientAccepts.size());
}
