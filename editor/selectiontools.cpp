#include "editor/selectiontools.h"

#include "core/filestorew.h"
#include "core/markup.h"
#include "core/strcut.h"
#include "core/strstorew.h"

namespace {

std::u16string decimal(uint32_t n) {
  std::u16string out;
  for (char c : std::to_string(n)) out.push_back(static_cast<char16_t>(c));
  return out;
}

// "<n><word>[s]<tail>": the word gets an "s" unless n is 1.
std::u16string countText(uint32_t n, const char16_t* word, const char16_t* tail) {
  return decimal(n) + pluralizeWord(word, n == 1 ? 1 : 2).toU16String() + tail;
}

SelectionToolResult counted(StrStoreW& copy, int n, const char16_t* word, const char16_t* tail,
                            const char16_t* none) {
  SelectionToolResult result;
  if (n > 0) {
    result.write = true;
    result.text = copy.toU16String();
    result.status = countText(static_cast<uint32_t>(n), word, tail);
  } else {
    result.status = none;
  }
  return result;
}

SelectionToolResult written(StrStoreW& copy, std::u16string status) {
  SelectionToolResult result;
  result.write = true;
  result.text = copy.toU16String();
  result.status = std::move(status);
  return result;
}

// Replaces from by to in passes until a pass finds none; the sum of the replacements.
int replaceUntilNone(StrStoreW& copy, const char16_t* from, const char16_t* to) {
  int total = 0;
  for (int n; (n = copy.replaceAll(from, to)) > 0;) total += n;
  return total;
}

int joinLines(StrStoreW& copy) {
  const char16_t* lineBreak = copy.view().find(u"\r\n") != std::u16string_view::npos ? u"\r\n" : u"\n";
  const bool finalBreak = copy.endsWith(lineBreak) == 1;
  if (finalBreak) copy.setStringLength(copy.length - static_cast<uint32_t>(qzStrLen(lineBreak)) + 1);
  const int n = copy.replaceAll(lineBreak, u" ");
  if (finalBreak) copy.append(lineBreak);
  return n;
}

int removeDuplicateLines(StrStoreW& copy) {
  const bool finalBreak = copy.endsWith(u"\r\n") == 1;
  FileStoreW store;
  auto* text = new StrStoreW(copy.view());
  store.addText(&text, 0);
  const unsigned removed = store.removeDuplicateLines();
  store.getText(copy, 3);
  if (finalBreak) copy.append(u"\r\n");
  return static_cast<int>(removed);
}

// Each UTF-16 unit of the text as a decimal character reference "&#n;" (a surrogate pair gives
// two); with nonAsciiOnly, units below U+0080 stay as they are, except NUL, which is dropped. The
// result is ASCII, written in one pass as bytes into a string sized beforehand: over a selection of
// megabytes it is several times its size, and building it from small pieces, or as UTF-16 to be
// converted for the editor afterwards, took most of the tool's time.
std::string numericReferences(std::u16string_view text, bool nonAsciiOnly, int* count) {
  auto digits = [](char16_t c) -> size_t { return c < 10 ? 1 : c < 100 ? 2 : c < 1000 ? 3 : c < 10000 ? 4 : 5; };
  size_t size = 0;
  int references = 0;
  for (const char16_t c : text) {
    if (nonAsciiOnly && c < 0x80) {
      size += c != 0;
      continue;
    }
    size += 3 + digits(c);
    ++references;
  }
  std::string out(size, '\0');
  char* to = out.data();
  for (const char16_t c : text) {
    if (nonAsciiOnly && c < 0x80) {
      if (c != 0) *to++ = static_cast<char>(c);
      continue;
    }
    *to++ = '&';
    *to++ = '#';
    const size_t n = digits(c);
    unsigned value = c;
    for (size_t k = n; k-- > 0; value /= 10) to[k] = static_cast<char>('0' + value % 10);
    to += n;
    *to++ = ';';
  }
  *count = references;
  return out;
}

// Change All (Non-ASCII) to References: the text and its count in the status text.
SelectionToolResult referencesResult(std::u16string_view selected, bool nonAsciiOnly) {
  SelectionToolResult result;
  int n = 0;
  std::string text = numericReferences(selected, nonAsciiOnly, &n);
  if (n == 0) {
    result.status = u"No characters were changed to character references.";
    return result;
  }
  result.write = true;
  result.inAscii = true;
  result.ascii = std::move(text);
  result.status = n == 1 ? u"1 character was changed to a character reference."
                         : decimal(static_cast<uint32_t>(n)) + u" characters were changed to character references.";
  return result;
}

}  // namespace

const char16_t* emptySelectionText(SelectionTool tool) {
  switch (tool) {
    case SelectionTool::UrlEncode: return u"Nothing to URL encode.";
    case SelectionTool::UrlDecode: return u"Nothing to URL decode.";
    default: return nullptr;
  }
}

SelectionToolResult runSelectionTool(SelectionTool tool, std::u16string_view selected) {
  // The reference tools build their text straight from the selection, without a working copy.
  if (tool == SelectionTool::AllToReferences || tool == SelectionTool::NonAsciiToReferences)
    return referencesResult(selected, tool == SelectionTool::NonAsciiToReferences);
  SelectionToolResult result;
  // The other tools work in the string store, whose text ends at a NUL: the text after one would be
  // lost or left unseen, so a selection that holds one is left as it is.
  if (selected.find(u'\0') != std::u16string_view::npos) {
    result.status = u"The selection holds a NUL character; nothing was changed.";
    result.statusFlags = 2;
    return result;
  }
  StrStoreW copy(selected);
  switch (tool) {
    case SelectionTool::Capitalize:
      copy.capitalizeWords();
      if (copy.view() != selected) return written(copy, u"Each word of the selected text was capitalized.");
      result.status = u"No characters were changed.";
      return result;
    case SelectionTool::Lowercase:
      return counted(copy, copy.toLowerCounted(), u" character", u" changed to lowercase.",
                     u"No characters were changed to lowercase.");
    case SelectionTool::Uppercase:
      return counted(copy, copy.toUpperCounted(), u" character", u" changed to uppercase.",
                     u"No characters were changed to uppercase.");
    case SelectionTool::InvertCase:
      return counted(copy, copy.swapCase(), u" character", u" inverted.", u"No characters were inverted.");
    case SelectionTool::ToEntities: {
      int n = 0;
      StrStoreW source(selected);
      copy.htmlEscape(source, &n, 4);
      return counted(copy, n, u" character", u" changed to entities.", u"No characters were changed to entities.");
    }
    case SelectionTool::AllToReferences:
    case SelectionTool::NonAsciiToReferences:
      return referencesResult(selected, tool == SelectionTool::NonAsciiToReferences);
    case SelectionTool::ReferencesToChars: {
      const int n = copy.decodeCharacterReferences(0x10);
      if (n <= 0) {
        result.status = u"No character references were changed to characters.";
        return result;
      }
      return written(copy, n == 1 ? u"1 character reference was changed to a character."
                                  : decimal(static_cast<uint32_t>(n)) +
                                        u" character references were changed to characters.");
    }
    case SelectionTool::UrlEncode: {
      const std::u16string source(selected);
      copy.urlEncodeUtf8(source.c_str(), 1);
      return written(copy, u"URL encode complete.");
    }
    case SelectionTool::UrlDecode:
      copy.urlDecode(0);
      return written(copy, u"URL decode complete.");
    case SelectionTool::NormalizeFormC: {
      StrStoreW normalized(0, size_t(0));
      if (!normalized.normalizeUnicode(copy, kNormFormC)) {
        result.status = u"Failed to normalize string (unknown error).";
        result.statusFlags = 2;
        return result;
      }
      if (normalized.view() == selected) {
        result.status = u"Already normalized; no change.";
        return result;
      }
      return written(normalized, u"Normalization successful.");
    }
    case SelectionTool::RemoveLineBreaks:
      return counted(copy, joinLines(copy), u" line break", u" removed (changed to spaces).",
                     u"No line breaks removed.");
    case SelectionTool::RemoveDoubleLineBreaks: {
      int n = copy.replaceAll(u"\r\r\n", u"\r\n");
      if (n == 0) n = copy.replaceAll(u"\r\n\r\n", u"\r\n");
      return counted(copy, n, u" blank line", u" removed.", u"No blank lines removed.");
    }
    case SelectionTool::RemoveAllBlankLines:
      return counted(copy, replaceUntilNone(copy, u"\r\n\r\n", u"\r\n"), u" blank line", u" removed.",
                     u"No blank lines removed.");
    case SelectionTool::RemoveExtraBlankLines:
      return counted(copy, replaceUntilNone(copy, u"\r\n\r\n\r\n", u"\r\n\r\n"), u" blank line", u" removed.",
                     u"No blank lines removed.");
    case SelectionTool::RemoveWhitespaceChars:
      copy.collapseWhiteSpace(2);
      return written(copy, u"Whitespace characters removed.");
    case SelectionTool::RemoveDuplicateLines: {
      const int n = removeDuplicateLines(copy);
      return written(copy, countText(static_cast<uint32_t>(n), u" duplicate line", u" removed."));
    }
    case SelectionTool::RemoveTags:
      return counted(copy, copy.stripTags(), u" tag", u" removed.", u"No tags removed.");
  }
  return result;
}

LineBlockResult processLineBlockText(std::u16string_view selected, std::u16string_view startText, uint32_t flags,
                                     bool xhtml, int tabWidth, std::u16string_view lineBreak) {
  LineBlockResult result;
  StrStoreW start(startText);
  std::u16string endTag;
  if (flags == 0 || flags == LineBlockEndOfLine) {
    start.trim(0);
    const std::u16string_view name = start.view().substr(0, start.view().find(u' '));
    endTag = u"</" + std::u16string(name) + u">";
  }
  if (selected.empty()) return result;
  StrStoreW copy(selected);
  copy.replaceAll(u"\r\n", u"\n");
  // A selection that ends in a line break of any kind keeps one (a CR document ends lines in CR).
  const bool finalBreak = copy.length > 0 && (copy.buffer[copy.length - 1] == u'\n' || copy.buffer[copy.length - 1] == u'\r');
  FileStoreW store;
  auto* text = new StrStoreW(copy.view());
  store.addText(&text, 0);
  result.total = store.lines.inarray;
  std::u16string& out = result.text;
  out.reserve(selected.size() + result.total * (2 * start.length + endTag.size() + 4 + lineBreak.size()));
  for (uint32_t i = 0; i < result.total; ++i) {
    StrStoreW* line = store.lines.items[i];
    if (!line || line->length == 0) {
      out += lineBreak;
      continue;
    }
    if (flags & LineBlockUnindent) {
      uint32_t cut = 0;
      if (line->buffer[0] == u'\t') {
        cut = 1;
      } else {
        while (cut < line->length && line->buffer[cut] == u' ') ++cut;
        if (tabWidth <= 0) cut = 0;
        else if (cut > static_cast<uint32_t>(tabWidth)) cut = static_cast<uint32_t>(tabWidth);
      }
      if (cut > 0) ++result.affected;
      out += line->view().substr(cut);
    } else if (flags & LineBlockPrefix) {
      bool trimmed = false;
      if (flags & LineBlockTrimBoth) {
        trimmed = line->trimAscii(0);
      } else {
        if (flags & LineBlockTrimStart) trimmed = line->trimAscii(1);
        if (flags & LineBlockTrimEnd) trimmed = line->trimRightAscii() || trimmed;
      }
      if (trimmed || start.length > 0) ++result.affected;
      out += start.view();
      out += line->view();
    } else if (flags & LineBlockEndOfLine) {
      ++result.affected;
      out += line->view();
      out += u"<";
      out += start.view();
      out += xhtml ? u" />" : u">";
    } else {
      ++result.affected;
      out += u"<";
      out += start.view();
      out += u">";
      out += line->view();
      out += endTag;
    }
    out += lineBreak;
  }
  if (!finalBreak && out.size() >= lineBreak.size()) out.resize(out.size() - lineBreak.size());
  result.write = true;
  result.status = decimal(result.affected) + u" out of " + decimal(result.total) +
                  pluralizeWord(u" line", result.total == 1 ? 1 : 2).toU16String() +
                  ((flags & (LineBlockUnindent | LineBlockPrefix | LineBlockEndOfLine)) ? u" affected." : u" enclosed.");
  return result;
}
