// VariableStore: the typed value of the user-function language (undefined, string, integer,
// float, node pointer, array, the two kinds of set, source location, stored expression), with
// its copy, move and type changes, its text forms and numeric conversions, division, remainder
// and equality, the element operations of arrays, and its JSON text. Every script variable,
// array element and expression result is one of these.
//
// Defined results where the machine would trap:
// - A float becomes an integer by truncation toward zero; NaN, the infinities and every float
//   outside the signed 32-bit range give -2147483648.
// - -2147483648 divided by -1 gives -2147483648, and its remainder is 0.
// - Division and remainder by zero record an error and leave the dividend as it was.
// - In a division with one string and one float operand the string is read as a decimal number
//   ("10" / 4.0 gives 2.5, 5.0 / "2" gives 2.5); with an integer divisor strings are read as
//   integers.
// - The text of a non-finite float is "inf", "-inf" or "nan"; its JSON text is null.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "core/strstorew.h"

class ErrorStoreW;
class QZNodeClassW;
class QZProgramStore;
class VariableArrayStore;

// Payload of a location value: a stretch of source text.
struct VariableLocation {
  int32_t length = -1;
  int32_t line = -1;
  int32_t column = -1;
};

// Payload of a stored expression: a share of a token store. The store is freed with the last
// share.
struct StoredExpression {
  std::shared_ptr<QZProgramStore> tokens;
};

// Ordering of set members: ordinal by UTF-16 unit, or without regard to letter case.
struct SetMemberOrder {
  bool ignoreCase = false;
  bool operator()(const std::u16string& a, const std::u16string& b) const;
};

// Payload of a set value (type 102 case-sensitive, 103 case-insensitive): distinct member texts
// kept in order.
struct VariableSetStore {
  explicit VariableSetStore(bool ignoreCase) : members(SetMemberOrder{ignoreCase}) {}
  std::set<std::u16string, SetMemberOrder> members;
  bool add(std::u16string_view text) { return members.emplace(text).second; }
  bool contains(std::u16string_view text) const { return members.count(std::u16string(text)) != 0; }
  size_t size() const { return members.size(); }
};

// Read position of the JSON reader. `options` 0 is the only form the script uses; `depth` counts
// the arrays and objects open around the value being read.
struct JsonReadCursor {
  const StrStoreW* source = nullptr;
  const char16_t* position = nullptr;
  uint32_t options = 0;
  uint32_t depth = 0;

  JsonReadCursor() = default;
  explicit JsonReadCursor(const char16_t* text) : position(text) {}
};

class VariableStore {
 public:
  enum Type : uint8_t {
    typeUndefined = 0,
    typeString = 1,
    typeInteger = 2,
    typeFloat = 3,
    typeNodePointer = 4,
    DATATYPE_100 = 100,  // types above this own a payload object
    typeArray = 101,
    typeSetCase = 102,
    typeSetNoCase = 103,
    typeLocation = 104,
    typeExpression = 105,
  };

  // Flags of joinToText.
  enum JoinFlags : unsigned {
    joinNoQuotes = 0x1,
    joinSkipFirst = 0x2,
    joinAnd = 0x4,
    joinAppend = 0x8,
    joinOr = 0x10,
    joinJsonStrings = 0x20,
  };

  // The deepest nesting of arrays and objects that the JSON reader accepts.
  static constexpr uint32_t kMaxJsonDepth = 512;

  // string: the string; numbers: cache of their text. Read through this field; written only
  // through ownText() (or the setters below), as the text object may be shared with other values.
  const StrStoreW* text = nullptr;
  uint8_t type = typeUndefined;
  // A string longer than this many units is not copied when the value is copied: both values
  // hold the one text object until either changes it (ownText gives the changer a copy).
  static constexpr size_t kShareTextUnits = 256;

 private:
  // How the text object is held:
  // - heldOwn: a block of its own, deleted with this value.
  // - heldPooled: it lies in the text room of the array whose element this value is (see
  //   adoptPooledText), not in a block of its own: it is destroyed in place, never deleted, and a
  //   move or copy of this value copies it, so that it never outlives that array.
  // - heldShared: held by count with other values (see kShareTextUnits); the last holder deletes
  //   it. Mutable: copying a value marks its source's text as shared, leaving its value as it was.
  enum TextHold : uint8_t { heldOwn = 0, heldPooled = 1, heldShared = 2 };
  mutable uint8_t textHold_ = heldOwn;

 public:
  union {
    int32_t intValue;
    double floatValue;
    QZNodeClassW* node;
    VariableArrayStore* array;
    VariableSetStore* set;
    VariableLocation* location;
    StoredExpression* expression;
    void* payload = nullptr;
  };

  VariableStore() = default;
  VariableStore(const VariableStore& other) { *this = other; }
  VariableStore(VariableStore&& other) { move(other); }
  // Nothing to release for the commonest values (numbers and undefined without a cached text): no
  // call for them.
  ~VariableStore() {
    if (text || type > DATATYPE_100) release();
  }
  VariableStore& operator=(const VariableStore& source);
  VariableStore& operator=(VariableStore&& source) {
    move(source);
    return *this;
  }

  // Convenience constructors for callers and tests.
  static VariableStore fromInt(int32_t v);
  static VariableStore fromDouble(double v);
  static VariableStore fromString(std::u16string_view s);

  // Type changes and payloads.
  void setType(int newType);
  // The destructor's work for a value with a text or a payload.
  void release();
  // Gives up the text object (numbers: the cached text), however it is held.
  void dropText() noexcept;
  // Makes this value, a new element without text or payload, the string whose text object is
  // pooled, made in place in its array's text room (VariableArrayStore::newTextElementAt): the
  // value does not own that memory. Only the array that owns the room hands such a text over.
  void adoptPooledText(StrStoreW* pooled) noexcept {
    text = pooled;
    textHold_ = heldPooled;
    type = typeString;
  }
  bool textIsPooled() const noexcept { return textHold_ == heldPooled; }
  // True while the text object is shared with other values (or was, and they have let it go).
  bool textIsShared() const noexcept { return textHold_ == heldShared; }
  // The text object to change in place (null without one): a text shared with other values is
  // first copied into an object of this value's own, the others keeping theirs as it was.
  StrStoreW* ownText() {
    if (textHold_ == heldShared) unshareText();
    return const_cast<StrStoreW*>(text);
  }
  void destruct_DATATYPE_100();
  void move(VariableStore& source);
  bool isArray() const { return type == typeArray; }
  bool isSet() const { return type == typeSetCase || type == typeSetNoCase; }

  // Text forms.
  StrStoreW* setEmptyString();
  StrStoreW* getText();
  StrStoreW* toText();
  StrStoreW* makeText(unsigned capacityHint = 0);
  // The characters of a string value (empty for a string without text and for other types).
  std::u16string_view stringView() const;
  // Appending as to a string: a value of another type first becomes an empty string (its content
  // is dropped); a null text or a zero character appends nothing.
  VariableStore& appendText(const char16_t* value);
  VariableStore& appendChar(char16_t c);

  // Numeric conversions in place.
  void convertToInt();
  void toDouble();

  // Stored expressions. The new form makes a fresh, empty token store.
  template <class Store = QZProgramStore>
  Store* setExpressionTokens() {
    std::shared_ptr<Store> store(new Store());
    adoptExpressionTokens(store);
    return store.get();
  }
  void adoptExpressionTokens(std::shared_ptr<QZProgramStore> tokens);

  // Sets.
  bool setContains(std::u16string_view member) const;

  // Arithmetic and comparison.
  void divide(const VariableStore& divisor, ErrorStoreW* errors);
  void modulo(const VariableStore& divisor, ErrorStoreW* errors);
  bool compareTypes(const VariableStore& other) const;
  bool matchesAnyOf(const char16_t* const* list, bool caseSensitive) const;
  int countStrings(const StrStoreW& wanted, uint32_t first, bool exact) const;

  // Operators of the evaluator (valueoperators.cpp). Each works in place: this value is the left
  // operand and becomes the outcome; the left operand's type decides, so they are not symmetric.
  // The comparisons leave the integer 1 or 0.
  int32_t integerForm() const;  // string: leading decimal integer; float: truncated; others 0
  double doubleForm() const;    // integer or float as a double; others (strings too) 0.0
  void equalsText(std::u16string_view literal);
  void notEqualsText(std::u16string_view literal);
  void equals(const VariableStore& right);
  void notEquals(const VariableStore& right);
  void greaterThan(const VariableStore& right);
  void greaterOrEqual(const VariableStore& right);
  void lessThan(const VariableStore& right);
  void lessOrEqual(const VariableStore& right);
  // The comparisons' outcomes with this value as the left operand, this value unchanged: what the
  // operators above leave as 1 or 0.
  bool isEqualToText(std::u16string_view literal) const;
  bool isNotEqualToText(std::u16string_view literal) const;
  bool isEqualTo(const VariableStore& right) const;
  bool isNotEqualTo(const VariableStore& right) const;
  bool isGreaterThan(const VariableStore& right) const;
  bool isGreaterOrEqual(const VariableStore& right) const;
  bool isLessThan(const VariableStore& right) const;
  bool isLessOrEqual(const VariableStore& right) const;
  // A text result longer than scriptvalue::kMaxTextUnits is refused: error kTextTooLong recorded
  // in errors (raised as an Exception without them), this value left as it was.
  void add(const VariableStore& right, ErrorStoreW* errors = nullptr);
  // Adds a text to this text value, as adding a text value does: past the length limit the value
  // stays as it was and the error is recorded.
  void appendText(std::u16string_view tail, ErrorStoreW* errors = nullptr);
  void setInteger(int32_t v) {
    // A value without a payload only changes its type: no call for the commonest case, a fresh
    // element or result becoming an integer.
    if (type != typeInteger) {
      if (type > DATATYPE_100 || textHold_ == heldShared)
        setType(typeInteger);
      else
        type = typeInteger;
    }
    intValue = v;
  }
  void setFloat(double v) {
    if (type != typeFloat) setType(typeFloat);
    floatValue = v;
  }
  void setUndefined() {
    // setType(typeUndefined), without a call for a value without a payload.
    if (type > DATATYPE_100 || textHold_ == heldShared)
      setType(typeUndefined);
    else
      type = typeUndefined;
  }

  // Elements of arrays.
  VariableStore* getElementAt(int64_t index);
  VariableStore* getElementByKey(const VariableStore& key, bool allowEmptyKey);
  int findElement(const char16_t* value, uint32_t from, bool caseSensitive) const;
  int findElementText(std::u16string_view value, uint32_t from, bool caseSensitive) const;
  void trimElements(int mode);
  StrStoreW& joinToText(StrStoreW& out, unsigned flags) const;
  StrStoreW& appendDisplayText(StrStoreW& out) const;

  // JSON.
  void toJson(StrStoreW& out, bool append) const;
  bool fromJson(JsonReadCursor& cursor, unsigned flags);

  // Value setters (valuetext.cpp).
  void setStringValue(const StrStoreW* value);
  void setUnicodeStringValue(std::u16string_view value);
  StrStoreW* arraySetString(const char16_t* value, const char16_t* key, unsigned keyLength);

 private:
  // The text an element shows to searches and counts: a string's own text, a number's text
  // (built in scratch); false for a string without text and for every other type.
  static bool comparableText(const VariableStore& element, std::u16string& scratch, std::u16string_view& out);
  // A new text object holding value. A short text lies in the object's own allocation (one
  // allocation per value, not two: a split text makes millions of them); a longer one gets a
  // block of its own, so that growing it later leaves no large unused copy behind.
  static StrStoreW* newText(std::u16string_view value);
  static constexpr size_t kInlineTextUnits = 256;
  // The text this value changes: its own object, made (empty) when it has none.
  StrStoreW* ownOrNewText();
  // Makes this value's text, shared with others, an object of its own (ownText).
  void unshareText();
  // Lets this value's text go and holds source's text (a string longer than kShareTextUnits, not
  // in an array's text room) with it instead.
  void shareTextOf(const VariableStore& source);
  void copyPayloadFrom(const VariableStore& source);
  void moveFrom(VariableStore& source);
  int findElementIn(std::u16string_view value, uint32_t from, bool caseSensitive) const;
  void trimStringElements(int mode);
  bool readJsonValue(JsonReadCursor& cursor);
};

// Tells a holder of a pointer into an array (an element reference kept while more script runs)
// that the array was destroyed meanwhile. Watches nest in stack order on one thread.
class ArrayDeathWatch {
 public:
  explicit ArrayDeathWatch(const VariableArrayStore* array);
  ArrayDeathWatch(const ArrayDeathWatch&) = delete;
  ArrayDeathWatch& operator=(const ArrayDeathWatch&) = delete;
  ~ArrayDeathWatch();
  bool died() const { return died_; }
  // Watches another array from now on.
  void reset(const VariableArrayStore* array) {
    array_ = array;
    died_ = false;
  }
  // Called when an array payload is destroyed.
  static void notifyDestroyed(const VariableArrayStore* array);

 private:
  const VariableArrayStore* array_;
  ArrayDeathWatch* next_;
  bool died_ = false;
};

// Makes value an array of the pieces of text between occurrences of separator.
void setArrayFromLines(VariableStore& value, const StrStoreW& text, const StrStoreW& separator);
