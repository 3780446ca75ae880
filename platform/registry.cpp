#include "platform/registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <cerrno>
#include <condition_variable>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "platform/atomicfile.h"
#include "platform/secretstore.h"
#include "platform/utf8text.h"

namespace {

using orvane::platform::clearSecret;

// ---------------------------------------------------------------------------------------------
// Text helpers

// Names compare by their simple case folding, unit by unit.
std::u16string fold(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out) {
    if (c < 0x80) {
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    } else if (!U16_IS_SURROGATE(c)) {
      c = static_cast<char16_t>(u_foldCase(c, U_FOLD_CASE_DEFAULT));
    }
  }
  return out;
}

std::string narrow(std::u16string_view s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

const char kHex[] = "0123456789abcdef";

void appendHex4(std::string& out, char16_t c) {
  out += kHex[(c >> 12) & 15];
  out += kHex[(c >> 8) & 15];
  out += kHex[(c >> 4) & 15];
  out += kHex[c & 15];
}

int hexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

bool readHex4(std::u16string_view s, size_t pos, char16_t& out) {
  if (pos + 4 > s.size()) return false;
  unsigned v = 0;
  for (size_t i = 0; i < 4; ++i) {
    int h = hexValue(s[pos + i]);
    if (h < 0) return false;
    v = v * 16 + static_cast<unsigned>(h);
  }
  out = static_cast<char16_t>(v);
  return true;
}

// Writes text as UTF-8; units that cannot appear raw go through escape(unit).
template <class Escape>
void appendEscaped(std::string& out, std::u16string_view text, Escape escape) {
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (U16_IS_LEAD(c) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1])) {
      appendUtf8(out, U16_GET_SUPPLEMENTARY(c, text[i + 1]));
      ++i;
    } else if (!escape(out, c)) {
      appendUtf8(out, c);
    }
  }
}

void appendQuoted(std::string& out, std::u16string_view text) {
  out += '"';
  appendEscaped(out, text, [](std::string& o, char16_t c) {
    switch (c) {
      case u'"': o += "\\\""; return true;
      case u'\\': o += "\\\\"; return true;
      case u'\n': o += "\\n"; return true;
      case u'\r': o += "\\r"; return true;
      case u'\t': o += "\\t"; return true;
      default:
        if (c < 0x20 || c == 0x7F || U16_IS_SURROGATE(c)) {
          o += "\\u";
          appendHex4(o, c);
          return true;
        }
        return false;
    }
  });
  out += '"';
}

void appendKeyPath(std::string& out, std::u16string_view path) {
  appendEscaped(out, path, [](std::string& o, char16_t c) {
    if (c == u'%' || c < 0x20 || c == 0x7F || U16_IS_SURROGATE(c)) {
      o += '%';
      appendHex4(o, c);
      return true;
    }
    return false;
  });
}

// Reads a quoted text starting at s[pos] == '"'; pos ends after the closing quote.
bool parseQuoted(std::u16string_view s, size_t& pos, std::u16string& out) {
  if (pos >= s.size() || s[pos] != u'"') return false;
  out.clear();
  for (size_t i = pos + 1; i < s.size(); ++i) {
    char16_t c = s[i];
    if (c == u'"') {
      pos = i + 1;
      return true;
    }
    if (c != u'\\') {
      out += c;
      continue;
    }
    if (++i >= s.size()) return false;
    switch (s[i]) {
      case u'"': out += u'"'; break;
      case u'\\': out += u'\\'; break;
      case u'n': out += u'\n'; break;
      case u'r': out += u'\r'; break;
      case u't': out += u'\t'; break;
      case u'u': {
        char16_t u;
        if (!readHex4(s, i + 1, u)) return false;
        out += u;
        i += 4;
        break;
      }
      default: return false;
    }
  }
  return false;
}

void skipBlanks(std::u16string_view s, size_t& pos) {
  while (pos < s.size() && (s[pos] == u' ' || s[pos] == u'\t')) ++pos;
}

// Splits a key path (no leading "\") into its names; false for an empty name inside the path.
// Trailing separators are ignored.
bool normalizePath(std::u16string_view path, std::u16string& out) {
  while (!path.empty() && path.back() == u'\\') path.remove_suffix(1);
  out.assign(path);
  if (path.empty()) return true;
  size_t start = 0;
  while (true) {
    size_t sep = path.find(u'\\', start);
    size_t end = sep == std::u16string_view::npos ? path.size() : sep;
    if (end == start) return false;
    if (sep == std::u16string_view::npos) return true;
    start = sep + 1;
  }
}

// ---------------------------------------------------------------------------------------------
// The tree of one store file

struct Key {
  std::u16string path;                          // as created
  std::map<std::u16string, RegistryValue> values;  // by folded name
};

// Keys by folded path; the root "" always exists and is kept only while it has values. A key
// exists when it has an entry or when an entry lies below it: the keys above an entry are implied
// by it and have no entries of their own, so that a key path costs its own length once and not
// once for every level above it. Paths of entries keep the case their keys were created with,
// the names they share with other entries spelled alike.
using Tree = std::map<std::u16string, Key>;

// The system registry's limits: names of at most 255 units, keys at most 512 levels deep.
constexpr size_t kMaxKeyNameUnits = 255;
constexpr size_t kMaxKeyLevels = 512;

// Whether a normalised path keeps within those limits.
bool withinKeyLimits(std::u16string_view path) {
  if (path.empty()) return true;
  size_t levels = 0, start = 0;
  while (true) {
    const size_t sep = path.find(u'\\', start);
    const size_t end = sep == std::u16string_view::npos ? path.size() : sep;
    if (end - start > kMaxKeyNameUnits || ++levels > kMaxKeyLevels) return false;
    if (sep == std::u16string_view::npos) return true;
    start = sep + 1;
  }
}

std::u16string parentOf(std::u16string_view path) {
  size_t sep = path.rfind(u'\\');
  return sep == std::u16string_view::npos ? std::u16string() : std::u16string(path.substr(0, sep));
}

bool hasPrefix(const std::u16string& text, const std::u16string& prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The first entry strictly below the folded path (end when there is none).
template <class TreeT>
auto firstBelow(TreeT& tree, const std::u16string& folded) {
  if (folded.empty()) {
    auto it = tree.begin();
    if (it != tree.end() && it->first.empty()) ++it;  // the root is not below itself
    return it;
  }
  const std::u16string prefix = folded + u'\\';
  auto it = tree.lower_bound(prefix);
  return it != tree.end() && hasPrefix(it->first, prefix) ? it : tree.end();
}

bool keyExistsIn(const Tree& tree, std::u16string_view path) {
  if (path.empty()) return true;
  const std::u16string folded = fold(path);
  return tree.count(folded) != 0 || firstBelow(tree, folded) != tree.end();
}

Key* findKey(Tree& tree, std::u16string_view path) {
  auto it = tree.find(fold(path));
  return it == tree.end() ? nullptr : &it->second;
}

const Key* findKey(const Tree& tree, std::u16string_view path) {
  auto it = tree.find(fold(path));
  return it == tree.end() ? nullptr : &it->second;
}

// How many leading units of folded, ending at a name boundary, name keys that other (a folded
// entry path) lies in or is.
size_t sharedNames(const std::u16string& folded, const std::u16string& other) {
  const size_t limit = std::min(folded.size(), other.size());
  size_t common = 0;
  while (common < limit && folded[common] == other[common]) ++common;
  const bool foldedEnds = common == folded.size() || folded[common] == u'\\';
  const bool otherEnds = common == other.size() || other[common] == u'\\';
  if (foldedEnds && otherEnds) return common;
  const size_t sep = common == 0 ? std::u16string::npos : folded.rfind(u'\\', common - 1);
  return sep == std::u16string::npos ? 0 : sep;
}

// Gives the key an entry (its parents stay implied) and returns it. A new entry's path takes the
// case of the existing keys it lies in: those are found beside it in the order of the entries,
// so the cost is that of the path, whatever its depth.
Key& ensureKey(Tree& tree, std::u16string_view path) {
  std::u16string folded = fold(path);
  auto next = tree.lower_bound(folded);
  if (next != tree.end() && next->first == folded) return next->second;
  std::u16string cased(path);
  size_t best = 0;
  const Key* from = nullptr;
  auto consider = [&](Tree::const_iterator it) {
    const size_t n = sharedNames(folded, it->first);
    if (n > best) {
      best = n;
      from = &it->second;
    }
  };
  if (next != tree.end()) consider(next);
  if (next != tree.begin()) consider(std::prev(next));
  if (from) cased.replace(0, best, from->path, 0, best);
  auto it = tree.emplace_hint(next, std::move(folded), Key{});
  it->second.path = std::move(cased);
  return it->second;
}

void collectSecretReferences(const Tree& tree, std::set<std::string>& out) {
  for (const auto& [k, key] : tree)
    for (const auto& [n, v] : key.values)
      if (v.type == RegistryValueType::rdSecretRef) out.insert(narrow(v.text));
}

// The store's text: UTF-8, after a byte-order mark when one leads; a file saved as UTF-16 by an
// editor (with its mark) reads as UTF-16. False when bytes had to be replaced.
bool decodeStoreText(std::string_view bytes, std::u16string& text) {
  auto startsWith = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
  if (startsWith("\xFF\xFE") || startsWith("\xFE\xFF")) {
    const bool little = bytes[0] == '\xFF';
    text.clear();
    text.reserve(bytes.size() / 2);
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      auto lo = static_cast<unsigned char>(bytes[i + (little ? 0 : 1)]);
      auto hi = static_cast<unsigned char>(bytes[i + (little ? 1 : 0)]);
      text += static_cast<char16_t>(hi << 8 | lo);
    }
    return bytes.size() % 2 == 0;
  }
  if (startsWith("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  if (auto strict = orvane::platform::utf8ToUtf16Strict(bytes)) {
    text = std::move(*strict);
    return true;
  }
  text = orvane::platform::utf8ToUtf16(bytes);
  return false;
}

constexpr size_t kMaxCommentBytes = 4096;
constexpr size_t kMaxBytesWithoutContent = 64;
constexpr std::string_view kHeaderStart = "# Orvane registry store: ";
constexpr std::string_view kHeaderFormat =
    "# [key path], then one value a line: \"name\" = string \"text\" | dword 15 | binary 0a1b | "
    "secret \"reference\"";

// Bytes of a line in the store's UTF-8.
size_t utf8Length(std::u16string_view line) {
  size_t n = 0;
  for (char16_t c : line) n += c < 0x80 ? 1 : (c < 0x800 || U16_IS_SURROGATE(c)) ? 2 : 3;
  return n;
}

bool equalsAscii(std::u16string_view line, std::string_view ascii) {
  if (line.size() != ascii.size()) return false;
  for (size_t i = 0; i < ascii.size(); ++i)
    if (line[i] != static_cast<unsigned char>(ascii[i])) return false;
  return true;
}

// Whether the line is one of the two comment lines the store's writer puts first.
bool isWritersHeaderLine(std::u16string_view line) {
  if (equalsAscii(line, kHeaderFormat)) return true;
  if (line.size() <= kHeaderStart.size() || !equalsAscii(line.substr(0, kHeaderStart.size()), kHeaderStart))
    return false;
  for (char16_t c : line.substr(kHeaderStart.size()))
    if (!((c >= u'A' && c <= u'Z') || c == u'_')) return false;
  return true;
}

// Reads a store file's text; lines that do not parse are skipped. A line ends at LF, CR LF or a
// lone CR. `damage` (when given) tells why the store should be kept before a write replaces it,
// empty when nothing was lost: lines that did not parse (or bytes that are not text), a comment
// line too long to be one (the rest of the store read as part of it), or a store that yields no
// key and no value from more than a few bytes besides the writer's own header.
Tree parseStore(std::string_view bytes, std::string* damage = nullptr) {
  Tree tree;
  std::u16string text;
  bool lost = !decodeStoreText(bytes, text);
  bool longComment = false;
  size_t contentBytes = 0;  // bytes of lines other than blank ones and the writer's header
  std::u16string_view all(text);
  Key* current = nullptr;
  size_t lineStart = 0;
  while (lineStart <= all.size()) {
    const size_t brk = all.find_first_of(u"\r\n", lineStart);
    const size_t lineEnd = brk == std::u16string_view::npos ? all.size() : brk;
    std::u16string_view line = all.substr(lineStart, lineEnd - lineStart);
    if (brk == std::u16string_view::npos)
      lineStart = all.size() + 1;
    else
      lineStart = brk + (all[brk] == u'\r' && brk + 1 < all.size() && all[brk + 1] == u'\n' ? 2 : 1);
    size_t pos = 0;
    skipBlanks(line, pos);
    if (pos >= line.size()) continue;
    if (line[pos] == u'#' || line[pos] == u';') {
      const size_t n = utf8Length(line);
      if (n > kMaxCommentBytes) longComment = true;
      if (!isWritersHeaderLine(line)) contentBytes += n;
      continue;
    }
    contentBytes += utf8Length(line);

    if (line[pos] == u'[') {
      current = nullptr;
      size_t close = line.rfind(u']');
      if (close == std::u16string_view::npos || close <= pos) {
        lost = true;
        continue;
      }
      std::u16string_view raw = line.substr(pos + 1, close - pos - 1);
      std::u16string path;
      for (size_t i = 0; i < raw.size(); ++i) {
        char16_t u;
        if (raw[i] == u'%' && readHex4(raw, i + 1, u)) {
          path += u;
          i += 4;
        } else {
          path += raw[i];
        }
      }
      std::u16string normal;
      if ((!path.empty() && path.front() == u'\\') || !normalizePath(path, normal) || !withinKeyLimits(normal)) {
        lost = true;
        continue;
      }
      current = &ensureKey(tree, normal);
      continue;
    }

    RegistryValue v;
    if (!current || line[pos] != u'"' || !parseQuoted(line, pos, v.name)) {
      lost = true;
      continue;
    }
    skipBlanks(line, pos);
    if (pos >= line.size() || line[pos] != u'=') {
      lost = true;
      continue;
    }
    ++pos;
    skipBlanks(line, pos);
    size_t wordStart = pos;
    while (pos < line.size() && line[pos] >= u'a' && line[pos] <= u'z') ++pos;
    std::u16string_view word = line.substr(wordStart, pos - wordStart);
    skipBlanks(line, pos);
    bool ok = false;
    if (word == u"string" || word == u"secret") {
      v.type = word == u"string" ? RegistryValueType::rdString : RegistryValueType::rdSecretRef;
      ok = parseQuoted(line, pos, v.text);
    } else if (word == u"dword") {
      std::string digits;
      while (pos < line.size() && line[pos] >= u'0' && line[pos] <= u'9') digits += static_cast<char>(line[pos++]);
      auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v.number);
      v.type = RegistryValueType::rdInteger;
      ok = !digits.empty() && ec == std::errc() && p == digits.data() + digits.size();
    } else if (word == u"binary") {
      v.type = RegistryValueType::rdBinary;
      ok = true;
      while (pos < line.size() && line[pos] != u' ' && line[pos] != u'\t') {
        int hi = hexValue(line[pos]);
        int lo = pos + 1 < line.size() ? hexValue(line[pos + 1]) : -1;
        if (hi < 0 || lo < 0) {
          ok = false;
          break;
        }
        v.bytes += static_cast<char>(hi * 16 + lo);
        pos += 2;
      }
    }
    if (ok) skipBlanks(line, pos);
    if (!ok || pos != line.size()) {
      lost = true;
      continue;
    }
    current->values[fold(v.name)] = std::move(v);
  }
  if (damage) {
    damage->clear();
    if (lost)
      *damage = "held lines that could not be read";
    else if (longComment)
      *damage = "held a comment line longer than " + std::to_string(kMaxCommentBytes) + " bytes";
    else if (tree.empty() && contentBytes > kMaxBytesWithoutContent)
      *damage = "yielded no key and no value from " + std::to_string(bytes.size()) + " bytes";
  }
  return tree;
}

std::string serializeStore(const Tree& tree, const char* rootName) {
  std::string out(kHeaderStart);
  out += rootName;
  out += '\n';
  out += kHeaderFormat;
  out += '\n';
  for (auto it = tree.begin(); it != tree.end(); ++it) {
    const Key& key = it->second;
    if (key.values.empty()) {
      // A key without values needs its own line only when no key below it implies it.
      auto next = std::next(it);
      if (key.path.empty()) continue;
      std::u16string prefix = it->first + u'\\';
      if (next != tree.end() && next->first.compare(0, prefix.size(), prefix) == 0) continue;
    }
    out += "\n[";
    appendKeyPath(out, key.path);
    out += "]\n";
    for (const auto& [n, v] : key.values) {
      appendQuoted(out, v.name);
      out += " = ";
      switch (v.type) {
        case RegistryValueType::rdString:
          out += "string ";
          appendQuoted(out, v.text);
          break;
        case RegistryValueType::rdSecretRef:
          out += "secret ";
          appendQuoted(out, v.text);
          break;
        case RegistryValueType::rdInteger:
          out += "dword ";
          out += std::to_string(v.number);
          break;
        case RegistryValueType::rdBinary:
          out += "binary ";
          for (unsigned char b : v.bytes) {
            out += kHex[b >> 4];
            out += kHex[b & 15];
          }
          break;
        case RegistryValueType::rdUnknown:
          break;
      }
      out += '\n';
    }
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Files

[[noreturn]] void fail(const std::string& what, int err) {
  throw ERegistryException("registry store: " + what + ": " + std::strerror(err));
}

void (*commitHook)(const std::string&) = nullptr;
void (*logSink)(const std::string&) = nullptr;

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = other.release();
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    int f = fd_;
    fd_ = -1;
    return f;
  }

 private:
  int fd_;
};

struct Identity {
  bool present = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{}, ctime{};
  bool operator==(const Identity& o) const {
    return present == o.present && dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

Identity identityOf(const struct stat& st) {
  Identity id;
  id.present = true;
  id.dev = st.st_dev;
  id.ino = st.st_ino;
  id.size = st.st_size;
  id.mtime = st.st_mtim;
  id.ctime = st.st_ctim;
  return id;
}

void makeFolders(const std::string& dir) {
  // Creates each missing folder of the path with mode 0700.
  for (size_t pos = 1; pos <= dir.size(); ++pos) {
    if (pos != dir.size() && dir[pos] != '/') continue;
    std::string part = dir.substr(0, pos);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) fail("cannot create folder " + part, errno);
  }
}

class StoreFile {
 public:
  StoreFile(std::string path, std::string rootName, bool readOnly)
      : path_(std::move(path)), rootName_(std::move(rootName)), readOnly_(readOnly) {
    size_t slash = path_.rfind('/');
    dir_ = path_.substr(0, slash);
    base_ = path_.substr(slash + 1);
  }

  bool readOnly() const { return readOnly_; }

  template <class F>
  auto read(F&& f) {
    std::lock_guard<std::mutex> guard(mutex_);
    refresh();
    return f(static_cast<const Tree&>(tree_));
  }

  // Applies op to the store (op returns whether it changed anything) and, unless the calling
  // thread holds a write batch, writes the store before it returns. The change is also kept for
  // replay, so that it is made again on the store as it is on disk when another program wrote it
  // meanwhile. Changes of several threads that wait for a write at the same time go into one
  // write. *secretsCleared (when given) turns false when a secret whose reference left the store
  // could not be cleared from the Secret Service (while a batch is open they are cleared at its
  // write).
  bool modify(const std::function<bool(Tree&)>& op, bool* secretsCleared = nullptr);

  // Writes the changes kept for a batch (with any changes made on disk since, under the lock).
  void flushPending(uint64_t batch) {
    std::unique_lock<std::mutex> lk(mutex_);
    if (pending_.empty() && !writing_) return;
    Ticket ticket;
    ticket.seq = appliedSeq_;
    ticket.batch = batch;
    waitForWrite(lk, ticket);
    if (!ticket.error.empty()) throw ERegistryException(ticket.error);
  }

 private:
  // A change kept until a write has put it on disk. When a write fails, the changes of the callers
  // it tells (single writes, and batches that were ending) are dropped; those of batches still open
  // on other threads stay kept for their own write.
  struct Pending {
    std::function<bool(Tree&)> op;
    uint64_t seq = 0;
    uint64_t batch = 0;  // the write batch that made it; 0 for a single write
  };
  // A caller waiting for the write of the changes up to seq, and what that write gave.
  struct Ticket {
    uint64_t seq = 0;
    uint64_t batch = 0;  // the batch being written; 0 for a single write
    bool done = false;
    std::string error;
    bool secretsCleared = true;
  };

  // Opens and takes the store's advisory lock, and removes what dead writers left.
  Fd lockStore() {
    makeFolders(dir_);
    Fd lock(::open((dir_ + "/." + base_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (lock.get() < 0) fail("cannot open the lock file of " + path_, errno);
    while (::flock(lock.get(), LOCK_EX) != 0)
      if (errno != EINTR) fail("cannot lock " + path_, errno);
    removeStaleTemporaries();
    return lock;
  }

  // The kept changes, made again on a tree read from disk. One that no longer applies (its key
  // deleted meanwhile by another program) is dropped. Making a change again on a tree that holds
  // it already changes nothing.
  void replayPending(Tree& tree) {
    for (auto& p : pending_) {
      try {
        p.op(tree);
      } catch (const ERegistryException&) {
      }
    }
  }

  // Reads the file again when it is not the one last read or written here, as its identity
  // (device, inode, size, modification and change times) tells: a store is only ever replaced by
  // a rename, so another writer's store is a new file. While this program writes the store, it
  // holds the lock and the tree in memory is newer than the file.
  void refresh() {
    if (writing_) return;
    reload(false);
  }

  void reload(bool force) {
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) {
      if (errno != ENOENT) fail("cannot read " + path_, errno);
      if (!force && loaded_ && !identity_.present) return;
      setFromDisk(Tree(), Identity{});
      return;
    }
    if (!force && loaded_ && identity_ == identityOf(st)) return;
    Fd fd(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
      if (errno == ENOENT) {
        setFromDisk(Tree(), Identity{});
        return;
      }
      fail("cannot read " + path_, errno);
    }
    if (::fstat(fd.get(), &st) != 0) fail("cannot read " + path_, errno);
    std::string bytes;
    char buf[65536];
    while (true) {
      ssize_t n = ::read(fd.get(), buf, sizeof buf);
      if (n < 0) {
        if (errno == EINTR) continue;
        fail("cannot read " + path_, errno);
      }
      if (n == 0) break;
      bytes.append(buf, static_cast<size_t>(n));
    }
    Tree tree = parseStore(bytes, &damage_);
    if (!damage_.empty()) {
      damagedBytes_ = std::move(bytes);
    } else {
      std::string().swap(damagedBytes_);
    }
    setFromDisk(std::move(tree), identityOf(st));
  }

  void setFromDisk(Tree tree, const Identity& identity) {
    if (!identity.present) {
      damage_.clear();
      std::string().swap(damagedBytes_);
    }
    onDisk_ = std::move(tree);
    tree_ = onDisk_;
    replayPending(tree_);
    identity_ = identity;
    loaded_ = true;
  }

  // Waits until a write has settled the changes up to ticket.seq, making that write itself when
  // no other thread is writing.
  void waitForWrite(std::unique_lock<std::mutex>& lk, Ticket& ticket) {
    waiting_.push_back(&ticket);
    while (!ticket.done) {
      if (writing_) {
        written_.wait(lk);
        continue;
      }
      writeOnce(lk);
    }
  }

  // One write of the store with every change applied so far; the waiting callers whose changes
  // it holds are told its outcome. The lock on the store is taken, and the file written, without
  // the mutex, so that other threads read and add their changes meanwhile (those go into the next
  // write).
  void writeOnce(std::unique_lock<std::mutex>& lk) {
    writing_ = true;
    uint64_t upto = appliedSeq_;
    std::string error;
    std::set<std::string> before, after;
    bool wrote = false;
    try {
      lk.unlock();
      Fd lock;
      try {
        lock = lockStore();
      } catch (...) {
        lk.lock();
        throw;
      }
      lk.lock();
      // Another program may have written the store since it was read: its changes are kept and
      // the ones made here made again on them.
      reload(false);
      upto = appliedSeq_;
      if (!pending_.empty()) {
        collectSecretReferences(onDisk_, before);
        collectSecretReferences(tree_, after);
        if (!damage_.empty()) keepDamagedFile();
        std::string text = serializeStore(tree_, rootName_.c_str());
        Tree written = tree_;
        lk.unlock();
        Identity identity;
        try {
          writeAtomically(path_, text, true);
          struct stat st {};
          if (::stat(path_.c_str(), &st) == 0) identity = identityOf(st);
        } catch (...) {
          lk.lock();
          throw;
        }
        lk.lock();
        onDisk_ = std::move(written);
        identity_ = identity;
        loaded_ = identity.present;
        damage_.clear();
        std::string().swap(damagedBytes_);
        wrote = true;
      }
      pending_.erase(std::remove_if(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.seq <= upto; }),
                     pending_.end());
    } catch (const std::exception& e) {
      error = e.what();
      if (error.empty()) error = "registry store: cannot write " + path_;
      // The changes of the callers told are given up (they raise, or their batch's commit fails);
      // the store is read again before its next use, so that what is in memory is the file with
      // the changes still kept.
      std::set<uint64_t> endingBatches;
      for (const Ticket* t : waiting_)
        if (t->seq <= upto && t->batch) endingBatches.insert(t->batch);
      pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                    [&](const Pending& p) {
                                      return p.seq <= upto && (!p.batch || endingBatches.count(p.batch));
                                    }),
                     pending_.end());
      loaded_ = false;
    }
    bool secretsCleared = true;
    if (wrote) {
      lk.unlock();
      for (const std::string& ref : before)
        if (!after.count(ref) && !clearSecret(ref)) secretsCleared = false;
      lk.lock();
    }
    for (auto it = waiting_.begin(); it != waiting_.end();) {
      if ((*it)->seq > upto) {
        ++it;
        continue;
      }
      (*it)->done = true;
      (*it)->error = error;
      (*it)->secretsCleared = secretsCleared;
      it = waiting_.erase(it);
    }
    writing_ = false;
    written_.notify_all();
  }

  // The file on disk did not read whole; the write about to replace it would lose what did not
  // read, so its text is kept as "<file>.damaged" first (replacing an older copy).
  void keepDamagedFile() {
    const std::string keep = path_ + ".damaged";
    writeAtomically(keep, damagedBytes_, false);
    if (logSink)
      logSink("StoreFile::modify(): the registry store " + path_ + " " + damage_ + "; its text is kept as " +
              keep);
  }

  // A temporary file exists only while its writer holds the lock: any found under the lock was
  // left by a writer that died.
  void removeStaleTemporaries() {
    DIR* d = ::opendir(dir_.c_str());
    if (!d) return;
    // The store's own (".<file>.tmp-...") and those of its damaged copy (".<file>.damaged.tmp-...").
    const std::string prefix = "." + base_ + ".";
    while (dirent* e = ::readdir(d)) {
      if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0 && std::strstr(e->d_name, ".tmp-"))
        ::unlinkat(::dirfd(d), e->d_name, 0);
    }
    ::closedir(d);
  }

  // Writes bytes to a temporary file beside the store (mode 0600), flushes it and renames it over
  // target.
  void writeAtomically(const std::string& target, const std::string& bytes, bool isStore) {
    std::function<void(const std::string&)> beforeRename;
    if (isStore && commitHook) beforeRename = commitHook;
    if (auto error = orvane::platform::writeFileAtomically(target, bytes, 0600, beforeRename)) fail(error->what, error->err);
  }

  std::mutex mutex_;
  std::condition_variable written_;  // a write ended
  std::string path_, dir_, base_, rootName_;
  bool readOnly_;
  bool loaded_ = false;
  bool writing_ = false;      // a thread is writing the store (it holds the store's lock)
  std::string damage_;        // why the file on disk did not read whole; empty when it did
  std::string damagedBytes_;  // its bytes then, kept until the next write
  Identity identity_;         // of the file last read or written
  Tree onDisk_;  // the store as last read or written
  Tree tree_;    // the same with the kept changes
  std::vector<Pending> pending_;
  uint64_t appliedSeq_ = 0;        // the number of the last change applied
  std::vector<Ticket*> waiting_;   // callers waiting for a write
};

// The write batches of this thread: how many are open, the outermost one's number, and the stores
// with changes kept for them.
thread_local int batchDepth = 0;
thread_local uint64_t batchNumber = 0;
thread_local std::vector<StoreFile*> batchStores;
std::atomic<uint64_t> batchesOpened{0};

bool StoreFile::modify(const std::function<bool(Tree&)>& op, bool* secretsCleared) {
  if (readOnly_) throw ERegistryException("registry store: " + rootName_ + " is read-only");
  std::unique_lock<std::mutex> lk(mutex_);
  refresh();
  // The change is made in place: an operation changes the tree only when it returns true, and
  // raises before it changes anything.
  if (!op(tree_)) return false;
  const bool inBatch = batchDepth > 0;
  pending_.push_back(Pending{op, ++appliedSeq_, inBatch ? batchNumber : 0});
  if (inBatch) {
    if (std::find(batchStores.begin(), batchStores.end(), this) == batchStores.end()) batchStores.push_back(this);
    return true;
  }
  Ticket ticket;
  ticket.seq = appliedSeq_;
  waitForWrite(lk, ticket);
  if (!ticket.error.empty()) throw ERegistryException(ticket.error);
  if (secretsCleared && !ticket.secretsCleared) *secretsCleared = false;
  return true;
}

std::string configHome() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home && *home == '/') return std::string(home) + "/.config";
  if (passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir == '/')
    return std::string(pw->pw_dir) + "/.config";
  throw ERegistryException("registry store: no configuration folder (HOME is not set)");
}

std::string systemDefaultsPath() {
  const char* dirs = std::getenv("XDG_CONFIG_DIRS");
  std::string list = dirs && *dirs ? dirs : "/etc/xdg";
  std::string first;
  size_t start = 0;
  while (start <= list.size()) {
    size_t colon = list.find(':', start);
    std::string dir = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    start = colon == std::string::npos ? list.size() + 1 : colon + 1;
    if (dir.empty() || dir[0] != '/') continue;
    std::string candidate = dir + "/orvane/default-user.reg";
    if (first.empty()) first = candidate;
    if (::access(candidate.c_str(), F_OK) == 0) return candidate;
  }
  return first.empty() ? "/etc/xdg/orvane/default-user.reg" : first;
}

const char* rootName(HKEY root) {
  switch (root) {
    case HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER: return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
    case HKEY_USERS: return "HKEY_USERS";
  }
  return nullptr;
}

std::string storePath(HKEY root) {
  switch (root) {
    case HKEY_CLASSES_ROOT: return configHome() + "/orvane/classes-root.reg";
    case HKEY_CURRENT_USER: return configHome() + "/orvane/current-user.reg";
    case HKEY_LOCAL_MACHINE: return configHome() + "/orvane/local-machine.reg";
    case HKEY_USERS: return systemDefaultsPath();
  }
  throw ERegistryException("registry store: unknown root key");
}

StoreFile& storeFor(HKEY root) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<StoreFile>> stores;
  std::string path = storePath(root);
  std::lock_guard<std::mutex> guard(mutex);
  auto& slot = stores[path];
  if (!slot) slot = std::make_unique<StoreFile>(path, rootName(root), root == HKEY_USERS);
  return *slot;
}

const std::u16string kDefaultUser = u".default";

// Where a key path of a root lives: the store and the path inside it. HKEY_USERS holds only
// ".DEFAULT", which is the system defaults file; its own top level is no store (store null).
struct Location {
  StoreFile* store = nullptr;
  std::u16string path;
  bool usersTop = false;
};

bool locate(HKEY root, const std::u16string& path, Location& out) {
  if (!rootName(root)) return false;
  if (root != HKEY_USERS) {
    out.store = &storeFor(root);
    out.path = path;
    return true;
  }
  if (path.empty()) {
    out.usersTop = true;
    return true;
  }
  size_t sep = path.find(u'\\');
  if (fold(std::u16string_view(path).substr(0, sep)) != kDefaultUser) return false;
  out.store = &storeFor(root);
  out.path = sep == std::u16string::npos ? std::u16string() : path.substr(sep + 1);
  return true;
}

}  // namespace

// -----------------------------------------------------------------------------------------------
// Registry

Registry::Registry() = default;
Registry::~Registry() = default;

void Registry::setRootKey(HKEY root) {
  closeKey();
  root_ = root;
}

void Registry::closeKey() {
  open_ = false;
  readOnly_ = false;
  current_.clear();
}

bool Registry::resolve(std::u16string_view path, std::u16string& out) const {
  std::u16string_view base;
  if (!path.empty() && path.front() == u'\\') {
    path.remove_prefix(1);
  } else if (open_) {
    base = current_;
  }
  std::u16string rel;
  if (!normalizePath(path, rel)) return false;
  if (base.empty()) out = rel;
  else if (rel.empty()) out.assign(base);
  else out = std::u16string(base) + u'\\' + rel;
  return withinKeyLimits(out);
}

bool Registry::openKey(std::u16string_view path, bool canCreate) {
  try {
    std::u16string full;
    Location loc;
    if (!resolve(path, full) || !locate(root_, full, loc)) return false;
    bool writable = (access_ & KEY_SET_VALUE) != 0 && loc.store && !loc.store->readOnly();
    bool exists =
        loc.usersTop || loc.store->read([&](const Tree& t) { return keyExistsIn(t, loc.path); });
    if (!exists) {
      if (!canCreate || !writable || (access_ & KEY_CREATE_SUB_KEY) == 0) return false;
      loc.store->modify([path = loc.path](Tree& t) {
        if (keyExistsIn(t, path)) return false;
        ensureKey(t, path);
        return true;
      });
    }
    open_ = true;
    readOnly_ = !writable;
    current_ = std::move(full);
    return true;
  } catch (const ERegistryException&) {
    return false;
  }
}

bool Registry::openKeyReadOnly(std::u16string_view path) {
  try {
    std::u16string full;
    Location loc;
    if (!resolve(path, full) || !locate(root_, full, loc)) return false;
    if (!loc.usersTop && !loc.store->read([&](const Tree& t) { return keyExistsIn(t, loc.path); })) return false;
    open_ = true;
    readOnly_ = true;
    current_ = std::move(full);
    return true;
  } catch (const ERegistryException&) {
    return false;
  }
}

bool Registry::keyExists(std::u16string_view path) {
  std::u16string full;
  Location loc;
  if (!resolve(path, full) || !locate(root_, full, loc)) return false;
  return loc.usersTop || loc.store->read([&](const Tree& t) { return keyExistsIn(t, loc.path); });
}

bool Registry::deleteKey(std::u16string_view path) {
  secretsCleared_ = true;
  try {
    std::u16string full;
    Location loc;
    if (!resolve(path, full) || !locate(root_, full, loc)) return false;
    if (loc.usersTop || loc.store->readOnly() || loc.path.empty()) return false;
    // A change is kept by value: a write batch makes it again after reading the store anew.
    return loc.store->modify(
        [path = loc.path](Tree& t) {
          const std::u16string folded = fold(path);
          auto own = t.find(folded);
          auto below = firstBelow(t, folded);
          if (own == t.end() && below == t.end()) return false;
          // The parent stays when this key was all that implied it, with the case it has.
          const size_t parentLength = parentOf(path).size();
          const std::u16string parent = (own != t.end() ? own->second.path : below->second.path).substr(0, parentLength);
          const std::u16string prefix = folded + u'\\';
          auto last = below;
          while (last != t.end() && hasPrefix(last->first, prefix)) ++last;
          t.erase(below, last);
          if (own != t.end()) t.erase(own);
          if (!keyExistsIn(t, parent)) t.try_emplace(fold(parent)).first->second.path = parent;
          return true;
        },
        &secretsCleared_);
  } catch (const ERegistryException&) {
    return false;
  }
}

bool Registry::hasSubKeys() {
  return !getKeyNames().empty();
}

std::vector<std::u16string> Registry::getKeyNames() {
  std::vector<std::u16string> names;
  Location loc;
  if (!open_ || !locate(root_, current_, loc)) return names;
  if (loc.usersTop) {
    names.push_back(u".DEFAULT");
    return names;
  }
  loc.store->read([&](const Tree& t) {
    // Each child once, in the order of its folded name: the first entry at or below it gives its
    // name as created.
    const std::u16string folded = fold(loc.path);
    const std::u16string prefix = folded.empty() ? folded : folded + u'\\';
    std::map<std::u16string, std::u16string> children;
    for (auto it = firstBelow(t, folded); it != t.end() && hasPrefix(it->first, prefix); ++it) {
      size_t end = it->first.find(u'\\', prefix.size());
      if (end == std::u16string::npos) end = it->first.size();
      children.try_emplace(it->first.substr(prefix.size(), end - prefix.size()),
                           it->second.path.substr(prefix.size(), end - prefix.size()));
    }
    for (auto& [f, name] : children) names.push_back(std::move(name));
    return 0;
  });
  return names;
}

std::optional<RegistryValue> Registry::readValue(std::u16string_view name) {
  Location loc;
  if (!open_ || !locate(root_, current_, loc) || loc.usersTop) return std::nullopt;
  return loc.store->read([&](const Tree& t) -> std::optional<RegistryValue> {
    const Key* key = findKey(t, loc.path);
    if (!key) return std::nullopt;
    auto it = key->values.find(fold(name));
    if (it == key->values.end()) return std::nullopt;
    return it->second;
  });
}

bool Registry::valueExists(std::u16string_view name) {
  return readValue(name).has_value();
}

RegistryValueType Registry::getDataType(std::u16string_view name) {
  auto v = readValue(name);
  return v ? v->type : RegistryValueType::rdUnknown;
}

std::vector<std::u16string> Registry::getValueNames() {
  std::vector<std::u16string> names;
  Location loc;
  if (!open_ || !locate(root_, current_, loc) || loc.usersTop) return names;
  loc.store->read([&](const Tree& t) {
    if (const Key* key = findKey(t, loc.path))
      for (const auto& [n, v] : key->values) names.push_back(v.name);
    return 0;
  });
  return names;
}

namespace {
[[noreturn]] void badType(std::u16string_view name) {
  throw ERegistryException("Invalid data type for '" + narrow(name) + "'");
}
}  // namespace

std::u16string Registry::readString(std::u16string_view name) {
  auto v = readValue(name);
  if (!v) return std::u16string();
  if (v->type != RegistryValueType::rdString) badType(name);
  return std::move(v->text);
}

int32_t Registry::readInteger(std::u16string_view name) {
  auto v = readValue(name);
  if (!v || v->type != RegistryValueType::rdInteger) badType(name);
  return static_cast<int32_t>(v->number);
}

bool Registry::readBool(std::u16string_view name) {
  return readInteger(name) != 0;
}

std::string Registry::readBinaryData(std::u16string_view name) {
  auto v = readValue(name);
  if (!v || v->type != RegistryValueType::rdBinary) badType(name);
  return std::move(v->bytes);
}

std::string Registry::readSecretReference(std::u16string_view name) {
  auto v = readValue(name);
  if (!v || v->type != RegistryValueType::rdSecretRef) badType(name);
  return narrow(v->text);
}

void Registry::writeValue(RegistryValue value) {
  if (!open_) throw ERegistryException("registry store: no key is open");
  if (readOnly_) throw ERegistryException("registry store: the key is open for reading only");
  Location loc;
  if (!locate(root_, current_, loc) || loc.usersTop) throw ERegistryException("registry store: the key is read-only");
  loc.store->modify([path = loc.path, value = std::move(value)](Tree& t) {
    if (!keyExistsIn(t, path)) throw ERegistryException("registry store: the key has been deleted");
    Key& key = ensureKey(t, path);
    RegistryValue v = value;
    auto [it, inserted] = key.values.try_emplace(fold(v.name));
    if (!inserted) v.name = it->second.name;  // an existing value keeps the case of its name
    if (!inserted && it->second == v) return false;
    it->second = std::move(v);
    return true;
  });
}

void Registry::writeString(std::u16string_view name, std::u16string_view value) {
  RegistryValue v;
  v.name.assign(name);
  v.type = RegistryValueType::rdString;
  v.text.assign(value);
  writeValue(std::move(v));
}

void Registry::writeInteger(std::u16string_view name, int32_t value) {
  RegistryValue v;
  v.name.assign(name);
  v.type = RegistryValueType::rdInteger;
  v.number = static_cast<uint32_t>(value);
  writeValue(std::move(v));
}

void Registry::writeBinaryData(std::u16string_view name, std::string_view bytes) {
  RegistryValue v;
  v.name.assign(name);
  v.type = RegistryValueType::rdBinary;
  v.bytes.assign(bytes);
  writeValue(std::move(v));
}

void Registry::writeSecretReference(std::u16string_view name, std::string_view reference) {
  RegistryValue v;
  v.name.assign(name);
  v.type = RegistryValueType::rdSecretRef;
  for (char c : reference) v.text += static_cast<char16_t>(static_cast<unsigned char>(c));
  writeValue(std::move(v));
}

bool Registry::deleteValue(std::u16string_view name) {
  secretsCleared_ = true;
  Location loc;
  if (!open_ || readOnly_ || !locate(root_, current_, loc) || loc.usersTop) return false;
  return loc.store->modify(
      [path = loc.path, name = std::u16string(name)](Tree& t) {
        Key* key = findKey(t, path);
        return key && key->values.erase(fold(name)) != 0;
      },
      &secretsCleared_);
}

void Registry::renameValue(std::u16string_view oldName, std::u16string_view newName) {
  if (!open_) throw ERegistryException("registry store: no key is open");
  if (readOnly_) throw ERegistryException("registry store: the key is open for reading only");
  Location loc;
  if (!locate(root_, current_, loc) || loc.usersTop) throw ERegistryException("registry store: the key is read-only");
  loc.store->modify([path = loc.path, oldName = std::u16string(oldName), newName = std::u16string(newName)](Tree& t) {
    Key* key = findKey(t, path);
    if (!key) return false;
    auto from = key->values.find(fold(oldName));
    std::u16string to = fold(newName);
    if (from == key->values.end() || key->values.count(to)) return false;
    RegistryValue v = std::move(from->second);
    key->values.erase(from);
    v.name.assign(newName);
    key->values.emplace(std::move(to), std::move(v));
    return true;
  });
}

namespace orvane::platform {

std::string registryFilePath(HKEY root) { return storePath(root); }

void setRegistryCommitHookForTesting(void (*hook)(const std::string& tempPath)) { commitHook = hook; }

void setRegistryLogSink(void (*sink)(const std::string& line)) { logSink = sink; }

std::string rewriteRegistryStoreText(std::string_view bytes, bool* damaged) {
  std::string damage;
  std::string text = serializeStore(parseStore(bytes, &damage), "HKEY_CURRENT_USER");
  if (damaged) *damaged = !damage.empty();
  return text;
}

}  // namespace orvane::platform

namespace orvane::platform {

RegistryWriteBatch::RegistryWriteBatch() {
  if (batchDepth++ == 0) batchNumber = ++batchesOpened;
}

RegistryWriteBatch::~RegistryWriteBatch() {
  std::string error;
  if (!commit(&error) && logSink) logSink("RegistryWriteBatch: " + error);
}

bool RegistryWriteBatch::commit(std::string* error) {
  if (!open_) return true;
  open_ = false;
  // An inner batch leaves the writing to the outermost one.
  if (--batchDepth > 0) return true;
  bool ok = true;
  std::vector<StoreFile*> stores;
  stores.swap(batchStores);
  for (StoreFile* store : stores) {
    try {
      store->flushPending(batchNumber);
    } catch (const ERegistryException& e) {
      if (ok && error) *error = e.what();
      ok = false;
    }
  }
  return ok;
}

}  // namespace orvane::platform
