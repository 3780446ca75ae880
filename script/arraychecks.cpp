// Array checks of checkArray: repeated texts, distinct texts, autofill detail tokens, a
// "reversed" mark with a start number, and numbers; with the result globals they write.
#include <string>
#include <unordered_set>
#include <vector>

#include "core/charclass.h"
#include "core/strsearch.h"
#include "script/checks.h"
#include "script/interpreter.h"
#include "script/valuehelpers.h"
#include "script/variablearraystore.h"

using namespace scriptvalue;

void setCheckInteger(InterpreterW& it, std::u16string_view name, int32_t value) {
  it.globals.getOrAddValue(name.data(), static_cast<uint32_t>(name.size()))->value.setInteger(value);
}

void setCheckText(InterpreterW& it, std::u16string_view name, std::u16string_view text) {
  it.globals.getOrAddValue(name.data(), static_cast<uint32_t>(name.size()))->value.setUnicodeStringValue(text);
}

uint32_t appendTextElement(VariableStore& value, std::u16string_view text) {
  if (!value.isArray()) value.setType(VariableStore::typeArray);
  const uint32_t index = value.array->length;
  value.getElementAt(index)->setUnicodeStringValue(text);
  return index;
}

namespace {

// Autofill token tables.
constexpr const char16_t* kFieldNames[] = {
    u"name", u"honorific-prefix", u"given-name", u"additional-name", u"family-name", u"honorific-suffix",
    u"nickname", u"username", u"new-password", u"current-password", u"organization-title", u"organization",
    u"street-address", u"address-line1", u"address-line2", u"address-line3", u"address-level4",
    u"address-level3", u"address-level2", u"address-level1", u"country", u"country-name", u"postal-code",
    u"cc-name", u"cc-given-name", u"cc-additional-name", u"cc-family-name", u"cc-number", u"cc-exp",
    u"cc-exp-month", u"cc-exp-year", u"cc-csc", u"cc-type", u"transaction-currency", u"transaction-amount",
    u"language", u"bday", u"bday-day", u"bday-month", u"bday-year", u"sex", u"url", u"photo", u""};
constexpr const char16_t* kContactTypes[] = {u"home", u"work", u"mobile", u"fax", u"pager", u""};
constexpr const char16_t* kContactFields[] = {u"tel",       u"tel-country-code", u"tel-national",
                                              u"tel-area-code", u"tel-local",    u"tel-local-prefix",
                                              u"tel-local-suffix", u"tel-extension", u"email",
                                              u"impp",      u""};
constexpr const char16_t* kNarrowFields[] = {u"honorific-prefix", u"given-name",     u"additional-name",
                                             u"family-name",      u"honorific-suffix", u"address-line1",
                                             u"address-line2",    u"address-line3",  u"cc-given-name",
                                             u"cc-additional-name", u"cc-family-name", u""};

bool inListNoCase(std::u16string_view t, const char16_t* const* list) {
  for (; *list && **list; ++list)
    if (equalsNoCase(t, *list)) return true;
  return false;
}

// The string element at index, or null for a hole, an element of another type or an index past
// the end.
const VariableStore* stringAt(const VariableStore& array, uint32_t index) {
  if (index >= array.array->length) return nullptr;
  const VariableStore* e = array.array->elementAt(index);
  return e && e->type == VariableStore::typeString ? e : nullptr;
}

// The text an element is compared by: a string's text, a number's decimal text; false otherwise.
bool elementText(const VariableStore* e, std::u16string& scratch, std::u16string_view& out) {
  if (!e) return false;
  if (e->type == VariableStore::typeString) {
    out = e->stringView();
    return true;
  }
  if (e->type != VariableStore::typeInteger && e->type != VariableStore::typeFloat) return false;
  std::string a = e->type == VariableStore::typeInteger ? intText(e->intValue) : fixedText(e->floatValue, 6);
  scratch.assign(a.begin(), a.end());
  out = scratch;
  return true;
}

std::u16string foldedCopy(std::u16string_view t) {
  std::u16string r(t);
  for (char16_t& c : r) c = toLowerCaseUnit(c);
  return r;
}

// The answer of a check that collects texts: 1 when none was collected; otherwise 0, with their
// number and their list text in the two globals.
int32_t reportList(InterpreterW& it, const VariableStore& list, std::u16string_view countName,
                   std::u16string_view listName) {
  if (!list.isArray()) return 1;
  setCheckInteger(it, countName, static_cast<int32_t>(list.array->length));
  StrStoreW joined;
  list.joinToText(joined, VariableStore::joinAnd);
  setCheckText(it, listName, joined.view());
  return 0;
}

// Kind 1: each string element that equals a later element (case included) is listed once, in
// the order of first occurrence; a text differing only in case from one listed is not listed
// again. Linear: the texts that occur after each position are gathered from the end.
int32_t checkRepeatedTexts(InterpreterW& it, const VariableStore& value) {
  const uint32_t n = value.array->length;
  if (n < 2) return 1;
  std::vector<bool> repeats(n, false);
  std::unordered_set<std::u16string> later;
  std::u16string scratch;
  for (uint32_t i = n; i-- > 0;) {
    std::u16string_view t;
    const VariableStore* e = value.array->elementAt(i);
    if (!elementText(e, scratch, t)) continue;
    if (e->type == VariableStore::typeString && later.count(std::u16string(t))) repeats[i] = true;
    later.emplace(t);
  }
  VariableStore list;
  std::unordered_set<std::u16string> listed;
  for (uint32_t i = 0; i + 1 < n; ++i) {
    if (!repeats[i]) continue;
    std::u16string_view t = value.array->elementAt(i)->stringView();
    if (!listed.insert(foldedCopy(t)).second) continue;
    appendTextElement(list, t);
  }
  return reportList(it, list, u"checkarray1duplistnum", u"checkarray1duplist");
}

// Kind 9: every distinct string element (case included), in order of first appearance.
int32_t checkDistinctTexts(InterpreterW& it, const VariableStore& value) {
  VariableStore list;
  std::unordered_set<std::u16string> seen;
  for (uint32_t i = 0; i < value.array->length; ++i) {
    const VariableStore* e = stringAt(value, i);
    if (!e) continue;
    std::u16string_view t = e->stringView();
    if (seen.emplace(t).second) appendTextElement(list, t);
  }
  return reportList(it, list, u"checkarray9badlistnum", u"checkarray9badlist");
}

// Kind 12: at most one "reversed" and at most one non-zero unsigned number.
int32_t checkReversedStart(const VariableStore& value) {
  const uint32_t n = value.array->length;
  if (n == 0) return 1;
  if (n > 2) return 0;
  bool reversed = false, number = false;
  std::u16string scratch;
  for (uint32_t i = 0; i < n; ++i) {
    const VariableStore* e = value.array->elementAt(i);
    if (!e) return 0;
    if (!reversed && e->type == VariableStore::typeString && equalsNoCase(e->stringView(), u"reversed")) {
      reversed = true;
      continue;
    }
    if (number) return 0;
    std::u16string_view t;
    if (!elementText(e, scratch, t)) return 0;
    std::u16string text(t);
    int v = 0;
    if (!parseIntEx(&v, text.c_str(), nullptr, nullptr) || v == 0) return 0;
    number = true;
  }
  return 1;
}

// Kind 13: every element a string holding a decimal number; bits 0 and 1 of flags allow white
// space before and after it.
int32_t checkNumbers(const VariableStore& value, int32_t flags) {
  const int numberFlags = (flags & 3) | numberMinusAllowed | numberPointAllowed;
  for (uint32_t i = 0; i < value.array->length; ++i) {
    const VariableStore* e = stringAt(value, i);
    if (!e) return 0;
    std::u16string text(e->stringView());
    if (checkNumberText(text.c_str(), numberFlags, nullptr) != 1) return 0;
  }
  return 1;
}

// A reason of the autofill check: the lead-in, then the token it names in double quotes.
void setDetail(ErrorStoreW** detail, std::u16string_view leadIn, std::u16string_view token, bool quote = true) {
  if (!*detail) *detail = new ErrorStoreW();
  std::u16string m(leadIn);
  if (quote) {
    m += u" \"";
    m += token;
    m += u'"';
  }
  (*detail)->setError(0, m);
}

}  // namespace

bool checkAutofillTokens(InterpreterW& it, const VariableStore& value, ErrorStoreW** detail) {
  const uint32_t n = value.array->length;
  if (n == 0) {
    setDetail(detail, u"no autofill detail tokens", {}, false);
    return false;
  }
  const VariableStore* first = stringAt(value, 0);
  if (!first) return false;
  uint32_t at = 0;
  std::u16string_view current = first->stringView();
  // Moves on to the token after the current one, which must be a string.
  auto advance = [&]() {
    const VariableStore* next = stringAt(value, at + 1);
    if (!next) {
      setDetail(detail, u"missing or bad token after", current);
      return false;
    }
    ++at;
    current = next->stringView();
    return true;
  };
  if (current.size() >= 8 && equalsNoCase(current.substr(0, 8), u"section-")) {
    if (current.size() == 8) {
      setDetail(detail, u"missing section name in token", current);
      return false;
    }
    if (!advance()) return false;
  }
  if ((equalsNoCase(current, u"shipping") || equalsNoCase(current, u"billing")) && !advance()) return false;
  if (!inListNoCase(current, kFieldNames)) {
    if (inListNoCase(current, kContactTypes) && !advance()) return false;
    if (!inListNoCase(current, kContactFields)) {
      setDetail(detail, u"bad token", current);
      return false;
    }
  }
  if (at + 1 < n) {
    std::u16string scratch;
    std::u16string_view following;
    if (!elementText(value.array->elementAt(at + 1), scratch, following)) following = u"";
    setDetail(detail, u"too many autofill tokens starting with token", following);
    return false;
  }
  setCheckInteger(it, u"checkarray11narrowfield", value.matchesAnyOf(kNarrowFields, false) ? 1 : 0);
  return true;
}

int32_t checkArrayRP(InterpreterW& it, ErrorStoreW& errors, int32_t flags, int32_t kind, const VariableStore& value) {
  if (!value.isArray()) {
    errors.setErrorEx(kCheckInputError, u"checkArrayRP(): variable is not an array");
    return 0;
  }
  switch (kind) {
    case 1:
      return checkRepeatedTexts(it, value);
    case 9:
      return checkDistinctTexts(it, value);
    case 11: {
      ErrorStoreW* detail = nullptr;
      bool ok = false;
      try {
        ok = checkAutofillTokens(it, value, &detail);
        if (!ok || detail) {
          std::u16string_view text = detail && detail->message ? detail->message->view() : std::u16string_view();
          setCheckText(it, u"checkarray11details", text);
        }
      } catch (...) {
        delete detail;
        throw;
      }
      const bool passed = ok && !detail;
      delete detail;
      return passed ? 1 : 0;
    }
    case 12:
      return checkReversedStart(value);
    case 13:
      return checkNumbers(value, flags);
    default:
      return 0;
  }
}
