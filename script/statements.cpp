// The statements if / elseif / else, do ... while, for, the function expression, eval and
// getSourceLine. An if runs the condition and body its node holds; a loop runs the parts its node
// found when the program was compiled (LoopParts) on every pass, each from its own node. The cursor
// still moves with each part, as errors mark the token it stands on; where a part ended elsewhere
// than the load found (a statement ending in a member call), the loop reads on from the tokens.
#include <string>

#include "script/builtinframe.h"
#include "script/keywords.h"
#include "script/valuehelpers.h"

namespace {

constexpr int32_t kIf = 95, kDo = 74, kFor = 83, kFunction = 84, kEval = 80, kGetSourceLine = 89, kWhile = 157;

// Moves the cursor to a remembered position when it lies within the program.
void moveTo(QZProgramStore& p, uint32_t position) {
  if (position <= p.tokenCount) p.cursor = position;
}

}  // namespace

void InterpreterW::skipBody(QZProgramStore& p) {
  QZScriptToken* t = p.nextToken();
  if (!t || scriptErrorPending(p)) return;
  if (t->code == qzcode::openBrace && (t->attributes & QZScriptToken::linked)) {
    moveTo(p, static_cast<uint32_t>(t->value) + 1);
  } else {
    p.skipStatement(t);
  }
}

void InterpreterW::process_if(QZProgramStore& p) { ifStatement(p, nullptr); }

void InterpreterW::ifStatement(QZProgramStore& p, const CodeNode* node) {
  if (node && runLoopCode(*node, p)) return;
  BuiltinFrame::run(*this, p, kIf, [&](BuiltinFrame&) {
    VariableStore scratch;
    int32_t condition;
    const CodeNode* test = p.returned ? nullptr : node ? node->child() : nodeAtCursor(p);
    if (intFast(test, p, condition) || heldCondition(test, p, condition)) {
      scratch.setInteger(condition);
    } else if (test && !p.returned) {
      runNode(*test, scratch, p, true);
    } else {
      evaluateExpression(scratch, p, true);
    }
    if (scriptErrorPending(p)) return;
    const bool taken = scratch.integerForm() != 0;
    // The compiled body, when the condition ended where it begins.
    const CodeNode* body = node && node->right() && p.cursor == node->right()->start ? node->right() : nullptr;
    if (taken) {
      executeBlockAt(body ? body : nodeAtCursor(p), scratch, p);
    } else if (body && body->kind == CodeNode::block && (body->token->attributes & QZScriptToken::linked)) {
      // skipBody over the braced body.
      moveTo(p, body->afterPrimary);
    } else {
      skipBody(p);
    }
    const QZScriptToken* t = p.tokenAt(p.cursor);
    if (!t || scriptErrorPending(p) || p.returned) return;
    if (t->code == qzcode::kwElse) {
      ++p.cursor;
      if (taken) {
        skipBody(p);
      } else {
        executeBlock(scratch, p, false);
      }
    } else if (t->code == qzcode::kwElseIf) {
      ++p.cursor;
      if (!taken) {
        process_if(p);
      } else if (t->attributes & QZScriptToken::linked) {
        moveTo(p, static_cast<uint32_t>(t->value) + 1);
      }
    }
  });
}

void InterpreterW::process_do(QZProgramStore& p) { doStatement(p, nullptr); }

void InterpreterW::doStatement(QZProgramStore& p, const CodeNode* node) {
  BuiltinFrame::run(*this, p, kDo, [&](BuiltinFrame&) {
    const uint32_t start = p.cursor;
    // The parts found at load, when the loop begins where its node says (null: none).
    const LoopParts* parts = node && node->loop() && start == node->start + 1 ? node->loop() : nullptr;
    codeFor(p);
    const std::shared_ptr<ScriptCode> code = p.compiled;  // keeps the nodes while the loop runs
    const CodeNode* body = parts ? parts->body : nodeAtCursor(p);
    // The condition's node, looked up from the tokens only where the body ended elsewhere than
    // its parts say.
    const CodeNode* test = parts ? parts->test : nullptr;
    uint32_t testStart = parts ? parts->testStart : UINT32_MAX;
    for (;;) {
      runStatementAt(body, p);
      // After a return in the body the condition is not read: it would be taken for a call.
      if (scriptErrorPending(p) || p.returned) return;
      const QZScriptToken* t = p.nextToken();
      if (!t) return;
      int32_t condition = 0;
      if (t->code == kWhile) {
        if (p.cursor != testStart) {
          testStart = p.cursor;
          test = nodeAtCursor(p);
        }
        condition = intAt(test, p);
      } else if (p.errors) {
        p.errors->setErrorEx(98081701, u"found token '%s' where while expected in do/while loop",
                             std::u16string(t->text().view()).c_str());
      }
      if (scriptErrorPending(p) || condition == 0) return;
      if (stopIfAborted(p)) return;
      moveTo(p, start);
    }
  });
}

void InterpreterW::process_for(QZProgramStore& p) { forStatement(p, nullptr); }

void InterpreterW::forStatement(QZProgramStore& p, const CodeNode* node) {
  if (node && runLoopCode(*node, p)) return;
  BuiltinFrame::run(*this, p, kFor, [&](BuiltinFrame& frame) {
    if (!frame.enter()) return;
    const LoopParts* parts = node && node->loop() && p.cursor == node->start + 2 ? node->loop() : nullptr;
    codeFor(p);
    const std::shared_ptr<ScriptCode> code = p.compiled;  // keeps the nodes while the loop runs
    // A part's node: the one found at load when the part begins where the load found it,
    // otherwise the one at the cursor.
    const auto partAt = [&](const CodeNode* known, uint32_t knownStart) {
      return parts && p.cursor == knownStart ? known : nodeAtCursor(p);
    };
    // INIT
    const QZScriptToken* t = p.tokenAt(p.cursor);
    if (t && t->code == qzcode::semicolon) {
      ++p.cursor;
    } else {
      runStatementAt(parts ? parts->init : nodeAtCursor(p), p);
      if (scriptErrorPending(p)) return;
    }
    // CONDITION
    const uint32_t conditionStart = p.cursor;
    const CodeNode* test = p.returned ? nullptr : partAt(parts ? parts->test : nullptr, parts ? parts->testStart : 0);
    int32_t condition = p.returned ? 0 : intAt(test, p);
    if (scriptErrorPending(p)) return;
    if (!requireToken(p, qzcode::semicolon, 98081401, u" for for loop", u"semicolon")) return;
    // STEP: passed over now, run after each pass.
    bool hasStep = false;
    uint32_t stepStart = 0;
    const CodeNode* step = nullptr;
    t = p.nextToken();
    if (!t || t->code != qzcode::closeParen) {
      if (t) p.putBack();
      stepStart = p.cursor;
      if (parts && stepStart == parts->stepStart && parts->bodyStart != CodeNode::kDynamic) {
        step = parts->step;
        p.cursor = parts->bodyStart;
      } else {
        step = nodeAtCursor(p);
        p.skipBlock(u')', u'(');
      }
      hasStep = true;
      if (scriptErrorPending(p)) return;
    }
    const uint32_t bodyStart = p.cursor;
    const CodeNode* body = partAt(parts ? parts->body : nullptr, parts ? parts->bodyStart : 0);
    const ForParts passes{body, step, test, bodyStart, stepStart, conditionStart, hasStep};
    if (!runForPasses(passes, condition, p)) return;
    if (parts && p.cursor == parts->bodyStart && parts->afterBody != CodeNode::kDynamic) {
      // skipBody over the braced body.
      p.cursor = parts->afterBody;
    } else {
      skipBody(p);
    }
  });
}

void InterpreterW::process_function(VariableStore& result, QZProgramStore& p) {
  BuiltinFrame::run(*this, p, kFunction, [&](BuiltinFrame& frame) {
    result.setUndefined();
    if (!frame.enter() || !frame.close()) return;
    QZProgramStore* stored = result.setExpressionTokens();
    const QZScriptToken* open = p.nextToken();
    if (!open) return;
    if (open->code != qzcode::openBrace) {
      p.putBack();
      return;
    }
    if (!(open->attributes & QZScriptToken::linked)) return;
    const uint32_t base = p.cursor - 1;
    const auto end = static_cast<uint32_t>(open->value);
    if (end < base || end >= p.tokenCount) return;
    // The block's own stretch of source, so that error excerpts work once the calling program
    // is gone.
    const QZScriptToken* close = p.tokenAt(end);
    const uint32_t sourceStart = open->sourceOffset;
    if (p.source && sourceStart < p.source->length) {
      const uint32_t sourceEnd = std::min(p.source->length, std::max(close->sourceOffset + 1, sourceStart));
      stored->source = new StrStoreW(0, size_t(0));
      stored->source->setStringAndStringLength(p.source->c_str() + sourceStart, static_cast<int>(sourceEnd - sourceStart));
      stored->ownership |= QZProgramStore::ownsSource;
    }
    stored->tokens = new QZProgramStore::TokenArray(true);
    stored->ownership |= QZProgramStore::ownsTokens;
    auto rebase = [&](QZScriptToken& t) {
      t.sourceOffset = t.sourceOffset >= sourceStart ? t.sourceOffset - sourceStart : 0;
      if (QZScriptToken* c = t.extra() ? t.extra()->chained : nullptr)
        c->sourceOffset = c->sourceOffset >= sourceStart ? c->sourceOffset - sourceStart : 0;
      if (t.attributes & (QZScriptToken::linked | QZScriptToken::closesArguments))
        t.value -= static_cast<int32_t>(base);
    };
    for (uint32_t i = base; i <= end; ++i) {
      auto* copy = new QZScriptToken();
      QZScriptToken::copy(*copy, *p.tokenAt(i));
      rebase(*copy);
      stored->tokens->add(copy);
    }
    stored->tokenCount = end - base + 1;
    p.cursor = end + 1;
  });
}

void InterpreterW::process_eval(VariableStore& result, QZProgramStore& p) {
  BuiltinFrame::run(*this, p, kEval, [&](BuiltinFrame& frame) {
    result.setUndefined();
    if (!frame.enter()) return;
    VariableStore argument;
    evaluateArgument(argument, p, true);
    if (scriptErrorPending(p) || !frame.close()) return;
    NestingGuard guard(*this, p);
    if (!guard.ok()) return;
    StrStoreW source(0, size_t(0));
    if (argument.type == VariableStore::typeString || argument.type == VariableStore::typeInteger ||
        argument.type == VariableStore::typeFloat) {
      if (StrStoreW* text = argument.toText()) source = *text;
    }
    TemporaryProgram temp(p.errors);
    // A text evaluated before runs from its compiled program; the record is emptied as
    // tokenizing it would.
    std::shared_ptr<QZProgramStore> compiled = p.errors ? evalProgram(source) : nullptr;
    if (compiled) {
      delete p.errors->message;
      p.errors->message = nullptr;
      p.errors->code = 0;
      p.errors->isSet = false;
      temp.store.shareFrom(*compiled);
    } else {
      temp.store.tokenize(source, 0);
    }
    // The earlier message is carried as plain text, never read as a format.
    auto rerecord = [&](int32_t code, const char16_t* lead) {
      // An error of a nested eval already carries the lead once; repeating it per level would
      // make the text grow with the square of the depth.
      if (p.errors->code == code) return;
      std::u16string text = lead;
      if (p.errors->message) text.append(p.errors->message->view());
      p.errors->setErrorEx(code, u"%s", text.c_str());
    };
    if (scriptErrorPending(p)) {
      rerecord(2014052101, u"eval() tokenize/syntax error: ");
      return;
    }
    returnValueSet_ = false;
    runStatements(result, temp.store, runWantValues);
    takeReturnValue(result, temp.store);
    if (scriptErrorPending(p)) rerecord(2014052102, u"eval() execute error: ");
  });
}

void InterpreterW::process_getSourceLine(VariableStore& result, QZProgramStore& p) {
  BuiltinFrame::run(*this, p, kGetSourceLine, [&](BuiltinFrame& frame) {
    result.setUndefined();
    if (!frame.enter()) return;
    getIntArgument(p);
    if (scriptErrorPending(p)) return;
    frame.close();
  });
}
