// The URL parser: the record's setters, the walk over the states of the basic URL parser, host and
// IPv4 and IPv6 parsing, percent-encoding, and the shared list of scheme names.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/charclass.h"
#include "core/codepages.h"
#include "core/urlrecordw.h"
#include "core/urltext_internal.h"

const SpecialSchemeRow specialSchemes[8] = {
    {u"http", 4, u"80"}, {u"https", 5, u"443"}, {u"ftp", 3, u"21"}, {u"file", 4, nullptr},
    {u"gopher", 6, u"70"}, {u"ws", 2, u"80"}, {u"wss", 3, u"443"}, {u"", 0, nullptr},
};

const SpecialSchemeRow* findSpecialScheme(const char16_t* name, uint32_t length) {
  if (!name) return nullptr;
  for (const SpecialSchemeRow* row = specialSchemes; row->length > 0; ++row)
    if (static_cast<uint32_t>(row->length) == length && std::memcmp(row->name, name, length * sizeof(char16_t)) == 0)
      return row;
  return nullptr;
}

StringArrayStoreW& sharedSchemeNames() {
  static StringArrayStoreW names;
  return names;
}

std::recursive_mutex& sharedSchemeNamesLock() {
  static std::recursive_mutex lock;
  return lock;
}

namespace {

bool isAsciiAlpha(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool isAsciiDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}
bool isHighSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool isLowSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}
bool isTabOrNewline(char16_t c) {
  return c == u'\t' || c == u'\n' || c == u'\r';
}
// An ASCII letter or digit, or a URL code point.
bool isUrlUnit(char16_t c) {
  return isAsciiAlpha(c) || isAsciiDigit(c) || isUrlCodePoint(c);
}

using urltext::emptyStore;
using urltext::hexValue;

// Appends one unit; within the block's room it is written in place (the common case while a URL
// is walked), otherwise the store grows as usual.
inline void pushUnit(StrStoreW& s, char16_t c) {
  if (s.buffer && s.length + 1 < s.capacity) {
    s.buffer[s.length++] = c;
    s.buffer[s.length] = 0;
  } else {
    s.append(&c, 1);
  }
}

void report(ErrorStoreW** errors, const char16_t* message) {
  if (!errors) return;
  if (!*errors) *errors = new ErrorStoreW();
  (*errors)->setError(0, message);
}

bool inEncodeSet(unsigned unit, int flags) {
  if (unit < 0x20 || unit > 0x7E) return true;
  if (flags & 1) return false;
  return unit == u' ' || unit == u'"' || unit == u'#' || unit == u'<' || unit == u'>' || unit == u'?' ||
         unit == u'`';
}

void appendUtf8Escaped(StrStoreW& out, char32_t cp) {
  unsigned char bytes[4];
  const int n = urltext::encodeUtf8(cp, bytes);
  for (int k = 0; k < n; ++k) appendPercentEncodedByte(out, bytes[k]);
}

// Appends units[k] to out through the encode set. A surrogate pair is encoded as the one
// character it stands for (four UTF-8 bytes); the return value is the number of units written
// (2 for a pair), so that the caller does not write the low half again.
int appendEncodedAt(StrStoreW& out, const char16_t* units, size_t k, int flags) {
  char16_t c = units[k];
  if (isHighSurrogate(c) && isLowSurrogate(units[k + 1])) {
    char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(units[k + 1]) - 0xDC00);
    appendUtf8Escaped(out, cp);
    return 2;
  }
  appendPercentEncoded(c, &out, flags);
  return 1;
}

// Messages reported at most once per parse: one bit each.
enum OnceBit : uint32_t {
  oncePathSpace = 1u << 0,
  onceSchemeDataInvalid = 1u << 1,
  onceSchemeDataAngle = 1u << 2,
  onceSchemeDataSpace = 1u << 3,
  onceQuerySpace = 1u << 4,
  onceQueryInvalid = 1u << 5,
  onceFragmentInvalid = 1u << 6,
  onceFragmentTabs = 1u << 7,
};

enum class State {
  schemeStart,
  scheme,
  schemeData,
  noScheme,
  relativeOrAuthority,
  relative,
  relativeSlash,
  authorityFirstSlash,
  authoritySecondSlash,
  authorityIgnoreSlashes,
  authority,
  host,
  fileHost,
  port,
  relativePathStart,
  relativePath,
  query,
  fragment,
};

// One run of the state machine over a text. Each step handles the unit under `pos`; a step that
// goes back makes the next step handle the same unit again.
class UrlWalk {
 public:
  UrlWalk(UrlRecordW& record, const UrlRecordW* base, const char16_t* text)
      : rec_(record), base_(base), text_(text), buffer_(0, size_t(128)) {}

  bool run();

 private:
  void reportMsg(const char16_t* message) { report(&rec_.errors, message); }
  void reportOnce(uint32_t bit, const char16_t* message) {
    if (reportedOnce_ & bit) return;
    reportedOnce_ |= bit;
    reportMsg(message);
  }
  void reportWithUnit(const char16_t* before, char16_t c, const char16_t* after) {
    std::u16string m(before);
    m.push_back(c);
    m.append(after);
    reportMsg(m.c_str());
  }
  // The percent check at the current position.
  void percentCheck(char16_t c, const char16_t* message) {
    if (c != u'%') return;
    char16_t a = text_[pos_ + 1];
    if (hexValue(a) < 0 || hexValue(text_[pos_ + 2]) < 0) reportMsg(message);
  }
  // Appends the current unit through an encode set; the low half of a pair already written with
  // its high half is skipped.
  void appendEncoded(StrStoreW& out, int set) {
    if (pos_ == pairLowAt_) return;
    if (appendEncodedAt(out, text_, static_cast<size_t>(pos_), set) == 2) pairLowAt_ = pos_ + 1;
  }
  void appendUnit(char16_t c) { pushUnit(buffer_, c); }
  // Whether the unit under the pointer is a URL code point: a character beyond the Basic Multilingual
  // Plane is judged once, at its high surrogate, as the one code point the pair stands for.
  bool urlUnitHere(char16_t c) const {
    if (isHighSurrogate(c) && isLowSurrogate(text_[pos_ + 1]))
      return isUrlCodePoint(0x10000 + ((unsigned(c) - 0xD800) << 10) + (unsigned(text_[pos_ + 1]) - 0xDC00));
    if (isLowSurrogate(c) && pos_ > 0 && isHighSurrogate(text_[pos_ - 1])) return true;
    return isUrlUnit(c);
  }

  bool schemeIs(const char16_t* name, uint32_t length) const {
    return rec_.scheme && rec_.scheme->length == length &&
           std::memcmp(rec_.scheme->c_str(), name, length * sizeof(char16_t)) == 0;
  }
  bool isFileScheme() const { return schemeIs(u"file", 4); }

  void hostFromBase() {
    if (base_) rec_.setHost(base_->host);
  }
  void portFromBase() {
    if (!base_) return;
    if (base_->port) {
      rec_.setPort(base_->port->c_str(), base_->port->length());
    } else {
      delete rec_.port;
      rec_.port = nullptr;
    }
  }
  void pathFromBase() {
    if (base_) rec_.setPath(base_->path);
  }
  void queryFromBase() {
    if (base_) rec_.setQuery(base_->query);
  }
  void makeQueryPresent() {
    if (!rec_.query) rec_.query = new StrStoreW(0, size_t(0));
    emptyStore(*rec_.query);
  }
  void makeFragmentPresent() {
    if (!rec_.fragment) rec_.fragment = new StrStoreW(0, size_t(0));
    emptyStore(*rec_.fragment);
  }
  void removeLastSegment() {
    if (rec_.path && rec_.path->inarray > 0) rec_.path->removeAt(rec_.path->inarray - 1);
  }

  bool setHostFromBuffer();
  void addAuthorityUnits();
  void finishQuery();

  UrlRecordW& rec_;
  const UrlRecordW* base_;
  const char16_t* text_;
  ptrdiff_t pos_ = 0;
  ptrdiff_t pairLowAt_ = -1;
  State state_ = State::schemeStart;
  StrStoreW buffer_;
  uint32_t reportedOnce_ = 0;
};

// The host is parsed straight into the record (a walk sets it once); lowerHost follows it.
bool UrlWalk::setHostFromBuffer() {
  if (!rec_.host) rec_.host = new StrStoreW(0, size_t(128));
  const bool ok = parseHost(*rec_.host, buffer_.c_str(), &rec_.errors);
  rec_.updateLowerHost();
  if (!ok) return false;
  emptyStore(buffer_);
  return true;
}

// The user information collected before an '@'.
void UrlWalk::addAuthorityUnits() {
  if (rec_.flags & UrlRecordW::atFlag) {
    reportMsg(u"extra '@' in authority");
    buffer_.prepend(u"%40");
  }
  rec_.flags |= UrlRecordW::atFlag;
  if (!rec_.username) rec_.username = new StrStoreW(0, size_t(0));
  const char16_t* b = buffer_.c_str();
  const size_t n = buffer_.length;
  bool skipLowHalf = false;
  for (size_t k = 0; k < n; ++k) {
    char16_t u = b[k];
    if (isTabOrNewline(u)) {
      reportMsg(u"invalid TAB, LF, or CR character in authority");
      continue;
    }
    if (!isUrlUnit(u) && u != u'%') reportMsg(u"invalid character");
    if (u == u':' && !rec_.password) {
      rec_.password = new StrStoreW(0, size_t(0));
      continue;
    }
    if (u == u'%' && !(k + 2 < n && hexValue(b[k + 1]) >= 0 && hexValue(b[k + 2]) >= 0))
      reportMsg(u"bad '%' encoding sequence in authority");
    if (skipLowHalf) {
      skipLowHalf = false;
      continue;
    }
    StrStoreW& target = rec_.password ? *rec_.password : *rec_.username;
    skipLowHalf = appendEncodedAt(target, b, k, 0) == 2;
  }
  emptyStore(buffer_);
}

// The query buffer as UTF-8, bytes outside the printable ASCII range and the bytes '"', '#', '<',
// '>' and '`' percent-encoded.
void UrlWalk::finishQuery() {
  if (!rec_.query) rec_.query = new StrStoreW(0, size_t(0));
  StrStoreW& q = *rec_.query;
  const char16_t* b = buffer_.c_str();
  const size_t n = buffer_.length;
  for (size_t k = 0, units = 1; k < n; k += units) {
    const char32_t cp = urltext::codePointAt(std::u16string_view(b, n), k, &units);
    if (cp < 0x80) {
      auto byte = static_cast<unsigned char>(cp);
      if (byte < 0x21 || byte > 0x7E || byte == 0x22 || byte == 0x23 || byte == 0x3C || byte == 0x3E ||
          byte == 0x60) {
        appendPercentEncodedByte(q, byte);
      } else {
        pushUnit(q, byte);
      }
    } else {
      appendUtf8Escaped(q, cp);
    }
  }
  emptyStore(buffer_);
}

bool UrlWalk::run() {
  for (;;) {
    const char16_t c = text_[pos_];
    const bool eof = c == 0;
    bool goBack = false;
    bool carryOn = false;  // the step moved the pointer itself and the walk goes on past EOF

    switch (state_) {
      case State::schemeStart:
        if (c >= u'a' && c <= u'z') {
          appendUnit(c);
          state_ = State::scheme;
        } else if (c >= u'A' && c <= u'Z') {
          appendUnit(static_cast<char16_t>(c + 32));
          state_ = State::scheme;
        } else {
          goBack = true;
          state_ = State::noScheme;
        }
        break;

      case State::scheme:
        if (isAsciiAlpha(c) || isAsciiDigit(c) || c == u'+' || c == u'-' || c == u'.') {
          appendUnit((c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c);
        } else if (c == u':') {
          rec_.setScheme(&buffer_);
          emptyStore(buffer_);
          if (rec_.scheme && findSpecialScheme(rec_.scheme->c_str(), rec_.scheme->length))
            rec_.flags |= UrlRecordW::relativeFlag;
          const bool relative = (rec_.flags & UrlRecordW::relativeFlag) != 0;
          if (isFileScheme()) {
            state_ = State::relative;
          } else if (relative && base_ && base_->scheme && rec_.scheme &&
                     base_->scheme->view() == rec_.scheme->view()) {
            state_ = State::relativeOrAuthority;
          } else if (relative) {
            state_ = State::authorityFirstSlash;
          } else {
            state_ = State::schemeData;
          }
        } else {
          // No scheme after all: start over from the first unit.
          emptyStore(buffer_);
          pos_ = -1;
          state_ = State::noScheme;
          carryOn = true;
        }
        break;

      case State::schemeData:
        if (eof) break;
        if (c == u'?') {
          makeQueryPresent();
          state_ = State::query;
        } else if (c == u'#') {
          makeFragmentPresent();
          state_ = State::fragment;
        } else {
          if (!urlUnitHere(c) && c != u'%') {
            if (c == u'<' || c == u'>') {
              if (!(reportedOnce_ & onceSchemeDataAngle)) {
                reportedOnce_ |= onceSchemeDataAngle;
                reportWithUnit(u"invalid '", c, u"' character in scheme data section");
              }
            } else if (c == u' ') {
              reportOnce(onceSchemeDataSpace,
                         u"invalid space character(s) in scheme data section (use %20 for a space character)");
            } else {
              reportOnce(onceSchemeDataInvalid, u"invalid character(s) in scheme data section");
            }
          }
          if (isTabOrNewline(c)) break;
          percentCheck(c, u"bad '%' encoding sequence in scheme data section");
          if (!rec_.schemeData) rec_.schemeData = new StrStoreW(0, size_t(0));
          appendEncoded(*rec_.schemeData, 1);
        }
        break;

      case State::noScheme:
        if (!base_ || !base_->scheme || base_->scheme->length == 0) {
          reportMsg(u"base URL not available so can't compute URL");
          return false;
        }
        if (!findSpecialScheme(base_->scheme->c_str(), base_->scheme->length)) {
          reportMsg(u"base URL is not a relative scheme so can't compute URL");
          return false;
        }
        goBack = true;
        state_ = State::relative;
        break;

      case State::relativeOrAuthority:
        if (c == u'/' && text_[pos_ + 1] == u'/') {
          ++pos_;
          state_ = State::authorityIgnoreSlashes;
        } else {
          reportMsg(u"missing //");
          goBack = true;
          state_ = State::relative;
        }
        break;

      case State::relative:
        rec_.flags |= UrlRecordW::relativeFlag;
        if (!isFileScheme()) {
          if (!base_) {
            reportMsg(u"base URL not available");
            return false;
          }
          rec_.setScheme(base_->scheme);
        }
        if (eof) {
          hostFromBase();
          portFromBase();
          pathFromBase();
          queryFromBase();
        } else if (c == u'/' || c == u'\\') {
          if (c == u'\\') reportMsg(u"invalid backslash ('\\') character (should be '/')");
          state_ = State::relativeSlash;
        } else if (c == u'?') {
          hostFromBase();
          portFromBase();
          pathFromBase();
          makeQueryPresent();
          state_ = State::query;
        } else if (c == u'#') {
          hostFromBase();
          portFromBase();
          pathFromBase();
          queryFromBase();
          makeFragmentPresent();
          state_ = State::fragment;
        } else {
          hostFromBase();
          portFromBase();
          pathFromBase();
          removeLastSegment();
          goBack = true;
          state_ = State::relativePath;
        }
        break;

      case State::relativeSlash:
        if (c == u'/' || c == u'\\') {
          if (c == u'\\') reportMsg(u"invalid backslash ('\\') character (should be '/')");
          state_ = isFileScheme() ? State::fileHost : State::authorityIgnoreSlashes;
        } else {
          if (!isFileScheme()) {
            hostFromBase();
            portFromBase();
          }
          goBack = true;
          state_ = State::relativePath;
        }
        break;

      case State::authorityFirstSlash:
        if (c == u'/') {
          state_ = State::authoritySecondSlash;
        } else {
          reportMsg(u"missing first '/' in authority");
          goBack = true;
          state_ = State::authorityIgnoreSlashes;
        }
        break;

      case State::authoritySecondSlash:
        if (c == u'/') {
          state_ = State::authorityIgnoreSlashes;
        } else {
          reportMsg(u"missing second '/' in authority");
          goBack = true;
          state_ = State::authorityIgnoreSlashes;
        }
        break;

      case State::authorityIgnoreSlashes:
        if (c == u'/' || c == u'\\') {
          reportMsg(u"encountered bad '/' or '\\' character in authority");
        } else {
          goBack = true;
          state_ = State::authority;
        }
        break;

      case State::authority:
        if (c == u'@') {
          addAuthorityUnits();
        } else if (eof || c == u'/' || c == u'\\' || c == u'?' || c == u'#') {
          // The host state reads the buffered units again from the text.
          pos_ -= static_cast<ptrdiff_t>(buffer_.length) + 1;
          emptyStore(buffer_);
          state_ = State::host;
          carryOn = true;
        } else {
          appendUnit(c);
        }
        break;

      case State::host:
        if (c == u':' && !(rec_.flags & UrlRecordW::bracketFlag)) {
          if (!setHostFromBuffer()) return false;
          state_ = State::port;
        } else if (eof || c == u'/' || c == u'\\' || c == u'?' || c == u'#') {
          if (!setHostFromBuffer()) return false;
          goBack = true;
          state_ = State::relativePathStart;
        } else if (isTabOrNewline(c)) {
          reportMsg(u"invalid TAB, LF, or CR character in hostname");
        } else {
          if (c == u'[') rec_.flags |= UrlRecordW::bracketFlag;
          if (c == u']') rec_.flags &= ~UrlRecordW::bracketFlag;
          appendUnit(c);
        }
        break;

      case State::fileHost:
        if (eof || c == u'/' || c == u'\\' || c == u'?' || c == u'#') {
          goBack = true;
          const char16_t* b = buffer_.c_str();
          if (buffer_.length == 2 && isAsciiAlpha(b[0]) && (b[1] == u':' || b[1] == u'|')) {
            state_ = State::relativePath;  // a drive letter: the buffer becomes the first segment
          } else if (buffer_.length == 0) {
            state_ = State::relativePathStart;
          } else {
            if (!setHostFromBuffer()) return false;
            state_ = State::relativePathStart;
          }
        } else if (isTabOrNewline(c)) {
          reportMsg(u"invalid TAB, LF, or CR character in file host");
        } else {
          appendUnit(c);
        }
        break;

      case State::port:
        if (isAsciiDigit(c)) {
          appendUnit(c);
        } else if (eof || c == u'/' || c == u'\\' || c == u'?' || c == u'#') {
          while (buffer_.length >= 2 && buffer_.buffer[0] == u'0') buffer_.removeChars(1, 4);
          if (buffer_.length > 5 || (buffer_.length == 5 && buffer_.view() > std::u16string_view(u"65535"))) {
            reportMsg(u"invalid port number (greater than 65535); fatal error");
            return false;
          }
          const SpecialSchemeRow* row =
              rec_.scheme ? findSpecialScheme(rec_.scheme->c_str(), rec_.scheme->length) : nullptr;
          if (row && row->defaultPort && buffer_.view() == row->defaultPort) emptyStore(buffer_);
          rec_.setPort(buffer_.c_str(), buffer_.length);
          emptyStore(buffer_);
          goBack = true;
          state_ = State::relativePathStart;
        } else if (isTabOrNewline(c)) {
          reportMsg(u"invalid TAB, LF, or CR character in port");
        } else {
          reportMsg(u"invalid character in port; fatal error");
          return false;
        }
        break;

      case State::relativePathStart:
        if (c == u'\\') reportMsg(u"invalid '\\' character at start of relative path (should be '/')");
        if (c != u'/' && c != u'\\') goBack = true;
        state_ = State::relativePath;
        break;

      case State::relativePath:
        if (eof || c == u'/' || c == u'\\' || c == u'?' || c == u'#') {
          if (c == u'\\') reportMsg(u"invalid backslash ('\\') character in path (should be '/')");
          if (buffer_.length > 0 && (buffer_.buffer[0] == u'%' || buffer_.buffer[0] == u'.')) {
            if (buffer_.equalsNoCase(u"%2e"))
              buffer_.setString(u".");
            else if (buffer_.equalsNoCase(u".%2e") || buffer_.equalsNoCase(u"%2e.") ||
                     buffer_.equalsNoCase(u"%2e%2e"))
              buffer_.setString(u"..");
          }
          const bool slash = c == u'/' || c == u'\\';
          if (buffer_.view() == u"..") {
            removeLastSegment();
            if (!slash) rec_.addPathSegment(u"");
          } else if (buffer_.view() == u".") {
            if (!slash) rec_.addPathSegment(u"");
          } else {
            if (isFileScheme() && (!rec_.path || rec_.path->inarray == 0) && buffer_.length == 2 &&
                isAsciiAlpha(buffer_.buffer[0]) && buffer_.buffer[1] == u'|')
              buffer_.buffer[1] = u':';
            rec_.addPathSegment(buffer_);
          }
          emptyStore(buffer_);
          if (c == u'?') {
            makeQueryPresent();
            state_ = State::query;
          } else if (c == u'#') {
            makeFragmentPresent();
            state_ = State::fragment;
          }
        } else if (isTabOrNewline(c)) {
          reportMsg(u"invalid TAB, LF, or CR character in path");
        } else {
          if (!urlUnitHere(c) && c != u'%') {
            if (c == u'<' || c == u'>')
              reportWithUnit(u"invalid '", c, u"' character in path");
            else if (c == u' ')
              reportOnce(oncePathSpace, u"invalid space character(s) in path (use %20 for a space character)");
            else
              reportMsg(u"invalid URL character in path");
          }
          percentCheck(c, u"bad '%' encoding sequence in path");
          appendEncoded(buffer_, 0);
        }
        break;

      case State::query:
        if (eof || c == u'#') {
          finishQuery();
          if (c == u'#') {
            makeFragmentPresent();
            state_ = State::fragment;
          }
        } else if (isTabOrNewline(c)) {
          reportMsg(u"invalid TAB, LF, or CR character in query");
        } else {
          if (!urlUnitHere(c) && c != u'%') {
            if (c == u' ') {
              if (schemeIs(u"mailto", 6))
                reportOnce(onceQuerySpace, u"invalid space character(s) in query (encode space characters as %20)");
              else
                reportOnce(onceQuerySpace,
                           u"invalid space character(s) in query (encode space characters as %20 or '+')");
            } else {
              reportOnce(onceQueryInvalid, u"invalid URL character(s) in query");
            }
          }
          percentCheck(c, u"bad '%' encoding sequence in query");
          appendUnit(c);
        }
        break;

      case State::fragment:
        if (eof) break;
        if (isTabOrNewline(c)) {
          reportOnce(onceFragmentTabs, u"invalid TAB, LF, or CR character(s) in fragment");
          break;
        }
        if (!urlUnitHere(c) && c != u'%') reportOnce(onceFragmentInvalid, u"invalid URL character(s) in fragment");
        percentCheck(c, u"bad '%' encoding sequence in fragment");
        if (!rec_.fragment) rec_.fragment = new StrStoreW(0, size_t(0));
        appendEncoded(*rec_.fragment, 1);
        break;
    }

    if (!carryOn) {
      if (eof) return true;  // the step that handled the end of the text ends the walk
      if (goBack) --pos_;
    }
    ++pos_;
  }
}

}  // namespace

// ---- The record -----------------------------------------------------------------------------

UrlRecordW::~UrlRecordW() {
  delete errors;
  if (lowerHost != host) delete lowerHost;
  delete host;
  delete port;
  delete schemeData;
  delete ownScheme;
  delete username;
  delete fragment;
  delete password;
  delete query;
  delete path;
}

void UrlRecordW::clear() {
  delete errors;
  errors = nullptr;
  delete fragment;
  fragment = nullptr;
  delete password;
  password = nullptr;
  delete query;
  query = nullptr;
  if (host) emptyStore(*host);
  // A separate lower-case copy would otherwise keep the previous URL's host.
  if (lowerHost != host) {
    delete lowerHost;
    lowerHost = host;
  }
  if (username) emptyStore(*username);
  if (schemeData) emptyStore(*schemeData);
  if (port) port->assign(nullptr);
  if (path) path->clear();
  scheme = nullptr;
  flags = 0;
}

namespace {

// The shared list holds at most this many names besides the seven built-in schemes; a name past the
// bound is held by the record itself, so that pages full of made-up schemes cannot grow the list
// (and its look-ups) without end.
constexpr size_t kMaxSharedSchemes = 4096;

// The shared entry of a scheme name, added when missing and there is room; null when the list is
// full. The index finds a name in constant time; both live as long as the program.
const StrStoreW* sharedSchemeEntry(std::u16string_view name) {
  static std::unordered_map<std::u16string, const StrStoreW*> index;
  std::lock_guard<std::recursive_mutex> guard(sharedSchemeNamesLock());
  const std::u16string key(name);
  auto found = index.find(key);
  if (found != index.end()) return found->second;
  StringArrayStoreW& names = sharedSchemeNames();
  if (index.size() >= kMaxSharedSchemes + 7 ||
      (index.size() >= kMaxSharedSchemes &&
       !findSpecialScheme(key.c_str(), static_cast<uint32_t>(key.size()))))
    return nullptr;
  StrStoreW text(0, size_t(0));
  text.setStringAndStringLength(key.c_str(), static_cast<int>(key.size()));
  int at = -1;
  if (!names.addStringEx2(&text, StringArrayStoreW::kPtrStore, &at,
                          StringArrayStoreW::kAddAtEnd | StringArrayStoreW::kAddEmpty) ||
      at < 0)
    return nullptr;
  const StrStoreW* entry = &names.items[at]->text;
  index.emplace(key, entry);
  return entry;
}

}  // namespace

void UrlRecordW::setScheme(const char16_t* name) {
  if (!name) {
    scheme = nullptr;
    return;
  }
  setScheme(std::u16string_view(name, qzStrLen(name)));
}

void UrlRecordW::setScheme(const StrStoreW* name) {
  if (!name) {
    scheme = nullptr;
    return;
  }
  setScheme(name->view());
}

void UrlRecordW::setScheme(std::u16string_view name) {
  scheme = sharedSchemeEntry(name);
  if (scheme) return;
  if (!ownScheme) ownScheme = new StrStoreW(0, size_t(0));
  ownScheme->setStringAndStringLength(name.data(), static_cast<int>(name.size()));
  scheme = ownScheme;
}

void UrlRecordW::setHost(const StrStoreW* newHost) {
  if (!newHost) {
    if (lowerHost != host) delete lowerHost;
    delete host;
    host = lowerHost = nullptr;
    return;
  }
  if (newHost == host) {
    updateLowerHost();
    return;
  }
  if (!host) host = new StrStoreW(0, size_t(0));
  host->setStringAndStringLength(newHost->c_str(), static_cast<int>(newHost->length));
  updateLowerHost();
}

void UrlRecordW::updateLowerHost() {
  if (lowerHost != host) delete lowerHost;
  lowerHost = host;
  if (host && host->hasUpperAscii()) {
    auto* copy = new StrStoreW(host->c_str(), StrStoreW::exactSize);
    if (copy->buffer) lowerCaseText(copy->buffer, copy->length);
    lowerHost = copy;
  }
}

void UrlRecordW::setPort(const char16_t* text, uint32_t length) {
  if (!port) port = new SmallStrW();
  if (text == port->c_str()) return;
  port->assign(text, static_cast<unsigned>(length));
}

namespace {
StrStoreW* cloneSegment(const StrStoreW* segment) {
  auto* copy = new StrStoreW(0, size_t(0));
  copy->copyConstructExact(*segment);
  return copy;
}
}  // namespace

void UrlRecordW::setPath(const PointerArrayManagerT<StrStoreW>* from) {
  if (!from) {
    delete path;
    path = nullptr;
    return;
  }
  if (from == path) return;
  // Owned segments are copied; a borrowing list's segments are shared and stay borrowed, so that
  // no segment ever has two owners or none.
  auto clone = from->ownsItems ? &cloneSegment : nullptr;
  if (path) {
    path->copyFrom(*from, clone);
    return;
  }
  auto* fresh = new PointerArrayManagerT<StrStoreW>(from->ownsItems);
  try {
    guardedCall(u"2014052802: ", [&] { fresh->copyFrom(*from, clone); });
  } catch (...) {
    delete fresh;
    throw;
  }
  path = fresh;
}

void UrlRecordW::setQuery(const StrStoreW* from) {
  if (!from) {
    delete query;
    query = nullptr;
    return;
  }
  if (from == query) return;
  if (!query) query = new StrStoreW(0, size_t(0));
  query->setStringAndStringLength(from->c_str(), static_cast<int>(from->length));
}

void UrlRecordW::addPathSegment(const char16_t* text) {
  if (!path) path = new PointerArrayManagerT<StrStoreW>(true);
  auto* segment = new StrStoreW(text ? text : u"", StrStoreW::exactSize);
  try {
    path->add(segment);
  } catch (...) {
    delete segment;
    throw;
  }
}

void UrlRecordW::addPathSegment(const StrStoreW& text) {
  if (!path) path = new PointerArrayManagerT<StrStoreW>(true);
  StrStoreW* segment = cloneSegment(&text);
  try {
    path->add(segment);
  } catch (...) {
    delete segment;
    throw;
  }
}

bool UrlRecordW::parse(const char16_t* text, const UrlRecordW* base) {
  clear();
  if (!text) return false;
  if (base && base->errors && base->errors->isSet) base = nullptr;
  // A local absolute path given without a base names a file: it becomes a file URL first.
  if (!base && text[0] == u'/' && text[1] != u'/') {
    StrStoreW fileUrl(text);
    fileUrl.makeFileUrl();
    return parseUrl(fileUrl.c_str(), nullptr);
  }
  return parseUrl(text, base);
}

bool UrlRecordW::parseUrl(const char16_t* text, const UrlRecordW* base) {
  if (urltext::startsWithAsciiNoCase(text, u"data:")) {
    setScheme(u"data");
    return true;
  }
  UrlWalk walk(*this, base, text);
  return walk.run();
}

// ---- Hosts ----------------------------------------------------------------------------------

bool parseHost(StrStoreW& out, const char16_t* input, ErrorStoreW** errors) {
  emptyStore(out);
  if (!input || !input[0]) {
    report(errors, u"host is missing");
    return false;
  }
  if (input[0] == u'[') {
    size_t n = qzStrLen(input);
    if (n < 2 || input[n - 1] != u']') {
      report(errors, u"host starts with '[' but has missing ']'");
      return false;
    }
    std::u16string inside(input + 1, n - 2);
    int pieces[8];
    if (!parseIPv6(pieces, inside.c_str(), errors)) return false;
    serializeIPv6(out, pieces, 1);
    return true;
  }
  // Percent-decoding ('+' stays '+', strict) changes nothing in a text without '%'.
  StrStoreW decoded(0, size_t(0));
  std::u16string_view host(input);
  if (host.find(u'%') != std::u16string_view::npos) {
    decoded.setString(input);
    if (!decoded.urlDecode(5)) {
      report(errors, u"host contains bad % encoding(s)");
      return false;
    }
    // "%00" decodes to U+0000: a forbidden host code point, not the end of the host.
    host = decoded.view();
    if (host.find(u'\0') != std::u16string_view::npos) {
      report(errors, u"host contains invalid character");
      return false;
    }
  }
  if (!checkDomainName(out, host, false, true, errors)) return false;
  // Besides these, the C0 controls and DEL, raw or percent-encoded, '<', '>' and '^', which no
  // host name holds, and '|', which would make a host such as "a|" read back as a drive letter in
  // a file URL.
  static constexpr std::u16string_view kForbidden = u"\t\n\r #%/:<>?@[\\]^|";
  for (uint32_t k = 0; k < out.length; ++k) {
    const char16_t c = out.buffer[k];
    if (c < 0x20 || c == 0x7F || kForbidden.find(c) != std::u16string_view::npos) {
      emptyStore(out);
      report(errors, u"host contains invalid character");
      return false;
    }
  }
  // A domain whose last label is a number is an IPv4 address, kept in its dotted decimal form.
  if (endsInIPv4Number(out.view())) {
    uint32_t address = 0;
    if (!parseIPv4(&address, out.view(), errors)) {
      emptyStore(out);
      return false;
    }
    const std::u16string dotted = serializeIPv4(address);
    out.setString(dotted.data(), dotted.data() + dotted.size());
  }
  return true;
}

namespace {

// One part of an IPv4 address: decimal, octal after a leading "0", hexadecimal after "0x" or "0X";
// "0x" alone is 0. False when it is empty or holds a character that is not a digit of its base;
// `plain` tells whether it was decimal. The value saturates above 2^32, which no address part reaches.
bool parseIPv4Number(std::u16string_view part, uint64_t* value, bool* plain) {
  if (part.empty()) return false;
  int base = 10;
  if (part.size() >= 2 && part[0] == u'0' && (part[1] == u'x' || part[1] == u'X')) {
    part.remove_prefix(2);
    base = 16;
  } else if (part.size() >= 2 && part[0] == u'0') {
    part.remove_prefix(1);
    base = 8;
  }
  *plain = base == 10;
  uint64_t v = 0;
  for (const char16_t c : part) {
    const int digit = hexValue(c);
    if (digit < 0 || digit >= base) return false;
    v = std::min<uint64_t>(v * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit), uint64_t(1) << 40);
  }
  *value = v;
  return true;
}

// The labels of a domain, a final empty one (a trailing dot) dropped when there are others.
std::vector<std::u16string_view> ipv4Parts(std::u16string_view domain) {
  std::vector<std::u16string_view> parts;
  for (size_t start = 0;;) {
    const size_t dot = domain.find(u'.', start);
    parts.push_back(domain.substr(start, dot == std::u16string_view::npos ? std::u16string_view::npos : dot - start));
    if (dot == std::u16string_view::npos) break;
    start = dot + 1;
  }
  if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
  return parts;
}

}  // namespace

bool endsInIPv4Number(std::u16string_view domain) {
  std::vector<std::u16string_view> parts = ipv4Parts(domain);
  const std::u16string_view last = parts.back();
  if (last.empty()) return false;
  if (std::all_of(last.begin(), last.end(), isAsciiDigit)) return true;
  uint64_t ignored = 0;
  bool plain = false;
  return parseIPv4Number(last, &ignored, &plain);
}

// Failures end the parse; a part written in octal or hexadecimal, and a last part above 255 that still
// fits, are reported and the address kept, as the URL standard's parser reads them.
bool parseIPv4(uint32_t* address, std::u16string_view domain, ErrorStoreW** errors) {
  const std::vector<std::u16string_view> parts = ipv4Parts(domain);
  if (parts.size() > 4) {
    report(errors, u"IPv4 address has too many parts");
    return false;
  }
  std::vector<uint64_t> numbers;
  bool allPlain = true;
  for (const std::u16string_view part : parts) {
    uint64_t n = 0;
    bool plain = true;
    if (!parseIPv4Number(part, &n, &plain)) {
      report(errors, u"invalid number in IPv4 address");
      return false;
    }
    allPlain = allPlain && plain;
    numbers.push_back(n);
  }
  if (!allPlain) report(errors, u"IPv4 address contains a non-decimal or leading-zero part");
  const bool outOfRange = std::any_of(numbers.begin(), numbers.end(), [](uint64_t n) { return n > 255; });
  // Every part but the last is one byte; the last fills the bytes the others leave.
  if (std::any_of(numbers.begin(), numbers.end() - 1, [](uint64_t n) { return n > 255; }) ||
      numbers.back() >= (uint64_t(1) << (8 * (5 - numbers.size())))) {
    report(errors, u"IPv4 address part out of range");
    return false;
  }
  if (outOfRange) report(errors, u"IPv4 address part out of range");
  uint64_t v = numbers.back();
  for (size_t k = 0; k + 1 < numbers.size(); ++k) v += numbers[k] << (8 * (3 - k));
  *address = static_cast<uint32_t>(v);
  return true;
}

std::u16string serializeIPv4(uint32_t address) {
  std::u16string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    for (const char c : std::to_string((address >> shift) & 0xFF)) out.push_back(static_cast<char16_t>(c));
    if (shift) out.push_back(u'.');
  }
  return out;
}

bool parseIPv6(int pieces[8], const char16_t* input, ErrorStoreW** errors) {
  for (int k = 0; k < 8; ++k) pieces[k] = 0;
  auto fail = [&](const char16_t* message) {
    report(errors, message);
    return false;
  };
  const char16_t* p = input ? input : u"";
  int pieceIndex = 0;
  int compress = -1;
  if (*p == u':') {
    if (p[1] != u':') return fail(u"IPv6 address starts with \":\" instead of \"::\"");
    p += 2;
    pieceIndex = compress = 1;
  }
  bool ipv4 = false;
  while (*p) {
    if (pieceIndex == 8) return fail(u"IPv6 address has too many pieces");
    if (*p == u':') {
      if (compress >= 0) return fail(u"IPv6 address has invalid ':' character");
      ++p;
      ++pieceIndex;
      compress = pieceIndex;
      continue;
    }
    int value = 0;
    int digits = 0;
    while (digits < 4 && hexValue(*p) >= 0) {
      value = value * 16 + hexValue(*p);
      ++p;
      ++digits;
    }
    if (*p == u':') {
      ++p;
      if (*p == 0) return fail(u"IPv6 address has invalid ':' at end");
    } else if (*p == u'.') {
      if (digits == 0) return fail(u"IPv6 address has invalid '.' character");
      if (pieceIndex > 6) return fail(u"IPv6 address has too many pieces");
      p -= digits;
      ipv4 = true;
      break;
    } else if (*p != 0) {
      return fail(u"IPv6 address has invalid character");
    }
    pieces[pieceIndex] = value;
    ++pieceIndex;
  }

  if (ipv4) {
    // Four decimal numbers separated by three dots, ending the address.
    for (int dots = 0;; ++dots) {
      if (!isAsciiDigit(*p)) return fail(u"IPv6 address has invalid character where ASCII digit expected");
      int value = 0;
      bool first = true;
      while (isAsciiDigit(*p)) {
        if (!first && value == 0)
          return fail(u"an IPv4 part of IPv6 address has a leading zero or is greater than 255");
        value = value * 10 + (*p - u'0');
        if (value > 255) return fail(u"an IPv4 part of IPv6 address has a leading zero or is greater than 255");
        first = false;
        ++p;
      }
      const char16_t d = *p;
      if (dots < 3 && d != u'.') return fail(u"IPv4 part of IPv6 address does not have enough dots");
      if (dots == 3 && d != 0) return fail(u"parse error in IPv4 part of IPv6 address");
      pieces[pieceIndex] = pieces[pieceIndex] * 256 + value;
      if (dots == 1 || dots == 3) ++pieceIndex;
      if (d == 0) break;
      ++p;
    }
  }

  if (compress >= 0) {
    if (pieceIndex != compress) {
      int swaps = pieceIndex - compress;
      for (int k = 0; k < swaps && k < 7; ++k) std::swap(pieces[7 - k], pieces[pieceIndex - 1 - k]);
    }
  } else if (pieceIndex != 8) {
    return fail(u"IPv6 address does not have 8 pieces");
  }
  return true;
}

StrStoreW& serializeIPv6(StrStoreW& out, const int pieces[8], int flags) {
  emptyStore(out);
  int runStart = -1, runLength = 0;
  for (int k = 0; k < 8;) {
    if (pieces[k] != 0) {
      ++k;
      continue;
    }
    int end = k;
    while (end < 8 && pieces[end] == 0) ++end;
    if (end - k >= 2 && end - k > runLength) {
      runStart = k;
      runLength = end - k;
    }
    k = end;
  }
  std::u16string text;
  if (flags & 1) text.push_back(u'[');
  static const char kHex[] = "0123456789abcdef";
  for (int k = 0; k < 8; ++k) {
    if (k == runStart) {
      text.append(k == 0 ? u"::" : u":");
      k += runLength - 1;
      continue;
    }
    unsigned v = static_cast<unsigned>(pieces[k]);
    char digits[9];
    int n = 0;
    do {
      digits[n++] = kHex[v & 15];
      v >>= 4;
    } while (v);
    while (n) text.push_back(static_cast<char16_t>(digits[--n]));
    if (k != 7) text.push_back(u':');
  }
  if (flags & 1) text.push_back(u']');
  out.setStringAndStringLength(text.c_str(), static_cast<int>(text.size()));
  return out;
}

// ---- Percent-encoding and URL code points ---------------------------------------------------

void appendPercentEncodedByte(StrStoreW& out, unsigned char byte) {
  static const char kHex[] = "0123456789ABCDEF";
  char16_t units[3] = {u'%', static_cast<char16_t>(kHex[byte >> 4]), static_cast<char16_t>(kHex[byte & 15])};
  out.append(units, 3);
}

void appendPercentEncoded(unsigned unit, StrStoreW* out, int flags) {
  if (!out || unit == 0) return;
  if (!inEncodeSet(unit, flags)) {
    pushUnit(*out, static_cast<char16_t>(unit));
    return;
  }
  char32_t cp = unit;
  if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;  // one unit on its own cannot stand for more
  appendUtf8Escaped(*out, cp);
}

bool isUrlCodePoint(unsigned ch) {
  switch (ch) {
    case u'!': case u'$': case u'&': case u'\'': case u'(': case u')': case u'*': case u'+': case u',':
    case u'-': case u'.': case u'/': case u':': case u';': case u'=': case u'?': case u'@': case u'_':
    case u'~':
      return true;
    default:
      break;
  }
  if (ch < 0xA0) return false;
  if (ch <= 0xD7FF) return true;
  if (ch >= 0xE000 && ch <= 0xFDCF) return true;
  if (ch >= 0xFDF0 && ch <= 0xFFFD) return true;
  unsigned plane = ch >> 16;
  unsigned low = ch & 0xFFFF;
  if (plane >= 1 && plane <= 16 && plane != 14) return low <= 0xFFFD;
  return ch >= 0xE1000 && ch <= 0xEFFFD;
}
