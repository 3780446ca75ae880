// The comparison and "+" operators of script values, as the evaluator applies them: the left
// operand's type decides how the right one is read (as text, as an integer or as a double).
#include <string>

#include "core/errorstorew.h"
#include "core/exceptions.h"
#include "script/valuehelpers.h"
#include "script/valuetext.h"
#include "script/variablestore.h"

using namespace scriptvalue;

namespace {

// The right operand as text: a string's own text, a number's text ("%d", six decimals), else empty.
std::u16string_view textForm(const VariableStore& v, std::u16string& scratch) {
  switch (v.type) {
    case VariableStore::typeString: return v.stringView();
    case VariableStore::typeInteger: {
      std::string a = intText(v.intValue);
      scratch.assign(a.begin(), a.end());
      return scratch;
    }
    case VariableStore::typeFloat: {
      std::string a = fixedText(v.floatValue, 6);
      scratch.assign(a.begin(), a.end());
      return scratch;
    }
    default: return {};
  }
}

int32_t wrapAdd(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }

enum class Relation { greater, greaterOrEqual, less, lessOrEqual };

template <class T>
bool holds(T a, T b, Relation r) {
  switch (r) {
    case Relation::greater: return a > b;
    case Relation::greaterOrEqual: return a >= b;
    case Relation::less: return a < b;
    case Relation::lessOrEqual: return a <= b;
  }
  return false;
}

bool order(const VariableStore& left, const VariableStore& right, Relation r) {
  switch (left.type) {
    case VariableStore::typeString: {
      std::u16string scratch;
      int c = left.stringView().compare(textForm(right, scratch));
      return holds(c, 0, r);
    }
    case VariableStore::typeFloat: return holds(left.floatValue, right.doubleForm(), r);
    case VariableStore::typeInteger: return holds(left.intValue, right.integerForm(), r);
    default: return false;
  }
}

}  // namespace

int32_t VariableStore::integerForm() const {
  switch (type) {
    case typeString: return parseLeadingInt32(stringView());
    case typeInteger: return intValue;
    case typeFloat: return truncateToInt32(floatValue);
    default: return 0;
  }
}

double VariableStore::doubleForm() const {
  switch (type) {
    case typeInteger: return intValue;
    case typeFloat: return floatValue;
    default: return 0.0;
  }
}

bool VariableStore::isEqualToText(std::u16string_view literal) const {
  switch (type) {
    case typeString: return equalsNoCase(stringView(), literal);
    case typeFloat: return floatValue == parseLeadingDouble(literal);
    case typeInteger: return intValue == parseLeadingInt32(literal);
    default: return parseLeadingInt32(literal) == 0;
  }
}

bool VariableStore::isNotEqualToText(std::u16string_view literal) const {
  return type == typeString ? !equalsNoCase(stringView(), literal)
                            : integerForm() != parseLeadingInt32(literal);
}

bool VariableStore::isEqualTo(const VariableStore& right) const {
  switch (type) {
    case typeString: {
      std::u16string scratch;
      return equalsNoCase(stringView(), textForm(right, scratch));
    }
    case typeFloat: return floatValue == right.doubleForm();
    case typeInteger: return intValue == right.integerForm();
    default: return right.integerForm() == 0;
  }
}

bool VariableStore::isNotEqualTo(const VariableStore& right) const {
  return (type == typeString && right.type == typeString) ? !equalsNoCase(stringView(), right.stringView())
                                                          : integerForm() != right.integerForm();
}

bool VariableStore::isGreaterThan(const VariableStore& right) const {
  return order(*this, right, Relation::greater);
}
bool VariableStore::isGreaterOrEqual(const VariableStore& right) const {
  return order(*this, right, Relation::greaterOrEqual);
}
bool VariableStore::isLessThan(const VariableStore& right) const {
  return order(*this, right, Relation::less);
}
bool VariableStore::isLessOrEqual(const VariableStore& right) const {
  return order(*this, right, Relation::lessOrEqual);
}

void VariableStore::equalsText(std::u16string_view literal) { setInteger(isEqualToText(literal) ? 1 : 0); }
void VariableStore::notEqualsText(std::u16string_view literal) {
  setInteger(isNotEqualToText(literal) ? 1 : 0);
}
void VariableStore::equals(const VariableStore& right) { setInteger(isEqualTo(right) ? 1 : 0); }
void VariableStore::notEquals(const VariableStore& right) { setInteger(isNotEqualTo(right) ? 1 : 0); }
void VariableStore::greaterThan(const VariableStore& right) { setInteger(isGreaterThan(right)); }
void VariableStore::greaterOrEqual(const VariableStore& right) { setInteger(isGreaterOrEqual(right)); }
void VariableStore::lessThan(const VariableStore& right) { setInteger(isLessThan(right)); }
void VariableStore::lessOrEqual(const VariableStore& right) { setInteger(isLessOrEqual(right)); }

namespace {

// A text that would grow beyond the limit is left as it was, and the error recorded (raised when
// there is nowhere to record it).
bool refuseTooLong(ErrorStoreW* errors, size_t current, size_t more) {
  if (!textWouldBeTooLong(current, more)) return false;
  if (!errors) throw Exception(kTextTooLongMessage);
  errors->setErrorEx(kTextTooLong, kTextTooLongMessage);
  return true;
}

}  // namespace

void VariableStore::appendText(std::u16string_view tail, ErrorStoreW* errors) {
  if (!text) text = new StrStoreW(0, size_t(0));
  if (refuseTooLong(errors, text->length, tail.size())) return;
  if (!tail.empty()) appendView(*ownText(), tail);
}

void VariableStore::add(const VariableStore& right, ErrorStoreW* errors) {
  auto tooLong = [errors](size_t current, size_t more) { return refuseTooLong(errors, current, more); };
  switch (type) {
    case typeFloat:
      if (right.type == typeInteger || right.type == typeFloat) {
        floatValue += right.doubleForm();
      } else if (right.type == typeString) {
        std::u16string tail(right.stringView());  // right may be this value
        appendView(*makeText(), tail);
      }
      break;
    case typeInteger:
      if (right.type == typeInteger) {
        intValue = wrapAdd(intValue, right.intValue);
      } else if (right.type == typeFloat) {
        intValue = wrapAdd(intValue, truncateToInt32(right.floatValue));
      } else if (right.type == typeString) {
        std::u16string tail(right.stringView());
        appendView(*makeText(), tail);
      }
      break;
    case typeString:
      if (right.type == typeString) {
        appendText(right.stringView(), errors);
      } else {
        StrStoreW* own = ownOrNewText();
        const uint32_t before = own->length;
        appendValueText(*own, right);
        if (own->length > kMaxTextUnits) {
          own->setStringAndStringLength(own->c_str(), static_cast<int>(before));
          tooLong(before, kMaxTextUnits + 1);
        }
      }
      break;
    default: break;
  }
}
