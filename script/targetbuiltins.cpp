// Values of the current target: getValueInt (engine message counts of the target's result, a few
// fixed numbers, the local date and time), getValueString (the engine's text 8000 of the target's
// job) and getValueFloat (always -1.0).
#include "script/builtinframe.h"

namespace {

// The code of a call whose integer argument the tokenizer folded into the keyword token; false
// when the call is not folded to exactly one value.
bool foldedCode(const QZScriptToken& keyword, int32_t* code) {
  const QZTokenExtra* extra = keyword.extra();
  if (!(keyword.attributes & QZScriptToken::argumentsPreparsed) || !extra || !extra->intParams ||
      extra->intParams->count != 1)
    return false;
  *code = extra->intParams->items[0];
  return true;
}

// The value table of getValueInt.
int32_t getValueRP(InterpreterW& it, int32_t code) {
  if (code >= 1 && code <= 4) {
    static constexpr int32_t kIds[] = {6000, 6001, 6007, 6008};  // errors, warnings, messages, comments
    ScriptTargetInfo target;
    if (!it.owner || !it.owner->currentTarget(target)) return -1;
    // The engine's answer is the value, whatever the handle.
    return it.engineOrNone().getIntegerEZ(target.resultHandle, kIds[code - 1]);
  }
  if (code == 5) return 1;
  if (code >= 6 && code <= 12) return -1;
  if (code == 13) return 0;
  if (code >= 100 && code <= 107) {
    // One reading of the clock per call.
    const ScriptLocalTime t = it.clockOrSystem().localTime();
    const int fields[] = {t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond, t.weekday};
    return fields[code - 100] & 0xFFFF;
  }
  return -1;
}

}  // namespace

int32_t InterpreterW::process_getValueInt(QZProgramStore& p, const QZScriptToken& keyword) {
  return BuiltinFrame::run(*this, p, 91, [&](BuiltinFrame& frame) -> int32_t {
    int32_t code = 0;
    if (foldedCode(keyword, &code)) return getValueRP(*this, code);
    if (frame.failed() || !frame.open()) return -1;
    code = getIntArgument(p);
    if (scriptErrorPending(p)) return -1;
    const int32_t value = getValueRP(*this, code);
    frame.close();
    return value;
  });
}

void InterpreterW::process_getValueString(StrStoreW& text, QZProgramStore& p, const QZScriptToken& keyword) {
  BuiltinFrame::run(*this, p, 92, [&](BuiltinFrame& frame) {
    text.setStringAndStringLength(u"", 0);
    int32_t code = 0;
    const bool folded = foldedCode(keyword, &code);
    if (!folded) {
      if (frame.failed() || !frame.open()) return;
      code = getIntArgument(p);
      if (scriptErrorPending(p)) return;
      text.setStringAndStringLength(u"", 0);
    }
    ScriptTargetInfo target;
    if (code == 5 && owner && owner->currentTarget(target)) {
      // Copied at once: the engine keeps its text.
      const std::u16string value = engineOrNone().getStringW(target.jobHandle, 8000);
      text.setStringAndStringLength(value.c_str(), static_cast<int>(value.size()));
    }
    if (!folded && !scriptErrorPending(p)) frame.close();
  });
}

double InterpreterW::process_getValueFloat(QZProgramStore& p) {
  return BuiltinFrame::run(*this, p, 90, [&](BuiltinFrame& frame) -> double {
    if (!frame.enter()) return -1.0;
    getIntArgument(p);  // evaluated for its side effects only
    if (!scriptErrorPending(p)) frame.close();
    return -1.0;
  });
}
