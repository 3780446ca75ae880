// Member calls on values ("$v.trim()", "$list.hasValue($a)", "$f()"): the member table, the
// members that test, measure and change a value in place, the array and set members hasValue,
// insert and setToVar, and insertRP.
#include <optional>
#include <string>

#include "script/builtinframe.h"
#include "script/keywords.h"
#include "script/valuehelpers.h"
#include "script/variablearraystore.h"

using namespace scriptvalue;

namespace {

enum class Tail { none, skipList, close, ownList };

// Member codes.
enum : int32_t {
  mArrayLength = 58, mHasValue = 93, mHasValueNoCase = 94, mInsert = 96, mIsArray = 97, mIsEmpty = 101,
  mIsEmpty2 = 102, mIsInt = 103, mIsNotEmpty = 104, mIsNotSet = 105, mIsSet = 106, mIsString = 108,
  mIsZero = 110, mLastIndex = 113, mLtrim = 114, mReset = 126, mResetArray = 127, mResetInt = 128,
  mResetStringSetCase = 129, mResetStringSetNoCase = 130, mResetString = 131, mRtrim = 133, mSetToVar = 137,
  mStringLength = 141, mToFloat = 148, mToInt = 149, mToLower = 150, mToUpper = 153, mTrim = 154, mUnset = 156
};

// setToVar given a named constant where its variable belongs.
constexpr int32_t errSetToVarConstant = 2026121701;

bool isEmptyValue(const VariableStore& v, bool blanksAreEmpty) {
  switch (v.type) {
    case VariableStore::typeUndefined: return true;
    case VariableStore::typeString: {
      std::u16string_view t = v.stringView();
      if (!blanksAreEmpty) return t.empty();
      for (char16_t c : t)
        if (!isWideSpace(c)) return false;
      return true;
    }
    case VariableStore::typeInteger: return v.intValue == 0;
    case VariableStore::typeFloat: return v.floatValue == 0.0;
    case VariableStore::typeArray: return v.array->length == 0;
    default: return false;
  }
}

bool isZeroValue(const VariableStore& v) {
  switch (v.type) {
    case VariableStore::typeInteger: return v.intValue == 0;
    case VariableStore::typeFloat: return v.floatValue == 0.0;
    case VariableStore::typeString: {
      std::u16string_view t = v.stringView();
      if (t.empty()) return false;
      for (char16_t c : t)
        if (c != u'0') return false;
      return true;
    }
    default: return false;
  }
}

// Moves the cursor over what follows a member name: the whole "(...)" unread, or its ")".
void applyTail(QZProgramStore& p, Tail tail) {
  if (scriptErrorPending(p) || tail == Tail::none || tail == Tail::ownList) return;
  const QZScriptToken* t = p.nextToken();
  if (!t) return;
  if (tail == Tail::skipList) {
    if (t->code == qzcode::openParen && (t->attributes & QZScriptToken::linked) &&
        static_cast<uint32_t>(t->value) < p.tokenCount) {
      p.cursor = static_cast<uint32_t>(t->value) + 1;
    } else if (t->code != qzcode::openParen) {
      p.putBack();
    }
  } else if (t->code != qzcode::closeParen) {
    p.putBack();
  }
}

}  // namespace

bool InterpreterW::memberTargetLost(QZProgramStore& p) {
  if (!memberTarget_) return false;
  bool alive;
  if (memberTarget_->watch) {
    alive = !memberTarget_->watch->died();
  } else if (memberTarget_->removals == removals_) {
    alive = true;
  } else {
    SymbolEntry* e = memberTarget_->name ? globals.findValueText(*memberTarget_->name) : nullptr;
    alive = e && &e->value == memberTarget_->value;
  }
  if (!alive && !scriptErrorPending(p))
    p.setError(p.errors, errReferenceLost, u"variable changed while its member was called");
  return !alive;
}

bool InterpreterW::callVariableMethod(VariableStore& result, QZProgramStore& program, VariableStore& target,
                                      const QZScriptToken& method) {
  return guardedCall(u"2013090906: ", [&]() -> bool {
    memberEmptiedTarget_ = false;
    const QZScriptToken* name = &method;
    for (;;) {
      bool done = false;
      if (applyMember(result, program, target, *name, done)) return true;
      if (done) return false;
      // An in-place member: a further member call may follow on the same target.
      const QZScriptToken* t = program.tokenAt(program.cursor);
      if (!t || scriptErrorPending(program)) return false;
      if (t->code == qzcode::memberPoint) {
        const QZScriptToken* next = program.tokenAt(program.cursor + 1);
        if (!next || !next->isCallForm) return false;
        program.cursor += 2;
        name = next;
      } else if (t->code == qzcode::openParen) {
        ++program.cursor;
        name = t;
      } else {
        return false;
      }
    }
  });
}

// Applies one member. True: a value member put its value into result. False with done set: the
// call ends (an error); false with done clear: an in-place member, the chain may go on.
bool InterpreterW::applyMember(VariableStore& result, QZProgramStore& p, VariableStore& target,
                               const QZScriptToken& name, bool& done) {
  auto valueMember = [&](int32_t v, Tail tail) {
    applyTail(p, tail);
    result.setInteger(v);
    return true;
  };
  auto inPlace = [&](Tail tail) {
    applyTail(p, tail);
    return false;
  };
  const int32_t type = target.type;
  switch (name.code) {
    case qzcode::openParen: callFunctionValue(result, p, target); return true;
    case mArrayLength: return valueMember(type == VariableStore::typeArray ? int32_t(target.array->length) : 0, Tail::skipList);
    case mHasValue: {
      int32_t v = process_hasValue(target, p);
      result.setInteger(v);
      return true;
    }
    case mHasValueNoCase: {
      int32_t v = process_hasValueNoCase(target, p);
      result.setInteger(v);
      return true;
    }
    case mInsert: process_insert(target, p); return true;
    case mIsArray: return valueMember(type == VariableStore::typeArray, Tail::skipList);
    case mIsEmpty: return valueMember(isEmptyValue(target, false), Tail::skipList);
    case mIsEmpty2: return valueMember(isEmptyValue(target, true), Tail::skipList);
    case mIsInt: return valueMember(type == VariableStore::typeInteger, Tail::skipList);
    case mIsNotEmpty: return valueMember(!isEmptyValue(target, false), Tail::skipList);
    case mIsNotSet: return valueMember(type == VariableStore::typeUndefined, Tail::skipList);
    case mIsSet: return valueMember(type != VariableStore::typeUndefined, Tail::close);
    case mIsString: return valueMember(type == VariableStore::typeString, Tail::skipList);
    case mIsZero: return valueMember(isZeroValue(target), Tail::skipList);
    case mLastIndex:
      return valueMember(type == VariableStore::typeArray ? int32_t(target.array->length) - 1 : -1, Tail::skipList);
    case mStringLength:
      return valueMember(type == VariableStore::typeString ? int32_t(target.stringView().size()) : 0, Tail::skipList);
    case mLtrim:
      if (type == VariableStore::typeString && target.text) target.ownText()->trimAscii(1);
      return inPlace(Tail::skipList);
    case mRtrim:
      if (type == VariableStore::typeString && target.text) target.ownText()->trimRightAscii();
      return inPlace(Tail::skipList);
    case mTrim:
      if (type == VariableStore::typeString && target.text) {
        target.ownText()->trimAscii(0);
      } else if (type == VariableStore::typeArray) {
        target.trimElements(2);
      }
      return inPlace(Tail::skipList);
    case mReset:
    case mUnset:
      target.setUndefined();
      memberEmptiedTarget_ = true;
      return inPlace(Tail::skipList);
    case mResetArray: target.setType(VariableStore::typeArray); return inPlace(Tail::skipList);
    case mResetInt: target.setInteger(0); return inPlace(Tail::skipList);
    case mResetStringSetCase: target.setType(VariableStore::typeSetCase); return inPlace(Tail::skipList);
    case mResetStringSetNoCase: target.setType(VariableStore::typeSetNoCase); return inPlace(Tail::skipList);
    case mResetString: target.setEmptyString(); return inPlace(Tail::skipList);
    case mToFloat: target.toDouble(); return inPlace(Tail::skipList);
    case mToInt: target.convertToInt(); return inPlace(Tail::close);
    case mToLower:
      if (type == VariableStore::typeString && target.text) target.ownText()->toLowerCounted();
      return inPlace(Tail::close);
    case mToUpper:
      if (type == VariableStore::typeString && target.text) target.ownText()->toUpperCounted();
      return inPlace(Tail::close);
    case mSetToVar:
      process_setToVar(target, p);
      done = scriptErrorPending(p);
      return false;
    default: break;
  }
  // An array of function values serves as an object with methods.
  if (target.isArray()) {
    uint32_t index = 0;
    if (target.array->findKeyText(&index, name.text().view())) {
      VariableStore* element = target.array->elementAt(index);
      if (element && element->type == VariableStore::typeExpression) {
        ++p.cursor;  // the "(" after the name
        callFunctionValue(result, p, *element);
        return true;
      }
    }
  }
  std::u16string text = u"found unknown function '";
  text.append(name.text().view());
  text += u"()'";
  p.setError(p.errors, 2012101000, text.c_str());
  done = true;
  return false;
}

int32_t InterpreterW::hasValue(VariableStore& target, QZProgramStore& p, bool noCase) {
  const int32_t code = noCase ? mHasValueNoCase : mHasValue;
  return BuiltinFrame::run(*this, p, code, [&](BuiltinFrame& frame) -> int32_t {
    if (!frame.enter()) return 0;
    VariableStore& argument = frame.value();
    for (int32_t position = 1;; ++position) {
      const QZScriptToken* t = p.tokenAt(p.cursor);
      std::optional<std::u16string_view> text;
      if (t && t->code == qzcode::stringLiteral && (t->attributes & QZScriptToken::wholeStringArgument)) {
        ++p.cursor;
        text = t->text().view();
      } else if (const VariableStore* in = readInPlace(nodeAtCursor(p), p)) {
        // A variable's text is looked for where it lies: it is read before any other script runs.
        if (in->type == VariableStore::typeString && in->text) text = in->text->view();
      } else {
        argument.setUndefined();
        evaluateExpression(argument, p, true);
        if (scriptErrorPending(p) || memberTargetLost(p)) return 0;
        if (argument.type == VariableStore::typeString && argument.text) text = argument.text->view();
      }
      bool found = false;
      if (text) {
        if (target.isSet()) {
          found = target.set->contains(*text);
        } else if (target.isArray()) {
          found = target.findElementText(*text, 0, !noCase) >= 0;
        }
      }
      if (found) {
        p.skipBlock(u')', u'(');
        return position;
      }
      if (!frame.optionalComma()) break;
    }
    if (scriptErrorPending(p)) return 0;
    requireCloseParen(p, noCase ? u" for hasValueNoCase" : u" for hasValue");
    return 0;
  });
}

void insertRP(VariableStore& set, VariableStore& value) {
  if (!set.isSet() || value.type != VariableStore::typeString) return;
  if (!set.set->add(value.stringView())) return;
  // The text now lives in the set.
  value.dropText();
  value.setUndefined();
}

void InterpreterW::process_insert(VariableStore& target, QZProgramStore& p) {
  BuiltinFrame::run(*this, p, mInsert, [&](BuiltinFrame& frame) {
    if (!frame.enter()) return;
    VariableStore value;
    evaluateExpression(value, p, true);
    if (scriptErrorPending(p) || memberTargetLost(p)) return;
    insertRP(target, value);
    requireCloseParen(p, u" for insert");
  });
}

void InterpreterW::process_setToVar(VariableStore& target, QZProgramStore& p) {
  BuiltinFrame::run(*this, p, mSetToVar, [&](BuiltinFrame& frame) {
    if (!frame.enter()) return;
    // A named constant ("setToVar($t)": its "$" is dropped) reads as its number everywhere else,
    // so it is refused here too rather than taken as a variable's name; the target keeps its
    // value. A variable of that name is still reached as setToVar(("t")).
    if (const QZScriptToken* t = p.tokenAt(p.cursor); t && t->isNamedConstant()) {
      const std::u16string text =
          u"variable reference required for setToVar()" + QZScriptToken::constantNote(t, u"not a variable");
      p.setErrorAt(p.errors, errSetToVarConstant, text.c_str(), t);
      return;
    }
    VariableStore* source = getVariableReference(frame.text(), p, true);
    if (scriptErrorPending(p) || memberTargetLost(p)) return;
    if (source && source != &target) target = *source;
    requireCloseParen(p, u" for setToVar");
  });
}
