// A readable one-line form of a token program for the tokenizer tests: tokens separated by
// spaces, each as code ":" text, string literals in their quotes, then "/"-separated marks:
//   val=N literal value, float=X float value, link=N partner index, call call form,
//   op / cmp / log operator kinds, whole whole string argument, args preparsed arguments,
//   ints=a,b integer parameter list, chain=<token> chained operand.
#pragma once

#include <cstdio>
#include <string>

#include "script/programstore.h"

namespace tokendump {

inline std::string utf8(std::u16string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
    if (c < 0x80) {
      out.push_back(char(c));
    } else if (c < 0x800) {
      out.push_back(char(0xC0 | (c >> 6)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(char(0xE0 | (c >> 12)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else {
      out.push_back(char(0xF0 | (c >> 18)));
      out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

inline std::string token(const QZScriptToken& t) {
  std::string s = std::to_string(t.code) + ":";
  if (t.scanFlags & QZScriptToken::isString) {
    char q = (t.scanFlags & QZScriptToken::doubleQuoted) ? '"' : '\'';
    s += q + utf8(t.text().view()) + q;
  } else {
    s += utf8(t.text().view());
  }
  if (t.isLiteral) s += "/val=" + std::to_string(t.value);
  if (t.code == 24 && t.extra()) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", t.extra()->floatValue);
    s += std::string("/float=") + buf;
  }
  if (t.attributes & QZScriptToken::linked) s += "/link=" + std::to_string(t.value);
  if (t.isCallForm) s += "/call";
  if (t.attributes & QZScriptToken::isOperator) s += "/op";
  if (t.attributes & QZScriptToken::comparison) s += "/cmp";
  if (t.attributes & QZScriptToken::logical) s += "/log";
  if (t.attributes & QZScriptToken::wholeStringArgument) s += "/whole";
  if (t.attributes & QZScriptToken::argumentsPreparsed) s += "/args";
  if (t.extra() && t.extra()->intParams) {
    s += "/ints=";
    for (uint32_t i = 0; i < t.extra()->intParams->count; ++i)
      s += (i ? "," : "") + std::to_string(t.extra()->intParams->items[i]);
  }
  if (t.chained()) s += "/chain=" + token(*t.chained());
  return s;
}

inline std::string dump(const QZProgramStore& p) {
  std::string s;
  for (uint32_t i = 0; i < p.tokenCount; ++i) {
    if (i) s += ' ';
    const QZScriptToken* t = p.tokenAt(i);
    s += t ? token(*t) : std::string("<null>");
  }
  return s;
}

inline std::string errorText(const QZProgramStore& p) {
  return p.errors && p.errors->isSet ? utf8(p.errors->formatted()) : std::string();
}

}  // namespace tokendump
