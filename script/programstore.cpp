#include "script/programstore.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <string>

#include "core/charclass.h"
#include "script/keywords.h"

// ---- QZScriptToken ----

QZTokenExtra::~QZTokenExtra() {
  delete intParams;
  delete chained;
}

QZScriptToken::~QZScriptToken() { releaseText(); delete extra(); }

QZTokenExtra& QZScriptToken::ensureExtra() {
  if (scanFlags & hasExtra) return *extra_;
  auto* made = new QZTokenExtra();
  made->text = text_;
  extra_ = made;
  scanFlags = scanFlags | hasExtra;
  return *made;
}

std::u16string QZScriptToken::constantNote(const QZScriptToken* token, std::u16string_view role) {
  if (!token || !token->isNamedConstant()) return {};
  const std::string number = std::to_string(token->value);
  std::u16string note = u" ('";
  note.append(token->text().view());
  note += u"' is the constant ";
  note.append(number.begin(), number.end());
  note += u", ";
  note.append(role);
  note += u")";
  return note;
}

uint32_t QZScriptToken::ownedCapacity(uint32_t length) {
  return length <= 8 ? 8 : std::bit_ceil(length);
}

void QZScriptToken::releaseText() noexcept {
  const char16_t*& at = textAddress();
  if (scanFlags & ownedText) delete[] at;
  at = nullptr;
  textLength_ = 0;
  scanFlags = scanFlags & ~ownedText;
}

void QZScriptToken::setText(const char16_t* buffer, uint32_t length) noexcept {
  releaseText();
  textAddress() = length ? buffer : nullptr;
  textLength_ = length;
}

void QZScriptToken::setOwnText(std::u16string_view text) {
  if (text.size() > UINT32_MAX / 2) throw std::bad_alloc();
  const auto length = static_cast<uint32_t>(text.size());
  char16_t* block = length ? new char16_t[ownedCapacity(length)] : nullptr;
  if (length) std::memcpy(block, text.data(), length * sizeof(char16_t));
  releaseText();
  textAddress() = block;
  textLength_ = length;
  if (block) scanFlags = scanFlags | ownedText;
}

void QZScriptToken::appendText(std::u16string_view more) {
  if (more.empty()) return;
  if (more.size() > UINT32_MAX / 2 - textLength_) throw std::bad_alloc();
  const auto length = static_cast<uint32_t>(textLength_ + more.size());
  const char16_t*& at = textAddress();
  if ((scanFlags & ownedText) && length <= ownedCapacity(textLength_)) {
    // The block is the token's own: const only for the readers of the text.
    std::memcpy(const_cast<char16_t*>(at) + textLength_, more.data(), more.size() * sizeof(char16_t));
    textLength_ = length;
    return;
  }
  char16_t* block = new char16_t[ownedCapacity(length)];
  if (textLength_) std::memcpy(block, at, textLength_ * sizeof(char16_t));
  std::memcpy(block + textLength_, more.data(), more.size() * sizeof(char16_t));
  releaseText();
  textAddress() = block;
  textLength_ = length;
  scanFlags = scanFlags | ownedText;
}

void QZScriptToken::copyPlainFields(QZScriptToken& to, const QZScriptToken& from) noexcept {
  to.attributes = from.attributes;
  to.isLiteral = from.isLiteral;
  to.isCallForm = from.isCallForm;
  to.sourceOffset = from.sourceOffset;
  to.code = from.code;
  to.value = from.value;
}

void QZScriptToken::copy(QZScriptToken& to, const QZScriptToken& from) {
  if (&to == &from) return;
  // Build the owned parts first, so that a failure leaves to as it was.
  QZTokenExtra* newExtra = nullptr;
  char16_t* newText = nullptr;
  const TokenText text = from.text();
  try {
    if (const QZTokenExtra* e = from.extra()) {
      newExtra = new QZTokenExtra();
      newExtra->floatValue = e->floatValue;
      if (e->intParams) newExtra->intParams = new IntStoreW(*e->intParams);
      if (e->chained) {
        newExtra->chained = new QZScriptToken();
        copy(*newExtra->chained, *e->chained);
      }
    }
    // A copy has a text of its own.
    if (text.length) {
      newText = new char16_t[ownedCapacity(text.length)];
      std::memcpy(newText, text.buffer, text.length * sizeof(char16_t));
    }
  } catch (...) {
    delete newExtra;
    throw;
  }
  to.reset();
  copyPlainFields(to, from);
  to.scanFlags = from.scanFlags & ~(ownedText | hasExtra);
  if (newExtra) {
    to.extra_ = newExtra;
    to.scanFlags = to.scanFlags | hasExtra;
  }
  to.textAddress() = newText;
  to.textLength_ = text.length;
  if (newText) to.scanFlags = to.scanFlags | ownedText;
}

void QZScriptToken::reset() noexcept {
  releaseText();
  delete extra();
  text_ = nullptr;
  textLength_ = 0;
  attributes = 0;
  scanFlags = 0;
  isLiteral = false;
  isCallForm = false;
  code = 1;
  sourceOffset = 0;
  value = 0;
}

void QZScriptToken::moveInto(QZScriptToken& to, QZScriptToken& from) noexcept {
  // The union holds either the text's address or the extra record, as hasExtra tells: copying
  // the pointer and the flags moves both.
  if (from.scanFlags & hasExtra) {
    to.extra_ = from.extra_;
  } else {
    to.text_ = from.text_;
  }
  to.textLength_ = from.textLength_;
  copyPlainFields(to, from);
  to.scanFlags = from.scanFlags;
  from.text_ = nullptr;
  from.textLength_ = 0;
  from.scanFlags = 0;
}

// A loaded program keeps one token for every word of its source.
static_assert(sizeof(void*) != 8 || sizeof(QZScriptToken) == 24, "a token takes 24 bytes");

// ---- QZProgramStore: building and releasing ----

QZProgramStore::~QZProgramStore() { clear(0); }

void QZProgramStore::deleteOwnedTokens() {
  if (tokens && (ownership & ownsTokens)) delete tokens;
  tokens = nullptr;
  tokenBase_ = nullptr;
  packBase_ = nullptr;
  for (QZScriptToken* pack : packs_) delete[] pack;
  packs_.clear();
  firstPackCapacity_ = 0;
  packs_.shrink_to_fit();
  tokenTexts_.clear();
  tokenTexts_.shrink_to_fit();
  tokenTextsNext_ = nullptr;
  tokenTextsFree_ = 0;
}

QZScriptToken* QZProgramStore::appendSlot() {
  const uint32_t i = tokenCount;
  if (i < kPackTokens) {
    // The first pack starts small and doubles up to a whole pack, so that a short program (an
    // eval text, a statement run once) asks for no more than it takes.
    if (i == firstPackCapacity_) {
      const uint32_t capacity = i == 0 ? 16 : std::min(i * 2, kPackTokens);
      QZScriptToken* grown = new QZScriptToken[capacity];
      if (i == 0) {
        try {
          packs_.push_back(grown);
        } catch (...) {
          delete[] grown;
          throw;
        }
      } else {
        QZScriptToken* old = packs_[0];
        for (uint32_t j = 0; j < i; ++j) QZScriptToken::moveInto(grown[j], old[j]);
        delete[] old;
        packs_[0] = grown;
      }
      firstPackCapacity_ = capacity;
      packBase_ = packs_.data();
    }
  } else if ((i & (kPackTokens - 1)) == 0) {
    packs_.reserve(packs_.size() + 1);
    packs_.push_back(new QZScriptToken[kPackTokens]);
    packBase_ = packs_.data();
  }
  ++tokenCount;
  return packs_[i >> kPackShift] + (i & (kPackTokens - 1));
}

void QZProgramStore::emptySlot(QZScriptToken& t) noexcept {
  t.reset();
  t.scanFlags = QZScriptToken::removedSlot;
}

void QZProgramStore::trimPacks() {
  const uint32_t used = (tokenCount + kPackTokens - 1) >> kPackShift;
  while (packs_.size() > used) {
    delete[] packs_.back();
    packs_.pop_back();
  }
  // The last pack cut to its tokens where it holds room for more, so that a program takes no more
  // than its tokens. The cut only saves memory: where the heap refuses the smaller pack (the memory
  // is used up), the pack is kept as it is and the program loads all the same.
  const uint32_t capacity = packs_.size() == 1 ? firstPackCapacity_ : kPackTokens;
  const uint32_t last = tokenCount - (used > 0 ? (used - 1) << kPackShift : 0);
  QZScriptToken* cut = !packs_.empty() && last < capacity ? new (std::nothrow) QZScriptToken[last] : nullptr;
  if (cut) {
    QZScriptToken* pack = packs_.back();
    for (uint32_t i = 0; i < last; ++i) QZScriptToken::moveInto(cut[i], pack[i]);
    delete[] pack;
    packs_.back() = cut;
    if (packs_.size() == 1) firstPackCapacity_ = last;
  }
  packs_.shrink_to_fit();
  packBase_ = packs_.empty() ? nullptr : packs_.data();
  tokenBase_ = packs_.size() == 1 ? packs_[0] : nullptr;
}

const QZScriptToken* QZProgramStore::liveTokenAt(uint32_t i) const {
  if (!packBase_ && !tokenBase_) return (tokens && i < tokens->inarray) ? tokens->items[i] : nullptr;
  const QZScriptToken* t = tokenAt(i);
  return t && !(t->scanFlags & QZScriptToken::removedSlot) ? t : nullptr;
}

void QZProgramStore::keepTokenText(QZScriptToken& t) {
  if (!(t.scanFlags & QZScriptToken::ownedText)) return;
  // Blocks of 4096 units (8 KB), or of the one text where it is longer.
  constexpr uint32_t kBlockUnits = 4096;
  const TokenText text = t.text();
  const uint32_t length = text.length;
  if (length > tokenTextsFree_) {
    const uint32_t units = std::max(kBlockUnits, length);
    tokenTexts_.reserve(tokenTexts_.size() + 1);
    tokenTexts_.emplace_back(new char16_t[units]);
    tokenTextsNext_ = tokenTexts_.back().get();
    tokenTextsFree_ = units;
  }
  char16_t* at = tokenTextsNext_;
  std::memcpy(at, text.buffer, length * sizeof(char16_t));
  t.setText(at, length);
  tokenTextsNext_ += length;
  tokenTextsFree_ -= length;
}

void QZProgramStore::clear(uint32_t flags) {
  compiled.reset();
  deleteOwnedTokens();
  if (errors && (ownership & ownsErrors) && !(flags & 1)) {
    delete errors;
    errors = nullptr;
  }
  if (functions && (ownership & ownsFunctionTable)) delete functions;
  functions = nullptr;
  if (source && (ownership & ownsSource)) delete source;
  source = nullptr;
}

QZProgramStore& QZProgramStore::shareFrom(const QZProgramStore& other) {
  if (&other == this) return *this;
  clear(1);
  cursor = 0;
  tokens = other.tokens;
  tokenBase_ = other.tokenBase_;
  packBase_ = other.packBase_;
  functions = other.functions;
  source = other.source;
  tokenCount = other.tokenCount;
  compiled = other.compiled;
  ownership = (other.ownership & ~uint32_t(ownsTokens | ownsErrors | ownsFunctionTable | ownsSource)) |
              (ownership & ownsErrors);
  return *this;
}

void QZProgramStore::tokenize(const StrStoreW& text, uint32_t flags) {
  if (!errors) {
    errors = new ErrorStoreW();
    ownership |= ownsErrors;
  }
  compiled.reset();
  deleteOwnedTokens();
  // The tokens lie in packs (appendSlot); the list of pointers stays empty.
  tokens = new TokenArray(false);
  ownership |= ownsTokens;
  cursor = 0;
  tokenCount = 0;
  errorOffset = kNoErrorOffset;
  delete errors->message;
  errors->message = nullptr;
  errors->code = 0;
  errors->isSet = false;

  if (source && (ownership & ownsSource)) delete source;
  source = nullptr;
  ownership &= ~uint32_t(ownsSource);

  if (text.buffer) {
    source = new StrStoreW(text);
    ownership |= ownsSource;
    QZScanSource src;
    src.text = source;
    src.scanPos = 0;
    for (;;) {
      QZScriptToken* token = appendSlot();
      for (char16_t c = src.at(src.scanPos); c == u'\t' || c == u'\n' || c == u'\r' || c == u' ';
           c = src.at(src.scanPos))
        ++src.scanPos;
      token->sourceOffset = src.scanPos;
      bool ok = scanToken(*token, nullptr, src, errors);
      keepTokenText(*token);
      if (!ok && errors->isSet && errorOffset == kNoErrorOffset) errorOffset = token->sourceOffset;
      if (!ok || errors->isSet || (token->scanFlags & QZScriptToken::lastToken)) break;
    }

    tokenize_Classify();
    if (!hasError() && tokenCount > 0) {
      tokenize_NegativeLiterals();
      tokenize_Mark();
    }
  }

  tokenize_Compact();
  trimPacks();
  tokenize_Resolve();

  if ((flags & buildFunctionTable) && !hasError()) buildFunctionTableNow();
}

void QZProgramStore::buildFunctionTableNow() {
  if (functions && (ownership & ownsFunctionTable)) delete functions;
  functions = nullptr;
  functions = new FunctionTable(true);
  ownership |= ownsFunctionTable;
  for (uint32_t i = 0; i + 1 < tokenCount; ++i) {
    QZScriptToken* t = tokenAt(i);
    if (!t || t->code != qzcode::kwFunction) continue;
    // A constant is read as its number wherever it stands, so a function of that name could
    // never be called.
    if (const QZScriptToken* name = tokenAt(i + 1); name && name->isNamedConstant()) {
      const std::string number = std::to_string(name->value);
      std::u16string text = u"function name '" + std::u16string(name->text().view()) + u"' is the constant ";
      text.append(number.begin(), number.end());
      text += u" and cannot name a function";
      setErrorAt(errors, errConstantFunctionName, text.c_str(), name);
      return;
    }
    auto* entry = new FunctionEntry();
    try {
      entry->name = tokenAt(i + 1)->text();
      entry->bodyIndex = i + 2;
      const QZScriptToken* open = tokenAt(i + 2);
      const QZScriptToken* close = tokenAt(i + 3);
      entry->emptyHeader = i + 4 < tokenCount && open && open->code == qzcode::openParen && close &&
                           close->code == qzcode::closeParen;
      functions->add(entry);
    } catch (...) {
      delete entry;
      throw;
    }
  }
}

int32_t QZProgramStore::findFunction(std::u16string_view name, uint32_t from) const {
  if (!functions) return -1;
  for (uint32_t i = from; i < functions->inarray; ++i) {
    const FunctionEntry* e = functions->items[i];
    if (e && e->name.length == name.size() && e->name.view() == name) return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t QZProgramStore::findFunction(const char16_t* name, uint32_t from) const {
  return name ? findFunction(std::u16string_view(name), from) : -1;
}

int32_t QZProgramStore::findFunction(const StrStoreW& name, uint32_t from) const {
  return findFunction(name.view(), from);
}

// ---- Cursor and error reporting ----

void QZProgramStore::recordError(ErrorStoreW* record, int32_t code, const std::u16string& text) {
  if (!record) return;
  // Passed as the argument of "%s" so that "%" in script text is never read as a format.
  record->setErrorEx(code, u"%s", text.c_str());
}

QZScriptToken* QZProgramStore::noMoreTokens() {
  if (errors) recordError(errors, errNoMoreTokens, u"no more program tokens");
  return nullptr;
}

void QZProgramStore::throwNoMoreTokens() {
  noMoreTokens();
  if (!errors) throw QZPrgStore_NoMoreTokens_Exception(u"2013101802");
  throw QZPrgStore_NoMoreTokens_Exception(errors->getMessage()->toU16String());
}

QZScriptToken* QZProgramStore::excerptTokenAtCursor() const {
  if (cursor < tokenCount) return tokenAt(cursor);
  return cursor > 0 ? tokenAt(tokenCount > 0 ? tokenCount - 1 : 0) : nullptr;
}

void QZProgramStore::getSourceContext(StrStoreW& out, const QZScriptToken* token, uint32_t flags) const {
  out.setStringAndStringLength(u"", 0);
  if (!token) token = liveTokenAt(cursor > 0 ? cursor - 1 : 0);
  if (!source || !token) return;
  uint32_t count = token->text().length + ((token->scanFlags & QZScriptToken::isString) ? 2u : 0u);
  // Offsets and lengths come from this source (a joined string literal may reach past its end);
  // the marked range is clamped to the text.
  uint32_t start = std::min(token->sourceOffset, source->length);
  count = std::min(count, source->length - start);
  StrStoreW excerpt(0, size_t(0));
  formatSourceExcerpt(*source, excerpt, start, count);
  if (flags & 1) {
    out.setString(u" (source: ...");
    out += excerpt;
    out.append(u"...)");
  } else {
    out.takeFieldsFrom(excerpt);
  }
}

namespace {

constexpr uint32_t kExcerptContext = 40;

bool isPairAt(std::u16string_view text, size_t i) {
  return U16_IS_LEAD(text[i]) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1]);
}

// Whether a character shows as itself in an excerpt: it prints, and it is neither a blank other
// than the plain space (a no-break space looks like one), nor a line or paragraph separator, nor a
// character that is drawn as nothing (zero-width and direction marks, variation selectors, ...).
bool showsInExcerpt(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return true;
  if (!isPrintableChar(c)) return false;
  const UChar32 u = static_cast<UChar32>(c);
  if (U_GET_GC_MASK(u) & (U_GC_ZS_MASK | U_GC_ZL_MASK | U_GC_ZP_MASK)) return false;
  return !u_hasBinaryProperty(u, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

// Context beside the mark: line breaks (the Unicode line and paragraph separators too) become
// blanks, other characters that do not print are left out; characters beyond the Basic
// Multilingual Plane stay whole.
void appendContext(std::u16string& out, std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;  // CR LF gives one blank
    if (c == u'\r' || c == u'\n' || c == 0x2028 || c == 0x2029) {
      out += u' ';
    } else if (isPairAt(text, i)) {
      if (isPrintableChar(U16_GET_SUPPLEMENTARY(c, text[i + 1]))) out.append(text.substr(i, 2));
      ++i;
    } else if (!U16_IS_SURROGATE(c) && isPrintableChar(c)) {
      out += c;
    }
  }
}

// The marked characters: whatever would not show as itself (see showsInExcerpt) is written as an
// escape, so that the excerpt names the character and stays on one line.
void appendMarked(std::u16string& out, std::u16string_view text) {
  static const char16_t kHex[] = u"0123456789ABCDEF";
  auto escapeUnit = [&](char16_t c) {
    out += u"\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (isPairAt(text, i)) {
      if (showsInExcerpt(U16_GET_SUPPLEMENTARY(c, text[i + 1]))) {
        out.append(text.substr(i, 2));
      } else {
        escapeUnit(c);
        escapeUnit(text[i + 1]);
      }
      ++i;
      continue;
    }
    if (!U16_IS_SURROGATE(c) && showsInExcerpt(c)) {
      out += c;
      continue;
    }
    switch (c) {
      case u'\b': out += u"\\b"; break;
      case u'\t': out += u"\\t"; break;
      case u'\n': out += u"\\n"; break;
      case u'\v': out += u"\\v"; break;
      case u'\f': out += u"\\f"; break;
      case u'\r': out += u"\\r"; break;
      default: escapeUnit(c); break;
    }
  }
}

}  // namespace

void QZProgramStore::formatSourceExcerpt(const StrStoreW& source, StrStoreW& out, uint32_t start, uint32_t count) {
  const std::u16string_view text = source.view();
  start = std::min<uint32_t>(start, static_cast<uint32_t>(text.size()));
  count = std::min<uint32_t>(count, static_cast<uint32_t>(text.size()) - start);
  const uint32_t from = start > kExcerptContext ? start - kExcerptContext : 0;
  const uint32_t end = start + count;
  std::u16string result;
  appendContext(result, text.substr(from, start - from));
  result += u" [[[ ";
  appendMarked(result, text.substr(start, count));
  result += u" ]]] ";
  appendContext(result, text.substr(end, kExcerptContext));
  out.setStringAndStringLength(result.data(), static_cast<int>(result.size()));
}

void QZProgramStore::setError(ErrorStoreW* record, int32_t code, const char16_t* text) {
  setErrorAt(record, code, text, nullptr);
}

void QZProgramStore::setErrorAt(ErrorStoreW* record, int32_t code, const char16_t* text, const QZScriptToken* token) {
  if (errorOffset == kNoErrorOffset) {
    const QZScriptToken* at = token ? token : liveTokenAt(cursor > 0 ? cursor - 1 : 0);
    if (at) errorOffset = at->sourceOffset;
  }
  std::u16string message = text ? text : u"";
  StrStoreW excerpt(0, size_t(0));
  getSourceContext(excerpt, token, 1);
  message.append(excerpt.view());
  recordError(record, code, message);
}

bool QZProgramStore::reportMissingToken(int32_t code, const char16_t* context, const char16_t* expected,
                                        uint32_t mode) {
  std::u16string ctx = context ? context : u"";
  std::u16string exp = expected ? expected : u"";
  StrStoreW excerpt(0, size_t(0));
  const QZScriptToken* shown = excerptTokenAtCursor();
  getSourceContext(excerpt, shown, 1);
  if (errorOffset == kNoErrorOffset && shown && (mode & 3)) errorOffset = shown->sourceOffset;
  std::u16string message;
  if (mode & 1) {
    QZScriptToken* found = cursor < tokenCount ? tokenAt(cursor) : nullptr;
    message = u"misplaced or missing " + exp + u" where token '";
    message += found ? std::u16string(found->text().view()) : std::u16string(u"(na)");
    message += u"' found" + ctx;
  } else if (mode & 2) {
    // Only the placeholder is filled; the rest of the text is copied as it is.
    size_t at = ctx.find(u"%s");
    message = at == std::u16string::npos ? ctx : ctx.substr(0, at) + exp + ctx.substr(at + 2);
  } else {
    return false;
  }
  message.append(excerpt.view());
  recordError(errors, code, message);
  return false;
}

void QZProgramStore::getStatementSource(StrStoreW& out) const {
  out.setStringAndStringLength(u"", 0);
  if (cursor == 0 || !source || cursor > tokenCount) return;
  const QZScriptToken* last = tokenAt(cursor - 1);
  if (!last) return;
  uint32_t startIndex = 1;
  for (uint32_t k = cursor - 1; k >= 1; --k) {
    const QZScriptToken* t = tokenAt(k);
    if (t && t->code == qzcode::sigil) {
      startIndex = k + 1;
      break;
    }
  }
  const QZScriptToken* first = tokenAt(startIndex);
  if (!first) return;
  uint64_t span = last->text().length + ((last->scanFlags & QZScriptToken::isString) ? 2u : 0u);
  if (span == 0 || first->sourceOffset >= source->length) return;
  uint64_t lastChar = std::min<uint64_t>(uint64_t(last->sourceOffset) + span - 1, source->length - 1);
  if (lastChar < first->sourceOffset) return;
  source->substringFiltered(&out, static_cast<int>(first->sourceOffset), static_cast<int>(lastChar));
}

// ---- Skipping ----

void QZProgramStore::skipStatement(QZScriptToken* first) {
  guardedCall(u"2011041184: ", [&] {
    if (!first) return;
    if (first->scanFlags & QZScriptToken::isString) {
      reportMissingToken(errStringWhereBlockExpected, u"found token '%s' where { expected to start a statement block",
                         std::u16string(first->text().view()).c_str(), 2);
      return;
    }
    int32_t depth = 0;
    for (QZScriptToken* t = first;;) {
      if (t->code == qzcode::closeParen) {
        if (depth > 0) --depth;
      } else if (t->code == qzcode::openParen) {
        ++depth;
      } else if (t->code == qzcode::semicolon && depth == 0) {
        return;
      }
      t = nextToken();
      if (!t) {
        std::string d = std::to_string(depth);
        recordError(errors, errSkipStatementEnd,
                    u"can't find end of skipped single statement; looking for ';'; inpar is " +
                        std::u16string(d.begin(), d.end()));
        return;
      }
    }
  });
}

void QZProgramStore::skipBlock(char16_t closeChar, char16_t openChar) {
  guardedCall(u"2011041186: ", [&] {
    // The marks are told by their token codes, so a string literal is never one. A nested
    // stretch whose partner the tokenizer recorded is passed over whole: a ")" or "}" inside it
    // belongs to it, also where its own "(" was removed after a built-in's name.
    const int32_t closeCode = closeChar == u')' ? qzcode::closeParen : qzcode::closeBrace;
    const int32_t openCode = openChar == u'(' ? qzcode::openParen : qzcode::openBrace;
    const bool parens = closeCode == qzcode::closeParen;
    int32_t depth = 1;
    for (;;) {
      QZScriptToken* t = nextToken();
      if (!t) {
        std::u16string text = u"ran out of tokens trying to skip a block looking for '";
        text.push_back(closeChar);
        text += u"'";
        recordError(errors, errSkipBlockEnd, text);
        return;
      }
      if (t->code == closeCode) {
        if (--depth == 0) return;
        continue;
      }
      const uint32_t at = cursor - 1;
      if (parens) {
        if (const uint32_t after = afterParenthesised(at)) {
          cursor = after;
          continue;
        }
        // A built-in that lost its "(" without a recorded partner still opens a stretch.
        if (qzcode::isCallFormBuiltin(t->code) && t->isCallForm) ++depth;
      } else if (t->code == openCode && (t->attributes & QZScriptToken::linked) && t->value > int32_t(at) &&
                 uint32_t(t->value) < tokenCount) {
        cursor = uint32_t(t->value) + 1;
        continue;
      }
      if (t->code == openCode) ++depth;
    }
  });
}

uint32_t QZProgramStore::afterParenthesised(uint32_t i) const {
  const QZScriptToken* t = tokenAt(i);
  if (!t) return 0;
  const bool opens = (t->code == qzcode::openParen && (t->attributes & QZScriptToken::linked)) ||
                     (t->attributes & QZScriptToken::closesArguments);
  if (!opens || t->value <= int32_t(i) || uint32_t(t->value) >= tokenCount) return 0;
  return uint32_t(t->value) + 1;
}
