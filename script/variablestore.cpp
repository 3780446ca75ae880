#include "script/variablestore.h"

#include <cmath>
#include <limits>
#include <mutex>
#include <string>
#include <unordered_map>

#include "core/errorstorew.h"
#include "core/exceptions.h"
#include "script/valuehelpers.h"
#include "script/variablearraystore.h"

using namespace scriptvalue;

namespace {

std::u16string decimal(int v) {
  std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}

bool isValidType(int t) {
  return (t >= VariableStore::typeUndefined && t <= VariableStore::typeNodePointer) ||
         (t > VariableStore::DATATYPE_100 && t <= VariableStore::typeExpression);
}

// Writes the text of a number value into its text object, making one when absent (a text still
// shared from the string the value was is let go, not copied first).
StrStoreW* rebuildNumberText(VariableStore& v) {
  std::string ascii = v.type == VariableStore::typeInteger ? intText(v.intValue) : fixedText(v.floatValue, 6);
  if (v.textIsShared()) v.dropText();
  if (!v.text) v.text = new StrStoreW(0, ascii.size() + 1);
  StrStoreW* text = v.ownText();
  setAscii(*text, ascii);
  return text;
}

// The number of values that hold each shared text object. One table for every thread, as a value
// may be copied on one thread and let go on another; only texts longer than kShareTextUnits come
// here, so its lock is taken once per copy of such a text, not per character.
struct ShareCounts {
  std::mutex lock;
  std::unordered_map<const StrStoreW*, uint32_t> holders;
};

ShareCounts& shareCounts() {
  // Never destroyed: values in static storage may let their texts go after it would have been.
  static ShareCounts* counts = new ShareCounts();
  return *counts;
}

// One holder of text fewer; true when it was the last, and the text is to be deleted.
bool releaseShare(const StrStoreW* text) noexcept {
  ShareCounts& counts = shareCounts();
  std::lock_guard<std::mutex> guard(counts.lock);
  auto it = counts.holders.find(text);
  if (it == counts.holders.end() || it->second <= 1) {
    if (it != counts.holders.end()) counts.holders.erase(it);
    return true;
  }
  --it->second;
  return false;
}

// Room an empty text is made with: the short texts most built-ins give fit without a block.
constexpr size_t kEmptyTextRoom = 15;

// Empties a text object in place, keeping a small block for reuse.
void emptyText(StrStoreW& t) { t.setStringAndStringLength(u"", 0); }

}  // namespace

bool SetMemberOrder::operator()(const std::u16string& a, const std::u16string& b) const {
  if (ignoreCase) return compareNoCase(a, b) < 0;
  return a < b;
}

void VariableStore::dropText() noexcept {
  if (textHold_ == heldPooled) {
    text->~StrStoreW();  // its memory belongs to the array's text room
  } else if (textHold_ != heldShared || releaseShare(text)) {
    delete text;
  }
  textHold_ = heldOwn;
  text = nullptr;
}

void VariableStore::unshareText() {
  {
    ShareCounts& counts = shareCounts();
    std::lock_guard<std::mutex> guard(counts.lock);
    auto it = counts.holders.find(text);
    if (it == counts.holders.end() || it->second <= 1) {
      // The others have let it go: it is this value's alone.
      if (it != counts.holders.end()) counts.holders.erase(it);
      textHold_ = heldOwn;
      return;
    }
  }
  // Copied while this value still counts as a holder, so that no other can delete it meanwhile;
  // a refusal leaves this value sharing it, unchanged.
  StrStoreW* copy = newText(text->view());
  if (releaseShare(text)) delete text;
  text = copy;
  textHold_ = heldOwn;
}

void VariableStore::shareTextOf(const VariableStore& source) {
  {
    ShareCounts& counts = shareCounts();
    std::lock_guard<std::mutex> guard(counts.lock);
    auto it = source.textHold_ == heldShared ? counts.holders.find(source.text) : counts.holders.end();
    if (it != counts.holders.end())
      ++it->second;
    else
      counts.holders[source.text] = 2;  // its first sharing, or its other holders have let it go
  }
  source.textHold_ = heldShared;
  // Counted first, so that letting go of this value's text (which may be the same) deletes nothing.
  dropText();
  text = source.text;
  textHold_ = heldShared;
}

StrStoreW* VariableStore::ownOrNewText() {
  if (!text) text = new StrStoreW(0, size_t(0));
  return ownText();
}

void VariableStore::release() {
  dropText();
  if (type > DATATYPE_100 && type <= typeExpression) {
    try {
      destruct_DATATYPE_100();
    } catch (...) {
      // Releasing a payload of a valid type does not raise.
    }
  }
}

VariableStore VariableStore::fromInt(int32_t v) {
  VariableStore r;
  r.type = typeInteger;
  r.intValue = v;
  return r;
}

VariableStore VariableStore::fromDouble(double v) {
  VariableStore r;
  r.type = typeFloat;
  r.floatValue = v;
  return r;
}

VariableStore VariableStore::fromString(std::u16string_view s) {
  VariableStore r;
  r.setUnicodeStringValue(s);
  return r;
}

void VariableStore::setType(int newType) {
  if (type > DATATYPE_100) destruct_DATATYPE_100();
  // A number keeps a text of its own as the cache of its text; a shared one is let go.
  if (textHold_ == heldShared && newType != typeString) dropText();
  type = static_cast<uint8_t>(newType);
  switch (type) {
    case typeArray: array = new VariableArrayStore(); break;
    case typeSetCase: set = new VariableSetStore(false); break;
    case typeSetNoCase: set = new VariableSetStore(true); break;
    case typeLocation: location = new VariableLocation(); break;
    case typeExpression: expression = new StoredExpression(); break;
    default: break;
  }
}

void VariableStore::destruct_DATATYPE_100() {
  switch (type) {
    case typeArray:
      ArrayDeathWatch::notifyDestroyed(array);
      delete array;
      break;
    case typeSetCase:
    case typeSetNoCase: delete set; break;
    case typeLocation: delete location; break;
    case typeExpression: delete expression; break;
    default:
      throw Exception(u"VariableStore::destruct_DATATYPE_100(): not updated for new type: " + decimal(type));
  }
}

VariableStore& VariableStore::operator=(const VariableStore& source) {
  if (&source == this) return *this;
  if (!isValidType(source.type))
    throw Exception(u"VariableStore::operator=(): not updated for new type " + decimal(source.type) + u"?");
  if (type > DATATYPE_100) {
    // The source may live inside this value's own payload (an element of this array): copy it
    // out before the payload is released or rebuilt.
    VariableStore copy;
    copy = source;
    move(copy);
    return *this;
  }
  if (type != source.type) setType(source.type);
  copyPayloadFrom(source);
  return *this;
}

void VariableStore::copyPayloadFrom(const VariableStore& source) {
  switch (source.type) {
    case typeUndefined: break;
    case typeString:
      if (source.text && source.textHold_ != heldPooled && source.text->length > kShareTextUnits) {
        if (text != source.text) shareTextOf(source);
      } else if (text) {
        if (textHold_ == heldShared) {
          // A long text this value shared is let go rather than copied to be overwritten.
          dropText();
          if (source.text) text = newText(source.text->view());
        } else if (source.text) {
          *ownText() = *source.text;
        } else {
          emptyText(*ownText());
        }
      } else if (source.text) {
        text = newText(source.text->view());
      }
      break;
    case typeInteger: intValue = source.intValue; break;
    case typeFloat: floatValue = source.floatValue; break;
    case typeNodePointer: node = source.node; break;
    case typeArray:
      if (array != source.array) array->copyFrom(*source.array);
      break;
    case typeSetCase:
    case typeSetNoCase:
      if (set != source.set) set->members = source.set->members;
      break;
    case typeLocation: *location = *source.location; break;
    case typeExpression: expression->tokens = source.expression->tokens; break;
    default: break;
  }
}

void VariableStore::move(VariableStore& source) {
  if (&source == this) return;
  if (!isValidType(source.type)) throw Exception(u"VariableStore::move(): not updated for new type?");
  if (type > DATATYPE_100) {
    // The source may live inside the payload about to be released: take it out first.
    VariableStore detached;
    detached.moveFrom(source);
    moveFrom(detached);
    return;
  }
  moveFrom(source);
}

void VariableStore::moveFrom(VariableStore& source) {
  // A text in an array's text room stays with that array: this value gets a copy of its own
  // (made first, so that a refusal changes nothing).
  StrStoreW* copied =
      source.type == typeString && source.textHold_ == heldPooled ? newText(source.text->view()) : nullptr;
  if (type > DATATYPE_100) {
    destruct_DATATYPE_100();
    type = typeUndefined;
  }
  switch (source.type) {
    case typeUndefined: type = typeUndefined; break;
    case typeString:
      if (copied) {
        dropText();
        text = copied;
        source.dropText();
      } else if (text == source.text && text) {
        // Both hold the one shared text: the source's hold is let go, this value's kept.
        source.dropText();
      } else {
        dropText();
        text = source.text;
        textHold_ = source.textHold_;
        source.text = nullptr;
        source.textHold_ = heldOwn;
      }
      type = typeString;
      source.type = typeUndefined;
      break;
    case typeInteger:
    case typeFloat:
    case typeNodePointer:
      type = source.type;
      payload = nullptr;
      if (source.type == typeInteger)
        intValue = source.intValue;
      else if (source.type == typeFloat)
        floatValue = source.floatValue;
      else
        node = source.node;
      break;
    default:
      type = source.type;
      payload = source.payload;
      source.payload = nullptr;
      source.type = typeUndefined;
      break;
  }
}

StrStoreW* VariableStore::newText(std::u16string_view value) {
  if (value.size() <= kInlineTextUnits) return StrStoreW::newWithText(value);
  auto* made = new StrStoreW(0, 0);
  try {
    made->setStringAndStringLength(value.data(), static_cast<int>(value.size()));
  } catch (...) {
    delete made;
    throw;
  }
  return made;
}

StrStoreW* VariableStore::setEmptyString() {
  if (type != typeString) setType(typeString);
  if (textHold_ == heldShared) dropText();  // a shared text is let go, not copied to be emptied
  if (text) {
    StrStoreW* own = ownText();
    emptyText(*own);
    return own;
  }
  StrStoreW* made = StrStoreW::newWithText(u"", kEmptyTextRoom);  // a short text written next needs no block
  text = made;
  return made;
}

StrStoreW* VariableStore::getText() {
  switch (type) {
    case typeString: return ownText();
    case typeInteger:
    case typeFloat: return rebuildNumberText(*this);
    default: return nullptr;
  }
}

StrStoreW* VariableStore::toText() {
  switch (type) {
    case typeString: return ownText();
    case typeInteger:
    case typeFloat: return rebuildNumberText(*this);
    default:
      if (textHold_ == heldShared) dropText();
      if (text) {
        emptyText(*ownText());
      } else {
        text = new StrStoreW(0, 0);
      }
      return ownText();
  }
}

StrStoreW* VariableStore::makeText(unsigned capacityHint) {
  if (type == typeString) return ownText();
  if (type == typeInteger || type == typeFloat) {
    if (textHold_ == heldShared) dropText();
    if (!text && capacityHint) text = new StrStoreW(0, size_t(capacityHint) + 1);
    StrStoreW* own = rebuildNumberText(*this);
    setType(typeString);
    return own;
  }
  if (textHold_ == heldShared) dropText();
  if (!text && capacityHint) text = new StrStoreW(0, size_t(capacityHint) + 1);
  return setEmptyString();
}

VariableStore& VariableStore::appendText(const char16_t* value) {
  if (type != typeString || !text) setEmptyString();
  if (value && *value) ownText()->append(value);
  return *this;
}

VariableStore& VariableStore::appendChar(char16_t c) {
  if (type != typeString || !text) setEmptyString();
  if (c) ownText()->append(&c, 1);
  return *this;
}

std::u16string_view VariableStore::stringView() const {
  if (type != typeString || !text) return {};
  return text->view();
}

void VariableStore::convertToInt() {
  int32_t v = 0;
  switch (type) {
    case typeString: v = text ? parseLeadingInt32(text->view()) : 0; break;
    case typeInteger: return;
    case typeFloat: v = truncateToInt32(floatValue); break;
    default: break;
  }
  setType(typeInteger);
  intValue = v;
}

void VariableStore::toDouble() {
  double v = 0.0;
  switch (type) {
    case typeString: v = text ? parseLeadingDouble(text->view()) : 0.0; break;
    case typeInteger: v = intValue; break;
    case typeFloat: return;
    default: break;
  }
  setType(typeFloat);
  floatValue = v;
}

void VariableStore::adoptExpressionTokens(std::shared_ptr<QZProgramStore> tokens) {
  setType(typeExpression);
  expression->tokens = std::move(tokens);
}

bool VariableStore::setContains(std::u16string_view member) const {
  return isSet() && set->contains(member);
}

// ---- Division, remainder, equality ----

namespace {

constexpr int32_t kDivByZeroInt = 2012051803;
constexpr int32_t kDivByZeroFloat = 2013020400;
constexpr int32_t kModByZero = 2018062101;

void report(ErrorStoreW* errors, int32_t code, const char16_t* message) {
  if (errors) errors->setErrorEx(code, message);
}

// The quotient and remainder of a truncating 32-bit division; the one case that does not fit
// (INT32_MIN / -1) gives INT32_MIN with remainder 0.
int32_t quotient(int32_t a, int32_t b) {
  if (b == -1) return a == std::numeric_limits<int32_t>::min() ? a : -a;
  return a / b;
}
int32_t remainder32(int32_t a, int32_t b) {
  if (b == -1) return 0;
  return a % b;
}

}  // namespace

void VariableStore::divide(const VariableStore& divisor, ErrorStoreW* errors) {
  static constexpr const char16_t* kMessage = u"division by 0 (zero)";
  if (type == typeFloat) {
    double d;
    switch (divisor.type) {
      case typeInteger: d = divisor.intValue; break;
      case typeFloat: d = divisor.floatValue; break;
      case typeString: d = divisor.text ? parseLeadingDouble(divisor.text->view()) : 0.0; break;
      default: d = 0.0; break;
    }
    if (d == 0.0) {
      report(errors, kDivByZeroFloat, kMessage);
      return;
    }
    floatValue /= d;
    return;
  }
  if (divisor.type == typeFloat) {
    if (divisor.floatValue == 0.0) {
      report(errors, kDivByZeroFloat, kMessage);
      return;
    }
    double dividend = 0.0;
    if (type == typeInteger)
      dividend = intValue;
    else if (type == typeString)
      dividend = text ? parseLeadingDouble(text->view()) : 0.0;
    setType(typeFloat);
    floatValue = dividend / divisor.floatValue;
    return;
  }
  int32_t d = 0;
  if (divisor.type == typeInteger)
    d = divisor.intValue;
  else if (divisor.type == typeString)
    d = divisor.text ? parseLeadingInt32(divisor.text->view()) : 0;
  if (d == 0) {
    report(errors, kDivByZeroInt, kMessage);
    return;
  }
  int32_t dividend = 0;
  if (type == typeInteger)
    dividend = intValue;
  else if (type == typeString)
    dividend = text ? parseLeadingInt32(text->view()) : 0;
  setType(typeInteger);
  intValue = quotient(dividend, d);
}

void VariableStore::modulo(const VariableStore& divisor, ErrorStoreW* errors) {
  int32_t d = 0;
  switch (divisor.type) {
    case typeInteger: d = divisor.intValue; break;
    case typeFloat: d = truncateToInt32(divisor.floatValue); break;
    case typeString: d = divisor.text ? parseLeadingInt32(divisor.text->view()) : 0; break;
    default: d = 0; break;
  }
  if (d == 0) {
    report(errors, kModByZero, u"modulo by 0 (zero) is undefined");
    return;
  }
  int32_t dividend = 0;
  switch (type) {
    case typeInteger: dividend = intValue; break;
    case typeFloat: dividend = truncateToInt32(floatValue); break;
    case typeString: dividend = text ? parseLeadingInt32(text->view()) : 0; break;
    default: break;
  }
  setType(typeInteger);
  intValue = remainder32(dividend, d);
}

bool VariableStore::compareTypes(const VariableStore& other) const {
  switch (type) {
    case typeUndefined: return true;
    case typeString: return stringView() == other.stringView();
    case typeInteger: return intValue == other.intValue;
    case typeFloat: return floatValue == other.floatValue;
    case typeNodePointer: return node == other.node;
    case typeLocation:
      return location->length == other.location->length && location->line == other.location->line &&
             location->column == other.location->column;
    default: return false;
  }
}

bool VariableStore::matchesAnyOf(const char16_t* const* list, bool caseSensitive) const {
  if (!list) return false;
  for (; *list && **list; ++list) {
    std::u16string_view wanted(*list);
    if (type == typeArray) {
      if (findElementIn(wanted, 0, caseSensitive) >= 0) return true;
    } else if (setContains(wanted)) {
      return true;
    }
  }
  return false;
}

int VariableStore::countStrings(const StrStoreW& wanted, uint32_t first, bool exact) const {
  if (type != typeArray) return 0;
  return guardedCall(u"2017063001: ", [&]() -> int {
    int count = 0;
    for (uint32_t i = first; i < array->length; ++i) {
      const VariableStore* e = array->elementAt(i);
      std::u16string scratch;
      std::u16string_view t;
      if (!e || !comparableText(*e, scratch, t)) continue;
      bool same = exact ? t == wanted.view() : equalsNoCase(t, wanted.view());
      if (same) ++count;
    }
    return count;
  });
}

bool VariableStore::comparableText(const VariableStore& e, std::u16string& scratch, std::u16string_view& out) {
  if (e.type == typeString) {
    if (!e.text) return false;
    out = e.text->view();
    return true;
  }
  if (e.type != typeInteger && e.type != typeFloat) return false;
  std::string a = e.type == typeInteger ? intText(e.intValue) : fixedText(e.floatValue, 6);
  scratch.assign(a.begin(), a.end());
  out = scratch;
  return true;
}

// ---- Splitting a text into an array ----

void setArrayFromLines(VariableStore& value, const StrStoreW& text, const StrStoreW& separator) {
  value.setType(VariableStore::typeArray);
  if (separator.length == 0) return;
  std::u16string_view all = text.view();
  std::u16string_view sep = separator.view();
  auto appendPiece = [&](std::u16string_view piece) {
    VariableStore* e = value.getElementAt(value.array->length);
    e->setUnicodeStringValue(piece);
  };
  size_t start = 0;
  size_t pos = 0;
  while (pos < all.size()) {
    if (all[pos] == sep[0] && all.compare(pos, sep.size(), sep) == 0) {
      appendPiece(all.substr(start, pos - start));
      pos += sep.size();
      start = pos;
      if (pos == all.size()) {
        appendPiece(std::u16string_view());
        return;
      }
      continue;
    }
    ++pos;
  }
  appendPiece(all.substr(start));
}

// ---- ArrayDeathWatch ----

namespace {
thread_local ArrayDeathWatch* watchHead = nullptr;
}

ArrayDeathWatch::ArrayDeathWatch(const VariableArrayStore* array) : array_(array), next_(watchHead) { watchHead = this; }

ArrayDeathWatch::~ArrayDeathWatch() { watchHead = next_; }

void ArrayDeathWatch::notifyDestroyed(const VariableArrayStore* array) {
  for (ArrayDeathWatch* w = watchHead; w; w = w->next_)
    if (w->array_ == array) w->died_ = true;
}
