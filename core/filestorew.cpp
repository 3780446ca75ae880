// The line store: construction, copying, building from texts with line breaks, reading back,
// whole-store edits, and the free document-type helpers.
#include "core/filestorew.h"

#include <unordered_set>

#include <cstdlib>
#include <cstring>

#include "core/charclass.h"
#include "core/strops.h"

const StrStoreW htmlFileExtensions(
    u"htm,html,shtm,shtml,asa,asp,aspx,cfm,cfml,dwt,inc,jsp,php,php3,php4,rt,sgml,sgm,smi,smil,tpl,vtm,vtml,wml,xhtml",
    StrStoreW::exactSize);

namespace {

// Frees the text handed to addText and nulls the caller's pointer on every way out.
struct TakenText {
  StrStoreW** slot;
  explicit TakenText(StrStoreW** s) : slot(s) {}
  ~TakenText() {
    if (slot && *slot) {
      delete *slot;
      *slot = nullptr;
    }
  }
};

// An empty line without a character buffer.
StrStoreW* newBufferlessLine() { return new StrStoreW(0, size_t(0)); }

int compareUnits(const char16_t* a, const char16_t* b) {
  for (;; ++a, ++b) {
    if (*a != *b) return *a < *b ? -1 : 1;
    if (!*a) return 0;
  }
}

const char16_t* lineChars(const StrStoreW* s) { return s && s->buffer ? s->buffer : u""; }

int sortAscending(const void* a, const void* b) {
  return compareUnits(lineChars(*static_cast<StrStoreW* const*>(a)), lineChars(*static_cast<StrStoreW* const*>(b)));
}
int sortDescending(const void* a, const void* b) { return sortAscending(b, a); }
// Without case, as the C library's wide comparison does it: unit by unit, each folded to upper
// case (so '_' sorts after the letters).
int compareUpperFolded(const char16_t* a, const char16_t* b) {
  for (;; ++a, ++b) {
    const char16_t x = toUpperCaseUnit(*a), y = toUpperCaseUnit(*b);
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}
int sortNoCase(const void* a, const void* b) {
  return compareUpperFolded(lineChars(*static_cast<StrStoreW* const*>(a)),
                            lineChars(*static_cast<StrStoreW* const*>(b)));
}
int sortNoCaseDescending(const void* a, const void* b) { return sortNoCase(b, a); }

}  // namespace

// The text members start without blocks: most stores (a node tree's white-space blocks, say) never
// load a file nor build pieces, and every block is made when first needed.
FileStoreW::FileStoreW()
    : settings(3, -1),
      fileName(0, size_t(0)),
      decodedText(StrStoreW(0, size_t(0))),
      pieceScratch(StrStoreW(0, size_t(0))) {
  settings[2] = 0;
  position = LocationRecord{-1, -1, -1};
}

FileStoreW::FileStoreW(const FileStoreW& other) : FileStoreW() { *this = other; }

FileStoreW::~FileStoreW() { delete errors; }

FileStoreW& FileStoreW::operator=(const FileStoreW& other) {
  if (&other == this) return *this;
  clear(0);
  for (uint32_t i = 0; i < other.lines.inarray; ++i) {
    const StrStoreW* line = other.lines.items[i];
    if (!line) continue;
    StrStoreW* copy = new StrStoreW(line, StrStoreW::exactSize);
    addText(&copy, 0);
  }
  if (other.errors) {
    if (!errors) errors = new ErrorStoreW();
    *errors = *other.errors;
  } else {
    delete errors;
    errors = nullptr;
  }
  fileName = other.fileName;
  settings = other.settings;
  codePage = other.codePage;
  pieceScratch = other.pieceScratch;
  hasByteOrderMark = other.hasByteOrderMark;
  decodedText = other.decodedText;
  lineBreakKind = other.lineBreakKind;
  return *this;
}

void FileStoreW::clear(unsigned flags) {
  if (fileName.buffer) {
    fileName.buffer[0] = 0;
    fileName.length = 0;
  }
  decodedText.clear(true);
  documentTypeHint = 0;
  if (settings.allocated < 3) settings.qzrealloc_exact_aux(6);
  settings.clear();
  settings.ensureCount(3, -1);
  settings[2] = 0;
  position = LocationRecord{-1, 1, -1};
  lines.clear();
  if (!(flags & kClearKeepErrors)) {
    delete errors;
    errors = nullptr;
  }
  currentLineText = nullptr;
  codePage = 0;
  hasByteOrderMark = true;
  lineBreakKind = 0;
}

ErrorStoreW& FileStoreW::errorRecord() {
  if (!errors) errors = new ErrorStoreW();
  return *errors;
}

void FileStoreW::recordError(int32_t code, const std::u16string& text) {
  // No format arguments: the text (which may hold a path with '%') is stored as it stands.
  errorRecord().setErrorEx(code, text.c_str());
}

void FileStoreW::addText(const char16_t* text, unsigned flags) {
  StrStoreW* copy = new StrStoreW(text ? text : u"", StrStoreW::exactSize);
  addText(&copy, flags);
}

void FileStoreW::addText(StrStoreW** text, unsigned flags) {
  StrStoreW* nullSlot = nullptr;
  if (!text) text = &nullSlot;
  TakenText taken(text);
  if (!*text) *text = new StrStoreW(0, size_t(0));
  StrStoreW& source = **text;

  if (flags & kAddDecodeReferences) {
    source.decodeCharacterReferences(0);
    flags &= ~kAddUnescapeBasic;
  }
  if (flags & kAddStartNewLine) settings[2] = 0;
  if (flags & kAddOpenUnlessLf) {
    if (source.length == 0 || source.buffer[source.length - 1] != u'\n') flags |= kAddLeaveOpen;
  }

  const char16_t* s = source.c_str();
  const uint32_t n = static_cast<uint32_t>(qzStrLen(s));

  // Makes one piece [start, end) as a new exact-size string.
  auto makePiece = [&](uint32_t start, uint32_t end, bool first) -> StrStoreW* {
    if (flags & kAddUnescapeBasic) {
      pieceScratch.text.setStringAndStringLength(s + start, static_cast<int>(end - start));
      pieceScratch.dropLocationIndex();
      StrStoreW* out = nullptr;
      StrStoreW::htmlUnescapeTo(&out, pieceScratch.text, 0x17);
      return out ? out : newBufferlessLine();
    }
    if (end == start) {
      // An empty first piece (an empty text, or one that starts with a break) has no buffer.
      if (first) return newBufferlessLine();
      return new StrStoreW(u"", StrStoreW::exactSize);
    }
    return new StrStoreW(s + start, s + end - 1, StrStoreW::exactSize);
  };

  auto storeNewLine = [&](StrStoreW* piece) { lines.addCompact(piece); };

  // Length of the line break at i (0 when none).
  auto breakAt = [&](uint32_t i) -> uint32_t {
    char16_t c = s[i];
    if (c != u'\r' && c != u'\n') return 0;
    char16_t next = i + 1 < n ? s[i + 1] : 0;
    if ((c == u'\r' && next == u'\n') || (c == u'\n' && next == u'\r')) return 2;
    return 1;
  };

  // A text without a line break is one whole piece: the store keeps the given string itself
  // (with its block) instead of a copy of it.
  if (!(flags & kAddUnescapeBasic)) {
    uint32_t i = 0;
    while (i < n && s[i] != u'\r' && s[i] != u'\n') ++i;
    if (i == n) {
      StrStoreW* last = lines.inarray ? lines.items[lines.inarray - 1] : nullptr;
      if (settings[2] == 1 && last) {
        if ((flags & kAddJoinWithSpace) && last->length && last->buffer[last->length - 1] != u' ')
          last->append(u" ", 1);
        if (n) last->append(s, static_cast<int>(n));
      } else {
        if (n == 0) {
          // An empty first piece has no buffer.
          StrStoreW none(0, size_t(0));
          source.takeFieldsFrom(none);
        } else {
          if (source.length != n) {
            source.length = n;  // cut at an inner zero unit, as a copy would be
            source.buffer[n] = 0;
          }
          // A roomy block (a default-sized string for a short text) is trimmed: lines stay lean.
          if (source.capacity > 2 * (n + 1)) source.shrinkToFit();
        }
        storeNewLine(&source);
        *text = nullptr;  // the store owns it now
      }
      settings[2] = (flags & kAddLeaveOpen) ? 1 : 0;
      return;
    }
  }

  uint32_t pos = 0;
  bool first = true;
  for (;;) {
    uint32_t end = pos;
    uint32_t brk = 0;
    while (end < n && (brk = breakAt(end)) == 0) ++end;
    StrStoreW* piece = makePiece(pos, end, first);
    if (first) {
      first = false;
      StrStoreW* last = lines.inarray ? lines.items[lines.inarray - 1] : nullptr;
      if (settings[2] == 1 && last) {
        try {
          if ((flags & kAddJoinWithSpace) && last->length && last->buffer[last->length - 1] != u' ')
            last->append(u" ", 1);
          if (piece->length) last->append(piece->buffer, static_cast<int>(piece->length));
        } catch (...) {
          delete piece;
          throw;
        }
        delete piece;
      } else {
        try {
          storeNewLine(piece);
        } catch (...) {
          delete piece;
          throw;
        }
      }
    } else {
      try {
        storeNewLine(piece);
      } catch (...) {
        delete piece;
        throw;
      }
    }
    if (end >= n) break;       // no break: the text ended
    pos = end + brk;
    if (pos >= n) break;       // a break that ends the text adds nothing
  }
  settings[2] = (flags & kAddLeaveOpen) ? 1 : 0;
}

FileStoreW& FileStoreW::appendLinesFrom(const PointerArrayManagerT<StrStoreW>& source) {
  const uint32_t count = source.inarray;  // read first: source may be this store's own lines
  for (uint32_t i = 0; i < count && i < source.inarray; ++i) {
    const StrStoreW* line = source.items[i];
    if (!line) continue;
    StrStoreW* copy = new StrStoreW(line, StrStoreW::exactSize);
    addText(&copy, 0);
  }
  return *this;
}

bool FileStoreW::deleteLine(unsigned index) {
  if (index >= lines.inarray) return false;
  if (currentLineText && lines.items[index] && currentLineText == lines.items[index]->buffer) currentLineText = nullptr;
  return lines.removeAt(index);
}

unsigned FileStoreW::removeDuplicateLines() {
  // One pass with a set of the non-empty lines kept so far; the kept lines close up in order.
  std::unordered_set<std::u16string_view> seen;
  seen.reserve(lines.inarray);
  uint32_t kept = 0;
  for (uint32_t i = 0; i < lines.inarray; ++i) {
    StrStoreW* line = lines.items[i];
    const bool empty = !line || line->length == 0;
    if (!empty && !seen.insert(line->view()).second) {
      if (currentLineText && currentLineText == line->buffer) currentLineText = nullptr;
      if (lines.ownsItems) PointerArrayElementTraits<StrStoreW>::destroy(line);
      lines.items[i] = nullptr;
      continue;
    }
    lines.items[kept++] = line;
  }
  const unsigned removed = lines.inarray - kept;
  for (uint32_t i = kept; i < lines.inarray; ++i) lines.items[i] = nullptr;
  lines.inarray = kept;
  return removed;
}

int FileStoreW::replaceAll(const char16_t* find, const char16_t* replacement) {
  int total = 0;
  for (uint32_t i = 0; i < lines.inarray; ++i)
    if (lines.items[i]) total += lines.items[i]->replaceAll(find, replacement);
  return total;
}

void FileStoreW::trimLines() {
  for (uint32_t i = 0; i < lines.inarray; ++i)
    if (lines.items[i]) lines.items[i]->trim(0);
}

void FileStoreW::sortWith(int (*compare)(const void*, const void*)) {
  if (lines.inarray > 1) std::qsort(lines.items, lines.inarray, sizeof(StrStoreW*), compare);
}

void FileStoreW::sortLines() { sortWith(sortAscending); }
void FileStoreW::sortLinesDescending() { sortWith(sortDescending); }
void FileStoreW::sortLinesNoCase() { sortWith(sortNoCase); }
void FileStoreW::sortLinesNoCaseDescending() { sortWith(sortNoCaseDescending); }

const char16_t* FileStoreW::getLine(unsigned index, LocationRecord* out) {
  if (index >= lines.inarray) return nullptr;
  settings[1] = static_cast<int32_t>(index + 1);
  position.column = -1;
  position.line = static_cast<int32_t>(index + 1);
  if (out) *out = position;
  const StrStoreW* line = lines.items[index];
  currentLineText = line ? line->buffer : nullptr;
  return currentLineText;
}

unsigned FileStoreW::getLineCount() const {
  unsigned n = lines.inarray;
  if (n > 0 && settings[2] == 1) --n;
  return n;
}

const char16_t* FileStoreW::getText(StrStoreW& out, unsigned flags) const {
  if (!(flags & kTextAppend)) {
    if (out.buffer) out.buffer[0] = 0;
    out.length = 0;
  }
  const char16_t* separator = (flags & kTextCrLf) ? u"\r\n" : u"\n";
  const int separatorLength = (flags & kTextCrLf) ? 2 : 1;
  for (uint32_t i = 0; i < lines.inarray; ++i) {
    if (i > 0) out.append(separator, separatorLength);
    const StrStoreW* line = lines.items[i];
    if (line && line->length) out.append(line->buffer, static_cast<int>(line->length));
  }
  if (flags & kTextReturnBuffer) return out.c_str();
  return nullptr;
}

bool FileStoreW::containsLine(const StrStoreW& text) const {
  for (uint32_t i = lines.inarray; i-- > 0;) {
    const StrStoreW* line = lines.items[i];
    if (!line || line->length != text.length) continue;
    if (text.length == 0 || std::memcmp(line->buffer, text.buffer, text.length * sizeof(char16_t)) == 0) return true;
  }
  return false;
}

int documentTypeFromExtension(const StrStoreW& extension) {
  if (extension.length == 0) return 10;
  return extension.findInCommaList(htmlFileExtensions.c_str(), 1) >= 0 ? 1 : 7;
}

int documentTypeFromMediaType(const StrStoreW& mediaType) {
  static const char16_t kHtml[] = u"text/html";
  if (mediaType.length < 9) return 7;
  return compareNoCaseN(mediaType.c_str(), kHtml, 9) == 0 ? 1 : 7;
}

void encodingFlagFromCodePage(int codePage, int* out) {
  if (!out) return;
  switch (codePage) {
    case 1200: *out = 4; break;
    case 1201: *out = 2; break;
    case 65001: *out = 1; break;
    default: *out = 0; break;
  }
}
