// The steps of tokenizing after the scan: classification into token codes with bracket pairing,
// the negative-literal and marking passes (run while removed tokens still leave empty slots),
// compaction, and the resolution pass with its elseif chains.
#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <string>
#include <vector>

#include "script/keywords.h"
#include "script/programstore.h"

namespace {

bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
int hexValue(char16_t c) {
  if (isAsciiDigit(c)) return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

constexpr int64_t kIntMax = 2147483647;

// Decimal or hexadecimal digits to a non-negative value; values past the 32-bit range become
// 2147483647.
int32_t saturatingValue(std::u16string_view digits, int base) {
  int64_t v = 0;
  for (char16_t c : digits) {
    v = v * base + hexValue(c);
    if (v > kIntMax) return static_cast<int32_t>(kIntMax);
  }
  return static_cast<int32_t>(v);
}

// The longest prefix of an ASCII number text that forms a floating-point number, read the same
// way whatever locale the process runs in.
double parseFloatPrefix(std::u16string_view text) {
  static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  std::string ascii;
  ascii.reserve(text.size());
  for (char16_t c : text) ascii.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  if (!cLocale) return std::strtod(ascii.c_str(), nullptr);
  return strtod_l(ascii.c_str(), nullptr, cLocale);
}

int32_t negated(int32_t v) { return v == INT32_MIN ? INT32_MAX : -v; }

bool isString(const QZScriptToken* t) { return t && (t->scanFlags & QZScriptToken::isString); }

}  // namespace

int64_t QZProgramStore::nextSlot(uint32_t i) const {
  for (uint32_t j = i + 1; j < tokenCount; ++j)
    if (slot(j)) return j;
  return -1;
}

int64_t QZProgramStore::prevSlot(uint32_t i) const {
  for (uint32_t j = std::min(i, tokenCount); j-- > 0;)
    if (slot(j)) return j;
  return -1;
}

void QZProgramStore::removeSlot(uint32_t i) {
  if (QZScriptToken* t = slot(i)) emptySlot(*t);
}

QZScriptToken* QZProgramStore::detachSlot(uint32_t i) {
  QZScriptToken* t = slot(i);
  if (!t) return nullptr;
  auto* detached = new QZScriptToken();
  QZScriptToken::moveInto(*detached, *t);
  emptySlot(*t);
  return detached;
}

void QZProgramStore::tokenize_Classify() {
  std::vector<uint32_t> parens, braces;
  const uint32_t n = tokenCount;
  for (uint32_t i = 0; i < n; ++i) {
    if (hasError()) return;
    QZScriptToken* t = slot(i);
    if (!t) continue;
    if (t->scanFlags & QZScriptToken::isString) {
      t->code = qzcode::stringLiteral;
      continue;
    }
    const char16_t c = t->classChar();
    const std::u16string_view text = t->text().view();
    if (c == 0 || c == u'@') {
      removeSlot(i);
    } else if (c == u'#' || c == u'$') {
      t->code = qzcode::sigil;
    } else if (c == u':') {
      // stays a plain word
    } else if (c == u'(') {
      t->code = qzcode::openParen;
      parens.push_back(i);
      int64_t p = prevSlot(i);
      if (p >= 0 && isWordLetter(slot(uint32_t(p))->classChar())) {
        slot(uint32_t(p))->isCallForm = true;
        int64_t pp = prevSlot(uint32_t(p));
        if (pp >= 0 && slot(uint32_t(pp))->code == qzcode::point) slot(uint32_t(pp))->code = qzcode::memberPoint;
      }
    } else if (c == u')' || c == u'}') {
      std::vector<uint32_t>& stack = c == u')' ? parens : braces;
      if (stack.empty()) {
        cursor = i + 1;
        if (c == u')')
          setError(errors, errUnmatchedRightParen,
                   u"mismatched parenthesis; found right parenthesis with no matching left parenthesis(s)");
        else
          setError(errors, errUnmatchedRightBrace,
                   u"mismatched curly brackets; found right bracket(s) with no matching left bracket(s)");
        return;
      }
      t->code = c == u')' ? qzcode::closeParen : qzcode::closeBrace;
      QZScriptToken* open = slot(stack.back());
      stack.pop_back();
      open->value = static_cast<int32_t>(i);
      open->attributes |= QZScriptToken::linked;
    } else if (c == u'{') {
      t->code = qzcode::openBrace;
      braces.push_back(i);
    } else if (isAsciiDigit(c) || (c == u'.' && text.size() > 1)) {
      bool allDigits = true;
      for (char16_t d : text) allDigits = allDigits && isAsciiDigit(d);
      if (allDigits) {
        t->code = qzcode::intLiteral;
        t->isLiteral = true;
        t->value = saturatingValue(text, 10);
      } else if (text.size() >= 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        t->code = qzcode::intLiteral;
        t->isLiteral = true;
        t->value = saturatingValue(text.substr(2), 16);
      } else {
        t->code = qzcode::floatLiteral;
        t->ensureExtra().floatValue = parseFloatPrefix(text);
      }
    } else if (isAsciiLetter(c)) {
      qzcode::WordInfo w = qzcode::lookupWord(text);
      if (w.kind == qzcode::WordInfo::keyword) {
        t->code = w.value;
      } else if (w.kind == qzcode::WordInfo::constant) {
        t->code = qzcode::intLiteral;
        t->isLiteral = true;
        t->value = w.value;
        // "$TRUE" is the constant itself.
        if (i > 0 && slot(i - 1) && slot(i - 1)->code == qzcode::sigil) removeSlot(i - 1);
      }
    } else if (int32_t code = qzcode::operatorCode(text)) {
      t->code = code;
      switch (code) {
        case qzcode::equal: case qzcode::greater: case qzcode::greaterEqual: case qzcode::notIdentical:
        case qzcode::notEqual: case qzcode::less: case qzcode::lessEqual:
          t->attributes |= QZScriptToken::comparison | QZScriptToken::isOperator;
          break;
        case qzcode::logicalNot: case qzcode::logicalAnd: case qzcode::logicalOr:
          t->attributes |= QZScriptToken::logical | QZScriptToken::isOperator;
          break;
        default:
          break;
      }
      if (c == u'<' || c == u'>') t->attributes |= QZScriptToken::comparison | QZScriptToken::isOperator;
    }
    // Anything else ("_", words outside ASCII) stays a plain word.
  }
  if (!braces.empty() && !hasError()) {
    cursor = braces.front() + 1;
    setError(errors, errUnclosedBrace,
             u"mismatched curly brackets; found left bracket(s) with no matching right bracket(s)");
  }
  if (!parens.empty() && !hasError()) {
    cursor = parens.front() + 1;
    setError(errors, errUnclosedParen,
             u"mismatched parenthesis; found left parenthesis with no matching right parenthesis");
  }
}

void QZProgramStore::tokenize_NegativeLiterals() {
  const uint32_t n = tokenCount;
  for (uint32_t i = 1; i < n; ++i) {
    QZScriptToken* t = slot(i);
    if (!t || t->code != qzcode::minus) continue;
    int64_t next = nextSlot(i), prev = prevSlot(i);
    if (next < 0 || prev < 0) continue;
    QZScriptToken* lit = slot(uint32_t(next));
    QZScriptToken* before = slot(uint32_t(prev));
    if (!lit->isLiteral) continue;
    if (before->code == qzcode::comma || before->code == qzcode::openParen ||
        (before->attributes & (QZScriptToken::comparison | QZScriptToken::logical))) {
      lit->value = negated(lit->value);
      lit->isLiteral = true;
      lit->code = qzcode::intLiteral;
      removeSlot(i);
      i = uint32_t(next);
    }
  }
}

void QZProgramStore::tokenize_Mark() {
  const uint32_t n = tokenCount;
  // The last slot before i that holds a token. This pass empties slots only at or after the one it
  // stands on, so the index stays right without walking back over emptied slots; a long run of
  // joined literals ("a" + "b" + ...) therefore costs linear time.
  int64_t lastLive = -1;
  for (uint32_t i = 0; i < n; ++i) {
    QZScriptToken* t = slot(i);
    if (!t) continue;
    const int64_t before = lastLive;
    lastLive = i;
    if (isString(t)) continue;
    const int32_t code = t->code;
    if (qzcode::isMarkedOperator(code)) {
      t->attributes |= QZScriptToken::isOperator;
      if (code == qzcode::equal || code == qzcode::notEqual) tokenize_GetSingleStringArg2(i);
    } else if (code == qzcode::plus) {
      int64_t prev = before, next = nextSlot(i);
      if (prev >= 0 && next >= 0 && isString(slot(uint32_t(prev))) && isString(slot(uint32_t(next)))) {
        slot(uint32_t(prev))->appendText(slot(uint32_t(next))->text());
        removeSlot(i);
        removeSlot(uint32_t(next));
        lastLive = prev;  // the joined literal stands before the emptied slots
        i = uint32_t(next);
      } else {
        t->attributes |= QZScriptToken::isOperator;
      }
    } else if (code == qzcode::kwElseIf) {
      t->value = -1;
    } else if (code == qzcode::kwSetToVar) {
      int64_t next = nextSlot(i);
      int64_t after = next >= 0 ? nextSlot(uint32_t(next)) : -1;
      if (after >= 0 && slot(uint32_t(after))->code == qzcode::sigil) removeSlot(uint32_t(after));
    } else if (code == qzcode::kwGetValueInt || code == qzcode::kwGetValueString) {
      tokenize_GetIntParamList(i);
    } else if (qzcode::isCallFormBuiltin(code) && t->isCallForm) {
      int64_t next = nextSlot(i);
      if (next >= 0 && slot(uint32_t(next))->code == qzcode::openParen) {
        // The built-in keeps the partner of its "(", so that passing over the call finds its ")".
        const QZScriptToken* open = slot(uint32_t(next));
        if (open->attributes & QZScriptToken::linked) {
          t->value = open->value;
          t->attributes |= QZScriptToken::closesArguments;
        }
        removeSlot(uint32_t(next));
      }
    }
  }
}

void QZProgramStore::tokenize_GetIntParamList(uint32_t index) {
  QZScriptToken* call = slot(index);
  int64_t paren = nextSlot(index);
  if (!call || paren < 0 || slot(uint32_t(paren))->code != qzcode::openParen) return;
  QZTokenExtra& extra = call->ensureExtra();
  delete extra.intParams;
  extra.intParams = nullptr;
  extra.intParams = new IntStoreW();
  uint32_t at = uint32_t(paren);
  for (;;) {
    int64_t lit = nextSlot(at);
    if (lit < 0 || !slot(uint32_t(lit))->isLiteral) break;
    int64_t sep = nextSlot(uint32_t(lit));
    if (sep < 0) break;
    const int32_t sepCode = slot(uint32_t(sep))->code;
    if (sepCode != qzcode::comma && sepCode != qzcode::closeParen) break;
    extra.intParams->add(slot(uint32_t(lit))->value);
    removeSlot(uint32_t(lit));
    removeSlot(uint32_t(sep));
    if (sepCode == qzcode::comma) {
      at = uint32_t(sep);
      continue;
    }
    removeSlot(uint32_t(paren));
    call->attributes |= QZScriptToken::argumentsPreparsed;
    break;
  }
  if (extra.intParams->count == 0) {
    delete extra.intParams;
    extra.intParams = nullptr;
  }
}

void QZProgramStore::tokenize_GetSingleStringArg2(uint32_t index) {
  QZScriptToken* op = slot(index);
  int64_t lit = nextSlot(index);
  if (!op || lit < 0 || !isString(slot(uint32_t(lit)))) return;
  int64_t after = nextSlot(uint32_t(lit));
  if (after < 0) return;
  const QZScriptToken* a = slot(uint32_t(after));
  if (a->classChar() != u'{' && a->code != qzcode::closeParen) return;
  QZTokenExtra& extra = op->ensureExtra();
  QZScriptToken* operand = detachSlot(uint32_t(lit));
  delete extra.chained;
  extra.chained = operand;
  op->attributes |= QZScriptToken::chainedOperand;
}

void QZProgramStore::tokenize_Compact() {
  if (!packBase_) {
    tokenCount = 0;
    return;
  }
  const uint32_t n = tokenCount;
  std::vector<uint32_t> emptyBefore(n + 1, 0);
  uint32_t empties = 0;
  for (uint32_t i = 0; i < n; ++i) {
    emptyBefore[i] = empties;
    if (!slot(i)) ++empties;
  }
  if (empties == 0) return;
  for (uint32_t i = 0; i < n; ++i) {
    QZScriptToken* t = slot(i);
    if (!t || !(t->attributes & (QZScriptToken::linked | QZScriptToken::closesArguments))) continue;
    const int32_t p = t->value;
    if (p < 0 || uint32_t(p) >= n || !slot(uint32_t(p))) {
      if (t->attributes & QZScriptToken::linked)
        throw Exception(u"QZProgramStore::tokenize_Compact(): reference to deleted token");
      // A built-in whose ")" a pass took away is passed over by counting (QZProgramStore::skipBlock).
      t->attributes = static_cast<uint8_t>(t->attributes & ~QZScriptToken::closesArguments);
      t->value = 0;
      continue;
    }
    t->value = p - static_cast<int32_t>(emptyBefore[p]);
  }
  // The tokens close up in place: every slot before the one a token moves from holds nothing by
  // then (emptied, or moved from itself).
  uint32_t w = 0;
  for (uint32_t i = 0; i < n; ++i) {
    QZScriptToken* t = slot(i);
    if (!t) continue;
    if (w != i) QZScriptToken::moveInto(packBase_[w >> kPackShift][w & (kPackTokens - 1)], *t);
    ++w;
  }
  tokenCount = w;
}

void QZProgramStore::tokenize_Resolve() {
  std::vector<uint32_t> nextBrace;  // built when the first elseif needs it
  // The first token has no predecessor, but a sigil there is resolved like any other, so that a
  // script that starts with "$x = 1" reads its first statement the same way as the others.
  for (uint32_t i = 0; i < tokenCount; ++i) {
    QZScriptToken* t = tokenAt(i);
    QZScriptToken* p = i > 0 ? tokenAt(i - 1) : nullptr;
    if (!t) continue;
    const int32_t code = t->code;
    if ((code == qzcode::comma || code == qzcode::openBrace || code == qzcode::closeParen) && isString(p))
      p->attributes |= QZScriptToken::wholeStringArgument;
    // Once a chain has failed the program is refused; further chains would repeat the same
    // report, so they are left alone.
    if (code == qzcode::kwElseIf && t->value == -1 && !hasError()) {
      if (nextBrace.empty()) nextBrace = nextOpenBraces();
      resolveElse(i, nextBrace);
    } else if (code == qzcode::sigil) {
      const QZScriptToken* name = tokenAt(i + 1);
      const QZScriptToken* after = tokenAt(i + 2);
      if (name && after && (isAsciiLetter(name->firstChar()) || name->firstChar() == u'_')) {
        if (after->code == qzcode::assign)
          t->code = qzcode::sigilAssign;
        else if (after->code == qzcode::comma || after->code == qzcode::openBrace ||
                 after->code == qzcode::closeParen || after->code == qzcode::semicolon)
          t->code = qzcode::sigilRead;
      }
    }
  }
}

void QZProgramStore::resolveElse(uint32_t index) { resolveElse(index, nextOpenBraces()); }

std::vector<uint32_t> QZProgramStore::nextOpenBraces() const {
  // For each index, the index of the first token at or after it whose first character is "{"
  // (tokenCount when there is none). Chains then find their blocks without walking the same
  // condition twice, whatever the number of elseif tokens.
  std::vector<uint32_t> next(size_t(tokenCount) + 1, tokenCount);
  for (uint32_t i = tokenCount; i-- > 0;) next[i] = tokenAt(i)->classChar() == u'{' ? i : next[i + 1];
  return next;
}

void QZProgramStore::resolveElse(uint32_t index, const std::vector<uint32_t>& nextBrace) {
  std::vector<uint32_t> chain{index};
  uint32_t from = index;
  for (;;) {
    const uint32_t j = from + 1 < nextBrace.size() ? nextBrace[from + 1] : tokenCount;
    const QZScriptToken* open = j < tokenCount ? tokenAt(j) : nullptr;
    // Braces are paired before this pass runs, so an open brace always knows its partner.
    if (!open || !(open->attributes & QZScriptToken::linked) || open->value <= int32_t(j) ||
        uint32_t(open->value) >= tokenCount) {
      // Reported at the else or elseif that lacks its block.
      setErrorAt(errors, errElseWithoutBlock, u"missing token or statement block after 'else' or 'elseif'",
                 tokenAt(from));
      return;
    }
    const uint32_t close = uint32_t(open->value);
    const QZScriptToken* follower = tokenAt(close + 1);
    if (follower && (follower->code == qzcode::kwElse || follower->code == qzcode::kwElseIf)) {
      chain.push_back(close + 1);
      from = close + 1;
      continue;
    }
    for (uint32_t m : chain) {
      tokenAt(m)->value = static_cast<int32_t>(close);
      tokenAt(m)->attributes |= QZScriptToken::linked;
    }
    return;
  }
}
