#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/errorstorew.h"
#include "core/exceptions.h"
#include "script/programstore.h"
#include "script/variablearraystore.h"
#include "script/variablestore.h"

namespace {

using V = VariableStore;

V str(const char16_t* s) { return V::fromString(s); }

std::u16string textOf(V& v) {
  StrStoreW* t = v.getText();
  return t ? t->toU16String() : u"<none>";
}

// A node pointer value for a node that copies must share (never dereferenced).
QZNodeClassW* fakeNode() {
  static int anchor;
  return reinterpret_cast<QZNodeClassW*>(&anchor);
}

std::u16string exceptionMessage(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.message();
  }
  return u"<no exception>";
}

}  // namespace

// ---- Types, copy and move ----

TEST(VariableStoreTypes, SetTypeMakesFreshPayloads) {
  V v;
  EXPECT_EQ(v.type, V::typeUndefined);
  EXPECT_EQ(v.text, nullptr);

  v.setType(V::typeLocation);
  EXPECT_EQ(v.location->length, -1);
  EXPECT_EQ(v.location->line, -1);
  EXPECT_EQ(v.location->column, -1);

  // Setting the type an array already has empties it.
  *v.getElementAt(3) = V::fromInt(1);
  v.array->getOrAddKey(u"k", 0);
  v.setType(V::typeArray);
  EXPECT_EQ(v.array->length, 0u);
  EXPECT_FALSE(v.array->hasKeys());
  EXPECT_EQ(v.array->elementAt(3), nullptr);

  // setType never touches a text object of the value's own.
  V s = str(u"keep");
  const StrStoreW* t = s.text;
  s.setType(V::typeSetNoCase);
  EXPECT_EQ(s.text, t);
  EXPECT_EQ(s.text->view(), u"keep");
  EXPECT_EQ(s.set->size(), 0u);
}

TEST(VariableStoreCopy, ArrayCopyIsDeepAndKeepsKeysHolesAndNodes) {
  V src;
  *src.getElementByKey(str(u"name"), false) = str(u"x");
  V* nested = src.getElementAt(2);
  *nested->getElementAt(0) = V::fromInt(7);
  src.getElementAt(4)->type = V::typeNodePointer;
  src.array->elementAt(4)->node = fakeNode();

  V copy;
  copy = src;
  ASSERT_EQ(copy.type, V::typeArray);
  EXPECT_NE(copy.array, src.array);
  EXPECT_EQ(copy.array->length, 5u);
  EXPECT_EQ(copy.array->elementAt(1), nullptr);  // a hole stays a hole
  EXPECT_EQ(copy.array->elementAt(3), nullptr);
  uint32_t index = 99;
  ASSERT_TRUE(copy.array->findKey(&index, u"name", 0));
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(copy.array->elementAt(4)->node, fakeNode());

  // Changing the copy, at any depth, leaves the source alone.
  copy.array->elementAt(2)->array->elementAt(0)->intValue = 8;
  copy.array->elementAt(0)->setUnicodeStringValue(u"y");
  copy.array->getOrAddKey(u"more", 0);
  EXPECT_EQ(src.array->elementAt(2)->array->elementAt(0)->intValue, 7);
  EXPECT_EQ(src.array->elementAt(0)->stringView(), u"x");
  EXPECT_EQ(src.array->keyCount(), 1u);
  EXPECT_EQ(src.array->length, 5u);
}

TEST(VariableStoreCopy, ScalarsStringsLocationsAndSelf) {
  V target = V::fromInt(5);
  target = str(u"abc");
  EXPECT_EQ(target.type, V::typeString);
  EXPECT_EQ(target.stringView(), u"abc");

  // A string without a text object copies as the empty string.
  V noText;
  noText.setType(V::typeString);
  target = noText;
  EXPECT_EQ(target.type, V::typeString);
  EXPECT_EQ(target.stringView(), u"");

  V loc;
  loc.setType(V::typeLocation);
  *loc.location = {3, 12, 4};
  V locCopy = loc;
  EXPECT_NE(locCopy.location, loc.location);
  EXPECT_TRUE(locCopy.compareTypes(loc));

  V f = V::fromDouble(2.5);
  f = f;
  EXPECT_EQ(f.floatValue, 2.5);
  V a;
  *a.getElementAt(0) = V::fromInt(1);
  a = a;
  EXPECT_EQ(a.array->elementAt(0)->intValue, 1);
}

TEST(VariableStoreCopy, SetCopyCopiesItsMembers) {
  V a;
  a.setType(V::typeSetNoCase);
  a.set->add(u"One");
  a.set->add(u"two");
  V b;
  b = a;  // a plain copy must not leave the target empty
  ASSERT_EQ(b.type, V::typeSetNoCase);
  EXPECT_NE(b.set, a.set);
  EXPECT_TRUE(b.setContains(u"ONE"));
  EXPECT_TRUE(b.setContains(u"two"));
  b.set->add(u"three");
  EXPECT_FALSE(a.setContains(u"three"));

  // Onto a set of the same kind, the source's members replace the target's.
  V c;
  c.setType(V::typeSetNoCase);
  c.set->add(u"old");
  c = a;
  EXPECT_FALSE(c.setContains(u"old"));
  EXPECT_EQ(c.set->size(), 2u);
}

TEST(VariableStoreCopy, ElementOfTargetCopiedOntoTarget) {
  // $a = $a[0]: the source lives inside the payload that the copy replaces.
  V a;
  *a.getElementAt(0)->getElementAt(0) = str(u"inner");
  a = *a.array->elementAt(0);
  ASSERT_EQ(a.type, V::typeArray);
  EXPECT_EQ(a.array->elementAt(0)->stringView(), u"inner");

  V b;
  *b.getElementAt(0) = str(u"s");
  b = *b.array->elementAt(0);
  EXPECT_EQ(b.type, V::typeString);
  EXPECT_EQ(b.stringView(), u"s");

  V c;
  *c.getElementAt(1)->getElementAt(0) = V::fromInt(3);
  c.move(*c.array->elementAt(1));
  ASSERT_EQ(c.type, V::typeArray);
  EXPECT_EQ(c.array->elementAt(0)->intValue, 3);
}

TEST(VariableStoreMove, HandsOverTextAndPayloads) {
  V s = str(u"moved");
  const StrStoreW* t = s.text;
  V target = V::fromInt(1);
  target.getText();  // give the target a text object of its own
  target.move(s);
  EXPECT_EQ(target.type, V::typeString);
  EXPECT_EQ(target.text, t);
  EXPECT_EQ(s.type, V::typeUndefined);
  EXPECT_EQ(s.text, nullptr);

  V i = V::fromInt(42);
  V ti;
  ti.move(i);
  EXPECT_EQ(ti.intValue, 42);
  EXPECT_EQ(i.type, V::typeInteger);  // a number is copied, the source keeps it
  EXPECT_EQ(i.intValue, 42);

  V arr;
  *arr.getElementAt(0) = V::fromInt(9);
  VariableArrayStore* payload = arr.array;
  V ta;
  ta.setType(V::typeSetCase);  // its own payload is released first
  ta.move(arr);
  EXPECT_EQ(ta.array, payload);
  EXPECT_EQ(arr.type, V::typeUndefined);

  ta.move(ta);
  EXPECT_EQ(ta.array, payload);

  // A number moved onto a value keeps the target's text object.
  V withText = str(u"was");
  withText.setType(V::typeUndefined);
  const StrStoreW* kept = withText.text;
  V n = V::fromDouble(1.5);
  withText.move(n);
  EXPECT_EQ(withText.text, kept);
  EXPECT_EQ(withText.floatValue, 1.5);
}

// A text longer than kShareTextUnits, distinct at every place.
std::u16string longText(char16_t first = u'a') {
  std::u16string t;
  for (size_t i = 0; i <= V::kShareTextUnits + 40; ++i) t += char16_t(first + i % 26);
  return t;
}

TEST(VariableStoreShare, CopiesHoldOneLongTextUntilOneChangesIt) {
  const std::u16string text = longText();
  V a = V::fromString(text);
  V b = a;
  V c;
  c = b;
  EXPECT_EQ(b.text, a.text);  // held once, not copied
  EXPECT_EQ(c.text, a.text);
  EXPECT_TRUE(a.textIsShared());

  // A change through any way of writing gives the changer a text of its own.
  b.appendText(u"B", nullptr);
  EXPECT_NE(b.text, a.text);
  c.getText()->toUpperCounted();
  EXPECT_NE(c.text, a.text);
  EXPECT_EQ(a.stringView(), text);
  EXPECT_EQ(b.stringView(), text + u"B");
  EXPECT_EQ(c.stringView().substr(0, 3), u"ABC");

  // The last holder changes the text in place: nothing is copied.
  const StrStoreW* held = a.text;
  a.appendChar(u'!');
  EXPECT_EQ(a.text, held);
  EXPECT_EQ(a.stringView(), text + u"!");

  // Holders let go in any order; the text lives while one is left.
  V d = V::fromString(text);
  auto* e = new V(d);
  V f = *e;
  d = V::fromInt(3);  // lets go without copying
  delete e;
  EXPECT_EQ(f.stringView(), text);

  // Short texts and texts in an array's text room are copied as before.
  V shortText = str(u"short");
  V shortCopy = shortText;
  EXPECT_NE(shortCopy.text, shortText.text);
  EXPECT_FALSE(shortText.textIsShared());
}

TEST(VariableStoreShare, ReplacingMovingAndRetypingASharedText) {
  const std::u16string text = longText();
  V a = V::fromString(text);
  V b = a;

  // A value replaced by a text that lies in its own shared text.
  b.setUnicodeStringValue(b.stringView().substr(5, 10));
  EXPECT_EQ(b.stringView(), text.substr(5, 10));
  EXPECT_EQ(a.stringView(), text);
  V c = a;
  c.setStringValue(a.text);  // the text it already holds
  EXPECT_EQ(c.stringView(), text);
  c.setStringValue(b.text);
  EXPECT_EQ(c.stringView(), text.substr(5, 10));
  EXPECT_EQ(a.stringView(), text);

  // A move hands the hold over; a move between two holders leaves one hold.
  V d = a;
  V moved;
  moved.move(d);
  EXPECT_EQ(moved.text, a.text);
  EXPECT_EQ(d.text, nullptr);
  V e = a;
  moved.move(e);
  EXPECT_EQ(moved.text, a.text);
  moved.appendChar(u'M');
  EXPECT_EQ(a.stringView(), text);

  // Retyped to a number, a value makes its text its own before writing its digits there.
  V n = a;
  n.convertToInt();
  EXPECT_EQ(n.text, nullptr);
  EXPECT_EQ(textOf(n), u"0");
  V m = a;
  m.setInteger(12);
  EXPECT_EQ(textOf(m), u"12");
  V u = a;
  u.setUndefined();
  EXPECT_EQ(u.text, nullptr);
  V t = a;
  EXPECT_EQ(t.toText()->view(), text);  // a text to write: its own
  EXPECT_NE(t.text, a.text);
  V s = a;
  s.setEmptyString();
  EXPECT_EQ(a.stringView(), text);

  // Adding a value to a holder of a shared text, the text itself among them.
  V g = a;
  g.add(g);
  EXPECT_EQ(g.stringView(), text + text);
  V h = a;
  h.add(V::fromInt(7));
  EXPECT_EQ(h.stringView(), text + u"7");
  EXPECT_EQ(a.stringView(), text);
}

TEST(VariableStoreShare, ElementsShareWithVariablesAndArrayCopies) {
  const std::u16string text = longText();
  V arr;
  arr.getElementAt(0)->setUnicodeStringValue(text);
  V copy = arr;  // the array copied: its element's text is held once
  EXPECT_EQ(copy.array->elementAt(0)->text, arr.array->elementAt(0)->text);
  V fromElement = *arr.array->elementAt(0);
  copy.array->elementAt(0)->appendChar(u'c');
  arr.array->elementAt(0)->ownText()->replaceChar(u'a', u'-');
  EXPECT_EQ(fromElement.stringView(), text);
  EXPECT_EQ(copy.array->elementAt(0)->stringView(), text + u"c");
  EXPECT_EQ(arr.array->elementAt(0)->stringView().substr(0, 2), u"-b");
  arr = V::fromInt(0);  // the array and its element's text go
  EXPECT_EQ(fromElement.stringView(), text);
}

TEST(VariableStoreTypes, InvalidTypeCodesRaise) {
  V bad;
  bad.type = 7;
  V target;
  EXPECT_EQ(exceptionMessage([&] { target = bad; }), u"VariableStore::operator=(): not updated for new type 7?");
  EXPECT_EQ(exceptionMessage([&] { target.move(bad); }), u"VariableStore::move(): not updated for new type?");
  V bad2;
  bad2.type = 200;
  EXPECT_EQ(exceptionMessage([&] { bad2.destruct_DATATYPE_100(); }),
            u"VariableStore::destruct_DATATYPE_100(): not updated for new type: 200");
  EXPECT_EQ(target.type, V::typeUndefined);
}

// ---- Stored expressions ----

TEST(VariableStoreExpression, CopiesShareOneTokenStoreFreedWithTheLast) {
  static int token;
  static int released;
  released = 0;
  auto* fake = reinterpret_cast<QZProgramStore*>(&token);
  {
    V a;
    a.adoptExpressionTokens(std::shared_ptr<QZProgramStore>(fake, [](QZProgramStore*) { ++released; }));
    V b = a;
    EXPECT_EQ(b.expression->tokens.get(), fake);
    EXPECT_NE(b.expression, a.expression);
    a.setType(V::typeUndefined);
    EXPECT_EQ(released, 0);
    EXPECT_EQ(b.expression->tokens.get(), fake);
    V c;
    c.move(b);
    EXPECT_EQ(released, 0);
  }
  EXPECT_EQ(released, 1);

  V fresh;
  fresh.setType(V::typeExpression);
  EXPECT_EQ(fresh.expression->tokens, nullptr);

  // The real token store: a new, empty one shared by copies and freed with the last of them.
  V expr = V::fromInt(1);
  QZProgramStore* store = expr.setExpressionTokens();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(expr.type, V::typeExpression);
  V copy = expr;
  expr = V::fromInt(2);
  EXPECT_EQ(copy.expression->tokens.get(), store);
  EXPECT_EQ(copy.expression->tokens.use_count(), 1);
}

// ---- Text forms ----

TEST(VariableStoreText, NumberTexts) {
  struct Case {
    V value;
    std::u16string text;
  };
  Case cases[] = {
      {V::fromInt(-5), u"-5"},
      {V::fromInt(-2147483647 - 1), u"-2147483648"},
      {V::fromDouble(0.5), u"0.500000"},
      {V::fromDouble(2.5), u"2.500000"},
      {V::fromDouble(-0.1), u"-0.100000"},
      {V::fromDouble(1e21), u"1000000000000000000000.000000"},
      {V::fromDouble(std::numeric_limits<double>::infinity()), u"inf"},
      {V::fromDouble(-std::numeric_limits<double>::infinity()), u"-inf"},
      {V::fromDouble(std::nan("")), u"nan"},
  };
  for (Case& c : cases) EXPECT_EQ(textOf(c.value), c.text);

  V big = V::fromDouble(std::numeric_limits<double>::max());
  EXPECT_EQ(textOf(big).size(), 309u + 7u);

  // The number text is rebuilt in the value's own text object each time.
  V n = V::fromInt(1);
  StrStoreW* t = n.getText();
  n.intValue = 22;
  EXPECT_EQ(n.getText(), t);
  EXPECT_EQ(t->view(), u"22");
  EXPECT_EQ(n.type, V::typeInteger);
}

TEST(VariableStoreText, GetTextToTextAndMakeTextByType) {
  V arr;
  arr.setType(V::typeArray);
  V set;
  set.setType(V::typeSetCase);
  V node;
  node.type = V::typeNodePointer;
  V undef;
  for (V* v : {&arr, &set, &node, &undef}) {
    EXPECT_EQ(v->getText(), nullptr);
    uint8_t type = v->type;
    StrStoreW* t = v->toText();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->length, 0u);
    EXPECT_EQ(v->type, type);
  }

  V noText;
  noText.setType(V::typeString);
  EXPECT_EQ(noText.getText(), nullptr);
  EXPECT_EQ(noText.toText(), nullptr);
  EXPECT_EQ(noText.makeText(), nullptr);

  V i = V::fromInt(-5);
  EXPECT_EQ(i.makeText()->view(), u"-5");
  EXPECT_EQ(i.type, V::typeString);
  V f = V::fromDouble(0.5);
  StrStoreW* ft = f.makeText(100);
  EXPECT_EQ(ft->view(), u"0.500000");
  EXPECT_GE(ft->capacity, 101u);
  EXPECT_EQ(arr.makeText()->view(), u"");
  EXPECT_EQ(arr.type, V::typeString);

  V s = str(u"text");
  const StrStoreW* st = s.text;
  EXPECT_EQ(s.setEmptyString(), st);
  EXPECT_EQ(st->length, 0u);
  V fresh;
  StrStoreW* made = fresh.setEmptyString();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->view(), u"");
  EXPECT_EQ(fresh.type, V::typeString);
  // A fresh empty text has room of its own for a short text: writing one takes no block.
  made->setStringAndStringLength(u"short", 5);
  EXPECT_TRUE(made->textIsInline());
  EXPECT_EQ(fresh.stringView(), u"short");
}

// ---- Numeric conversions ----

TEST(VariableStoreConvert, ToInt) {
  struct Case {
    V value;
    int32_t expected;
  };
  V noText;
  noText.setType(V::typeString);
  V arr;
  arr.setType(V::typeArray);
  Case cases[] = {
      {str(u" 42abc"), 42},
      {str(u"\t-17"), -17},
      {str(u"+8"), 8},
      {str(u"letters"), 0},
      {str(u"99999999999"), 2147483647},
      {str(u"-99999999999"), -2147483647 - 1},
      {str(u"-2147483648"), -2147483647 - 1},
      {std::move(noText), 0},
      {V::fromDouble(-3.9), -3},
      {V::fromDouble(3.9), 3},
      {V::fromDouble(2147483647.5), 2147483647},
      {V::fromDouble(2147483648.0), -2147483647 - 1},
      {V::fromDouble(-2147483649.0), -2147483647 - 1},
      {V::fromDouble(std::numeric_limits<double>::infinity()), -2147483647 - 1},
      {V::fromDouble(std::nan("")), -2147483647 - 1},
      {V::fromInt(12), 12},
      {std::move(arr), 0},
  };
  for (Case& c : cases) {
    c.value.convertToInt();
    EXPECT_EQ(c.value.type, V::typeInteger);
    EXPECT_EQ(c.value.intValue, c.expected);
  }
}

TEST(VariableStoreConvert, ToDouble) {
  struct Case {
    V value;
    double expected;
  };
  Case cases[] = {
      {str(u"2.5e3x"), 2500.0},
      {str(u"  -.5"), -0.5},
      {str(u"7."), 7.0},
      {str(u"1e"), 1.0},
      {str(u"1e+"), 1.0},
      {str(u"abc"), 0.0},
      {str(u"."), 0.0},
      {str(u"inf"), 0.0},
      {str(u"0x10"), 0.0},
      {str(u"1e400"), std::numeric_limits<double>::infinity()},
      {V::fromInt(-3), -3.0},
      {V::fromDouble(1.25), 1.25},
      {V(), 0.0},
  };
  for (Case& c : cases) {
    c.value.toDouble();
    EXPECT_EQ(c.value.type, V::typeFloat);
    EXPECT_EQ(c.value.floatValue, c.expected);
  }
}

// ---- Splitting ----

TEST(VariableStoreSplit, PiecesBetweenSeparators) {
  struct Case {
    const char16_t* text;
    const char16_t* separator;
    std::vector<std::u16string> pieces;
  };
  const Case cases[] = {
      {u"a;b;;c;", u";", {u"a", u"b", u"", u"c", u""}},
      {u"", u";", {u""}},
      {u"abc", u";", {u"abc"}},
      {u"a::b:c", u"::", {u"a", u"b:c"}},
      {u"a:", u"::", {u"a:"}},
      {u"x", u"", {}},
  };
  for (const Case& c : cases) {
    V v = V::fromInt(1);
    setArrayFromLines(v, StrStoreW(c.text), StrStoreW(c.separator));
    ASSERT_EQ(v.type, V::typeArray);
    ASSERT_EQ(v.array->length, c.pieces.size());
    for (uint32_t i = 0; i < c.pieces.size(); ++i) {
      ASSERT_EQ(v.array->elementAt(i)->type, V::typeString);
      EXPECT_EQ(v.array->elementAt(i)->stringView(), c.pieces[i]);
    }
  }
}

// ---- Division and remainder ----

namespace {

struct ArithmeticCase {
  const char* what;
  V dividend;
  V divisor;
  int resultType;
  double result;  // as integer or float
  int32_t errorCode;  // 0: no error
};

void checkArithmetic(ArithmeticCase& c, bool modulo) {
  SCOPED_TRACE(c.what);
  ErrorStoreW errors;
  V before = c.dividend;
  if (modulo)
    c.dividend.modulo(c.divisor, &errors);
  else
    c.dividend.divide(c.divisor, &errors);
  if (c.errorCode) {
    EXPECT_TRUE(errors.isSet);
    EXPECT_EQ(errors.code, c.errorCode);
    EXPECT_EQ(c.dividend.type, before.type);
    if (before.type == V::typeInteger) {
      EXPECT_EQ(c.dividend.intValue, before.intValue);
    } else if (before.type == V::typeFloat) {
      EXPECT_EQ(c.dividend.floatValue, before.floatValue);
    }
    return;
  }
  EXPECT_FALSE(errors.isSet);
  ASSERT_EQ(c.dividend.type, c.resultType);
  if (c.resultType == V::typeInteger)
    EXPECT_EQ(c.dividend.intValue, static_cast<int32_t>(c.result));
  else
    EXPECT_DOUBLE_EQ(c.dividend.floatValue, c.result);
}

V someArray() {
  V a;
  *a.getElementAt(0) = V::fromInt(1);
  return a;
}

// Appending treats the value as a string: another type's content (a number's cached text, an
// array) is dropped first; null and zero append nothing; the calls chain.
TEST(VariableStoreAppend, ReplacesOtherTypesAndSkipsNothing) {
  V number = V::fromInt(42);
  ASSERT_EQ(textOf(number), u"42");  // the number's text is cached
  number.appendText(u"abc").appendChar(u'!');
  EXPECT_EQ(number.type, V::typeString);
  EXPECT_EQ(textOf(number), u"abc!");

  V text = str(u"x");
  text.appendText(nullptr).appendChar(0).appendText(u"").appendText(u"y");
  EXPECT_EQ(textOf(text), u"xy");

  V array;
  array.setType(V::typeArray);
  array.appendChar(u'z');
  EXPECT_EQ(array.type, V::typeString);
  EXPECT_EQ(textOf(array), u"z");

  V undefined;
  undefined.appendText(nullptr);
  EXPECT_EQ(undefined.type, V::typeString);
  EXPECT_EQ(textOf(undefined), u"");
}

}  // namespace

TEST(VariableStoreArithmetic, Divide) {
  constexpr int I = V::typeInteger, F = V::typeFloat;
  V noText;
  noText.setType(V::typeString);
  ArithmeticCase cases[] = {
      {"7/2", V::fromInt(7), V::fromInt(2), I, 3, 0},
      {"-7/2", V::fromInt(-7), V::fromInt(2), I, -3, 0},
      {"7/2.0", V::fromInt(7), V::fromDouble(2.0), F, 3.5, 0},
      {"7.5/2", V::fromDouble(7.5), V::fromInt(2), F, 3.75, 0},
      {"'10'/4", str(u"10"), V::fromInt(4), I, 2, 0},
      {"'abc'/4", str(u"abc"), V::fromInt(4), I, 0, 0},
      {"10/'3'", V::fromInt(10), str(u"3"), I, 3, 0},
      {"undef/3", V(), V::fromInt(3), I, 0, 0},
      {"array/3", someArray(), V::fromInt(3), I, 0, 0},
      {"array/2.0", someArray(), V::fromDouble(2.0), F, 0.0, 0},
      {"INT_MIN/-1", V::fromInt(-2147483647 - 1), V::fromInt(-1), I, -2147483648.0, 0},
      {"'10'/4.0", str(u"10"), V::fromDouble(4.0), F, 2.5, 0},
      {"5.0/'2'", V::fromDouble(5.0), str(u"2"), F, 2.5, 0},
      {"5/0", V::fromInt(5), V::fromInt(0), I, 0, 2012051803},
      {"5/'0'", V::fromInt(5), str(u"0"), I, 0, 2012051803},
      {"5/'x'", V::fromInt(5), str(u"x"), I, 0, 2012051803},
      {"5/notext", V::fromInt(5), noText, I, 0, 2012051803},
      {"5/undef", V::fromInt(5), V(), I, 0, 2012051803},
      {"5/array", V::fromInt(5), someArray(), I, 0, 2012051803},
      {"5/0.0", V::fromInt(5), V::fromDouble(0.0), I, 0, 2013020400},
      {"5.0/0", V::fromDouble(5.0), V::fromInt(0), F, 0, 2013020400},
      {"5.0/0.0", V::fromDouble(5.0), V::fromDouble(-0.0), F, 0, 2013020400},
      {"5.0/undef", V::fromDouble(5.0), V(), F, 0, 2013020400},
      {"5.0/'x'", V::fromDouble(5.0), str(u"x"), F, 0, 2013020400},
  };
  for (ArithmeticCase& c : cases) checkArithmetic(c, false);

  ErrorStoreW errors;
  V five = V::fromInt(5);
  five.divide(V::fromInt(0), &errors);
  EXPECT_EQ(errors.message->view(), u"division by 0 (zero)");
  five.divide(V::fromInt(0), nullptr);  // no record: nothing recorded, nothing changed
  EXPECT_EQ(five.intValue, 5);
}

TEST(VariableStoreArithmetic, Modulo) {
  constexpr int I = V::typeInteger;
  ArithmeticCase cases[] = {
      {"7%2", V::fromInt(7), V::fromInt(2), I, 1, 0},
      {"7%-2", V::fromInt(7), V::fromInt(-2), I, 1, 0},
      {"-7%2", V::fromInt(-7), V::fromInt(2), I, -1, 0},
      {"7.9%2", V::fromDouble(7.9), V::fromInt(2), I, 1, 0},
      {"'17'%'5'", str(u"17"), str(u"5"), I, 2, 0},
      {"undef%3", V(), V::fromInt(3), I, 0, 0},
      {"array%3", someArray(), V::fromInt(3), I, 0, 0},
      {"INT_MIN%-1", V::fromInt(-2147483647 - 1), V::fromInt(-1), I, 0, 0},
      {"7%0", V::fromInt(7), V::fromInt(0), I, 0, 2018062101},
      {"7%0.5", V::fromInt(7), V::fromDouble(0.5), I, 0, 2018062101},
      {"7.5%undef", V::fromDouble(7.5), V(), I, 0, 2018062101},
      {"7%'x'", V::fromInt(7), str(u"x"), I, 0, 2018062101},
  };
  for (ArithmeticCase& c : cases) checkArithmetic(c, true);

  ErrorStoreW errors;
  V seven = V::fromInt(7);
  seven.modulo(V::fromInt(0), &errors);
  EXPECT_EQ(errors.message->view(), u"modulo by 0 (zero) is undefined");
}

// ---- Equality of two values of one type ----

TEST(VariableStoreCompare, EqualityByType) {
  V noText;
  noText.setType(V::typeString);
  V a = someArray();
  V loc1, loc2;
  loc1.setType(V::typeLocation);
  loc2.setType(V::typeLocation);
  loc2.location->column = 3;
  V node1, node2;
  node1.type = node2.type = V::typeNodePointer;
  node1.node = node2.node = fakeNode();
  V set1;
  set1.setType(V::typeSetCase);

  struct Case {
    const char* what;
    V left;
    V right;
    bool equal;
  };
  const Case cases[] = {
      {"undefined", V(), V(), true},
      {"empty strings", str(u""), str(u""), true},
      {"no text vs empty", noText, str(u""), true},
      {"abc vs ABC", str(u"abc"), str(u"ABC"), false},
      {"abc vs abcd", str(u"abc"), str(u"abcd"), false},
      {"ints", V::fromInt(3), V::fromInt(3), true},
      {"ints differ", V::fromInt(3), V::fromInt(4), false},
      {"0.0 vs -0.0", V::fromDouble(0.0), V::fromDouble(-0.0), true},
      {"nan", V::fromDouble(std::nan("")), V::fromDouble(std::nan("")), false},
      {"nodes", node1, node2, true},
      {"locations", loc1, loc2, false},
      {"location self copy", loc1, loc1, true},
      {"array copy", a, a, false},
      {"set copy", set1, set1, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.left.compareTypes(c.right), c.equal) << c.what;
  EXPECT_FALSE(a.compareTypes(a));
}

TEST(VariableStoreCompare, MatchesAnyOf) {
  const char16_t* autocomplete[] = {u"name", u"given-name", u"family-name", u""};
  V arr;
  *arr.getElementAt(0) = str(u"Given-Name");
  EXPECT_TRUE(arr.matchesAnyOf(autocomplete, false));
  EXPECT_FALSE(arr.matchesAnyOf(autocomplete, true));
  EXPECT_FALSE(str(u"given-name").matchesAnyOf(autocomplete, false));
  V set;
  set.setType(V::typeSetNoCase);
  set.set->add(u"FAMILY-NAME");
  EXPECT_TRUE(set.matchesAnyOf(autocomplete, true));  // the set's own comparison decides
  const char16_t* emptyFirst[] = {u"", u"name"};
  EXPECT_FALSE(arr.matchesAnyOf(emptyFirst, false));
  EXPECT_FALSE(arr.matchesAnyOf(nullptr, false));
}

TEST(VariableStoreCompare, CountStrings) {
  V arr;
  *arr.getElementAt(0) = str(u"5");
  *arr.getElementAt(1) = V::fromInt(5);
  *arr.getElementAt(3) = str(u"ab");
  *arr.getElementAt(4) = str(u"AB");
  *arr.getElementAt(5) = V::fromDouble(5.0);  // its text is 5.000000
  *arr.getElementAt(6) = someArray();
  EXPECT_EQ(arr.countStrings(StrStoreW(u"5"), 0, true), 2);
  EXPECT_EQ(arr.countStrings(StrStoreW(u"5"), 1, true), 1);
  EXPECT_EQ(arr.countStrings(StrStoreW(u"ab"), 0, true), 1);
  EXPECT_EQ(arr.countStrings(StrStoreW(u"ab"), 0, false), 2);
  EXPECT_EQ(arr.countStrings(StrStoreW(u"5.000000"), 0, true), 1);
  EXPECT_EQ(arr.countStrings(StrStoreW(u"5"), 7, true), 0);
  EXPECT_EQ(arr.countStrings(StrStoreW(u"5"), 100, true), 0);
  EXPECT_EQ(str(u"5").countStrings(StrStoreW(u"5"), 0, true), 0);
}
