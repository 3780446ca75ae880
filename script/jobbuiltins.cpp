// The built-ins that act on the running batch job: addTarget and addTarget_ASync (which check
// their argument and add no target) and ProgressMessage (a line in the job's log).
#include <string>

#include "script/interpreter.h"
#include "script/keywords.h"

void InterpreterW::addTarget(QZProgramStore& p) {
  guardedCall(u"2011051100: ", [&] {
    auto name = borrowText();
    if (!requireOpenParen(p, u" for addTarget()")) return;
    if (!nextTokenIsVariable(p)) {
      if (!scriptErrorPending(p)) {
        const std::u16string text = u"variable array reference required for addTarget()" +
                                    QZScriptToken::constantNote(p.tokenAt(p.cursor), u"not a variable");
        p.setError(p.errors, errAddTargetNoVariable, text.c_str());
      }
      return;
    }
    VariableStore* v = getVariableReference(*name, p, false);
    if (!v || !v->isArray()) {
      p.setError(p.errors, errAddTargetNotArray, u"valid variable array reference required for addTarget()");
      return;
    }
    requireCloseParen(p, u" for addTarget()");
  });
}

void InterpreterW::progressMessage(QZProgramStore& p) {
  guardedCall(u"2013010700: ", [&] {
    auto text = borrowText();
    if (!requireOpenParen(p, u" for ProgressMessage()")) return;
    getStringArgument(*text, p);
    if (scriptErrorPending(p)) return;
    int32_t flags = 0;
    int32_t level = 1;
    const QZScriptToken* t = p.tokenAt(p.cursor);
    if (t && t->code == qzcode::comma) {
      ++p.cursor;
      flags = getIntArgument(p);
      if (scriptErrorPending(p)) return;
      t = p.tokenAt(p.cursor);
      if (t && t->code == qzcode::comma) {
        ++p.cursor;
        level = getIntArgument(p);
        if (scriptErrorPending(p)) return;
      }
    }
    if (!requireCloseParen(p, u" for ProgressMessage()")) return;
    if (owner)
      owner->addJobMessage(level, text->toU16String(), (static_cast<uint32_t>(flags) & 0x1442u) | 0x0800u);
  });
}
