// The expression evaluator: one expression is a primary, at most one member call and at most one
// operator whose right operand is the whole rest of the expression (so operators group from the
// right, without precedence, and both operands are always evaluated). Statements are expressions
// too: blocks, return and the statement keywords are primaries. Every expression runs from its
// compiled node, which leaves the cursor where each step ends, so that errors mark their token and
// built-ins read on from there.
#include <cstdint>

#include "script/interpreter.h"
#include "script/keywords.h"
#include "script/scriptcode.h"
#include "script/valuehelpers.h"

using namespace scriptvalue;

namespace {

int32_t wrap(uint32_t v) { return static_cast<int32_t>(v); }

// The most nodes of a right operand that an operand read in place looks at (heldLeftOperand).
constexpr uint32_t kHeldRightNodes = 16;

// The longest text block (in units) a pooled right-hand side keeps for the next statement.
constexpr uint32_t kPooledTextKeep = 1024;

// A text literal's value made where the value has no text of its own yet: the store, the
// literal's units and room for a short tail in one allocation. A literal is often the start of a
// text that + adds a number or a word to ("item " + $i); without the room the first addition
// moves the text to a block of its own, three allocations for one short text. Null for a literal
// too long to be held so.
constexpr size_t kLiteralTailRoom = 16;
constexpr size_t kLiteralInlineUnits = 256;

StrStoreW* literalTextWithRoom(std::u16string_view literal) {
  return literal.size() > kLiteralInlineUnits ? nullptr : StrStoreW::newWithText(literal, kLiteralTailRoom);
}


// The chained literal comparison: the operator's own literal against the result, as text.
void compareWithChainedLiteral(const QZScriptToken& op, VariableStore& result) {
  std::u16string_view literal = op.chained() ? op.chained()->text().view() : std::u16string_view();
  if (op.code == qzcode::equal) {
    result.equalsText(literal);
  } else if (op.code == qzcode::notEqual) {
    result.notEqualsText(literal);
  } else {
    throw Exception(u"2013012901");
  }
}

// Applies a binary operator to left (the result) and right.
void applyOperator(int32_t code, VariableStore& left, const VariableStore& right, ErrorStoreW* errors) {
  switch (code) {
    case qzcode::mul:
      if (left.type == VariableStore::typeFloat) {
        left.floatValue *= right.doubleForm();
      } else {
        left.setInteger(wrap(uint32_t(left.integerForm()) * uint32_t(right.integerForm())));
      }
      return;
    case qzcode::minus:
      if (left.type == VariableStore::typeFloat) {
        left.floatValue -= right.doubleForm();
      } else {
        left.setInteger(wrap(uint32_t(left.integerForm()) - uint32_t(right.integerForm())));
      }
      return;
    case qzcode::bitAnd: left.setInteger(left.integerForm() & right.integerForm()); return;
    case qzcode::bitOr: left.setInteger(left.integerForm() | right.integerForm()); return;
    case qzcode::bitXor: left.setInteger(left.integerForm() ^ right.integerForm()); return;
    case qzcode::shl:
      left.setInteger(wrap(uint32_t(left.integerForm()) << (uint32_t(right.integerForm()) & 31u)));
      return;
    case qzcode::shr: left.setInteger(left.integerForm() >> (uint32_t(right.integerForm()) & 31u)); return;
    case qzcode::divide: left.divide(right, errors); return;
    case qzcode::modulo: left.modulo(right, errors); return;
    case qzcode::plus: left.add(right, errors); return;
    case qzcode::equal: left.equals(right); return;
    case qzcode::notEqual: left.notEquals(right); return;
    case qzcode::identical: left.setInteger(left.type == right.type && left.compareTypes(right) ? 1 : 0); return;
    case qzcode::notIdentical:
      left.setInteger(left.type != right.type || !left.compareTypes(right) ? 1 : 0);
      return;
    case qzcode::greater: left.greaterThan(right); return;
    case qzcode::greaterEqual: left.greaterOrEqual(right); return;
    case qzcode::less: left.lessThan(right); return;
    case qzcode::lessEqual: left.lessOrEqual(right); return;
    case qzcode::logicalAnd: left.setInteger(left.integerForm() != 0 && right.integerForm() != 0 ? 1 : 0); return;
    case qzcode::logicalOr: left.setInteger(left.integerForm() != 0 || right.integerForm() != 0 ? 1 : 0); return;
    default: throw Exception(u"2012051804");
  }
}

// setInteger, without its call when the value holds no payload.
inline void storeInteger(VariableStore& v, int32_t x) {
  if (v.type == VariableStore::typeInteger || v.type == VariableStore::typeUndefined) {
    v.type = VariableStore::typeInteger;
    v.intValue = x;
  } else {
    v.setInteger(x);
  }
}

// The integer forms of the operators isIntOperator admits.
inline int32_t intOperation(int32_t code, int32_t a, int32_t b) {
  switch (code) {
    case qzcode::plus: return wrap(uint32_t(a) + uint32_t(b));
    case qzcode::minus: return wrap(uint32_t(a) - uint32_t(b));
    case qzcode::mul: return wrap(uint32_t(a) * uint32_t(b));
    case qzcode::less: return a < b;
    case qzcode::lessEqual: return a <= b;
    case qzcode::greater: return a > b;
    case qzcode::greaterEqual: return a >= b;
    case qzcode::equal: return a == b;
    case qzcode::notEqual: return a != b;
    case qzcode::bitAnd: return a & b;
    case qzcode::bitOr: return a | b;
    case qzcode::bitXor: return a ^ b;
    case qzcode::shl: return wrap(uint32_t(a) << (uint32_t(b) & 31u));
    case qzcode::shr: return a >> (uint32_t(b) & 31u);
    case qzcode::logicalAnd: return a != 0 && b != 0;
    case qzcode::logicalOr: return a != 0 || b != 0;
    default: return 0;  // not admitted by the compiler
  }
}

// The text of errBadToken for the token at index. An assignment, a step, an index or a key right
// after a named constant ("$t = 5;", "$t[1]", "$t.x": the "$" of a constant is dropped) says that
// the word is a constant.
std::u16string badTokenText(const QZProgramStore& program, uint32_t index) {
  const QZScriptToken* token = program.tokenAt(index);
  std::u16string text = u"bad token '";
  text.append(token->text().view());
  text += u"' where expression or function expected";
  const int32_t code = token->code;
  const bool variableStep = (code >= qzcode::assign && code <= qzcode::addAssign) ||
                            code == qzcode::increment || code == qzcode::decrement ||
                            code == qzcode::openBracket || code == qzcode::point;
  if (variableStep && index > 0)
    text += QZScriptToken::constantNote(program.tokenAt(index - 1), u"not a variable");
  return text;
}

}  // namespace

// Re-raises an exception under a level's tag, as guardedCall does.
void rethrowTagged(const char16_t* tag, const Exception& e) { throw e.retagged(tag); }


void InterpreterW::evaluateExpression(VariableStore& result, QZProgramStore& program, bool valueWanted) {
  if (program.returned) return;
  if (const CodeNode* node = nodeAtCursor(program)) {
    runNode(*node, result, program, valueWanted);
    return;
  }
  // No token where an expression must begin: recorded, and the evaluation ends quietly.
  NestingGuard guard(*this, program);
  if (guard.ok()) program.noMoreTokens();
}

bool InterpreterW::callBuiltin(const BuiltinEntry& entry, VariableStore& result, QZProgramStore& program,
                               const QZScriptToken& keyword) {
  switch (entry.shape) {
    case BuiltinShape::value: entry.value(*this, result, program, keyword, entry.extra); break;
    case BuiltinShape::text: {
      // The text begins empty (its block kept): a handler stopped by an error in its arguments
      // gives the empty text, never what an earlier statement left in the result.
      StrStoreW* text = result.setEmptyString();
      entry.text(*this, *text, program, keyword, entry.extra);
      break;
    }
    case BuiltinShape::integer: {
      int32_t v = entry.integer(*this, program, keyword, entry.extra);
      result.setInteger(v);
      break;
    }
    case BuiltinShape::truth: {
      bool v = entry.truth(*this, program, keyword, entry.extra);
      result.setInteger(v ? 1 : 0);
      break;
    }
    case BuiltinShape::floating: {
      double v = entry.floating(*this, program, keyword, entry.extra);
      result.setFloat(v);
      break;
    }
    case BuiltinShape::statement: entry.statement(*this, program, keyword, entry.extra); break;
    case BuiltinShape::none: break;
  }
  // A text built-in whose outcome is longer than a script text may be (an encoding of a long
  // text) gives nothing and stops the script with the limit's error.
  if (result.type == VariableStore::typeString && result.text && result.text->length > scriptvalue::kMaxTextUnits) {
    result.dropText();
    result.setUndefined();
    if (!scriptErrorPending(program))
      program.setError(program.errors, scriptvalue::kTextTooLong, scriptvalue::kTextTooLongMessage);
  }
  return true;
}

bool InterpreterW::runBuiltinCall(const CodeNode& node, VariableStore& result, QZProgramStore& program) {
  // The handler reads its arguments from this call's list; the outer call's list is back when
  // it ends, whichever way.
  struct Restore {
    CallArguments& slot;
    CallArguments outer;
    ~Restore() { slot = outer; }
  } restore{callArguments_, callArguments_};
  callArguments_ = {node.args(), program.compiled.get()};
  return callBuiltin(builtinEntry(node.token->code), result, program, *node.token);
}

void InterpreterW::memberStep(VariableStore& result, QZProgramStore& program) {
  const QZScriptToken* t = program.tokenAt(program.cursor);
  if (!t) return;
  const QZScriptToken* method = nullptr;
  if (t->code == qzcode::memberPoint) {
    const QZScriptToken* name = program.tokenAt(program.cursor + 1);
    if (!name || !name->isCallForm) return;
    program.cursor += 2;
    method = name;
  } else if (t->code == qzcode::openParen) {
    ++program.cursor;
    method = t;
  } else {
    return;
  }
  // The target is the result itself, which the caller owns: nothing to watch.
  MemberTarget* outer = memberTarget_;
  memberTarget_ = nullptr;
  struct Restore {
    MemberTarget*& slot;
    MemberTarget* outer;
    ~Restore() { slot = outer; }
  } restore{memberTarget_, outer};
  callVariableMethod(result, program, result, *method);
}

void InterpreterW::operatorStep(VariableStore& result, QZProgramStore& program, bool valueWanted) {
  const QZScriptToken* op = program.tokenAt(program.cursor);
  if (!op || !(op->attributes & QZScriptToken::isOperator)) return;
  ++program.cursor;
  if (scriptErrorPending(program)) return;
  guardedCall(u"2012051805: ", [&] {
    if (op->attributes & QZScriptToken::chainedOperand) {
      compareWithChainedLiteral(*op, result);
      return;
    }
    VariableStore right;
    evaluateExpression(right, program, valueWanted);
    if (scriptErrorPending(program)) return;
    applyOperator(op->code, result, right, program.errors);
  });
}


void InterpreterW::readVariable(VariableStore& result, QZProgramStore& program) {
  const QZScriptToken* name = program.nextToken();
  if (!name) return;
  SymbolEntry* entry = globalAt(program, program.cursor - 1, false);
  if (entry) {
    result = entry->value;
  } else {
    result.setUndefined();
  }
  if (result.type == VariableStore::typeUndefined) {
    std::u16string text = u"undefined variable '$";
    text.append(name->text().view());
    text += u"'";
    program.setError(program.errors, errUndefinedRead, text.c_str());
  }
}

void InterpreterW::assignVariable(VariableStore& result, QZProgramStore& program) {
  const QZScriptToken* name = program.nextToken();
  if (!name) return;
  const uint32_t nameIndex = program.cursor - 1;
  const uint64_t removalsBefore = removals_;
  SymbolEntry* entry = globalAt(program, nameIndex, true);
  if (!program.nextToken()) return;  // the "="
  evaluateExpression(result, program, true);
  // The right-hand side may have removed the variable; it is then made again.
  if (removals_ != removalsBefore) entry = globalAt(program, nameIndex, true);
  entry->value = result;
}

bool InterpreterW::resultReplacedNext(const CodeNode& node, const QZProgramStore& program) const {
  // The assignment stands in a sequence of statements (after ";", "{" or "}", so it is no loop's
  // or if's whole body) and has ended, without error or return, at its ";".
  if (!program.compiled || node.start == 0 || program.returned || scriptErrorPending(program)) return false;
  const QZScriptToken* previous = program.tokenAt(node.start - 1);
  const int before = previous ? previous->code : -1;
  if (before != qzcode::semicolon && before != qzcode::openBrace && before != qzcode::closeBrace) return false;
  const QZScriptToken* after = program.tokenAt(program.cursor);
  if (!after || after->code != qzcode::semicolon) return false;
  // The next statement assigns a value that it puts into the result before anything else: a
  // literal, a variable's or an element's value (or the error of an undefined one), a user
  // function's value (which begins undefined) or a built-in's number.
  const CodeNode* next = program.compiled->nodeAt(program.cursor + 1);
  if (!next || next->kind != CodeNode::assign || !next->child()) return false;
  const CodeNode& value = *next->child();
  switch (value.kind) {
    case CodeNode::intLiteral:
    case CodeNode::floatLiteral:
    case CodeNode::stringLiteral:
    case CodeNode::read:
    case CodeNode::variable:
    case CodeNode::indexed:
    case CodeNode::call: return true;
    case CodeNode::builtin: {
      const BuiltinShape shape = builtinEntry(value.token->code).shape;
      return shape == BuiltinShape::integer || shape == BuiltinShape::truth || shape == BuiltinShape::floating;
    }
    default: return false;
  }
}

void InterpreterW::currentTargetText(VariableStore& result, bool withRedirect) {
  ScriptTargetInfo info;
  if (!owner || !owner->currentTarget(info)) {
    result.setUndefined();
    return;
  }
  const std::u16string& text = withRedirect ? info.targetOrRedirect : info.displayName;
  result.setEmptyString()->setStringAndStringLength(text.c_str(), static_cast<int>(text.size()));
}

// ---- Compiled code ----

void InterpreterW::runNode(const CodeNode& node, VariableStore& result, QZProgramStore& program, bool valueWanted) {
  NestingGuard guard(*this, program);
  if (!guard.ok()) return;
  // Integer arithmetic straight from the nodes. A variable operand that is not wanted gives no
  // value (the operator then works on what result held before), so such a chain takes the
  // general steps.
  if (node.intDepth && !scriptErrorPending(program)) {
    int32_t value;
    if (tryInt(node, value, program, valueWanted)) {
      program.cursor = node.end;
      storeInteger(result, value);
      return;
    }
  }
  try {
    if (!runPrimary(node, result, program, valueWanted)) return;
    if (node.staticTail() && program.cursor == node.afterPrimary) {
      if (node.hasOp()) runOperator(node, result, program, valueWanted);
    } else {
      tailSteps(result, program, valueWanted);
    }
  } catch (const Exception& e) {
    rethrowTagged(u"2012051807: ", e);
  }
}

bool InterpreterW::runPrimary(const CodeNode& node, VariableStore& result, QZProgramStore& program,
                              bool valueWanted) {
  const QZScriptToken& token = *node.token;
  const uint32_t s = node.start;
  switch (node.kind) {
    case CodeNode::intLiteral:
      program.cursor = s + 1;
      storeInteger(result, token.value);
      return true;
    case CodeNode::floatLiteral:
      program.cursor = s + 1;
      result.setFloat(token.extra() ? token.extra()->floatValue : 0.0);
      return true;
    case CodeNode::stringLiteral:
      program.cursor = s + 1;
      if (result.type != VariableStore::typeString || !result.text) {
        if (StrStoreW* made = literalTextWithRoom(token.text().view())) {
          if (result.type != VariableStore::typeString) result.setType(VariableStore::typeString);
          result.dropText();
          result.text = made;
          return true;
        }
      }
      token.text().assignTo(*result.setEmptyString());
      return true;
    case CodeNode::paren:
      // false: the operator after the primary has run too.
      if (node.hasOp() && valueWanted && node.opCode() != qzcode::plus && heldLeftOperand(node, result, program))
        return false;
      runChild(node.child(), s + 1, result, program, valueWanted);
      requireCloseParen(program, u" for expression");
      return true;
    case CodeNode::logicalNot:
      program.cursor = s + 1;
      if (const VariableStore* operand = readInPlace(node.child(), program)) {
        result.setInteger(operand->integerForm() == 0 ? 1 : 0);
        return true;
      }
      runChild(node.child(), s + 1, result, program, valueWanted);
      result.convertToInt();
      result.intValue = result.intValue == 0 ? 1 : 0;
      return true;
    case CodeNode::negate:
      program.cursor = s + 1;
      if (const VariableStore* operand = readInPlace(node.child(), program)) {
        if (operand->type == VariableStore::typeFloat)
          result.setFloat(-operand->floatValue);
        else
          result.setInteger(wrap(0u - uint32_t(operand->integerForm())));
        return true;
      }
      runChild(node.child(), s + 1, result, program, valueWanted);
      switch (result.type) {
        case VariableStore::typeInteger: result.intValue = wrap(0u - uint32_t(result.intValue)); break;
        case VariableStore::typeFloat: result.floatValue = -result.floatValue; break;
        case VariableStore::typeString: result.setInteger(wrap(0u - uint32_t(result.integerForm()))); break;
        default: result.setInteger(0); break;
      }
      return true;
    case CodeNode::block:
      program.cursor = s + 1;
      evaluateBlock(result, program, token, valueWanted);
      return true;
    case CodeNode::returnValue:
      result.setUndefined();
      runChild(node.child(), s + 1, result, program, true);
      program.returned = true;
      noteReturn(result);
      return true;
    case CodeNode::read: {
      program.cursor = s + 2;
      SymbolEntry* entry = globalOf(node, program, false);
      if (entry) {
        if (node.hasOp() && node.staticTail())
          copyLeftOperand(result, entry->value, node.opCode());
        else
          copyValue(result, entry->value);
      } else {
        result.setUndefined();
      }
      if (result.type == VariableStore::typeUndefined) {
        std::u16string text = u"undefined variable '$";
        text.append(program.tokenAt(s + 1)->text().view());
        text += u"'";
        program.setError(program.errors, errUndefinedRead, text.c_str());
      }
      return true;
    }
    case CodeNode::assign: {
      program.cursor = s + 2;
      const uint64_t removalsBefore = removals_;
      SymbolEntry* entry = globalOf(node, program, true);
      runChild(node.child(), s + 3, result, program, true);
      // The right-hand side may have removed the variable; it is then made again.
      if (removals_ != removalsBefore) entry = globalOf(node, program, true);
      if (!valueWanted && (isStatementScratch(result) || resultReplacedNext(node, program)))
        entry->value.move(result);  // no one sees the result before it is replaced
      else
        entry->value = result;
      return true;
    }
    case CodeNode::variable:
      program.cursor = s + 1;
      return runVariable(node, result, program, valueWanted);
    case CodeNode::indexed: return runIndexed(node, result, program, valueWanted);
    case CodeNode::call:
      program.cursor = s + 1;
      runCall(node, result, program);
      return true;
    case CodeNode::builtin:
      program.cursor = s + 1;
      // The statement keywords straight to their handlers, as their table rows would call them.
      switch (token.code) {
        case qzcode::kwIf: ifStatement(program, &node); return true;
        case qzcode::kwFor: forStatement(program, &node); return true;
        case qzcode::kwWhile: whileStatement(program, &node); return true;
        case qzcode::kwDo: doStatement(program, &node); return true;
        default: return runBuiltinCall(node, result, program);
      }
    case CodeNode::reference:
      program.cursor = s + 1;
      switch (token.code) {
        case qzcode::sigilRead: readVariable(result, program); break;
        case qzcode::sigilAssign: assignVariable(result, program); break;
        default: processVariable(result, program, valueWanted); break;
      }
      return true;
    case CodeNode::targetText:
      program.cursor = s + 1;
      currentTargetText(result, token.code == 20002);
      return true;
    case CodeNode::jobCall:
      program.cursor = s + 1;
      if (token.code == 20003) {
        progressMessage(program);
      } else {
        addTarget(program);
      }
      return true;
    case CodeNode::optionsBit:
      program.cursor = s + 1;
      result.setInteger((options & 1) ? 1 : 0);
      return true;
    case CodeNode::empty: program.cursor = s + 1; return true;
    case CodeNode::closer: program.cursor = s; return false;
    case CodeNode::badToken: {
      program.cursor = s + 1;
      program.setError(program.errors, errBadToken, badTokenText(program, s).c_str());
      return false;
    }
  }
  return true;
}

// One operand of tryInt: a literal, a read of an integer variable, or parentheses around an
// integer expression.
[[gnu::always_inline]] inline bool InterpreterW::intOperand(const CodeNode& node, int32_t& out,
                                                           QZProgramStore& program, bool valueWanted) {
  switch (node.kind) {
    case CodeNode::intLiteral: out = node.token->value; return true;
    case CodeNode::variable:
      if (!valueWanted) return false;
      [[fallthrough]];
    case CodeNode::read: {
      const SymbolEntry* entry = globalOf(node, program, false);
      if (!entry || entry->value.type != VariableStore::typeInteger) return false;
      out = entry->value.intValue;
      return true;
    }
    case CodeNode::indexed: return valueWanted && indexedInt(node, out, program);
    case CodeNode::paren: return tryInt(*node.child(), out, program, valueWanted);
    default: return false;
  }
}

bool InterpreterW::tryInt(const CodeNode& node, int32_t& out, QZProgramStore& program, bool valueWanted) {
  if (!node.hasOp()) return intOperand(node, out, program, valueWanted);
  int32_t a;
  if (!intOperand(node, a, program, valueWanted)) return false;
  if (node.hasOp()) {
    // The right operand is the rest of the chain, evaluated with the same flag; a lone operand
    // there costs no call.
    const CodeNode& right = *node.right();
    int32_t b;
    if (right.hasOp() ? !tryInt(right, b, program, valueWanted) : !intOperand(right, b, program, valueWanted)) return false;
    a = intOperation(node.opCode(), a, b);
  }
  out = a;
  return true;
}

[[gnu::always_inline]] inline bool InterpreterW::runSimpleNode(const CodeNode& node, VariableStore& result, QZProgramStore& program,
                                 bool valueWanted) {
  if (node.kind == CodeNode::builtin) {
    // The statement keywords, which read their own tokens.
    const int32_t keyword = node.token->code;
    if (keyword != qzcode::kwIf && keyword != qzcode::kwFor && keyword != qzcode::kwWhile &&
        keyword != qzcode::kwDo)
      return false;
    NestingGuard guard(*this, program);
    if (!guard.ok()) return true;
    try {
      program.cursor = node.start + 1;
      switch (keyword) {
        case qzcode::kwIf: ifStatement(program, &node); break;
        case qzcode::kwFor: forStatement(program, &node); break;
        case qzcode::kwWhile: whileStatement(program, &node); break;
        default: doStatement(program, &node); break;
      }
      tailSteps(result, program, valueWanted);
    } catch (const Exception& e) {
      rethrowTagged(u"2012051807: ", e);
    }
    return true;
  }
  if (!node.staticTailWithoutOp()) return false;
  if (node.kind == CodeNode::call) {
    NestingGuard guard(*this, program);
    if (!guard.ok()) return true;
    try {
      program.cursor = node.start + 1;
      runCall(node, result, program);
      if (program.cursor != node.afterPrimary) tailSteps(result, program, valueWanted);
    } catch (const Exception& e) {
      rethrowTagged(u"2012051807: ", e);
    }
    return true;
  }
  if (node.kind == CodeNode::block) {
    NestingGuard guard(*this, program);
    if (!guard.ok()) return true;
    try {
      program.cursor = node.start + 1;
      evaluateBlock(result, program, *node.token, valueWanted);
    } catch (const Exception& e) {
      rethrowTagged(u"2012051807: ", e);
    }
    return true;
  }
  if (node.kind != CodeNode::variable || program.returned || scriptErrorPending(program)) return false;
  const int32_t code = node.varOpCode();
  if (node.variableOp() == CodeNode::opStep) {
    SymbolEntry* entry = globalOf(node, program, false);
    if (!entry || entry->value.type != VariableStore::typeInteger) return false;
    const int32_t v = wrap(uint32_t(entry->value.intValue) + (code == qzcode::increment ? 1u : uint32_t(-1)));
    entry->value.intValue = v;
    if (valueWanted) result.setInteger(v);
    program.cursor = node.afterPrimary;
    return true;
  }
  if (node.variableOp() == CodeNode::opCompound && (code == qzcode::addAssign || code == qzcode::subAssign) &&
      node.child() && node.child()->intDepth) {
    SymbolEntry* entry = globalOf(node, program, false);
    if (!entry || entry->value.type != VariableStore::typeInteger) return false;
    int32_t right;
    if (!(node.child()->hasOp() ? tryInt(*node.child(), right, program) : intOperand(*node.child(), right, program))) return false;
    VariableStore& var = entry->value;
    var.intValue = code == qzcode::addAssign ? wrap(uint32_t(var.intValue) + uint32_t(right))
                                             : wrap(uint32_t(var.intValue) - uint32_t(right));
    if (valueWanted) result = var;
    program.cursor = node.child()->end;
    return true;
  }
  return false;
}

namespace {

// The statements the quick ways take: a variable stepped, or an integer expression added to it or
// taken from it.
inline bool hasQuickShape(const CodeNode& node) {
  return node.variableOp() == CodeNode::opStep ||
         (node.variableOp() == CodeNode::opCompound && node.child() && node.child()->intDepth &&
          (node.varOpIs(qzcode::addAssign) || node.varOpIs(qzcode::subAssign)));
}

}  // namespace

// quickStatement for a variable node. The common cases, a remembered variable stepped or given a
// literal or another remembered variable, need no call, so that the function saves no registers;
// the others go to quickCompound.
bool InterpreterW::quickVariableStatement(const CodeNode& node, QZProgramStore& p) {
  if (!node.staticTailWithoutOp() || node.variableOp() == CodeNode::opNone || !hasQuickShape(node)) return false;
  const GlobalSlot* slot = node.slot;
  if (slot->generation != removals_ || !slot->entry) return quickCompound(node, p);
  VariableStore& var = slot->entry->value;
  if (var.type != VariableStore::typeInteger) return false;
  uint32_t change, after;
  if (node.variableOp() == CodeNode::opStep) {
    change = node.varOpIs(qzcode::increment) ? 1u : uint32_t(-1);
    after = node.afterPrimary;
  } else {
    const CodeNode& operand = *node.child();
    if (operand.hasOp()) return quickCompound(node, p);
    if (operand.kind == CodeNode::intLiteral) {
      change = uint32_t(operand.token->value);
    } else if (operand.kind == CodeNode::read || operand.kind == CodeNode::variable) {
      const GlobalSlot* read = operand.slot;
      if (read->generation != removals_ || !read->entry) return quickCompound(node, p);
      if (read->entry->value.type != VariableStore::typeInteger) return false;
      change = uint32_t(read->entry->value.intValue);
    } else {
      return quickCompound(node, p);
    }
    if (node.varOpIs(qzcode::subAssign)) change = 0u - change;
    after = operand.end;
  }
  var.intValue = static_cast<int32_t>(uint32_t(var.intValue) + change);
  quickStatementEnd(node, p, after);
  return true;
}

bool InterpreterW::quickCompound(const CodeNode& node, QZProgramStore& p) {
  const bool step = node.variableOp() == CodeNode::opStep;
  const int32_t code = node.varOpCode();
  SymbolEntry* entry = globalOf(node, p, false);
  if (!entry || entry->value.type != VariableStore::typeInteger) return false;
  uint32_t change = code == qzcode::increment ? 1u : uint32_t(-1);
  uint32_t after = node.afterPrimary;
  if (!step) {
    const CodeNode& operand = *node.child();
    int32_t right;
    if (operand.hasOp() ? !tryInt(operand, right, p) : !intOperand(operand, right, p)) return false;
    change = code == qzcode::addAssign ? uint32_t(right) : 0u - uint32_t(right);
    after = operand.end;
  }
  entry->value.intValue = static_cast<int32_t>(uint32_t(entry->value.intValue) + change);
  quickStatementEnd(node, p, after);
  return true;
}

bool InterpreterW::indexedStatement(const CodeNode& node, VariableStore& result, QZProgramStore& p) {
  // runSimpleNode does nothing for an indexed node, and runNode's integer way is for operands
  // only: runNode comes down to runPrimary's runIndexed and the tail after it.
  const uint32_t start = p.cursor;
  {
    NestingGuard guard(*this, p);
    if (guard.ok()) {
      try {
        runIndexed(node, result, p, false);
        if (p.cursor != node.afterPrimary) tailSteps(result, p, false);
      } catch (const Exception& e) {
        rethrowTagged(u"2012051807: ", e);
      }
    }
  }
  directStatementEnd(node, p, start);
  return true;
}

void InterpreterW::statementAt(const CodeNode* node, VariableStore& result, QZProgramStore& p, bool valueWanted) {
  const uint32_t start = p.cursor;
  if (node) {
    if (!runSimpleNode(*node, result, p, valueWanted)) runNode(*node, result, p, valueWanted);
    if (p.cursor == node->end && p.cursor != start) {
      // The ";" after the statement is known.
      if (!scriptErrorPending(p)) p.cursor = node->afterStatement();
      return;
    }
  } else {
    evaluateExpression(result, p, valueWanted);
  }
  if (p.cursor != start && !scriptErrorPending(p)) {
    // statementTail's commonest case (a statement that read tokens, an "if" or a loop): a ";"
    // after it is taken.
    if (p.cursor < p.tokenCount && p.tokenAt(p.cursor)->code == qzcode::semicolon) ++p.cursor;
    return;
  }
  statementTail(start, p);
}

void InterpreterW::statementTail(uint32_t start, QZProgramStore& p) {
  if (p.cursor == start && !scriptErrorPending(p) && !p.returned && start < p.tokenCount) {
    // Only a "]" is left unread where an expression begins; as a statement it would be read
    // again for ever.
    ++p.cursor;
    p.setError(p.errors, errBadToken, badTokenText(p, start).c_str());
    return;
  }
  if (p.cursor < p.tokenCount && !scriptErrorPending(p)) {
    if (p.tokenAt(p.cursor)->code == qzcode::semicolon) ++p.cursor;
  }
}

// tryInt for the commonest integer expression, one operator between two operands, alone or in
// parentheses (a condition), without a call: 1 with the value; 0 when an operand holds no integer
// (tryInt fails then too); -1 for every other shape. The node has intDepth.
[[gnu::always_inline]] inline int InterpreterW::pairInt(const CodeNode& node, QZProgramStore& program,
                                                       int32_t& value) {
  const CodeNode& e = node.kind == CodeNode::paren && !node.hasOp() ? *node.child() : node;
  if (!e.hasOp() || e.right()->hasOp()) return -1;
  int32_t a, b;
  if (!intOperand(e, a, program) || !intOperand(*e.right(), b, program)) return 0;
  value = intOperation(e.opCode(), a, b);
  return 1;
}

bool InterpreterW::intFast(const CodeNode* node, QZProgramStore& program, int32_t& value) {
  if (!node || !node->intDepth || program.returned || scriptErrorPending(program)) return false;
  if (!node->hasOp()) {
    // A lone literal or integer variable (a built-in's commonest argument): no nesting to guard.
    if (node->kind == CodeNode::intLiteral) {
      value = node->token->value;
      program.cursor = node->end;
      return true;
    }
    if (node->kind == CodeNode::read) {
      const SymbolEntry* entry = globalOf(*node, program, false);
      if (!entry || entry->value.type != VariableStore::typeInteger) return false;
      value = entry->value.intValue;
      program.cursor = node->end;
      return true;
    }
  }
  // runNode's integer way, without a value.
  NestingGuard guard(*this, program);
  if (!guard.ok()) {
    value = 0;
    return true;
  }
  const int pair = pairInt(*node, program, value);
  if (pair == 0 || (pair < 0 && !tryInt(*node, value, program))) return false;
  program.cursor = node->end;
  return true;
}

// intFast for the commonest loop condition, one operator between two operands, without calls.
[[gnu::always_inline]] inline bool InterpreterW::quickCondition(const CodeNode* node, QZProgramStore& program,
                                                               int32_t& value) {
  if (!node || !node->intDepth || program.returned || scriptErrorPending(program)) return false;
  NestingGuard guard(*this, program);
  if (!guard.ok()) {
    value = 0;
    return true;
  }
  if (pairInt(*node, program, value) <= 0) return false;
  program.cursor = node->end;
  return true;
}

bool InterpreterW::heldCondition(const CodeNode* node, QZProgramStore& program, int32_t& value) {
  if (!node || node->end == CodeNode::kDynamic || program.returned || scriptErrorPending(program)) return false;
  const VariableStore* held = readInPlace(node, program);
  if (!held) return false;
  value = held->integerForm();
  return true;
}

int32_t InterpreterW::intAt(const CodeNode* node, QZProgramStore& program) {
  int32_t value;
  if (intFast(node, program, value)) return value;
  if (program.returned) return 0;
  if (heldCondition(node, program, value)) return value;
  VariableStore temp;
  if (node) {
    runNode(*node, temp, program, true);
  } else {
    evaluateExpression(temp, program, true);
  }
  return temp.integerForm();
}

bool InterpreterW::runForPasses(const ForParts& parts, int32_t condition, QZProgramStore& p) {
  // Moves the cursor to a remembered position when it lies within the program.
  const auto moveTo = [&p](uint32_t position) {
    if (position <= p.tokenCount) p.cursor = position;
  };
  // runStatementAt for the body and the step, with one scratch value for the whole loop.
  auto scratch = borrowValue();
  const auto runPart = [&](const CodeNode* node) __attribute__((always_inline)) {
    try {
      if (scriptErrorPending(p)) return;
      if (!p.returned && node && quickStatement(*node, *scratch, p)) return;
      if (!p.returned && isPlainBlock(node)) {
        blockStatement(*node, *scratch, p, false);
      } else {
        statementAt(p.returned ? nullptr : node, *scratch, p, false);
      }
    } catch (const Exception& e) {
      rethrowTagged(u"2011041180: ", e);
    }
  };
  while (condition != 0) {
    if (stopIfAborted(p)) return false;
    runPart(parts.body);
    if (scriptErrorPending(p)) return false;
    if (parts.hasStep) {
      moveTo(parts.stepStart);
      runPart(parts.step);
      if (scriptErrorPending(p)) return false;
    }
    moveTo(parts.conditionStart);
    if (!quickCondition(parts.test, p, condition)) condition = intAt(parts.test, p);
    if (scriptErrorPending(p)) return false;
    moveTo(parts.bodyStart);
  }
  return true;
}

bool InterpreterW::runLeaf(const CodeNode& node, VariableStore& result, QZProgramStore& program) {
  // runNode for an integer literal or a read of an integer variable with nothing after it: forms
  // that raise nothing.
  if (!node.staticTailWithoutOp()) return false;
  int32_t value;
  if (node.kind == CodeNode::intLiteral) {
    value = node.token->value;
  } else if (node.kind == CodeNode::read) {
    SymbolEntry* entry = globalOf(node, program, false);
    if (!entry || entry->value.type != VariableStore::typeInteger) return false;
    value = entry->value.intValue;
  } else {
    return false;
  }
  NestingGuard guard(*this, program);
  if (!guard.ok()) return true;
  program.cursor = node.afterPrimary;
  storeInteger(result, value);
  return true;
}

const VariableStore* InterpreterW::heldOperand(const CodeNode* node, QZProgramStore& program, bool valueWanted) {
  if (!node || !node->staticTailWithoutOp()) return nullptr;
  // A variable operand that is not wanted gives no value at all, unlike a read.
  if (node->kind != CodeNode::read &&
      !(valueWanted && node->kind == CodeNode::variable && node->variableOp() == CodeNode::opOperand))
    return nullptr;
  const SymbolEntry* entry = globalOf(*node, program, false);
  // An undefined one takes the general way, which records its error.
  return entry && entry->value.type != VariableStore::typeUndefined ? &entry->value : nullptr;
}

bool InterpreterW::heldLeftOperand(const CodeNode& node, VariableStore& result, QZProgramStore& program) {
  if (program.returned || scriptErrorPending(program)) return false;
  const int32_t code = node.opCode();
  // "+" makes a value of the whole left operand, and "/" may read a text's leading number as a
  // float: both take the general way.
  if (code == qzcode::plus || code == qzcode::divide) return false;
  const uint32_t at = program.cursor;
  const VariableStore* left = heldPrimary(node, program);
  if (!left || left == &result) {
    program.cursor = at;
    return false;
  }
  const bool text = left->type == VariableStore::typeString;
  if (!text && left->type != VariableStore::typeArray) {
    // A number (or another value that is no text or array) is copied, as the general way copies
    // it, without looking its element up again.
    copyValue(result, *left);
    runOperator(node, result, program, true);
    return true;
  }
  // The operand must stay as it is until the operator has run: a comparison reads the whole text,
  // and an error on the way leaves the operand's value as the result, as the general way does. A
  // right operand of more than a few nodes takes the general way, so that each level of a long
  // chain of operators looks at a bounded part of it.
  const bool chained = node.opChained();
  if (!chained && !readsWithoutChanges(node.right(), kHeldRightNodes)) {
    program.cursor = at;
    return false;
  }
  const bool comparison = code == qzcode::equal || code == qzcode::notEqual || code == qzcode::greater ||
                          code == qzcode::greaterEqual || code == qzcode::less || code == qzcode::lessEqual ||
                          code == qzcode::identical || code == qzcode::notIdentical;
  if (!text || !comparison) {
    // Every other operator reads an array by its type and a text by its integer form alone, which
    // stand in for the operand.
    if (text)
      result.setInteger(left->integerForm());
    else
      result.setType(VariableStore::typeArray);
    runOperator(node, result, program, true);
    if (scriptErrorPending(program)) copyValue(result, *left);
    return true;
  }
  program.cursor = node.afterPrimary + 1;
  try {
    bool outcome;
    if (chained) {
      const QZScriptToken* op = program.tokenAt(node.afterPrimary);
      const std::u16string_view literal = op && op->chained() ? op->chained()->text().view() : std::u16string_view();
      if (code == qzcode::equal)
        outcome = left->isEqualToText(literal);
      else if (code == qzcode::notEqual)
        outcome = left->isNotEqualToText(literal);
      else
        throw Exception(u"2013012901");
    } else {
      VariableStore operand;
      const VariableStore* held = heldOperand(node.right(), program, true);
      if (held) {
        NestingGuard guard(*this, program);
        if (!guard.ok()) {
          copyValue(result, *left);
          return true;
        }
        program.cursor = node.right()->end;
      } else {
        runChild(node.right(), node.afterPrimary + 1, operand, program, true);
        if (scriptErrorPending(program)) {
          // What the general way leaves: the left operand's value.
          copyValue(result, *left);
          return true;
        }
      }
      const VariableStore& right = held ? *held : operand;
      switch (code) {
        case qzcode::equal: outcome = left->isEqualTo(right); break;
        case qzcode::notEqual: outcome = left->isNotEqualTo(right); break;
        case qzcode::greater: outcome = left->isGreaterThan(right); break;
        case qzcode::greaterEqual: outcome = left->isGreaterOrEqual(right); break;
        case qzcode::less: outcome = left->isLessThan(right); break;
        case qzcode::lessEqual: outcome = left->isLessOrEqual(right); break;
        case qzcode::identical: outcome = left->type == right.type && left->compareTypes(right); break;
        default: outcome = !(left->type == right.type && left->compareTypes(right)); break;
      }
    }
    result.setInteger(outcome ? 1 : 0);
  } catch (const Exception& e) {
    rethrowTagged(u"2012051805: ", e);
  }
  return true;
}

void InterpreterW::runOperator(const CodeNode& node, VariableStore& result, QZProgramStore& program,
                               bool valueWanted) {
  program.cursor = node.afterPrimary + 1;
  if (scriptErrorPending(program)) return;
  try {
    if (node.opChained()) {
      compareWithChainedLiteral(*program.tokenAt(node.afterPrimary), result);
      return;
    }
    VariableStore operand;
    const VariableStore* held = program.returned ? nullptr : heldOperand(node.right(), program, valueWanted);
    if (held) {
      // The right operand's own level, as evaluating it counts one.
      NestingGuard guard(*this, program);
      if (!guard.ok()) return;
      program.cursor = node.right()->end;
    } else {
      runChild(node.right(), node.afterPrimary + 1, operand, program, valueWanted);
      if (scriptErrorPending(program)) return;
    }
    const VariableStore& right = held ? *held : operand;
    if (result.type == VariableStore::typeInteger && right.type == VariableStore::typeInteger) {
      // Integers on both sides: the operators' integer branches without the dispatch on types.
      const int32_t a = result.intValue, b = right.intValue;
      switch (node.opCode()) {
        case qzcode::plus: result.intValue = wrap(uint32_t(a) + uint32_t(b)); return;
        case qzcode::minus: result.intValue = wrap(uint32_t(a) - uint32_t(b)); return;
        case qzcode::less: result.intValue = a < b; return;
        case qzcode::lessEqual: result.intValue = a <= b; return;
        case qzcode::greater: result.intValue = a > b; return;
        case qzcode::greaterEqual: result.intValue = a >= b; return;
        case qzcode::equal: result.intValue = a == b; return;
        case qzcode::notEqual: result.intValue = a != b; return;
        default: break;
      }
    }
    applyOperator(node.opCode(), result, right, program.errors);
  } catch (const Exception& e) {
    rethrowTagged(u"2012051805: ", e);
  }
}

bool InterpreterW::runVariable(const CodeNode& node, VariableStore& result, QZProgramStore& program,
                               bool valueWanted) {
  // processVariable for "$name" straight before its operator, with the variable from its slot.
  const uint32_t s = node.start;
  if (node.hasOp() && valueWanted && leftMayBeHeld(node, program) && heldLeftOperand(node, result, program))
    return false;
  try {
    VariableStore* var = nullptr;
    try {
      try {
        program.cursor = s + 2;
        if (!scriptErrorPending(program)) var = &globalOf(node, program, true)->value;
      } catch (const Exception& e) {
        throw e.retagged(u"2012052400: ");
      }
    } catch (const Exception& e) {
      throw e.retagged(u"2012053002: ");
    }
    if (!var || scriptErrorPending(program)) {
      result.setUndefined();
      return true;
    }
    uint64_t removalsBefore = removals_;
    // After script that may have removed the variable, it is looked up (and made) again.
    auto revalidate = [&]() -> bool {
      if (removals_ == removalsBefore) return true;
      var = scriptErrorPending(program) ? nullptr : &globalOf(node, program, true)->value;
      removalsBefore = removals_;
      return var != nullptr;
    };
    if (node.variableOp() == CodeNode::opNone) {
      program.noMoreTokens();
      return true;
    }
    program.cursor = s + 3;
    const int32_t code = node.varOpCode();
    switch (node.variableOp()) {
      case CodeNode::opStep: {
        const int32_t v = steppedValue(*var, code);
        var->setInteger(v);
        if (valueWanted) result.setInteger(v);
        return true;
      }
      case CodeNode::opOperand:
        program.cursor = s + 2;
        if (valueWanted) copyLeftOperand(result, *var, node.varOpCode());
        if (var->type == VariableStore::typeUndefined) reportUndefinedOperand(program);
        return true;
      case CodeNode::opAssign:
        if (valueWanted) {
          result.setUndefined();
          runChild(node.child(), s + 3, result, program, true);
          if (scriptErrorPending(program) || !revalidate()) return true;
          *var = result;
        } else {
          VariableStore temp;
          runChild(node.child(), s + 3, temp, program, true);
          if (!revalidate()) return true;
          var->move(temp);
        }
        return true;
      case CodeNode::opCompound: {
        if (var->type == VariableStore::typeUndefined) {
          reportUndefinedVariable(program);
          return true;
        }
        if ((code == qzcode::addAssign || code == qzcode::subAssign) && var->type == VariableStore::typeInteger &&
            node.child() && node.child()->intDepth && !program.returned && !scriptErrorPending(program)) {
          // An integer added to or taken from an integer variable.
          int32_t right;
          if (node.child()->hasOp() ? tryInt(*node.child(), right, program) : intOperand(*node.child(), right, program)) {
            program.cursor = node.child()->end;
            var->intValue = code == qzcode::addAssign ? wrap(uint32_t(var->intValue) + uint32_t(right))
                                                      : wrap(uint32_t(var->intValue) - uint32_t(right));
            if (valueWanted) result = *var;
            return true;
          }
        }
        if (code == qzcode::addAssign && var->type == VariableStore::typeString && node.child() &&
            node.child()->kind == CodeNode::stringLiteral && node.child()->staticTailWithoutOp() &&
            node.child()->end == node.child()->start + 1 && !program.returned && !scriptErrorPending(program)) {
          // A lone literal text added to a text variable: appended from its token, with no value
          // made for it.
          program.cursor = node.child()->end;
          var->appendText(node.child()->token->text().view(), program.errors);
          if (valueWanted) result = *var;
          return true;
        }
        // The right-hand side goes into a pooled value, whose short text block serves the next
        // statement too; a long one is given back.
        auto right = borrowValue();
        right->setUndefined();
        runChild(node.child(), s + 3, *right, program, true);
        const bool apply = !scriptErrorPending(program) && revalidate();
        if (apply) applyCompound(code, *var, *right, program.errors);
        if (right->text && right->text->capacity > kPooledTextKeep) {
          right->setUndefined();
          right->dropText();
        }
        if (apply && valueWanted) result = *var;
        return true;
      }
      case CodeNode::opNone: return true;
    }
  } catch (const Exception& e) {
    throw e.retagged(u"2012051706 in InterpreterW::processVariable(): ");
  }
  return true;
}
