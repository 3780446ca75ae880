// The built-ins that inspect and change variables by name or reference: isDefined, isSet,
// isSetAny, setInt, unDefine and unset.
#include <string>

#include "script/builtinframe.h"

namespace {
constexpr int32_t kIsDefined = 99, kIsSet = 106, kIsSetAny = 107, kSetInt = 135, kUnDefine = 155, kUnset = 156;
}  // namespace

bool InterpreterW::process_isDefined(QZProgramStore& p) {
  return BuiltinFrame::run(*this, p, kIsDefined, [&](BuiltinFrame& frame) {
    if (!frame.enter()) return false;
    // The name is read where its variable holds it.
    const std::u16string_view name = textArgument(frame.text(), p);
    if (scriptErrorPending(p)) return false;
    frame.close();
    return globals.findValueView(name) != nullptr;
  });
}

bool InterpreterW::isSetList(QZProgramStore& p, bool any) {
  return BuiltinFrame::run(*this, p, any ? kIsSetAny : kIsSet, [&](BuiltinFrame& frame) {
    StrStoreW& name = frame.text();
    bool answer = !any;
    do {
      if (!nextTokenIsVariable(p)) {
        const std::u16string text = (any ? u"variable reference required for isSetAny()"
                                         : u"variable reference required for isSet()") +
                                    QZScriptToken::constantNote(p.tokenAt(p.cursor), u"not a variable");
        p.setError(p.errors, any ? 2016090906 : 2012053002, text.c_str());
        return false;
      }
      const VariableStore* v = getVariableReference(name, p, false);
      const bool set = v && v->type != VariableStore::typeUndefined;
      answer = any ? (answer || set) : (answer && set);
    } while (frame.optionalComma());
    if (scriptErrorPending(p)) return answer;
    frame.close();
    return answer;
  });
}

int32_t InterpreterW::process_setInt(QZProgramStore& p) {
  return BuiltinFrame::run(*this, p, kSetInt, [&](BuiltinFrame& frame) -> int32_t {
    if (!frame.enter()) return 0;
    StrStoreW& name = frame.text();
    getStringArgument(name, p);
    if (scriptErrorPending(p) || !frame.comma()) return 0;
    const int32_t value = getIntArgument(p);
    if (scriptErrorPending(p)) return 0;
    globals.getOrAddValueText(name)->value.setInteger(value);
    frame.close();
    return value;
  });
}

void InterpreterW::process_unDefine(QZProgramStore& p) {
  BuiltinFrame::run(*this, p, kUnDefine, [&](BuiltinFrame& frame) {
    if (!frame.enter()) return;
    StrStoreW& name = frame.text();
    do {
      getStringArgument(name, p);
      if (scriptErrorPending(p)) return;
      if (globals.findValueText(name)) {
        globals.removeValue(name.c_str());
        noteRemoval();
      }
    } while (frame.optionalComma());
    frame.close();
  });
}

void InterpreterW::process_unset(QZProgramStore& p) {
  BuiltinFrame::run(*this, p, kUnset, [&](BuiltinFrame& frame) {
    if (!frame.enter()) return;
    StrStoreW& name = frame.text();
    do {
      if (!nextTokenIsVariable(p)) {
        if (!scriptErrorPending(p)) {
          const std::u16string text = u"variable reference required for unset()" +
                                      QZScriptToken::constantNote(p.tokenAt(p.cursor), u"not a variable");
          p.setError(p.errors, 2012053002, text.c_str());
        }
        return;
      }
      VariableStore* v = getVariableReference(name, p, false);
      if (scriptErrorPending(p)) return;
      if (v) v->setUndefined();
    } while (frame.optionalComma());
    frame.close();
  });
}
