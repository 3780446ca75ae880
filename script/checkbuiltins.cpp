// The checking built-ins: checkArray, checkArrayKeys, checkString, checkStringEx and
// checkVersion. They read their arguments through the call frame and answer an integer; the
// checks themselves are in arraychecks.cpp and stringchecks.cpp.
#include <string>
#include <unordered_set>

#include "script/builtinframe.h"
#include "script/checks.h"
#include "script/variablearraystore.h"

namespace {

// The program's error record; a program without one records into a scratch record.
ErrorStoreW& errorRecord(QZProgramStore& p, ErrorStoreW& scratch) { return p.errors ? *p.errors : scratch; }

constexpr int32_t kCheckArray = 61, kCheckArrayKeys = 62, kCheckString = 63, kCheckStringEx = 64,
                  kCheckVersion = 65;

// checkArrayKeys kind 1: the string keys of the array that are not among the allowed keys.
int32_t countUnlistedKeys(const VariableStore& value, const std::unordered_set<std::u16string>& allowed) {
  if (!value.isArray() || value.array->length == 0) return 0;
  int32_t count = 0;
  for (uint32_t i = 0; i < value.array->keyCount(); ++i) {
    const ArrayKey* key = value.array->keyAt(i);
    if (key && key->elementIndex < value.array->length && !allowed.count(std::u16string(key->name.view()))) ++count;
  }
  return count;
}

}  // namespace

int32_t InterpreterW::process_checkArray(QZProgramStore& p) {
  return BuiltinFrame::run(*this, p, kCheckArray, [&](BuiltinFrame& frame) -> int32_t {
    if (!frame.enter()) return 0;
    const int32_t flags = getIntArgument(p);
    if (frame.failed() || !frame.comma()) return 0;
    const int32_t kind = getIntArgument(p);
    if (frame.failed() || !frame.comma()) return 0;
    VariableStore copy;
    const VariableStore& value = readArgument(copy, p);  // an array is checked where it lies
    if (frame.failed()) return 0;
    frame.close();  // the check runs all the same
    ErrorStoreW scratch;
    return checkArrayRP(*this, errorRecord(p, scratch), flags, kind, value);
  });
}

int32_t InterpreterW::process_checkArrayKeys(QZProgramStore& p) {
  return BuiltinFrame::run(*this, p, kCheckArrayKeys, [&](BuiltinFrame& frame) -> int32_t {
    if (!frame.enter()) return 0;
    const int32_t flags = getIntArgument(p);
    if (frame.failed() || !frame.comma()) return 0;
    const int32_t kind = getIntArgument(p);
    if (frame.failed() || !frame.comma()) return 0;
    // Extra integers that flags announces; they take no part in the check.
    for (int32_t bit : {2, 4}) {
      if (!(flags & bit)) continue;
      getIntArgument(p);
      if (frame.failed() || !frame.comma()) return 0;
    }
    VariableStore copy;
    const VariableStore& value = readArgument(copy, p);  // kept unless a later key may change it
    if (frame.failed()) return 0;
    std::unordered_set<std::u16string> allowed;
    if (kind == 1) {
      while (frame.optionalComma()) {
        StrStoreW& key = frame.text();
        getStringArgument(key, p);
        if (frame.failed()) return 0;
        allowed.emplace(key.view());
      }
    }
    frame.close();
    return kind == 1 ? countUnlistedKeys(value, allowed) : 0;
  });
}

int32_t InterpreterW::process_checkString(QZProgramStore& p) {
  return BuiltinFrame::run(*this, p, kCheckString, [&](BuiltinFrame& frame) -> int32_t {
    if (frame.failed() || !frame.enter()) return 0;
    const int32_t flags = getIntArgument(p);
    if (frame.failed() || !frame.comma()) return 0;
    const StrStoreW& text = textStoreArgument(frame.text(), p);
    if (frame.failed()) return 0;
    frame.close();
    return checkStringRP(*this, flags, text);
  });
}

int32_t InterpreterW::process_checkStringEx(QZProgramStore& p) {
  return BuiltinFrame::run(*this, p, kCheckStringEx, [&](BuiltinFrame& frame) -> int32_t {
    if (frame.failed() || !frame.enter()) return 0;
    const int32_t flags = getIntArgument(p);
    if (frame.failed() || !frame.comma()) return 0;
    const int32_t kind = getIntArgument(p);
    if (frame.failed() || !frame.comma()) return 0;
    const StrStoreW& text = textStoreArgument(frame.text(), p);
    if (frame.failed()) return 0;
    frame.close();
    ErrorStoreW scratch;
    return checkStringExRP(*this, errorRecord(p, scratch), flags, kind, &text, nullptr);
  });
}

bool InterpreterW::process_checkVersion(QZProgramStore& p) {
  return BuiltinFrame::run(*this, p, kCheckVersion, [&](BuiltinFrame& frame) -> bool {
    if (!frame.enter()) return false;
    VariableStore scratch;
    const VariableStore& value = readArgument(scratch, p);  // only its type and number are read
    if (frame.failed()) return false;
    frame.close();
    if (value.type == VariableStore::typeInteger) return kScriptLanguageVersion >= double(value.intValue);
    if (value.type == VariableStore::typeFloat) return kScriptLanguageVersion >= value.floatValue;  // NaN: false
    return false;
  });
}
