// JSON built-ins: json_decode reads JSON text into a script value, json_encode writes the value
// of a variable reference as JSON text.
#include "script/builtinframe.h"

void InterpreterW::process_json_decode(VariableStore& result, QZProgramStore& p) {
  BuiltinFrame::run(*this, p, 111, [&](BuiltinFrame& frame) {
    if (!frame.enter()) {
      result.setUndefined();
      return;
    }
    // A variable's text is read where it lies, not copied: the text of a long document would
    // otherwise be held twice while it is read.
    VariableStore& scratch = frame.value();
    const VariableStore& argument = readArgument(scratch, p, &result);
    // The text is read even when the argument recorded an error; a text that is not valid JSON
    // leaves what was read before the failure.
    const StrStoreW* text;
    if (argument.type == VariableStore::typeString) {
      text = argument.text;
    } else {
      if (&argument != &scratch) scratch = argument;
      text = scratch.toText();
    }
    JsonReadCursor cursor(text ? text->c_str() : u"");
    cursor.source = text;
    result.fromJson(cursor, 0);
    if (scriptErrorPending(p)) return;
    frame.close();
  });
}

void InterpreterW::process_json_encode(VariableStore& result, QZProgramStore& p) {
  BuiltinFrame::run(*this, p, 112, [&](BuiltinFrame& frame) {
    if (!frame.enter()) {
      result.setUndefined();
      return;
    }
    if (!nextTokenIsVariable(p)) {
      const std::u16string text = u"variable reference required for json_encode()" +
                                  QZScriptToken::constantNote(p.tokenAt(p.cursor), u"not a variable");
      p.setError(p.errors, 2014040400, text.c_str());
      result.setUndefined();
      return;
    }
    // Looked up only: nothing is created, and a reference that finds nothing writes null.
    StrStoreW& name = frame.text();
    const VariableStore* v = getVariableReference(name, p, false);
    StrStoreW* out = result.setEmptyString();
    if (v && !scriptErrorPending(p)) {
      v->toJson(*out, false);
    } else {
      out->setStringAndStringLength(u"null", 4);
    }
    if (scriptErrorPending(p)) return;
    frame.close();
  });
}
