// The script checker: brackets, quotes, comments and template literals in balance, with the position of
// what is left open; no lint. A "/" starts a regular expression where an operand is expected (after an
// operator, an opening bracket, a keyword such as "return") and is a division after a name, a number or
// a closing bracket; a regular expression never spans lines, so one without its closing "/" on its line
// was a division after all.
#include <algorithm>
#include <array>

#include "html_check.h"
#include "syntax_checks.h"

namespace qelengine {

namespace {

bool isWordUnit(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'$' ||
         c >= 0x80;
}

// Words after which a "/" begins a regular expression.
bool isOperatorWord(std::u16string_view w) {
  static constexpr std::array<std::u16string_view, 14> kWords = {u"return", u"typeof", u"case",   u"do",    u"else",
                                                                  u"in",     u"of",     u"new",    u"delete", u"void",
                                                                  u"throw",  u"instanceof", u"yield", u"await"};
  return std::find(kWords.begin(), kWords.end(), w) != kWords.end();
}

struct Open {
  char16_t bracket;  // ( [ { ` or '$' for the "${" of a template substitution
  size_t offset;
};

}  // namespace

void checkScriptText(const SourceText& source, std::vector<Message>& out) {
  const std::u16string& t = source.text();
  const size_t to = t.size();
  MessageSink sink(source, out);
  std::vector<Open> open;
  bool operandExpected = true;  // a "/" here starts a regular expression
  size_t noRegexBefore = 0;     // a failed regular-expression scan reached here: no "/" before closes one
  size_t p = 0;
  if (to >= 2 && t[0] == u'#' && t[1] == u'!') p = std::min(t.find(u'\n'), to);  // a hashbang line

  bool stopped = false;  // nesting beyond the cap: the rest is not checked
  auto tooDeep = [&](size_t at) {
    stopped = true;
    sink.add(1, kIdScriptTooDeep, at, 1,
             QStringLiteral("Brackets are nested more than %1 levels deep here; the rest of the script was not checked.")
                 .arg(kMaxNestingDepth),
             {});
  };
  // Reads template text from p (after a "`" or a "}" ending a substitution) up to its end or a "${".
  // False when the text ends first or the nesting is too deep.
  auto templateText = [&]() {
    while (p < to) {
      if (t[p] == u'\\') {
        p += 2;
      } else if (t[p] == u'`') {
        open.pop_back();
        ++p;
        operandExpected = false;
        return true;
      } else if (t[p] == u'$' && p + 1 < to && t[p + 1] == u'{') {
        if (open.size() >= static_cast<size_t>(kMaxNestingDepth)) {
          tooDeep(p);
          return false;
        }
        open.push_back({u'$', p});
        p += 2;
        operandExpected = true;
        return true;
      } else {
        ++p;
      }
    }
    return false;
  };

  while (p < to) {
    const char16_t c = t[p];
    if (c == u'/' && p + 1 < to && t[p + 1] == u'/') {
      p = std::min(t.find(u'\n', p), to);
      continue;
    }
    if (c == u'/' && p + 1 < to && t[p + 1] == u'*') {
      const size_t end = t.find(u"*/", p + 2);
      if (end == std::u16string::npos) {
        sink.add(1, kIdScriptUnterminatedComment, p, 2, QStringLiteral("The comment is not closed with \"*/\"."), {});
        p = to;
        break;
      }
      p = end + 2;
      continue;
    }
    if (c == u'/') {
      if (operandExpected && p >= noRegexBefore) {
        size_t q = p + 1;
        bool inClass = false;
        while (q < to && t[q] != u'\n') {
          if (t[q] == u'\\') {
            ++q;
          } else if (t[q] == u'[') {
            inClass = true;
          } else if (t[q] == u']') {
            inClass = false;
          } else if (t[q] == u'/' && !inClass) {
            break;
          }
          ++q;
        }
        if (q < to && t[q] == u'/') {
          p = q + 1;
          while (p < to && isWordUnit(t[p])) ++p;  // flags
          operandExpected = false;
          continue;
        }
        noRegexBefore = q;
      }
      ++p;
      operandExpected = true;
      continue;
    }
    if (c == u'"' || c == u'\'') {
      size_t q = p + 1;
      while (q < to && t[q] != c && t[q] != u'\n') q += t[q] == u'\\' ? 2 : 1;
      if (q >= to || t[q] != c) {
        sink.add(1, kIdScriptUnterminatedString, p, 1, QStringLiteral("The string is not closed before the end of the line."), {});
        p = std::min(q, to);
      } else {
        p = q + 1;
      }
      operandExpected = false;
      continue;
    }
    if (c == u'`') {
      if (open.size() >= static_cast<size_t>(kMaxNestingDepth)) {
        tooDeep(p);
        break;
      }
      open.push_back({u'`', p});
      ++p;
      if (!templateText()) break;
      continue;
    }
    if (c == u'(' || c == u'[' || c == u'{') {
      if (open.size() >= static_cast<size_t>(kMaxNestingDepth)) {
        tooDeep(p);
        break;
      }
      open.push_back({c, p});
      ++p;
      operandExpected = true;
      continue;
    }
    if (c == u')' || c == u']' || c == u'}') {
      const char16_t opener = c == u')' ? u'(' : c == u']' ? u'[' : u'{';
      // The open bracket it closes, looked for down to the template substitution it is in; what is
      // left open above it was never closed.
      size_t match = open.size();
      for (size_t k = open.size(); k > 0 && open.size() - k < kMaxBracketSearch; --k) {
        const char16_t b = open[k - 1].bracket;
        if (b == opener || (c == u'}' && b == u'$')) {
          match = k - 1;
          break;
        }
        if (b == u'$' || b == u'`') break;
      }
      ++p;
      operandExpected = false;
      if (match == open.size()) {
        sink.add(1, kIdScriptUnbalanced, p - 1, 1, QStringLiteral("\"%1\" closes nothing that is open.").arg(QChar(c)),
                 QStringLiteral("A closing bracket closes nothing that is open."));
        continue;
      }
      for (size_t k = open.size(); k > match + 1; --k)
        sink.add(1, kIdScriptUnbalanced, open[k - 1].offset, 1,
                 QStringLiteral("\"%1\" is never closed.").arg(QChar(open[k - 1].bracket)), QStringLiteral("A bracket is never closed."));
      const bool substitution = open[match].bracket == u'$';
      open.resize(match);
      operandExpected = c == u'}' && !substitution;  // a block may be followed by a regular expression
      if (substitution) {
        if (!templateText()) break;
      }
      continue;
    }
    if (isWordUnit(c)) {
      const size_t start = p;
      while (p < to && isWordUnit(t[p])) ++p;
      if (p < to && c >= u'0' && c <= u'9' && t[p] == u'.') {  // 1.5
        ++p;
        while (p < to && isWordUnit(t[p])) ++p;
      }
      operandExpected = isOperatorWord(std::u16string_view(t).substr(start, p - start));
      continue;
    }
    if (!isHtmlSpace(c)) operandExpected = true;
    ++p;
  }
  if (stopped) return sink.finish(QStringLiteral("script"));
  for (size_t k = open.size(); k > 0; --k) {
    const Open& o = open[k - 1];
    if (o.bracket == u'$') continue;  // its template literal is reported
    if (o.bracket == u'`')
      sink.add(1, kIdScriptUnterminatedTemplate, o.offset, 1, QStringLiteral("The template literal is not closed with \"`\"."), {});
    else
      sink.add(1, kIdScriptUnbalanced, o.offset, o.bracket == u'$' ? 2 : 1,
               QStringLiteral("\"%1\" is never closed.").arg(o.bracket == u'$' ? QStringLiteral("${") : QString(QChar(o.bracket))),
               QStringLiteral("A bracket is never closed."));
  }
  sink.finish(QStringLiteral("script"));
}

}  // namespace qelengine
