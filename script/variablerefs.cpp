// Variable references ("$" name, or "$(" expression ")", then "[" index "]" and "." key steps),
// the variable operand with its assignment operators, and calls on values.
//
// A reference is a pointer into the globals or into an array. When more script runs while a
// reference is held (an index expression, a right-hand side), that script may remove the
// variable or destroy the array: the global is then looked up again by name, and a reference
// into a destroyed array is resolved again (after a right-hand side) or refused with
// errReferenceLost (inside an index), never used.
#include <optional>
#include <string>

#include "core/exceptions.h"
#include "script/interpreter.h"
#include "script/keywords.h"
#include "script/scriptcode.h"
#include "script/variablearraystore.h"

namespace {

int32_t wrap(uint32_t v) { return static_cast<int32_t>(v); }

// The element of array under key, or null.
VariableStore* elementOfKey(const VariableArrayStore& array, std::u16string_view key) { return array.keyedElement(key); }

}  // namespace

int32_t InterpreterW::steppedValue(const VariableStore& var, int32_t code) {
  const int32_t step = code == qzcode::increment ? 1 : -1;
  switch (var.type) {
    case VariableStore::typeUndefined:
    case VariableStore::typeArray: return step;
    case VariableStore::typeString:
    case VariableStore::typeInteger: return wrap(uint32_t(var.integerForm()) + uint32_t(step));
    default: throw Exception(u"2012051701");
  }
}

void InterpreterW::applyCompound(int32_t code, VariableStore& var, const VariableStore& right, ErrorStoreW* errors) {
  switch (code) {
    case qzcode::andAssign: var.setInteger(var.integerForm() & right.integerForm()); break;
    case qzcode::orAssign: var.setInteger(var.integerForm() | right.integerForm()); break;
    case qzcode::xorAssign: var.setInteger(var.integerForm() ^ right.integerForm()); break;
    case qzcode::shlAssign:
      var.setInteger(wrap(uint32_t(var.integerForm()) << (uint32_t(right.integerForm()) & 31u)));
      break;
    case qzcode::shrAssign: var.setInteger(var.integerForm() >> (uint32_t(right.integerForm()) & 31u)); break;
    case qzcode::divAssign: var.divide(right, errors); break;
    case qzcode::modAssign: var.modulo(right, errors); break;
    case qzcode::subAssign:
      if (var.type == VariableStore::typeFloat) {
        var.floatValue -= right.doubleForm();
      } else {
        var.setInteger(wrap(uint32_t(var.integerForm()) - uint32_t(right.integerForm())));
      }
      break;
    case qzcode::mulAssign:
      if (var.type == VariableStore::typeFloat) {
        var.floatValue *= right.doubleForm();
      } else {
        var.setInteger(wrap(uint32_t(var.integerForm()) * uint32_t(right.integerForm())));
      }
      break;
    case qzcode::addAssign:
      if (var.type == VariableStore::typeInteger && right.type == VariableStore::typeInteger) {
        var.intValue = wrap(uint32_t(var.intValue) + uint32_t(right.intValue));
      } else {
        var.add(right, errors);
      }
      break;
    default: break;
  }
}

void InterpreterW::reportUndefinedOperand(QZProgramStore& program) {
  StrStoreW source(0, size_t(0));
  program.getStatementSource(source);
  std::u16string text = u"undefined variable '$";
  text.append(source.view());
  text += u"'";
  program.setError(program.errors, InterpreterW::errUndefinedOperand, text.c_str());
}

VariableStore* InterpreterW::processVariable_ProcessName(StrStoreW& name, QZProgramStore& program, bool create) {
  return guardedCall(u"2012052400: ", [&]() -> VariableStore* {
    const QZScriptToken* t = program.nextToken();
    if (!t) {
      name.setStringAndStringLength(u"", 0);
      return nullptr;
    }
    if (scriptErrorPending(program)) return nullptr;
    if (t->code == qzcode::openParen) {
      getStringArgument(name, program);
      if (scriptErrorPending(program)) return nullptr;
      if (name.length == 0) {
        program.setError(program.errors, errEmptyVariableName, u"empty or missing variable name found");
        return nullptr;
      }
      if (!requireCloseParen(program, u" for variable")) return nullptr;
      SymbolEntry* entry = create ? globals.getOrAddValueText(name) : globals.findValueText(name);
      return entry ? &entry->value : nullptr;
    }
    t->text().assignTo(name);
    SymbolEntry* entry = globalAt(program, program.cursor - 1, create);
    return entry ? &entry->value : nullptr;
  });
}


VariableStore* InterpreterW::processVariable_ProcessIndex(VariableStore* current, int32_t stepCode,
                                                          QZProgramStore& program, bool create) {
  const void* container = nullptr;
  return processIndexStep(current, stepCode, program, create, nullptr, &container);
}

VariableStore* InterpreterW::processIndexStep(VariableStore* current, int32_t stepCode, QZProgramStore& program,
                                              bool create, const StrStoreW* rootName, const void** container) {
  return guardedCall(u"2012052505 in InterpreterW::processVariable_ProcessIndex(): ", [&]() -> VariableStore* {
    const auto* holder = static_cast<const VariableArrayStore*>(*container);
    if (stepCode == qzcode::point) {
      const QZScriptToken* key = program.nextToken();
      if (!key || scriptErrorPending(program)) return nullptr;
      VariableStore* element = nullptr;
      if (current) {
        if (create) {
          if (!current->isArray()) current->setType(VariableStore::typeArray);
          element = current->array->elementAt(current->array->getOrAddKeyText(key->text().view()));
        } else if (current->isArray()) {
          element = elementOfKey(*current->array, key->text().view());
        }
      }
      if (element) {
        if (current->isArray()) *container = current->array;
        return element;
      }
      if (create) {
        std::u16string text = u"bad array index .";
        text.append(key->text().view());
        program.setError(program.errors, errBadMember, text.c_str());
      }
      return nullptr;
    }

    // "[" index "]": the index expression may change what current points into.
    VariableStore index;
    {
      ArrayDeathWatch watch(holder);
      const uint64_t removalsBefore = removals_;
      evaluateExpression(index, program, true);
      if (holder && watch.died()) {
        if (!scriptErrorPending(program))
          program.setError(program.errors, errReferenceLost,
                           u"variable changed while its index was read");
        return nullptr;
      }
      if (!holder && current && removals_ != removalsBefore && rootName) {
        SymbolEntry* entry = create ? globals.getOrAddValueText(*rootName) : globals.findValueText(*rootName);
        current = entry ? &entry->value : nullptr;
      }
    }
    if (index.type == VariableStore::typeUndefined) {
      if (current && create) {
        if (!current->isArray()) current->setType(VariableStore::typeArray);
        index.setInteger(static_cast<int32_t>(current->array->length));
      }
    } else if (index.type != VariableStore::typeString && index.type != VariableStore::typeInteger) {
      program.setError(program.errors, errBadIndexType, u"bad array index; must be an integer or a string");
      return nullptr;
    }
    if (scriptErrorPending(program)) return nullptr;
    const QZScriptToken* close = program.nextToken();
    if (!close || close->firstChar() != u']') {
      if (close) program.putBack();
      program.reportMissingToken(errMissingBracket, u" for array index", u"end bracket", 1);
      return nullptr;
    }
    if (!current) return nullptr;
    VariableStore* element = nullptr;
    if (create) {
      if (index.type == VariableStore::typeString) {
        if (!current->isArray()) current->setType(VariableStore::typeArray);
        element = index.text ? current->array->elementAt(current->array->getOrAddKeyText(*index.text))
                             : current->array->elementAt(current->array->getOrAddKey(u"", 0));
      } else if (index.type == VariableStore::typeInteger) {
        if (index.intValue >= 0 && uint32_t(index.intValue) > kMaxArrayIndex) {
          // Beyond the last position an array holds: the script stops with the limit's error
          // before anything is made.
          program.setError(program.errors, errArrayTooLarge, arrayIndexTooLargeText(index.intValue).c_str());
          return nullptr;
        }
        element = current->getElementAt(index.intValue);
      }
    } else if (current->isArray()) {
      if (index.type == VariableStore::typeString) {
        element = index.text ? elementOfKey(*current->array, index.text->view()) : nullptr;
      } else if (index.type == VariableStore::typeInteger && index.intValue >= 0) {
        element = current->array->elementAt(uint32_t(index.intValue));
      }
    }
    if (element) {
      *container = current->array;
      return element;
    }
    if (create) {
      StrStoreW text(u"bad array index ");
      index.appendDisplayText(text);
      text += u"; must be an integer (>=0) or a string";
      program.setError(program.errors, errBadIndex, text.c_str());
    }
    return nullptr;
  });
}

VariableStore* InterpreterW::resolveReference(StrStoreW& name, QZProgramStore& program, bool create,
                                              const void** container) {
  return guardedCall(u"2012053002: ", [&]() -> VariableStore* {
    *container = nullptr;
    VariableStore* current = processVariable_ProcessName(name, program, create);
    for (;;) {
      if (scriptErrorPending(program)) return nullptr;
      const QZScriptToken* t = program.tokenAt(program.cursor);
      if (!t || (t->code != qzcode::openBracket && t->code != qzcode::point)) return current;
      ++program.cursor;
      current = processIndexStep(current, t->code, program, create, &name, container);
    }
  });
}

VariableStore* InterpreterW::getVariableReference(StrStoreW& name, QZProgramStore& program, bool create) {
  const void* container = nullptr;
  return resolveReference(name, program, create, &container);
}

void InterpreterW::reportUndefinedVariable(QZProgramStore& program) {
  // The name is the reference as written, up to the operator (the cursor stands after it).
  program.putBack();
  StrStoreW source(0, size_t(0));
  program.getStatementSource(source);
  ++program.cursor;
  std::u16string text = u"undefined variable '$";
  text.append(source.view());
  text += u"'";
  program.setError(program.errors, errUndefinedCompound, text.c_str());
}

void InterpreterW::processVariable(VariableStore& result, QZProgramStore& program, bool valueWanted) {
  guardedCall(u"2012051706 in InterpreterW::processVariable(): ", [&] {
    auto name = borrowText();
    const uint32_t referenceStart = program.cursor;
    const void* container = nullptr;
    VariableStore* var = resolveReference(*name, program, true, &container);
    if (!var) {
      result.setUndefined();
      return;
    }
    // Script run while the reference is held (a member call, a right-hand side) may destroy what
    // var points into; it is then read again.
    ArrayDeathWatch watch(static_cast<const VariableArrayStore*>(container));
    uint64_t removalsBefore = removals_;
    auto revalidate = [&]() -> bool {
      if (container ? !watch.died() : removals_ == removalsBefore) return true;
      const uint32_t after = program.cursor;
      program.cursor = referenceStart;
      var = resolveReference(*name, program, true, &container);
      program.cursor = after;
      watch.reset(static_cast<const VariableArrayStore*>(container));
      removalsBefore = removals_;
      return var != nullptr;
    };
    bool emptiedByMember = false;
    if (const QZScriptToken* t = program.tokenAt(program.cursor)) {
      const QZScriptToken* method = nullptr;
      if (t->code == qzcode::memberPoint) {
        const QZScriptToken* name = program.tokenAt(program.cursor + 1);
        if (name && name->isCallForm) {
          program.cursor += 2;
          method = name;
        }
      } else if (t->code == qzcode::openParen) {
        ++program.cursor;
        method = t;
      }
      if (method) {
        MemberTarget target{container ? &watch : nullptr, removals_, &*name, var};
        MemberTarget* outer = memberTarget_;
        memberTarget_ = &target;
        struct Restore {
          MemberTarget*& slot;
          MemberTarget* outer;
          ~Restore() { slot = outer; }
        } restore{memberTarget_, outer};
        if (callVariableMethod(result, program, *var, *method)) return;
        if (scriptErrorPending(program) || !revalidate()) return;
        emptiedByMember = memberEmptiedTarget_;
      }
    }
    const QZScriptToken* op = program.nextToken();
    if (!op || scriptErrorPending(program)) return;
    const int32_t code = op->code;

    if (code == qzcode::increment || code == qzcode::decrement) {
      const int32_t v = steppedValue(*var, code);
      var->setInteger(v);
      if (valueWanted) result.setInteger(v);
      return;
    }
    if (code < qzcode::assign || code > qzcode::addAssign) {
      // An operand: the token belongs to the evaluator.
      program.putBack();
      if (valueWanted) result = *var;
      // "$x.reset();" empties $x on purpose: as a statement that is no read of an undefined value.
      if (var->type == VariableStore::typeUndefined && !(emptiedByMember && !valueWanted))
        reportUndefinedOperand(program);
      return;
    }
    if (code != qzcode::assign && var->type == VariableStore::typeUndefined) {
      reportUndefinedVariable(program);
      return;
    }

    if (code == qzcode::assign) {
      if (valueWanted) {
        result.setUndefined();
        evaluateExpression(result, program, true);
        if (scriptErrorPending(program) || !revalidate()) return;
        *var = result;
      } else {
        VariableStore temp;
        evaluateExpression(temp, program, true);
        if (!revalidate()) return;
        var->move(temp);
      }
      return;
    }

    VariableStore right;
    evaluateExpression(right, program, true);
    if (scriptErrorPending(program) || !revalidate()) return;
    applyCompound(code, *var, right, program.errors);
    if (valueWanted) result = *var;
  });
}

// ---- Indexed variables from their compiled steps ----

// tryInt for an index, with the commonest indexes (a literal, an integer variable) read in place.
[[gnu::always_inline]] inline bool InterpreterW::intIndex(const CodeNode& index, int32_t& out,
                                                         QZProgramStore& program) {
  if (!index.hasOp()) {
    if (index.kind == CodeNode::intLiteral) {
      out = index.token->value;
      return true;
    }
    if (index.kind == CodeNode::variable || index.kind == CodeNode::read) {
      const SymbolEntry* entry = globalOf(index, program, false);
      if (!entry || entry->value.type != VariableStore::typeInteger) return false;
      out = entry->value.intValue;
      return true;
    }
  }
  return tryInt(index, out, program);
}

bool InterpreterW::indexedInt(const CodeNode& node, int32_t& out, QZProgramStore& program) {
  // Only what is there already: a missing variable or element is made, and reported, by the
  // general way.
  const SymbolEntry* entry = globalOf(node, program, false);
  if (!entry) return false;
  const VariableStore* current = &entry->value;
  for (const IndexStep& step : node.steps()->steps) {
    if (!current->isArray()) return false;
    const VariableArrayStore& array = *current->array;
    if (step.text) {
      current = array.keyedElement(step.text->text().view());
      if (!current) return false;
    } else if (step.kind == IndexStep::index) {
      int32_t index;
      if (!intIndex(*step.node, index, program) || index < 0) return false;
      current = array.storedElementAt(uint32_t(index));  // a piece is a text: not an integer
    } else {
      return false;  // "[]" makes an element
    }
    if (!current) return false;
  }
  if (current->type != VariableStore::typeInteger) return false;
  out = current->intValue;
  return true;
}

const VariableStore* InterpreterW::heldElement(const CodeNode& node, QZProgramStore& program) {
  const IndexSteps* steps = node.steps();
  if (!steps || steps->steps.empty() || node.afterPrimary == CodeNode::kDynamic) return nullptr;
  const SymbolEntry* entry = globalOf(node, program, false);
  if (!entry) return nullptr;
  const VariableStore* current = &entry->value;
  for (const IndexStep& step : steps->steps) {
    if (!current->isArray()) return nullptr;
    const VariableArrayStore& array = *current->array;
    if (step.text) {
      current = array.keyedElement(step.text->text().view());
    } else if (step.kind == IndexStep::index && step.node) {
      const CodeNode& index = *step.node;
      // The index's value as the general way would find it, without evaluating it into a value: a
      // text variable names a key, an integer an element (a negative one takes the general way).
      const VariableStore* key = nullptr;
      if (!index.hasOp() && (index.kind == CodeNode::read || index.kind == CodeNode::variable)) {
        const SymbolEntry* held = globalOf(index, program, false);
        if (held && held->value.type == VariableStore::typeString && held->value.text) key = &held->value;
      }
      if (key) {
        current = array.keyedElement(key->text->view());
      } else {
        int32_t at;
        if (!index.intDepth || !intIndex(index, at, program) || at < 0) return nullptr;
        current = array.storedElementAt(uint32_t(at));  // a piece has no element: the general way
      }
    } else {
      return nullptr;  // "[]" makes an element
    }
    if (!current) return nullptr;
  }
  if (current->type == VariableStore::typeUndefined) return nullptr;
  program.cursor = node.afterPrimary;
  return current;
}

const VariableStore* InterpreterW::heldPrimary(const CodeNode& node, QZProgramStore& program) {
  switch (node.kind) {
    case CodeNode::indexed:
      return node.variableOp() == CodeNode::opOperand ? heldElement(node, program) : nullptr;
    case CodeNode::variable: {
      // "$name" as an operand: before an operator, or before a token that ends the expression.
      if (node.variableOp() != CodeNode::opOperand || node.afterPrimary == CodeNode::kDynamic) return nullptr;
      SymbolEntry* entry = globalOf(node, program, false);
      if (!entry || entry->value.type == VariableStore::typeUndefined) return nullptr;
      program.cursor = node.afterPrimary;
      return &entry->value;
    }
    case CodeNode::paren: {
      // "(" read ")": the read in place, then the ")" taken.
      const CodeNode* inner = node.child();
      if (!inner || inner->end == CodeNode::kDynamic || node.afterPrimary != inner->end + 1) return nullptr;
      const QZScriptToken* close = program.tokenAt(inner->end);
      if (!close || close->code != qzcode::closeParen) return nullptr;
      const VariableStore* value = readInPlace(inner, program);
      if (value) program.cursor = node.afterPrimary;
      return value;
    }
    default: return nullptr;
  }
}

bool InterpreterW::pieceOperand(const CodeNode& node, VariableStore& result, QZProgramStore& program) {
  const SymbolEntry* entry = globalOf(node, program, false);
  if (!entry) return false;
  const VariableStore* current = &entry->value;
  const std::vector<IndexStep>& steps = node.steps()->steps;
  for (size_t k = 0; k < steps.size(); ++k) {
    const IndexStep& step = steps[k];
    if (!current->isArray()) return false;
    const VariableArrayStore& array = *current->array;
    if (step.text) {
      current = array.keyedElement(step.text->text().view());
    } else if (step.kind == IndexStep::index) {
      // Only an index of bounded integer arithmetic, as indexedElement reads it without a value.
      int32_t index;
      if (!step.node || !step.node->intDepth || !intIndex(*step.node, index, program) || index < 0) return false;
      if (k + 1 == steps.size()) {
        // The last step: a piece there is read from the pieces. An index beyond them makes an
        // element on the general way, as it would in any array.
        if (!array.holdsPieces() || uint32_t(index) >= array.length) return false;
        result.setUnicodeStringValue(array.pieceText(uint32_t(index), pieceText_));
        program.cursor = step.close + 1;
        return true;
      }
      current = array.storedElementAt(uint32_t(index));
    } else {
      return false;  // "[]" makes an element
    }
    if (!current) return false;
  }
  return false;
}

VariableStore* InterpreterW::indexedElement(const CodeNode& node, QZProgramStore& program, bool& general) {
  // resolveReference with the create flag, its steps taken from the node: the same elements are
  // made and the same errors recorded. Where a step meets what it does not handle (an index out
  // of range, say) general is set and nothing has been done that reading the reference again from
  // its tokens would not do the same way.
  return guardedCall(u"2012053002: ", [&]() -> VariableStore* {
    program.cursor = node.start + 2;
    VariableStore* current = guardedCall(u"2012052400: ", [&] { return &globalOf(node, program, true)->value; });
    for (const IndexStep& step : node.steps()->steps) {
      current = guardedCall(u"2012052505 in InterpreterW::processVariable_ProcessIndex(): ", [&]() -> VariableStore* {
        std::optional<std::u16string_view> key;
        if (step.text) key = step.text->text().view();
        int32_t index = 0;
        if (!key && step.kind == IndexStep::index) {
          if (!step.node->intDepth || !intIndex(*step.node, index, program)) {
            // An index of another form is evaluated as the tokens would be.
            auto value = borrowValue();
            value->setUndefined();
            runChild(step.node, step.start, *value, program, true);
            if (value->type == VariableStore::typeUndefined) {
              if (!current->isArray()) current->setType(VariableStore::typeArray);
              value->setInteger(static_cast<int32_t>(current->array->length));
            } else if (value->type != VariableStore::typeString && value->type != VariableStore::typeInteger) {
              program.setError(program.errors, errBadIndexType, u"bad array index; must be an integer or a string");
              return nullptr;
            }
            if (scriptErrorPending(program)) return nullptr;
            if (program.cursor != step.close) {
              general = true;
              return nullptr;
            }
            if (value->type == VariableStore::typeString) {
              program.cursor = step.close + 1;
              if (!current->isArray()) current->setType(VariableStore::typeArray);
              VariableArrayStore& array = *current->array;
              return array.elementAt(value->text ? array.getOrAddKeyText(*value->text) : array.getOrAddKey(u"", 0));
            }
            index = value->intValue;
          }
          if (index < 0 || uint32_t(index) > kMaxArrayIndex) {
            general = true;
            return nullptr;
          }
          program.cursor = step.close + 1;
          return current->getElementAt(index);
        }
        if (!current->isArray()) current->setType(VariableStore::typeArray);
        VariableArrayStore& array = *current->array;
        program.cursor = step.close + 1;
        if (key) return array.elementAt(array.getOrAddKeyText(*key));
        // "[]": the next element.
        if (array.length > kMaxArrayIndex) {
          general = true;
          return nullptr;
        }
        return current->getElementAt(array.length);
      });
      if (!current) return nullptr;
    }
    return current;
  });
}

bool InterpreterW::runIndexed(const CodeNode& node, VariableStore& result, QZProgramStore& program,
                              bool valueWanted) {
  // processVariable for "$name" with its index steps and its operator known from the node. A
  // right-hand side that may run script (which could destroy the array the element lies in) and
  // every case the node does not cover are read from the tokens instead.
  const CodeNode::VariableOp op = node.variableOp();
  if (node.hasOp() && valueWanted && op == CodeNode::opOperand && node.opCode() != qzcode::plus &&
      heldLeftOperand(node, result, program))
    return false;
  const bool rightPure = node.child() && node.child()->pure;
  if (op == CodeNode::opNone || ((op == CodeNode::opAssign || op == CodeNode::opCompound) && !rightPure) ||
      scriptErrorPending(program)) {
    program.cursor = node.start + 1;
    processVariable(result, program, valueWanted);
    return true;
  }
  // A piece of a split text read as an operand leaves the array holding its pieces.
  if (op == CodeNode::opOperand && valueWanted && node.steps() && pieceOperand(node, result, program))
    return true;
  bool general = false;
  VariableStore* var = nullptr;
  try {
    var = indexedElement(node, program, general);
  } catch (const Exception& e) {
    rethrowTagged(u"2012051706 in InterpreterW::processVariable(): ", e);
  }
  if (general) {
    program.cursor = node.start + 1;
    processVariable(result, program, valueWanted);
    return true;
  }
  try {
    if (!var) {
      result.setUndefined();
      return true;
    }
    const uint32_t at = program.cursor;  // the operator
    const int32_t code = node.varOpCode();
    switch (op) {
      case CodeNode::opStep: {
        program.cursor = at + 1;
        const int32_t v = steppedValue(*var, code);
        var->setInteger(v);
        if (valueWanted) result.setInteger(v);
        return true;
      }
      case CodeNode::opOperand:
        if (valueWanted) copyValue(result, *var);
        if (var->type == VariableStore::typeUndefined) reportUndefinedOperand(program);
        return true;
      case CodeNode::opAssign:
        if (valueWanted) {
          result.setUndefined();
          runChild(node.child(), at + 1, result, program, true);
          if (scriptErrorPending(program)) return true;
          copyValue(*var, result);
        } else {
          int32_t v;
          if (node.child() && node.child()->intDepth && !program.returned && tryInt(*node.child(), v, program)) {
            // An integer expression of reads and literals: stored without a value of its own.
            program.cursor = node.child()->end;
            var->setInteger(v);
            return true;
          }
          VariableStore temp;
          runChild(node.child(), at + 1, temp, program, true);
          var->move(temp);
        }
        return true;
      case CodeNode::opCompound: {
        program.cursor = at + 1;
        if (var->type == VariableStore::typeUndefined) {
          reportUndefinedVariable(program);
          return true;
        }
        if ((code == qzcode::addAssign || code == qzcode::subAssign) && var->type == VariableStore::typeInteger &&
            node.child() && node.child()->intDepth && !program.returned) {
          // An integer added to or taken from an integer element.
          int32_t right;
          if (tryInt(*node.child(), right, program)) {
            program.cursor = node.child()->end;
            var->intValue = code == qzcode::addAssign ? wrap(uint32_t(var->intValue) + uint32_t(right))
                                                      : wrap(uint32_t(var->intValue) - uint32_t(right));
            if (valueWanted) result = *var;
            return true;
          }
        }
        VariableStore right;
        runChild(node.child(), at + 1, right, program, true);
        if (scriptErrorPending(program)) return true;
        applyCompound(code, *var, right, program.errors);
        if (valueWanted) result = *var;
        return true;
      }
      case CodeNode::opNone: return true;
    }
  } catch (const Exception& e) {
    rethrowTagged(u"2012051706 in InterpreterW::processVariable(): ", e);
  }
  return true;
}

void InterpreterW::callFunctionValue(VariableStore& result, QZProgramStore& program, VariableStore& value) {
  // The cursor stands just after the "("; the word before it, when a named constant ("f();"), is
  // named in the error.
  const QZScriptToken* before = program.cursor >= 2 ? program.tokenAt(program.cursor - 2) : nullptr;
  if (!requireCloseParen(program, u" for function call")) return;
  if (value.type != VariableStore::typeExpression || !value.expression->tokens) {
    const std::u16string text = u"function call for non-function" + QZScriptToken::constantNote(before, u"not a function");
    program.setError(program.errors, errNotAFunction, text.c_str());
    result.setUndefined();
    return;
  }
  // Hold the stored tokens: the block may replace the value that holds them.
  std::shared_ptr<QZProgramStore> stored = value.expression->tokens;
  // Compiled once for every call of the value.
  codeFor(*stored);
  TemporaryProgram temp(program.errors);
  temp.store.shareFrom(*stored);
  ResultRoles roles(*this, nullptr, &result);  // the block's value is the caller's
  evaluateExpression(result, temp.store, true);
}
