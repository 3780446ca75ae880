// Fuzz target: the script tokenizer takes any text. Each input is read twice, as UTF-8 (bytes that
// are not valid UTF-8 become units of their own value, so readable seeds stay useful) and as raw
// UTF-16LE units (reaching lone surrogates and characters 0). The program is then walked with the
// cursor, skip and report operations, and its links and function table are checked.
#include <cstddef>
#include <cstdint>
#include <string>

#include "script/programstore.h"

namespace {

std::u16string fromUtf8Lenient(const uint8_t* d, size_t n) {
  std::u16string out;
  size_t i = 0;
  while (i < n) {
    uint8_t b = d[i];
    uint32_t cp = b;
    size_t len = 1;
    if (b >= 0xC2 && b <= 0xDF && i + 1 < n && (d[i + 1] & 0xC0) == 0x80) {
      cp = ((b & 0x1F) << 6) | (d[i + 1] & 0x3F);
      len = 2;
    } else if (b >= 0xE0 && b <= 0xEF && i + 2 < n && (d[i + 1] & 0xC0) == 0x80 && (d[i + 2] & 0xC0) == 0x80) {
      cp = ((b & 0x0F) << 12) | ((d[i + 1] & 0x3F) << 6) | (d[i + 2] & 0x3F);
      len = 3;
    } else if (b >= 0xF0 && b <= 0xF4 && i + 3 < n && (d[i + 1] & 0xC0) == 0x80 && (d[i + 2] & 0xC0) == 0x80 &&
               (d[i + 3] & 0xC0) == 0x80) {
      cp = ((b & 0x07) << 18) | ((d[i + 1] & 0x3F) << 12) | ((d[i + 2] & 0x3F) << 6) | (d[i + 3] & 0x3F);
      len = 4;
    }
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      cp -= 0x10000;
      out.push_back(char16_t(0xD800 + (cp >> 10)));
      out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(char16_t(cp > 0xFFFF ? 0xFFFD : cp));
    }
    i += len;
  }
  return out;
}

std::u16string fromUtf16Le(const uint8_t* d, size_t n) {
  std::u16string out;
  for (size_t i = 0; i + 1 < n; i += 2) out.push_back(char16_t(d[i] | (d[i + 1] << 8)));
  return out;
}

void check(bool ok) {
  if (!ok) __builtin_trap();
}

void clearError(QZProgramStore& p) {
  if (p.errors) p.errors->setErrorEx(0, u"");
}

void exercise(const std::u16string& text) {
  QZProgramStore p;
  p.tokenize(StrStoreW(text), QZProgramStore::buildFunctionTable);
  check(p.errors != nullptr);
  // A loaded program's tokens lie in one block, and its token array no longer lists them.
  check(p.tokens != nullptr && (p.tokens->inarray == p.tokenCount || p.tokens->inarray == 0));

  StrStoreW out;
  for (uint32_t i = 0; i < p.tokenCount; ++i) {
    const QZScriptToken* t = p.tokenAt(i);
    check(t != nullptr);
    if (t->attributes & QZScriptToken::linked) check(t->value >= 0 && uint32_t(t->value) < p.tokenCount);
    check(t->sourceOffset <= text.size());
    p.getSourceContext(out, t, 1);
    QZScriptToken copy;
    QZScriptToken::copy(copy, *t);
  }
  if (p.functions) {
    for (uint32_t i = 0; i < p.functions->inarray; ++i) {
      check(p.functions->items[i]->bodyIndex <= p.tokenCount + 1);
      check(p.findFunction(p.functions->items[i]->name, 0) <= int32_t(i));
    }
  }

  // Walk every token, then try the skip and report operations from a few places.
  clearError(p);
  p.cursor = 0;
  uint32_t read = 0;
  while (p.nextToken()) ++read;
  check(read == p.tokenCount);

  const uint32_t starts[] = {0, p.tokenCount / 3, p.tokenCount / 2, p.tokenCount};
  for (uint32_t s : starts) {
    clearError(p);
    p.cursor = s;
    p.getStatementSource(out);
    p.reportMissingToken(98012903, u" for x()", u"right parenthesis", 1);
    p.reportMissingToken(98012903, u"found '%s' here", u"%s%d", 2);
    p.setError(p.errors, 1, u"%s %d %x");
    clearError(p);
    p.skipStatement(p.nextToken());
    check(p.cursor <= p.tokenCount);
    clearError(p);
    p.cursor = s;
    p.skipBlock(u')', u'(');
    check(p.cursor <= p.tokenCount);
  }

  QZProgramStore view;
  view.shareFrom(p);
  while (view.nextToken()) {
  }
  view.clear(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!data) size = 0;
  exercise(fromUtf8Lenient(data, size));
  exercise(fromUtf16Le(data, size));
  return 0;
}
