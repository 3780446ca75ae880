// Text built-ins: trimming, letter case and length (ltrim, rtrim, trim, toLower, toUpper,
// strlen), search and comparison (strpos, stripos, strcmp and its family), and prefixes,
// suffixes and substrings (beginsWith, endsWith, getMidString).
#include <string>

#include "core/charclass.h"
#include "script/builtinframe.h"
#include "script/keywords.h"
#include "script/valuehelpers.h"

using namespace scriptvalue;

namespace {

// The text a value reads as: a string's own text, a number's text, otherwise empty.
std::u16string_view textOf(VariableStore& v) {
  if (v.type == VariableStore::typeString) return v.stringView();
  if (v.type == VariableStore::typeInteger || v.type == VariableStore::typeFloat) return v.toText()->view();
  return {};
}

// The part of a text before its first U+0000.
std::u16string_view beforeNul(std::u16string_view t) {
  size_t at = t.find(char16_t(0));
  return at == std::u16string_view::npos ? t : t.substr(0, at);
}

char16_t foldAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

// First position of find in text (both cut at a U+0000), with ASCII letters folded or not; -1.
// The text's U+0000 is met as the search goes rather than looked for first, so that a text found
// early costs no walk over the rest: find holds no U+0000, so no match spans one.
int32_t search(std::u16string_view text, std::u16string_view find, bool noCase) {
  find = beforeNul(find);
  if (text.empty() || find.empty() || find.size() > text.size()) return -1;
  for (size_t p = 0; p + find.size() <= text.size(); ++p) {
    if (text[p] == 0) return -1;
    size_t k = 0;
    while (k < find.size() && (noCase ? foldAscii(text[p + k]) == foldAscii(find[k]) : text[p + k] == find[k])) ++k;
    if (k == find.size()) return static_cast<int32_t>(p);
  }
  return -1;
}

// C-style comparison unit by unit, the end of a text (or a U+0000) reading as 0; at most limit
// units when limit is not negative.
int32_t compareUnits(std::u16string_view a, std::u16string_view b, bool noCase, int64_t limit) {
  for (int64_t i = 0; limit < 0 || i < limit; ++i) {
    char16_t x = static_cast<size_t>(i) < a.size() ? a[i] : 0;
    char16_t y = static_cast<size_t>(i) < b.size() ? b[i] : 0;
    if (noCase) {
      x = foldAscii(x);
      y = foldAscii(y);
    }
    if (x != y) return int32_t(x) - int32_t(y);
    if (x == 0) return 0;
  }
  return 0;
}

bool unitsEqual(std::u16string_view a, std::u16string_view b, bool noCase) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (noCase ? toLowerCaseUnit(a[i]) != toLowerCaseUnit(b[i]) : a[i] != b[i]) return false;
  return true;
}

}  // namespace

void InterpreterW::trimBuiltin(VariableStore& result, QZProgramStore& p, int32_t code) {
  BuiltinFrame::run(*this, p, code, [&](BuiltinFrame& frame) {
    if (!frame.enter()) return;
    evaluateArgument(result, p, true);
    if (scriptErrorPending(p)) return;
    if (result.type == VariableStore::typeString && result.text) {
      StrStoreW* text = result.ownText();
      if (code == 114) {
        text->trimAscii(1);
      } else if (code == 133) {
        text->trimRightAscii();
      } else {
        text->trimAscii(0);
      }
    } else if (code == 154) {
      result.trimElements(2);
    }
    frame.close();
  });
}

void InterpreterW::caseBuiltin(VariableStore& result, QZProgramStore& p, int32_t code) {
  BuiltinFrame::run(*this, p, code, [&](BuiltinFrame& frame) {
    evaluateArgument(result, p, true);
    if (scriptErrorPending(p)) return;
    if (result.type == VariableStore::typeString && result.text && result.text->buffer) {
      // One unit at a time, so the length never changes; units after a U+0000 are left alone. The
      // result may hold a variable's text: it is changed in a text of its own.
      StrStoreW* own = result.ownText();
      char16_t* t = own->buffer;
      for (uint32_t i = 0; i < own->length && t[i]; ++i)
        t[i] = code == 150 ? toLowerCaseUnit(t[i]) : toUpperCaseUnit(t[i]);
    }
    frame.close();
  });
}

int32_t InterpreterW::process_strlen(QZProgramStore& p) {
  return BuiltinFrame::run(*this, p, 143, [&](BuiltinFrame& frame) -> int32_t {
    if (!frame.enter()) return -1;
    VariableStore& v = frame.value();
    v.setUndefined();
    // A string variable is measured where it lies; a number is copied to make its text.
    const VariableStore* in = argumentInPlace(p);
    if (in && in->type != VariableStore::typeString) v = *in;
    if (!in) evaluateArgument(v, p, true);
    if (scriptErrorPending(p) || !frame.close()) return -1;
    if (in && in->type == VariableStore::typeString) return static_cast<int32_t>(in->stringView().size());
    return static_cast<int32_t>(textOf(v).size());
  });
}

int32_t InterpreterW::process_strpos(QZProgramStore& p) { return searchBuiltin(p, false); }

int32_t InterpreterW::process_stripos(QZProgramStore& p) { return searchBuiltin(p, true); }

int32_t InterpreterW::searchBuiltin(QZProgramStore& p, bool noCase) {
  // strpos takes its own "("; the tokenizer removes the one of stripos.
  return BuiltinFrame::run(*this, p, noCase ? 142 : 146, [&](BuiltinFrame& frame) -> int32_t {
    VariableStore& text = frame.value();
    VariableStore& find = frame.value();
    if (!frame.enter()) return -1;
    text.setUndefined();
    // A string variable is searched where it lies unless the second argument may run other
    // script; it is then copied first, as it stood when read.
    const VariableStore* in = argumentInPlace(p);
    if (in && in->type != VariableStore::typeString) {
      text = *in;
      in = nullptr;
    } else if (!in) {
      evaluateArgument(text, p, true);
    }
    if (scriptErrorPending(p) || !frame.comma()) return -1;
    if (in && !readsWithoutChanges(argumentNode(p))) {
      text = *in;
      in = nullptr;
    }
    find.setUndefined();
    evaluateArgument(find, p, true);
    if (scriptErrorPending(p)) return -1;
    frame.close();
    return search(in ? in->stringView() : textOf(text), textOf(find), noCase);
  });
}

int32_t InterpreterW::process_strcmp(QZProgramStore& p, int32_t mode) {
  // Modes: 0 strcmp, 1 stricmp, 2 strncmp, 3 strnicmp.
  static constexpr int32_t kCodes[] = {139, 140, 144, 145};
  return BuiltinFrame::run(*this, p, kCodes[mode & 3], [&](BuiltinFrame& frame) -> int32_t {
    // Texts read where their variables hold them unless a later argument may change them.
    StrStoreW& aText = frame.text();
    StrStoreW& bText = frame.text();
    const std::u16string_view a = textArgument(aText, p);
    if (scriptErrorPending(p) || !frame.comma()) return 0;
    const std::u16string_view b = textArgument(bText, p);
    if (scriptErrorPending(p)) return 0;
    int64_t limit = -1;
    if (mode >= 2) {
      if (!frame.comma()) return 0;
      const int32_t n = getIntArgument(p);
      if (scriptErrorPending(p)) return 0;
      if (n == 0 || (n < 0 && mode == 2)) limit = 0;  // strnicmp compares whole texts for n < 0
      else if (n > 0) limit = n;
    }
    const int32_t r = compareUnits(a, b, mode == 1 || mode == 3, limit);
    frame.close();
    return r;
  });
}

int32_t InterpreterW::affixBuiltin(QZProgramStore& p, int32_t mode, bool prefix) {
  return BuiltinFrame::run(*this, p, prefix ? 59 : 78, [&](BuiltinFrame& frame) -> int32_t {
    StrStoreW& text = frame.text();
    StrStoreW& candidate = frame.text();
    const std::u16string_view s = textArgument(text, p);
    if (scriptErrorPending(p)) return 0;
    const bool noCase = mode == 1;
    for (int32_t n = 1; frame.optionalComma(); ++n) {
      std::u16string_view c;
      const QZScriptToken* t = p.tokenAt(p.cursor);
      if (t && t->code == qzcode::stringLiteral && (t->attributes & QZScriptToken::wholeStringArgument)) {
        ++p.cursor;
        c = t->text().view();
      } else {
        getStringArgument(candidate, p);
        if (scriptErrorPending(p)) return 0;
        c = candidate.view();
      }
      const bool match = c.size() <= s.size() &&
                         unitsEqual(prefix ? s.substr(0, c.size()) : s.substr(s.size() - c.size()), c, noCase);
      if (match) {
        p.skipBlock(u')', u'(');
        return n;
      }
    }
    frame.close();
    return 0;
  });
}

void InterpreterW::process_getMidString(StrStoreW& out, QZProgramStore& p) {
  BuiltinFrame::run(*this, p, 88, [&](BuiltinFrame& frame) {
    // A string variable is read where it lies when the later arguments only read; otherwise its
    // text is copied as it stands when read, before they run.
    StrStoreW scratch(0, size_t(0));  // no block until a copy is made
    const std::u16string_view source = textArgument(scratch, p, &out);
    if (scriptErrorPending(p) || !frame.comma()) return;
    int32_t start = getIntArgument(p);
    if (scriptErrorPending(p) || !frame.comma()) return;
    int32_t count = getIntArgument(p);
    if (scriptErrorPending(p)) return;
    frame.close();
    const std::u16string_view piece = scriptvalue::midPiece(source, start, count);
    out.setStringAndStringLength(piece.empty() ? u"" : piece.data(), static_cast<int>(piece.size()));
  });
}
