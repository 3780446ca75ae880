#include "core/strcut.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <locale.h>
#include <string>

#include "core/charclass.h"
#include "core/codepages.h"
#include "core/pathprocessorw.h"
#include "core/qzalloc.h"
#include "core/strsearch.h"

const char16_t* const htmlLanguageSuffixes[] = {
    u"dk", u"nl", u"en", u"ee", u"fr", u"de", u"el", u"he", u"it", u"ja", u"kr", u"nn",
    u"no", u"po", u"pt", u"pt-br", u"lu", u"ca", u"es", u"se", u"cz", u"ru", u"tw",
};
const size_t htmlLanguageSuffixCount = sizeof(htmlLanguageSuffixes) / sizeof(htmlLanguageSuffixes[0]);

namespace {

void emptyStore(StrStoreW& s) {
  if (s.buffer) {
    s.buffer[0] = 0;
    s.length = 0;
  }
}

void cutAt(StrStoreW& s, uint32_t at) {
  if (!s.buffer || at >= s.length) return;
  s.buffer[at] = 0;
  s.length = at;
}

const char16_t* skipWhite(const char16_t* p) {
  while (*p && isSystemWhiteSpace(*p)) ++p;
  return p;
}

// The extension after the last '.' of text, the search stopping at a separator as the flags say.
std::u16string extensionOf(std::u16string_view text, int flags) {
  for (size_t i = text.size(); i-- > 0;) {
    char16_t c = text[i];
    if (c == u'.') return std::u16string(text.substr(i + 1));
    if ((flags & 1) && c == u'/') break;
    if (!(flags & 1) && (flags & 2) && (c == u'/' || c == u'\\')) break;
  }
  return std::u16string();
}

bool isLanguageSuffix(const std::u16string& ext) {
  for (size_t i = 0; i < htmlLanguageSuffixCount; ++i)
    if (compareNoCase(ext.c_str(), htmlLanguageSuffixes[i]) == 0) return true;
  return false;
}

}  // namespace

// ---- Cutting ---------------------------------------------------------------------------------------------

bool StrStoreW::collapseSeparators(int which) {
  char16_t sep;
  if (which == 1)
    sep = u'\\';
  else if (which == 2)
    sep = u'/';
  else
    return false;
  uint32_t before = length;
  trim(0);
  bool changed = length != before;
  if (length < 2) return changed;
  // A scheme (a letter, then letters, digits, '+', '-' or '.') and ':' directly before "//": that
  // pair names an authority and is kept.
  uint32_t keepUpTo = 0;
  if (sep == u'/') {
    uint32_t i = 0;
    auto isAsciiLetter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    if (isAsciiLetter(buffer[0])) {
      i = 1;
      while (i < length && (isAsciiLetter(buffer[i]) || (buffer[i] >= u'0' && buffer[i] <= u'9') ||
                            buffer[i] == u'+' || buffer[i] == u'-' || buffer[i] == u'.'))
        ++i;
      if (i + 2 < length && buffer[i] == u':' && buffer[i + 1] == u'/' && buffer[i + 2] == u'/')
        keepUpTo = i + 3;
    }
  }
  uint32_t w = keepUpTo;
  for (uint32_t r = keepUpTo; r < length; ++r) {
    if (buffer[r] == sep && w > keepUpTo && buffer[w - 1] == sep) continue;
    buffer[w++] = buffer[r];
  }
  if (w != length) {
    length = w;
    buffer[w] = 0;
    changed = true;
  }
  return changed;
}

int StrStoreW::removeTrailingChar(char16_t ch) {
  if (!buffer || length == 0 || buffer[length - 1] != ch) return 0;
  cutAt(*this, length - 1);
  return 1;
}

int StrStoreW::removeSuffixNoCase(const char16_t* suffix) {
  size_t n = qzStrLen(suffix);
  if (n == 0 || n > length) return 0;
  if (compareNoCase(buffer + length - n, suffix) != 0) return 0;
  cutAt(*this, static_cast<uint32_t>(length - n));
  return static_cast<int>(n);
}

int StrStoreW::removeSuffixNoCase(const StrStoreW& suffix) {
  std::u16string copy = suffix.toU16String();  // suffix may be this store
  return removeSuffixNoCase(copy.c_str());
}

int StrStoreW::removeSuffixNoCase(const char16_t* suffix, int count) {
  if (qzStrLen(suffix) == 0 || count <= 0 || static_cast<uint32_t>(count) > length) return 0;
  if (compareNoCase(buffer + length - count, suffix) != 0) return 0;
  cutAt(*this, length - static_cast<uint32_t>(count));
  return count;
}

int StrStoreW::truncateAtChar(char16_t ch) {
  if (!buffer) return -1;
  for (uint32_t i = 0; i < length; ++i) {
    if (buffer[i] == ch) {
      cutAt(*this, i);
      return static_cast<int>(i);
    }
  }
  return -1;
}

int StrStoreW::truncateAtLastBackslash(int flags) {
  if (!buffer) return 0;
  for (uint32_t i = length; i-- > 0;) {
    if (buffer[i] == u'/') {
      cutAt(*this, (flags & 1) ? i : i + 1);
      return 1;
    }
  }
  return 0;
}

int StrStoreW::splitFragment(StrStoreW* fragment) {
  if (fragment) emptyStore(*fragment);
  if (!buffer) return 0;
  for (uint32_t i = length; i-- > 0;) {
    if (buffer[i] == u'#') {
      int removed = static_cast<int>(length - i);
      if (fragment && fragment != this) fragment->setStringAndStringLength(buffer + i, removed);
      cutAt(*this, i);
      return removed;
    }
  }
  return 0;
}

int StrStoreW::removeQuery() {
  if (!buffer) return 0;
  for (uint32_t i = length; i-- > 0;) {
    if (buffer[i] == u'/') return 0;
    if (buffer[i] == u'?') {
      int removed = static_cast<int>(length - i);
      cutAt(*this, i);
      return removed;
    }
  }
  return 0;
}

int StrStoreW::removeChars(int count, int flags) {
  if (!buffer || length == 0) return 0;
  if (flags & 2) {
    uint32_t skip = 0;
    while (skip < length && (buffer[skip] == u' ' || buffer[skip] == u'|')) ++skip;
    if (skip == 0 || skip == length) return 0;
    std::memmove(buffer, buffer + skip, (length - skip + 1) * sizeof(char16_t));
    length -= skip;
    return static_cast<int>(skip);
  }
  if (flags & 4) {
    if (count < 1) return 0;
    if (static_cast<uint32_t>(count) < length) {
      std::memmove(buffer, buffer + count, (length - count + 1) * sizeof(char16_t));
      length -= static_cast<uint32_t>(count);
      return count;
    }
    int old = static_cast<int>(length);
    cutAt(*this, 0);
    return old;
  }
  if (flags & 1) {
    if (count < 1) return 0;
    if (static_cast<uint32_t>(count) < length) {
      cutAt(*this, length - static_cast<uint32_t>(count));
      return count;
    }
    int old = static_cast<int>(length);
    cutAt(*this, 0);
    return old;
  }
  return 0;
}

void StrStoreW::substringInPlace(int first, int last) {
  if (!buffer || length == 0) return;
  if (first < 0) first = 0;
  if (last < 0 || static_cast<uint32_t>(last) >= length) last = static_cast<int>(length) - 1;
  if (first == 0) {
    cutAt(*this, static_cast<uint32_t>(last) + 1);
    return;
  }
  if (first > last) {
    cutAt(*this, 0);
    return;
  }
  StrStoreW part(0, static_cast<size_t>(last - first) + 2);
  part.append(buffer + first, last - first + 1);
  takeFieldsFrom(part);
}

void StrStoreW::shrinkToFit() {
  if (!buffer) return;
  if (length == 0) {
    freeBlock();
    buffer = nullptr;
    capacity = 0;
    return;
  }
  if (capacity == length + 1) return;
  if (textIsInline()) return;  // the units are part of the store's allocation: nothing to give back
  auto* block = resizedBlock(static_cast<size_t>(length) + 1);
  if (!block) return;  // the old block is still intact and usable
  buffer = block;
  capacity = length + 1;
}

// ---- Words and command lines -------------------------------------------------------------------------

StrStoreW& StrStoreW::takeFirstWord(StrStoreW& source, int flags) {
  source.trim(0);
  std::u16string text = source.toU16String();  // source may be this store
  size_t end = 0;
  bool quoted = false;
  while (end < text.size()) {
    char16_t c = text[end];
    if ((flags & 2) && c == u'"') {
      if (quoted) {
        ++end;  // the closing quote ends the word and belongs to it
        break;
      }
      quoted = true;
      ++end;
      continue;
    }
    if (isSystemWhiteSpace(c) && !(quoted && c == u' ')) break;
    ++end;
  }
  std::u16string word = text.substr(0, end);
  if ((flags & 4) && word.size() >= 2 && word[0] == u'"') {
    size_t close = word.find(u'"', 1);
    if (close != std::u16string::npos) word = word.substr(1, close - 1);
  }
  if (flags & 1) {
    std::u16string rest = text.substr(end);
    source.setStringAndStringLength(rest.c_str(), static_cast<int>(rest.size()));
  }
  setStringAndStringLength(word.c_str(), static_cast<int>(word.size()));
  if (word.empty()) emptyStore(*this);
  return *this;
}

int StrStoreW::removeWordAndValue(const char16_t* word, int flags) {
  const char16_t* text = c_str();
  int at = findNoCase(text, word);
  if (at < 0) return 1;
  const char16_t* found = text + at;
  const char16_t* start = found;
  if (start > text && start[-1] == u'"') --start;
  const char16_t* p = found;
  while (*p && !isSystemWhiteSpace(*p)) ++p;
  p = skipWhite(p);
  std::u16string before(text, static_cast<size_t>(start - text));
  if (!(flags & 1) && *p) {
    if (*p == u'"') {
      ++p;
      while (*p && *p != u'"') ++p;
      if (*p) ++p;
    } else {
      while (*p && !isSystemWhiteSpace(*p)) ++p;
      if (before.empty() || isSystemWhiteSpace(before.back())) p = skipWhite(p);
    }
  }
  std::u16string result = before + std::u16string(p);
  StrStoreW rebuilt(0, result.size() + 1);
  rebuilt.append(result.c_str(), static_cast<int>(result.size()));
  takeFieldsFrom(rebuilt);
  return 2;
}

int nextCommandToken(const char16_t** cursor, const char16_t** last, const char16_t** next) {
  if (last) *last = nullptr;
  if (next) *next = nullptr;
  if (!cursor || !*cursor) return -1;
  const char16_t* p = skipWhite(*cursor);
  *cursor = p;
  if (!*p) return -1;
  if (*p == u'"' || *p == u'\'') {
    const char16_t quote = *p++;
    *cursor = p;
    const char16_t* q = p;
    while (*q && *q != quote) ++q;
    if (last) *last = q - 1;
    if (!*q) {
      if (next) *next = q;
      return 2;
    }
    if (next) *next = q + 1;
    return 1;
  }
  const char16_t* q = p;
  while (*q && !isSystemWhiteSpace(*q)) ++q;
  if (last) *last = q - 1;
  if (next) *next = q;
  return 0;
}

bool parseDashOption(StrStoreW& commandLine, StrStoreW& name, StrStoreW& value, const char16_t* const* optionNames,
                     int flags) {
  emptyStore(name);
  emptyStore(value);
  if (commandLine.length == 0 || !optionNames) return false;
  std::u16string line = commandLine.toU16String();
  const char16_t* p = skipWhite(line.c_str());
  if (*p != u'-') return false;
  ++p;
  const char16_t* matched = nullptr;
  for (const char16_t* const* entry = optionNames; *entry && **entry; ++entry) {
    if (compareNoCaseN(p, *entry, qzStrLen(*entry)) == 0) {
      matched = *entry;
      break;
    }
  }
  if (!matched) return false;
  name.setString(matched);
  const char16_t* cursor = skipWhite(p + qzStrLen(matched));
  const char16_t* last = nullptr;
  const char16_t* next = nullptr;
  int kind = nextCommandToken(&cursor, &last, &next);
  if (kind < 0) {
    emptyStore(commandLine);
    return true;
  }
  if (last >= cursor) value.setStringAndStringLength(cursor, static_cast<int>(last - cursor + 1));
  const char16_t* rest = (flags & 1) ? skipWhite(next) : next;
  commandLine.setString(rest);
  return true;
}

// ---- Building texts ----------------------------------------------------------------------------------------

StrStoreW& StrStoreW::prepend(const char16_t* text) {
  if (!text) return *this;
  size_t n = qzStrLen(text);
  StrStoreW joined(0, n + length + 32);
  joined.append(text, static_cast<int>(n));
  joined.append(c_str(), static_cast<int>(length));
  takeFieldsFrom(joined);
  return *this;
}

StrStoreW& StrStoreW::appendRepeated(char16_t ch, int count) {
  if (count < 1) return *this;
  std::u16string run(static_cast<size_t>(count), ch);
  append(run.c_str(), count);
  return *this;
}

StrStoreW& StrStoreW::appendWithComma(const StrStoreW& item) {
  if (item.length == 0) return *this;
  std::u16string copy = item.toU16String();  // item may be this store
  if (length != 0 && !(length >= 2 && buffer[length - 2] == u',' && buffer[length - 1] == u' ')) append(u", ");
  append(copy.c_str(), static_cast<int>(copy.size()));
  return *this;
}

void formatDoubleInto(StrStoreW& out, double value, const char16_t* format) {
  // Accept text around exactly one floating-point conversion (flags, width, precision, 'l' or
  // 'L'); anything else would make printf read an argument that is not there.
  std::string narrow;
  int conversions = 0;
  bool valid = format != nullptr;
  for (const char16_t* p = format; valid && p && *p; ++p) {
    if (*p > 0x7E || *p < 0x20) {
      valid = false;
      break;
    }
    narrow.push_back(static_cast<char>(*p));
    if (*p != u'%') continue;
    ++p;
    if (*p == u'%') {
      narrow.push_back('%');
      continue;
    }
    while (*p && std::strchr("-+ #0", static_cast<char>(*p)) && *p < 0x80) narrow.push_back(static_cast<char>(*p++));
    while (*p >= u'0' && *p <= u'9') narrow.push_back(static_cast<char>(*p++));
    if (*p == u'.') {
      narrow.push_back('.');
      ++p;
      while (*p >= u'0' && *p <= u'9') narrow.push_back(static_cast<char>(*p++));
    }
    if (*p == u'l') ++p;
    else if (*p == u'L') ++p;
    if (!*p || !std::strchr("eEfFgGaA", static_cast<char>(*p)) || *p > 0x7F) {
      valid = false;
      break;
    }
    narrow.push_back(static_cast<char>(*p));
    ++conversions;
  }
  if (!valid || conversions != 1) {
    emptyStore(out);
    return;
  }
  char text[128];
  locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  locale_t previous = c ? uselocale(c) : static_cast<locale_t>(0);
  int n = std::snprintf(text, sizeof text, narrow.c_str(), value);
  if (c) {
    uselocale(previous);
    freelocale(c);
  }
  if (n < 0) {
    emptyStore(out);
    return;
  }
  std::u16string wide;
  for (size_t i = 0; text[i] && i < 65; ++i) wide.push_back(static_cast<unsigned char>(text[i]));
  out.setStringAndStringLength(wide.c_str(), static_cast<int>(wide.size()));
  if (wide.empty()) emptyStore(out);
}

StrStoreW pluralizeWord(const char16_t* word, int count) {
  StrStoreW out(0, 32);
  if (!word) return out;
  out.append(word);
  if (count != 1) out.append(u"s");
  return out;
}

// ---- File extensions --------------------------------------------------------------------------------------

StrStoreW& StrStoreW::getFileExtension(const StrStoreW& path, int flags) {
  std::u16string copy = path.toU16String();  // path may be this store
  emptyStore(*this);
  if (flags & 4) {
    StrStoreW name(0, copy.size() + 1);
    getUrlFileName(name, copy.c_str(), 1);
    StrStoreW withoutFragment(0, name.length + 1);
    setWithoutFragment(withoutFragment, name.c_str());
    copy = withoutFragment.toU16String();
  }
  std::u16string ext = extensionOf(copy, flags);
  if ((flags & 8) && !ext.empty() && isLanguageSuffix(ext)) {
    std::u16string_view rest(copy.data(), copy.size() - ext.size() - 1);
    std::u16string inner = extensionOf(rest, flags & ~8);
    if (!inner.empty()) ext = inner;
  }
  if (!ext.empty()) setStringAndStringLength(ext.c_str(), static_cast<int>(ext.size()));
  return *this;
}

StrStoreW addDefaultExtension(const char16_t* path, const char16_t* extension, int flags) {
  StrStoreW out(0, qzStrLen(path) + qzStrLen(extension) + 2);
  out.append(path);
  if (!extension || !*extension) return out;
  StrStoreW ext;
  ext.getFileExtension(out, 1);
  if (ext.length != 0) return out;
  if (flags & 1) {
    std::error_code ec;
    std::filesystem::path p(utf16ToUtf8(out.view()));
    if (!out.isEmpty() && std::filesystem::exists(p, ec) && !std::filesystem::is_directory(p, ec)) return out;
  }
  out.removeTrailingChar(u'.');
  out.append(u".");
  out.append(extension);
  return out;
}
