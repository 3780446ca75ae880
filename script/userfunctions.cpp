// Running user functions by name, one-statement steps, the statement runners and the while loop.
#include <string>

#include <algorithm>
#include <new>

#include "script/interpreter.h"
#include "script/keywords.h"
#include "script/scriptcode.h"

[[gnu::always_inline]] inline int32_t InterpreterW::nextFunctionNamed(QZProgramStore& p, std::u16string_view name,
                                                                      int32_t index,
                                                                      const FunctionList* bound) {
  if (bound && bound->size() == 1) {
    // A name defined once, as nearly all are.
    const int32_t only = bound->front();
    return only > index ? only : -1;
  }
  const FunctionList* list = bound ? bound : codeFor(p).functionsNamed(name);
  if (!list) return -1;
  auto it = std::upper_bound(list->begin(), list->end(), index);
  return it == list->end() ? -1 : *it;
}

// Inlined into its two callers, so that a user call costs one stack frame less.
[[gnu::always_inline]] inline int InterpreterW::runFunctions(VariableStore& result, ErrorStoreW& errors,
                                                             std::u16string_view name, int32_t functionIndex,
                                                             uint32_t flags, const FunctionList* bound) {
  try {
    QZProgramStore* p = program.get();
    if (!p) return 2;
    int32_t index = functionIndex == -1 ? nextFunctionNamed(*p, name, -1, bound) : functionIndex;
    if (!(flags & fnKeepErrors)) clearErrorRecord(errors);
    if (p->errors != &errors) {
      if (p->errors && (p->ownership & QZProgramStore::ownsErrors)) delete p->errors;
      p->errors = &errors;
    }
    p->ownership &= ~uint32_t(QZProgramStore::ownsErrors);

    const uint32_t savedCursor = p->cursor;
    const CallCursorRestore restore{*p, savedCursor};

    if ((flags & fnLogCall) && index >= 0 && owner && owner->isJobMessageLevelShown(3)) logCall(name);
    NestingGuard guard(*this, *p);
    if (!guard.ok()) return 0;
    int runs = 0;
    bool headerFailed = false;
    while (index >= 0) {
      const FunctionEntry* entry = p->functions ? p->functions->at(static_cast<uint32_t>(index)) : nullptr;
      if (!entry) break;
      if (entry->bodyIndex <= p->tokenCount) p->cursor = entry->bodyIndex;
      if (scriptErrorPending(*p) || stopIfAborted(*p)) {
        headerFailed = true;
        break;
      }
      const QZScriptToken* open = p->tokenAt(p->cursor);
      const QZScriptToken* close = p->tokenAt(p->cursor + 1);
      if (open && open->code == qzcode::openParen && close && close->code == qzcode::closeParen) {
        // The header "()" as it nearly always stands: nothing to report.
        p->cursor += 2;
      } else if (!requireOpenParen(*p, u" for function definition") ||
                 !requireCloseParen(*p, u" for function definition")) {
        headerFailed = true;
        break;
      }
      result.setUndefined();
      returnValueSet_ = false;
      executeBlockAt(nodeAtCursor(*p), result, *p);
      takeReturnValue(result, *p);
      ++runs;
      if (scriptErrorPending(*p)) break;
      index = nextFunctionNamed(*p, name, index, bound);
    }
    p->cursor = savedCursor;
    p->returned = false;
    if (runs == 0 && !headerFailed) {
      if (flags & fnMissingIsNoError) return 1;
      reportUndefinedFunction(*p, name);
    }
    return 0;
  } catch (const Exception& e) {
    rethrowTagged(u"2011041240: ", e);
  }
}

void InterpreterW::logCall(std::u16string_view name) {
  std::u16string line = u"Executing user function ";
  line.append(name);
  line += u"()...";
  owner->addJobMessage(3, line, 1);
}

void InterpreterW::reportUndefinedFunction(QZProgramStore& p, std::u16string_view name) {
  std::u16string text = u"call to undefined function '";
  text.append(name);
  text += u"()'";
  p.setError(p.errors, errUndefinedFunction, text.c_str());
}

int InterpreterW::executeFunction(VariableStore& result, ErrorStoreW& errors, std::u16string_view name,
                                  int32_t functionIndex, uint32_t flags) {
  // A refused allocation anywhere inside stops the script with its error; it does not leave the
  // interpreter. (The program's cursor is back where the call began, so the record has no excerpt.)
  try {
    ResultRoles roles(*this, &result, nullptr);
    return runFunctions(result, errors, name, functionIndex, flags, nullptr);
  } catch (const Exception& e) {
    if (!e.memoryFailure()) throw;
    reportMemoryFailure(errors, nullptr, *e.memoryFailure());
  } catch (const std::bad_alloc&) {
    reportMemoryFailure(errors, nullptr, u"the heap refused a request");
  }
  return 0;
}

void InterpreterW::runCall(const CodeNode& node, VariableStore& result, QZProgramStore& callingProgram) {
  // The functions of the name are bound once to the loaded program; the function's own program
  // records into the caller's record.
  try {
    if (scriptErrorPending(callingProgram)) return;
    if (callingProgram.errors) {
      const FunctionList* bound = nullptr;
      if (QZProgramStore* p = program.get()) {
        const ScriptCode& code = codeFor(*p);
        if (node.boundCode != code.id()) {
          node.boundFunctions = code.functionsNamed(node.token->text().view());
          node.boundCode = code.id();
        }
        bound = node.boundFunctions;
      }
      static const FunctionList kNone;
      // A name that no function has is reported against the calling program, so that the excerpt
      // shows the call (in statements run apart from the loaded program too, and when none is
      // loaded).
      // The called function's value is the caller's: no statement in it leaves a discarded value.
      ResultRoles roles(*this, nullptr, &result);
      if (runFunctions(result, *callingProgram.errors, node.token->text().view(), -1, fnKeepErrors | fnMissingIsNoError,
                       bound ? bound : &kNone) != 0 &&
          !scriptErrorPending(callingProgram))
        reportUndefinedFunction(callingProgram, node.token->text().view());
    }
    if (scriptErrorPending(callingProgram)) return;
    if (node.afterPrimary != CodeNode::kDynamic) {
      callingProgram.cursor = node.afterPrimary;
    } else if (requireOpenParen(callingProgram, u" for function call")) {
      requireCloseParen(callingProgram, u" for function call");
    }
  } catch (const Exception& e) {
    rethrowTagged(u"2011041239: ", e);
  }
}


void InterpreterW::runStatement(QZProgramStore& p) { runStatementAt(nodeAtCursor(p), p); }

void InterpreterW::runStatementAt(const CodeNode* node, QZProgramStore& p) {
  try {
    if (scriptErrorPending(p)) return;
    auto scratch = borrowValue();
    if (!p.returned && isPlainBlock(node)) {
      blockStatement(*node, *scratch, p, false);
    } else {
      statementAt(p.returned ? nullptr : node, *scratch, p, false);
    }
  } catch (const Exception& e) {
    rethrowTagged(u"2011041180: ", e);
  }
}

void InterpreterW::runStatements(VariableStore& result, QZProgramStore& p, uint32_t flags) {
  // A refused allocation stops the statements with the script's error, marked where they stood.
  try {
    guardedCall(u"2011041179: ", [&] {
      const bool wanted = (flags & runWantValues) != 0;
      ResultRoles roles(*this, wanted ? nullptr : &result, wanted ? &result : nullptr);
      if (flags & runOnce) {
        executeBlock(result, p, wanted);
        return;
      }
      do {
        executeBlock(result, p, wanted);
      } while (!p.returned && p.cursor < p.tokenCount && !scriptErrorPending(p));
    });
  } catch (const Exception& e) {
    if (!e.memoryFailure() || !p.errors) throw;
    reportMemoryFailure(*p.errors, &p, *e.memoryFailure());
  } catch (const std::bad_alloc&) {
    if (!p.errors) throw;
    reportMemoryFailure(*p.errors, &p, u"the heap refused a request");
  }
}

void InterpreterW::process_while(QZProgramStore& p) { whileStatement(p, nullptr); }

void InterpreterW::whileStatement(QZProgramStore& p, const CodeNode* node) {
  if (node && runLoopCode(*node, p)) return;
  guardedCall(u"2011041271: ", [&] {
    const uint32_t conditionStart = p.cursor;
    // The parts found at load, when the loop begins where its node says.
    const LoopParts* parts = node && node->loop() && conditionStart == node->start + 1 ? node->loop() : nullptr;
    const CodeNode* test = parts ? parts->test : nodeAtCursor(p);
    const std::shared_ptr<ScriptCode> code = p.compiled;  // keeps the nodes while the loop runs
    // The body's node: the loop's part, or looked up whenever the condition ended somewhere else
    // than the pass before (null past the last token).
    const CodeNode* body = parts ? parts->body : nullptr;
    uint32_t bodyStart = parts ? parts->bodyStart : UINT32_MAX;
    for (;;) {
      const int32_t condition = p.returned ? 0 : intAt(test, p);
      if (scriptErrorPending(p)) return;
      if (condition == 0) {
        if (parts && p.cursor == parts->bodyStart && parts->afterBody != CodeNode::kDynamic) {
          // Passing over the braced body.
          p.cursor = parts->afterBody;
          return;
        }
        QZScriptToken* t = p.nextToken();
        if (!t) return;
        if (t->firstChar() == u'{' && (t->attributes & QZScriptToken::linked)) {
          const auto close = static_cast<uint32_t>(t->value);
          p.cursor = close + 1 <= p.tokenCount ? close + 1 : p.tokenCount;
        } else if (t->firstChar() == u'{') {
          p.skipBlock(u'}', u'{');
        } else {
          p.skipStatement(t);
        }
        return;
      }
      if (stopIfAborted(p)) return;
      if (p.cursor != bodyStart) {
        bodyStart = p.cursor;
        body = nodeAtCursor(p);
      }
      runStatementAt(body, p);
      if (conditionStart <= p.tokenCount) p.cursor = conditionStart;
    }
  });
}
