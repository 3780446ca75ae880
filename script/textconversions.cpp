#include "script/textconversions.h"

#include <string>

#include "core/charclass.h"
#include "core/stringarraystorew.h"
#include "core/strsearch.h"
#include "core/textencodings.h"
#include "script/valuehelpers.h"
#include "script/variablearraystore.h"

using namespace scriptvalue;

namespace {

void setView(StrStoreW& out, std::u16string_view text) {
  out.setStringAndStringLength(text.empty() ? u"" : text.data(), static_cast<int>(text.size()));
}

void lowerUnits(StrStoreW& s) {
  for (uint32_t i = 0; i < s.length; ++i) s.buffer[i] = toLowerCaseUnit(s.buffer[i]);
}

// Mode 6: trim, then, when a run of two or more of the five ASCII blanks is left, every run of
// them becomes one space.
void tidyWhiteSpace(StrStoreW& s) {
  if (s.length && isAsciiTrimSpace(s.buffer[0])) {
    std::u16string_view v = s.view();
    size_t k = 0;
    while (k < v.size() && isWideSpace(v[k])) ++k;
    setView(s, std::u16string(v.substr(k)));
  }
  if (s.length && isAsciiTrimSpace(s.buffer[s.length - 1])) {
    std::u16string_view v = s.view();
    size_t k = v.size();
    while (k > 0 && isWideSpace(v[k - 1])) --k;
    setView(s, std::u16string(v.substr(0, k)));
  }
  std::u16string_view v = s.view();
  bool longRun = false;
  for (size_t i = 0; i + 1 < v.size() && !longRun; ++i) longRun = isAsciiTrimSpace(v[i]) && isAsciiTrimSpace(v[i + 1]);
  if (!longRun) return;
  std::u16string out;
  for (size_t i = 0; i < v.size();) {
    if (isAsciiTrimSpace(v[i])) {
      out.push_back(u' ');
      while (i < v.size() && isAsciiTrimSpace(v[i])) ++i;
    } else {
      out.push_back(v[i++]);
    }
  }
  setView(s, out);
}

}  // namespace

void decodeUrlText(StrStoreW& text) {
  const std::u16string all = text.toU16String();
  if (all.find(u"%00") == std::u16string::npos) {
    text.urlDecode(0);
    return;
  }
  // Each stretch between "%00" escapes is decoded on its own; the escapes stay.
  std::u16string out;
  for (size_t start = 0;;) {
    const size_t at = all.find(u"%00", start);
    StrStoreW piece(std::u16string_view(all).substr(start, at == std::u16string::npos ? std::u16string::npos : at - start));
    piece.urlDecode(0);
    out.append(piece.view());
    if (at == std::u16string::npos) break;
    out += u"%00";
    start = at + 3;
  }
  setView(text, out);
}

void convertStringRP(StrStoreW& out, uint32_t flags, const StrStoreW& source) {
  out = source;
  if (flags & 0x1) out.decodeCharacterReferences(0);
  if (flags & 0x20) decodeUrlText(out);
  if (flags & 0x2) {
    StrStoreW target(0, size_t(0));
    if (extractScriptLinkTarget(out.c_str(), &target, 2)) {
      out = target;
    } else {
      out.setStringAndStringLength(u"", 0);
    }
  }
  if (flags & 0x4) {
    const int at = findNoCase(out.c_str(), u"charset=");
    if (at >= 0 && static_cast<uint32_t>(at) + 8 <= out.length) {
      setView(out, std::u16string(out.view().substr(static_cast<size_t>(at) + 8)));
    } else {
      out.setStringAndStringLength(u"", 0);
    }
  }
  if (flags & 0x8) out.collapseWhiteSpace(0);
  if (flags & 0x10) out.replaceAll(u" ", u"");
  if (flags & 0x10000) out.trim(0);
}

void convertStringExRP(StrStoreW& out, int32_t mode, const StrStoreW& source, uint32_t flags) {
  out = source;
  switch (mode) {
    case 1: out.keepLetters(); break;
    case 2: out.keepLettersAndDigits(); break;
    case 3: {
      StrStoreW extension(0, size_t(0));
      extension.getFileExtension(source, 6);
      out = extension;
      break;
    }
    case 4: {
      std::u16string lower = source.toU16String();
      for (char16_t& c : lower) c = toLowerCaseUnit(c);
      if (lower == u"all") {
        out.setString(u", like style=\"clear: both\"");
      } else if (lower == u"none" || lower == u"left" || lower == u"right") {
        setView(out, u", like style=\"clear: " + lower + u"\"");
      } else {
        out.setStringAndStringLength(u"", 0);
      }
      break;
    }
    case 5:
      out.truncateAtChar(u',');
      out.truncateAtChar(u'?');
      break;
    case 6: tidyWhiteSpace(out); break;
    default: break;
  }
  if (flags & 1) out.trim(0);
  if (flags & 2) lowerUnits(out);
}

namespace {

// Calls piece(view) for each piece of text between occurrences of separator, as
// StringArrayStoreW::split cuts them: with dropEmpty (split flags 3) a run of separators counts as
// one and empty pieces are left out; without it (flags 0) every piece counts, empty ones too. A
// separator of 0 makes the whole text the one piece.
template <class F>
void forEachPiece(std::u16string_view text, char16_t separator, bool dropEmpty, F&& piece) {
  if (separator == 0) {
    if (!(dropEmpty && text.empty())) piece(text);
    return;
  }
  const char16_t* units = text.data();
  const size_t n = text.size();
  size_t from = 0;
  for (;;) {
    if (dropEmpty)
      while (from < n && units[from] == separator) ++from;
    size_t to = from;
    while (to < n && units[to] != separator) ++to;
    if (!(dropEmpty && to == from)) piece(std::u16string_view(units + from, to - from));
    if (to == n) return;
    from = to + 1;
  }
}

}  // namespace

bool dissectRP(VariableStore& target, int32_t mode, char16_t separator, const StrStoreW& text, ErrorStoreW* detail,
               uint32_t flags) {
  if (mode < 1 || mode > 7) return true;
  char16_t cut = 0;
  switch (mode) {
    case 1: cut = u'&'; break;
    case 2: cut = u' '; break;
    case 3: case 4: cut = u','; break;
    case 5: cut = u';'; break;
    case 7: cut = separator; break;
    default: break;
  }
  const bool dropEmpty = mode != 3 && mode != 7;
  // The text as split sees it: up to its first U+0000.
  const std::u16string_view whole(text.c_str());
  const bool list = mode == 2 || mode == 3 || mode == 7;
  const bool splits = !(mode == 7 && separator == 0);

  // The pieces are measured before any is stored, so that a text of more pieces than an array
  // may hold is refused at once, before it takes the memory for them.
  TextPieces::Measure measure;
  if (splits) forEachPiece(whole, cut, dropEmpty, [&](std::u16string_view piece) { measure.add(piece); });
  if (measure.count > kMaxDissectPieces) return false;

  if (list) {
    // The array holds the pieces as one compact copy of their units, made into elements only
    // when the array is changed (see VariableArrayStore::holdsPieces).
    target.setType(VariableStore::typeArray);
    if (measure.count == 0) return true;
    std::unique_ptr<TextPieces> pieces = TextPieces::make(measure);
    forEachPiece(whole, cut, dropEmpty, [&](std::u16string_view piece) { pieces->append(piece); });
    target.array->holdPieces(std::move(pieces));
    return true;
  }

  StringArrayStoreW pieces;
  pieces.split(text.c_str(), cut, 3);
  if (mode >= 4 && mode <= 6) pieces.trimAll();
  for (uint32_t i = 0; i < pieces.inarray; ++i) {
    const StringArrayItemW* item = pieces.items[i];
    const std::u16string_view piece = item ? item->text.view() : std::u16string_view();
    const size_t eq = piece.find(u'=');
    const bool hasValue = eq != std::u16string_view::npos && eq > 0;
    VariableStore key = VariableStore::fromString(hasValue ? piece.substr(0, eq) : piece);
    if (detail && target.isArray() && key.text && target.array->findKeyText(nullptr, *key.text)) {
      std::u16string message = (flags & 1) ? u"the \"" : u"\"";
      message.append(key.stringView());
      message += (flags & 1) ? u"\" property was used more than once" : u"\" used more than once";
      detail->setError(0, message.c_str());
    }
    if (VariableStore* element = target.getElementByKey(key, false)) {
      if (hasValue) {
        element->setUnicodeStringValue(piece.substr(eq + 1));
      } else {
        element->setUndefined();
      }
    }
  }
  return true;
}

int32_t addValueRP(SymbolValueStoreW& globals, const StrStoreW& name, const StrStoreW& text, uint32_t flags) {
  if ((flags & 1) && text.length == 0) return -1;
  VariableStore& v = globals.getOrAddValueText(name)->value;
  if (!v.isArray()) v.setType(VariableStore::typeArray);
  const uint32_t index = v.array->length;
  v.getElementAt(index)->setUnicodeStringValue(text.view());
  return static_cast<int32_t>(index);
}
