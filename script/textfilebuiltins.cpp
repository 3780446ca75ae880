// Text-file built-ins: readFile reads a text file into a string (up to its first U+0000, where
// reading stops, its line ends folded as a text read line by line has them, and no longer than a
// script text), writeFile writes a value (every element of an array on a line of
// its own) as UTF-8 to a regular file. Both act only while destructive
// built-ins are enabled. Writes go through the store's checked writer: a new file replaces the old
// one only once it is whole, and an append that fails is cut back, so a failure keeps the old text
// and answers -1.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <unicode/ustring.h>

#include "core/codepages.h"
#include "core/filestorew.h"
#include "core/qzalloc.h"
#include "script/builtinframe.h"
#include "script/valuehelpers.h"
#include "script/variablearraystore.h"

namespace {

// The path as the file system takes it, with one pair of enclosing double quotes removed when
// unquote is set; false for an empty text and a text with a U+0000, which name no file.
bool nativeTextPath(std::u16string_view path, bool unquote, std::string* out) {
  if (unquote && path.size() >= 2 && path.front() == u'"' && path.back() == u'"')
    path = path.substr(1, path.size() - 2);
  if (path.empty() || path.find(char16_t(0)) != std::u16string_view::npos) return false;
  *out = utf16ToUtf8(path);
  return true;
}

// The most bytes a file's text can take before its first U+0000 while the text stays within the
// limit of a script text: four a unit (a CR LF in UTF-16), and the byte-order mark and a last line
// end, which fold away. Reading stops there: whatever follows cannot be part of a text a script
// may hold.
constexpr size_t kMaxReadBytes = 4 * scriptvalue::kMaxTextUnits + 8;

enum class ReadOutcome { read, failed, tooLong };

// The number of UTF-16 units that count well-formed UTF-8 bytes decode to: one for each byte that
// begins a character, and one more for each four-byte form (a surrogate pair).
size_t utf16UnitsOfUtf8(const unsigned char* bytes, size_t count) {
  size_t units = 0;
  for (size_t i = 0; i < count; ++i) units += ((bytes[i] & 0xC0) != 0x80) + (bytes[i] >= 0xF0);
  return units;
}

// How many units folding the line ends of a text takes away (see foldLineEnds): one for each CR LF
// pair and one for a line end at the very end. unitAt(i) reads unit i of n.
template <class UnitAt>
size_t unitsFoldedAway(size_t n, UnitAt unitAt) {
  size_t away = 0;
  for (size_t i = 0; i + 1 < n; ++i)
    if (unitAt(i) == u'\r' && unitAt(i + 1) == u'\n') ++away;
  if (n > 0 && (unitAt(n - 1) == u'\n' || unitAt(n - 1) == u'\r')) ++away;
  return away;
}

// Folds the line ends of the n units at text in place, as a text read line by line and joined
// again gives them: CR LF and a lone CR become LF, and the line end at the very end goes. Returns
// the new length.
size_t foldLineEnds(char16_t* text, size_t n) {
  size_t w = 0;
  for (size_t r = 0; r < n; ++r) {
    char16_t c = text[r];
    if (c == u'\r') {
      c = u'\n';
      if (r + 1 < n && text[r + 1] == u'\n') ++r;
    }
    text[w++] = c;
  }
  if (w > 0 && text[w - 1] == u'\n') --w;
  return w;
}

// True when none of the count bytes has its high bit set: ASCII, which is UTF-8 unit for unit.
bool allAscii(const unsigned char* bytes, size_t count) {
  uint64_t high = 0;
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, sizeof word);
    high |= word;
  }
  for (; i < count; ++i) high |= bytes[i];
  return (high & 0x8080808080808080ull) == 0;
}

// The bytes read from a file, in a block of their own. Unlike a string's, its room grows without
// anything written into it, as reading fills it: each byte is written once, by the read.
class ReadBytes {
 public:
  ReadBytes() = default;
  ReadBytes(const ReadBytes&) = delete;
  ReadBytes& operator=(const ReadBytes&) = delete;
  ~ReadBytes() { qzFree(data_); }
  const unsigned char* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Units of room after the bytes, to read into (at room()).
  size_t roomLeft() const { return capacity_ - size_; }
  unsigned char* room() { return data_ + size_; }
  void reserve(size_t bytes) {
    if (bytes <= capacity_) return;
    auto* grown = static_cast<unsigned char*>(qzRealloc(data_, bytes));
    if (!grown) throw EOutOfMemoryError(u"readFile(): out of memory");
    data_ = grown;
    capacity_ = bytes;
  }
  void added(size_t count) { size_ += count; }
  void cutTo(size_t count) { size_ = std::min(size_, count); }
  void push_back(unsigned char byte) {
    reserve(size_ + 1);
    data_[size_++] = byte;
  }
  void release() noexcept {
    qzFree(data_);
    data_ = nullptr;
    size_ = capacity_ = 0;
  }

 private:
  unsigned char* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// Puts the n units of block (which holds at least n + 1) into text, which takes it over.
void installText(StrStoreW& text, char16_t* block, size_t n) {
  block[n] = 0;
  StrStoreW made(0, size_t(0));
  made.buffer = block;
  made.length = static_cast<uint32_t>(n);
  made.capacity = static_cast<uint32_t>(n + 1);
  text.takeFieldsFrom(made);
}

// Reads a regular file into text; a FIFO or a device is refused without blocking. The file is read
// whatever size it reports (files under /proc report 0), and only as far as a text can come from
// it: the text ends at its first U+0000, as a loaded text does, so reading stops there, and a file
// that goes on past kMaxReadBytes without one holds a text longer than a script text may be
// (tooLong), whatever follows. The bytes read must pass the encoding check. The text's line ends
// are folded as a text read line by line and joined again has them (CR LF and CR become LF, the
// last line end goes), and the text is decoded once, straight into its own block, after its folded
// length is known: a text longer than a script text may be is not decoded at all (tooLong).
ReadOutcome readTextFile(const StrStoreW& path, StrStoreW& text) {
  std::string native;
  if (!nativeTextPath(path.view(), true, &native)) return ReadOutcome::failed;
  const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return ReadOutcome::failed;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return ReadOutcome::failed;
  }
  // Room for the bytes the file reports and has stored, no more than reading may take: a sparse
  // file reports a size that it need not hold (and its holes read as zero bytes, which end the
  // text), so it gets no more room than its stored blocks.
  const auto reported = static_cast<size_t>(std::max<off_t>(st.st_size, 0));
  const auto stored = static_cast<size_t>(std::max<blkcnt_t>(st.st_blocks, 0)) * 512;
  // At least a page: a file that reports no size (those under /proc) is read a page at a time
  // first, as some of them take nothing shorter.
  ReadBytes bytes;
  bytes.reserve(std::max<size_t>(std::min({reported, stored, kMaxReadBytes + 1}) + 2, 4096));
  enum class Form { unknown, utf8, utf16 } form = Form::unknown;
  size_t scanned = 0;  // bytes looked through for the U+0000 that ends the text
  bool ended = false;  // the text's end (a U+0000) was found
  bool pastLimit = false;
  constexpr size_t kReadStep = 65536;
  while (!ended) {
    if (bytes.size() > kMaxReadBytes) {
      pastLimit = true;
      break;
    }
    // Read straight into the bytes' room (the whole of a file that reports its size at once),
    // which doubles, by a step at least, when a file goes on past it.
    const size_t limitLeft = kMaxReadBytes + 1 - bytes.size();
    if (bytes.roomLeft() == 0) bytes.reserve(bytes.size() + std::min(std::max(bytes.size(), kReadStep), limitLeft));
    const ssize_t got = ::read(fd, bytes.room(), std::min(bytes.roomLeft(), limitLeft));
    if (got > 0) bytes.added(size_t(got));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ::close(fd);
      return ReadOutcome::failed;
    }
    const bool atEnd = got == 0;
    const unsigned char* data = bytes.data();
    if (form == Form::unknown && (bytes.size() >= 2 || atEnd)) {
      // A byte-order mark of UTF-16 selects it, as the store's decoder does; anything else is UTF-8.
      form = bytes.size() >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF))
                 ? Form::utf16
                 : Form::utf8;
      scanned = form == Form::utf16 ? 2 : 0;
    }
    if (form == Form::utf8) {
      if (const void* zero = std::memchr(data + scanned, 0, bytes.size() - scanned)) {
        bytes.cutTo(size_t(static_cast<const unsigned char*>(zero) - data));
        ended = true;
      }
      scanned = bytes.size();
    } else if (form == Form::utf16) {
      // Units are whole pairs after the mark; an odd last byte waits for its partner.
      for (; scanned + 1 < bytes.size(); scanned += 2) {
        if ((data[scanned] | data[scanned + 1]) == 0) {
          bytes.cutTo(scanned);
          ended = true;
          break;
        }
      }
    }
    if (atEnd) break;
  }
  ::close(fd);
  if (pastLimit) {
    // The text is too long whatever follows; bytes that are not UTF-8 before the limit still make
    // the read fail, as they would in a shorter file. The check stops before a character that the
    // limit may have cut.
    if (form == Form::utf8) {
      const unsigned char* data = bytes.data();
      size_t whole = bytes.size();
      for (size_t k = 0; k < 4 && whole > 0; ++k) {
        if ((data[whole - 1] & 0xC0) != 0x80) {
          --whole;  // the lead byte of the last character, which may be cut
          break;
        }
        --whole;
      }
      const size_t skip = whole >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF ? 3 : 0;
      const char16_t* message = nullptr;
      int faultByte = 0;
      if (whole > skip && validateUtf8Bytes(data + skip, whole - skip, &message, &faultByte) != whole - skip)
        return ReadOutcome::failed;
    }
    return ReadOutcome::tooLong;
  }
  text.setStringAndStringLength(u"", 0);
  if (bytes.empty()) return ReadOutcome::read;
  const unsigned char* data = bytes.data();
  size_t n = bytes.size();
  // The encoding as the store's decoder chooses it: a byte-order mark, otherwise strict UTF-8.
  const bool utf16 = n >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF));
  if (utf16) {
    const bool little = data[0] == 0xFF;
    // The first zero unit after the mark ends the text; an odd last byte makes a unit of its own.
    size_t end = 2;
    while (end + 1 < n && (data[end] | data[end + 1]) != 0) end += 2;
    const size_t whole = end + 1 < n ? (end - 2) / 2 : (n - 1) / 2;
    bytes.push_back('\0');  // the partner of an odd last byte
    data = bytes.data();
    const auto unitAt = [data, little](size_t i) {
      const unsigned char* p = data + 2 + 2 * i;
      return little ? static_cast<char16_t>(p[0] | (p[1] << 8)) : static_cast<char16_t>((p[0] << 8) | p[1]);
    };
    size_t units = whole;
    if (units > 0 && unitAt(units - 1) == 0) --units;  // an odd last byte of zero
    if (units - unitsFoldedAway(units, unitAt) > scriptvalue::kMaxTextUnits) return ReadOutcome::tooLong;
    if (units == 0) return ReadOutcome::read;
    auto* block = static_cast<char16_t*>(qzMalloc((units + 1) * sizeof(char16_t)));
    if (!block) throw EOutOfMemoryError(u"readFile(): out of memory");
    for (size_t i = 0; i < units; ++i) block[i] = unitAt(i);
    bytes.release();
    installText(text, block, foldLineEnds(block, units));
    return ReadOutcome::read;
  }
  const size_t skip = n >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF ? 3 : 0;
  const unsigned char* from = data + skip;
  const size_t count = n - skip;
  if (count == 0) return ReadOutcome::read;  // a byte-order mark alone
  if (allAscii(from, count)) {
    // The commonest text: nothing to check or decode, a unit for each byte, widened in one pass.
    // Its folded length needs counting only where its own length is past the limit.
    if (count > scriptvalue::kMaxTextUnits &&
        count - unitsFoldedAway(count, [from](size_t i) { return char16_t(from[i]); }) > scriptvalue::kMaxTextUnits)
      return ReadOutcome::tooLong;
    auto* block = static_cast<char16_t*>(qzMalloc((count + 1) * sizeof(char16_t)));
    if (!block) throw EOutOfMemoryError(u"readFile(): out of memory");
    for (size_t i = 0; i < count; ++i) block[i] = from[i];
    size_t length = count;
    if (std::memchr(from, '\r', count)) {
      length = foldLineEnds(block, count);
    } else if (block[length - 1] == u'\n') {
      --length;  // without a CR, folding only takes the last line end away
    }
    bytes.release();
    installText(text, block, length);
    return ReadOutcome::read;
  }
  const char16_t* message = nullptr;
  int faultByte = 0;
  if (validateUtf8Bytes(from, count, &message, &faultByte) != count) return ReadOutcome::failed;
  const size_t units = utf16UnitsOfUtf8(from, count);
  // Line ends are single bytes in UTF-8, never parts of a longer sequence: counted on the bytes.
  if (units - unitsFoldedAway(count, [from](size_t i) { return char16_t(from[i]); }) > scriptvalue::kMaxTextUnits)
    return ReadOutcome::tooLong;
  if (units == 0) return ReadOutcome::read;
  auto* block = static_cast<char16_t*>(qzMalloc((units + 1) * sizeof(char16_t)));
  if (!block) throw EOutOfMemoryError(u"readFile(): out of memory");
  int32_t decoded = 0;
  UErrorCode err = U_ZERO_ERROR;
  u_strFromUTF8(reinterpret_cast<UChar*>(block), static_cast<int32_t>(units + 1), &decoded,
                reinterpret_cast<const char*>(from), static_cast<int32_t>(count), &err);
  if (U_FAILURE(err) || decoded < 0 || static_cast<size_t>(decoded) > units) {
    qzFree(block);
    return ReadOutcome::failed;
  }
  bytes.release();
  installText(text, block, foldLineEnds(block, static_cast<size_t>(decoded)));
  return ReadOutcome::read;
}

// The text form of a value in a written file: strings bare, integers in decimal, floats with six
// decimals, anything else empty.
StrStoreW* pieceText(const VariableStore* v) {
  if (!v) return new StrStoreW(std::u16string_view());
  switch (v->type) {
    case VariableStore::typeString: return new StrStoreW(v->stringView());
    case VariableStore::typeInteger: return new StrStoreW(v->intValue);
    case VariableStore::typeFloat: return new StrStoreW(v->floatValue);
    default: return new StrStoreW(std::u16string_view());
  }
}

}  // namespace

void InterpreterW::process_readFile(VariableStore& result, QZProgramStore& p) {
  BuiltinFrame::run(*this, p, 122, [&](BuiltinFrame& frame) {
    result.setUndefined();
    if (!frame.enter()) return;
    StrStoreW& path = frame.text();
    getStringArgument(path, p);
    if (scriptErrorPending(p)) return;
    if (frame.optionalComma()) {
      getIntArgument(p);  // accepted and not used
      if (scriptErrorPending(p)) return;
    }
    if (!frame.close()) return;
    if (path.length == 0 || !(options & 1)) return;
    StrStoreW& text = frame.text();
    text.setStringAndStringLength(u"", 0);
    switch (readTextFile(path, text)) {
      case ReadOutcome::read: result.setEmptyString()->takeFieldsFrom(text); break;
      case ReadOutcome::failed: break;
      case ReadOutcome::tooLong:
        // Longer than a script text may be: the script stops with the limit's error, as the
        // other text built-ins do.
        p.setError(p.errors, scriptvalue::kTextTooLong, scriptvalue::kTextTooLongMessage);
        break;
    }
  });
}

int32_t InterpreterW::process_writeFile(QZProgramStore& p) {
  return BuiltinFrame::run(*this, p, 158, [&](BuiltinFrame& frame) -> int32_t {
    if (!frame.enter()) return 0;
    StrStoreW& path = frame.text();
    getStringArgument(path, p);
    if (scriptErrorPending(p) || !frame.comma()) return 0;
    // A "$" argument is the variable or element itself, looked up without creating anything.
    const VariableStore* value = nullptr;
    if (nextTokenIsVariable(p)) {
      value = getVariableReference(frame.text(), p, false);
    } else {
      VariableStore& local = frame.value();
      evaluateArgument(local, p, true);
      value = &local;
    }
    if (scriptErrorPending(p)) return 0;
    int32_t flags = 0;
    if (frame.optionalComma()) {
      flags = getIntArgument(p);
      if (scriptErrorPending(p)) return 0;
    }
    if (!frame.close()) return 0;
    if (!value || value->type == VariableStore::typeUndefined) return 2;
    return writeValueToFile(path, *value, flags);
  });
}

int32_t InterpreterW::writeValueToFile(const StrStoreW& path, const VariableStore& value, int32_t flags) {
  if (!(options & 1)) return 3;
  std::string native;
  if (!nativeTextPath(path.view(), false, &native)) return -1;
  // Only a regular file is written: a device, FIFO or socket at the path is refused as a file
  // that cannot be opened, so that it is neither replaced by a file nor written to.
  struct stat st {};
  const bool exists = ::stat(native.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) return -1;
  // Appending to a file that is not there yet makes it as a new file would be (mark included).
  const bool append = (flags & 1) != 0 && exists;
  // One line of the store for each piece, whatever line breaks it holds.
  FileStoreW store;
  if (value.isArray() && value.array) {
    const VariableArrayStore& a = *value.array;
    for (uint32_t i = 0; i < a.length; ++i) store.lines.add(pieceText(a.elementAt(i)));
  } else {
    store.lines.add(pieceText(&value));
  }
  store.hasByteOrderMark = (flags & 4) != 0 && !append;
  const unsigned writeFlags = FileStoreW::kWriteUtf8 | (append ? FileStoreW::kWriteAppend : 0u) |
                              (store.hasByteOrderMark ? 0u : FileStoreW::kWriteNoMark);
  return store.saveFile(path, (flags & 2) ? u"" : u"\n", writeFlags) == 0 ? 0 : -1;
}
