// Pattern built-ins: choosing among candidates (matchCase, matchNoCase, matchNumber,
// matchRegEx) and replacing in texts (replaceStringCase, replaceStringNoCase, replaceRegEx).
#include "script/builtinframe.h"
#include "script/keywords.h"
#include "script/regexreplace.h"
#include "core/charclass.h"
#include "script/valuehelpers.h"

namespace {

// The script's option bits 1, 2 and 4 as regular-expression options; other bits are ignored.
RegexOptions scriptRegexOptions(int32_t bits) {
  RegexOptions o = 0;
  if (bits & 1) o |= regexIgnoreCase;
  if (bits & 2) o |= regexMultiLine;
  if (bits & 4) o |= regexSingleLine;
  return o;
}

// True when replacing every find in text by with would make a text longer than a script text may
// be. The matches are counted as the replacement finds them: left to right, not overlapping.
bool replacementTooLong(const StrStoreW& text, const StrStoreW& find, const StrStoreW& with, bool caseSensitive) {
  const size_t n = text.length, f = find.length, w = with.length;
  if (f == 0 || w <= f || !scriptvalue::textWouldBeTooLong(n, (n / f) * (w - f))) return false;
  const std::u16string_view t = text.view(), k = find.view();
  size_t count = 0;
  for (size_t i = 0; i + f <= n;) {
    const std::u16string_view piece = t.substr(i, f);
    if (caseSensitive ? piece == k : scriptvalue::equalsNoCase(piece, k)) {
      ++count;
      i += f;
    } else {
      ++i;
    }
  }
  return scriptvalue::textWouldBeTooLong(n, count * (w - f));
}

}  // namespace

int32_t InterpreterW::matchTextBuiltin(QZProgramStore& p, bool noCase) {
  return BuiltinFrame::run(*this, p, noCase ? 116 : 115, [&](BuiltinFrame& frame) -> int32_t {
    if (!frame.enter()) return 0;
    StrStoreW& valueText = frame.text();
    StrStoreW& candidate = frame.text();
    const std::u16string_view value = textArgument(valueText, p);
    if (scriptErrorPending(p)) return 0;
    for (int32_t n = 1; frame.optionalComma(); ++n) {
      std::u16string_view c;
      const QZScriptToken* t = p.tokenAt(p.cursor);
      if (t && t->code == qzcode::stringLiteral && (t->attributes & QZScriptToken::wholeStringArgument)) {
        // A literal standing alone is its own text: no need to run the evaluator.
        ++p.cursor;
        c = t->text().view();
      } else {
        getStringArgument(candidate, p);
        if (scriptErrorPending(p)) return 0;
        c = candidate.view();
      }
      // Without regard to case as StrStoreW::equals compares.
      const bool same = noCase ? value.size() == c.size() &&
                                     (value.empty() || compareNoCaseN(value.data(), c.data(), value.size()) == 0)
                               : value == c;
      if (same) {
        p.skipBlock(u')', u'(');
        return n;
      }
    }
    frame.close();
    return 0;
  });
}

int32_t InterpreterW::process_matchNumber(QZProgramStore& p) {
  return BuiltinFrame::run(*this, p, 117, [&](BuiltinFrame& frame) -> int32_t {
    if (!frame.enter()) return 0;
    const int32_t value = getIntArgument(p);
    if (scriptErrorPending(p)) return 0;
    for (int32_t n = 1; frame.optionalComma(); ++n) {
      const int32_t candidate = getIntArgument(p);
      if (scriptErrorPending(p)) return 0;
      if (candidate == value) {
        p.skipBlock(u')', u'(');
        return n;
      }
    }
    frame.close();
    return 0;
  });
}

int32_t InterpreterW::process_matchRegEx(QZProgramStore& p) {
  return BuiltinFrame::run(*this, p, 118, [&](BuiltinFrame& frame) -> int32_t {
    if (!frame.enter()) return 0;
    StrStoreW& pattern = frame.text();
    StrStoreW& text = frame.text();
    getStringArgument(pattern, p);
    if (scriptErrorPending(p) || !frame.comma()) return 0;
    const RegexOptions options = scriptRegexOptions(getIntArgument(p));
    if (scriptErrorPending(p)) return 0;
    // Compiled once for all texts. A pattern that does not compile counts as no match; a search
    // that reaches its limits has no answer, and stops the script as replaceRegEx does.
    RegexPattern compiled(pattern, options);
    for (int32_t n = 1; frame.optionalComma(); ++n) {
      // Each text is searched before the next argument runs.
      const std::u16string_view view = textArgument(text, p);
      if (scriptErrorPending(p)) return 0;
      RegexBudget budget(static_cast<uint32_t>(view.size()));
      const RegexOutcome outcome = compiled.match(view.data(), static_cast<uint32_t>(view.size()), 0, 0, budget);
      if (outcome == RegexOutcome::limitReached)
        throw ERegularExpressionError(u"Error in regular expression: match limit reached");
      if (outcome == RegexOutcome::matched) {
        p.skipBlock(u')', u'(');
        return n;
      }
    }
    frame.close();
    return 0;
  });
}

void InterpreterW::process_replaceString(StrStoreW& text, QZProgramStore& p, int32_t caseSensitive) {
  BuiltinFrame::run(*this, p, caseSensitive ? 124 : 125, [&](BuiltinFrame& frame) {
    if (!frame.enter()) return;
    StrStoreW& find = frame.text();
    StrStoreW& with = frame.text();
    getStringArgument(text, p);
    if (scriptErrorPending(p) || !frame.comma()) return;
    getStringArgument(find, p);
    if (scriptErrorPending(p) || !frame.comma()) return;
    getStringArgument(with, p);
    if (scriptErrorPending(p)) return;
    // The replacement is made even after a missing ")"; the recorded error means the value is
    // not used.
    frame.close();
    if (replacementTooLong(text, find, with, caseSensitive != 0)) {
      if (!scriptErrorPending(p)) p.setError(p.errors, scriptvalue::kTextTooLong, scriptvalue::kTextTooLongMessage);
      return;
    }
    text.replaceAllEx(find.c_str(), with.c_str(), caseSensitive != 0, 0);
  });
}

void InterpreterW::process_replaceRegEx(VariableStore& result, QZProgramStore& p) {
  BuiltinFrame::run(*this, p, 123, [&](BuiltinFrame& frame) {
    if (!frame.enter()) return;
    VariableStore& pattern = frame.value();
    VariableStore& replacement = frame.value();
    result.setUndefined();
    evaluateArgument(result, p, true);
    if (scriptErrorPending(p)) return;
    // The text becomes a string holding its text form.
    if (!result.makeText()) result.setEmptyString();
    if (!frame.comma()) return;
    pattern.setUndefined();
    evaluateArgument(pattern, p, true);
    if (scriptErrorPending(p) || !frame.comma()) return;
    replacement.setUndefined();
    evaluateArgument(replacement, p, true);
    if (scriptErrorPending(p)) return;
    int32_t bits = 0;
    if (frame.optionalComma()) {
      bits = getIntArgument(p);
      if (scriptErrorPending(p)) return;
    }
    static const StrStoreW kEmpty(0, size_t(0));
    const StrStoreW* patternText = pattern.toText();
    const StrStoreW* replacementText = replacement.toText();
    // A long replacement asks the job between matches whether it was aborted.
    bool done = false, tooLong = false;
    try {
      done = replaceRegExRP(*result.ownText(), patternText ? *patternText : kEmpty,
                            replacementText ? *replacementText : kEmpty, scriptRegexOptions(bits),
                            [this] { return owner && owner->abortRequested(); });
    } catch (const ERegexResultTooLong&) {
      tooLong = true;
    }
    if (tooLong) {
      // Past the length of a script text: the call gives nothing and the script stops with the
      // limit's error at its ")", as the other text built-ins do.
      result.setUndefined();
      if (frame.close()) p.setError(p.errors, scriptvalue::kTextTooLong, scriptvalue::kTextTooLongMessage);
      return;
    }
    if (!done) {
      stopIfAborted(p);
      return;
    }
    frame.close();
  });
}
