// JSON text of script values: the writer (json_encode) and the reader (json_decode).
//
// The writer emits no white space. Strings escape the backslash, the double quote, the slash and
// the usual short forms (\b \f \n \r \t); every other control character (U+0000 to U+001F,
// U+007F to U+009F) is written as \u00xx, so that any JSON reader can read the text back. A float
// is written with the shortest text that reads back as the same value; one that is infinite or
// not a number is written as null.
//
// The reader reads one value and leaves the cursor after it; what follows is the caller's
// business. It is lenient where the script language has always been: a comma before a closing
// bracket or brace is allowed, "true" and "false" read as the integers 1 and 0, a backslash before
// an unknown character is kept. An integer beyond the script's 32-bit integer reads as a float. It fails cleanly on arrays and objects nested deeper than
// VariableStore::kMaxJsonDepth.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>
#include <system_error>

#include "script/valuehelpers.h"
#include "script/variablearraystore.h"
#include "script/variablestore.h"

using namespace scriptvalue;

namespace {

void appendJsonLiteral(StrStoreW& out, std::u16string_view text) {
  static const char16_t kHex[] = u"0123456789abcdef";
  std::u16string s;
  s.reserve(text.size() + 2);
  s += u'"';
  for (char16_t c : text) {
    switch (c) {
      case u'\\': s += u"\\\\"; break;
      case u'\b': s += u"\\b"; break;
      case u'\f': s += u"\\f"; break;
      case u'\n': s += u"\\n"; break;
      case u'\r': s += u"\\r"; break;
      case u'\t': s += u"\\t"; break;
      case u'"': s += u"\\\""; break;
      case u'/': s += u"\\/"; break;
      default:
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
          s += u"\\u00";
          s += kHex[(c >> 4) & 0xF];
          s += kHex[c & 0xF];
        } else {
          s += c;
        }
    }
  }
  s += u'"';
  out.append(s.data(), static_cast<int>(s.size()));
}

// The shortest text that reads back as the same double ("0.1", "1e-07", "1e+300"). An integral
// value up to 2^53 in magnitude, where every integer is exact, is written in plain integer
// notation (a time in milliseconds stays 1700000000000, not 1.7e+12) and reads back as an integer
// when it fits one; negative zero, which no integer holds, keeps its fraction.
std::string shortestText(double v) {
  if (v == 0 && std::signbit(v)) return "-0.0";
  constexpr double kExactIntegers = 9007199254740992.0;  // 2^53
  if (std::fabs(v) <= kExactIntegers && v == std::trunc(v)) return std::to_string(static_cast<int64_t>(v));
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  if (ec != std::errc()) return generalText(v, 17);
  return std::string(buffer, end);
}

void writeScalarJson(const VariableStore& v, StrStoreW& out) {
  switch (v.type) {
    case VariableStore::typeString: appendJsonLiteral(out, v.stringView()); break;
    case VariableStore::typeInteger: appendAscii(out, intText(v.intValue)); break;
    case VariableStore::typeFloat:
      if (std::isfinite(v.floatValue))
        appendAscii(out, shortestText(v.floatValue));
      else
        out += u"null";
      break;
    default: out += u"null"; break;
  }
}

// An array with keys is written as an object of its keys, one without as a list of its elements.
// The arrays open around the value being written are kept on a list of their own rather than on
// the call stack, so that a value nested any number of levels deep is written.
void writeJson(const VariableStore& root, StrStoreW& out) {
  struct Open {
    const VariableArrayStore* array;
    uint32_t next;
    bool keyed;
  };
  std::vector<Open> open;
  // A piece of a split text is read into this, written, and replaced by the next.
  VariableStore piece;
  const VariableStore* v = &root;
  for (;;) {
    if (!v) {
      out += u"null";
    } else if (v->type == VariableStore::typeArray) {
      const bool keyed = v->array->hasKeys();
      out += keyed ? u"{" : u"[";
      open.push_back({v->array, 0, keyed});
    } else {
      writeScalarJson(*v, out);
    }
    bool more = false;
    while (!open.empty()) {
      Open& o = open.back();
      const uint32_t n = o.keyed ? o.array->keyCount() : o.array->length;
      if (o.next < n) {
        if (o.next) out += u",";
        if (o.keyed) {
          const ArrayKey* k = o.array->keyAt(o.next);
          appendJsonLiteral(out, k->name.view());
          out += u":";
          v = o.array->elementAt(k->elementIndex);
        } else {
          v = o.array->valueAt(o.next, piece);
        }
        ++o.next;
        more = true;
        break;
      }
      out += o.keyed ? u"}" : u"]";
      open.pop_back();
    }
    if (!more) return;
  }
}

void skipSpace(JsonReadCursor& c) {
  while (*c.position && isWideSpace(*c.position)) ++c.position;
}

int hexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Reads a string literal; the cursor stands on the opening double quote.
bool readString(JsonReadCursor& c, std::u16string& out) {
  const char16_t* p = c.position + 1;
  for (;;) {
    char16_t ch = *p;
    if (ch == 0 || ch < 0x20) return false;  // end of text or a raw control character
    if (ch == u'"') {
      c.position = p + 1;
      return true;
    }
    if (ch != u'\\') {
      out += ch;
      ++p;
      continue;
    }
    char16_t e = p[1];
    switch (e) {
      case u'"': out += u'"'; p += 2; break;
      case u'/': out += u'/'; p += 2; break;
      case u'\\': out += u'\\'; p += 2; break;
      case u'b': out += u'\b'; p += 2; break;
      case u'f': out += u'\f'; p += 2; break;
      case u'n': out += u'\n'; p += 2; break;
      case u'r': out += u'\r'; p += 2; break;
      case u't': out += u'\t'; p += 2; break;
      case u'u': {
        unsigned code = 0;
        for (int i = 2; i < 6; ++i) {
          int h = hexValue(p[i]);
          if (h < 0) return false;
          code = code * 16 + static_cast<unsigned>(h);
        }
        if (code) out += static_cast<char16_t>(code);
        p += 6;
        break;
      }
      default:
        // An unknown escape keeps its backslash; the next character is read as usual.
        out += u'\\';
        ++p;
        break;
    }
  }
}

// Whether a text of an optional "-" and digits names a value of the script's 32-bit integer; a
// lone "-" reads as the integer 0.
bool fitsInt32(std::u16string_view number) {
  bool negative = !number.empty() && number.front() == u'-';
  if (negative) number.remove_prefix(1);
  if (number.empty()) return true;
  int64_t v = 0;
  for (char16_t c : number) {
    v = v * 10 + (c - u'0');
    if (v > int64_t(INT32_MAX) + 1) return false;
  }
  if (negative) return v <= int64_t(INT32_MAX) + 1;
  return v <= INT32_MAX;
}

bool isNumberChar(char16_t c) {
  return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.' || c == u'e' || c == u'E';
}

bool startsWith(const char16_t* p, std::u16string_view word) {
  for (char16_t w : word)
    if (*p++ != w) return false;
  return true;
}

// Skips white space; on the closing bracket, skips it too and says so.
bool closes(JsonReadCursor& c, char16_t close) {
  skipSpace(c);
  if (*c.position != close) return false;
  ++c.position;
  return true;
}

// What follows a member of an array or object: a comma (skipped), the closing bracket (skipped),
// or anything else.
enum class Next { another, closed, bad };
Next afterMember(JsonReadCursor& c, char16_t close) {
  skipSpace(c);
  if (*c.position == u',') {
    ++c.position;
    return Next::another;
  }
  return closes(c, close) ? Next::closed : Next::bad;
}

// Counts one level of nesting for the life of an array or object being read.
struct DepthGuard {
  JsonReadCursor& cursor;
  explicit DepthGuard(JsonReadCursor& c) : cursor(c) { ++cursor.depth; }
  ~DepthGuard() { --cursor.depth; }
};

}  // namespace

void VariableStore::toJson(StrStoreW& out, bool append) const {
  if (!append) out.setStringAndStringLength(u"", 0);
  writeJson(*this, out);
}

bool VariableStore::fromJson(JsonReadCursor& cursor, unsigned /*flags*/) {
  if (!cursor.position) {
    if (type > DATATYPE_100) destruct_DATATYPE_100();
    type = typeUndefined;
    return false;
  }
  return readJsonValue(cursor);
}

bool VariableStore::readJsonValue(JsonReadCursor& c) {
  if (type > DATATYPE_100) destruct_DATATYPE_100();
  type = typeUndefined;
  skipSpace(c);
  char16_t ch = *c.position;

  if (ch == u'"') {
    std::u16string s;
    if (!readString(c, s)) return false;
    setUnicodeStringValue(s);
    return true;
  }

  if (ch == u'-' || (ch >= u'0' && ch <= u'9')) {
    const char16_t* start = c.position;
    const char16_t* p = start + 1;
    bool allDigits = true;
    while (isNumberChar(*p)) {
      if (*p < u'0' || *p > u'9') allDigits = false;
      ++p;
    }
    std::u16string_view number(start, static_cast<size_t>(p - start));
    if (allDigits && fitsInt32(number)) {
      type = typeInteger;
      intValue = parseLeadingInt32(number);
    } else {
      // A fraction or exponent, or an integer that the script's integer cannot hold (a time in
      // milliseconds): a float, exact up to 2^53.
      type = typeFloat;
      floatValue = parseLeadingDouble(number);
    }
    c.position = p;
    return true;
  }

  if (ch == u'[') {
    if (c.depth >= kMaxJsonDepth) return false;
    DepthGuard level(c);
    ++c.position;
    setType(typeArray);
    while (!closes(c, u']')) {
      VariableStore* element = getElementAt(array->length);
      if (!element || !element->readJsonValue(c)) return false;
      Next next = afterMember(c, u']');
      if (next != Next::another) return next == Next::closed;
    }
    return true;
  }

  if (ch == u'{') {
    if (c.depth >= kMaxJsonDepth) return false;
    DepthGuard level(c);
    ++c.position;
    setType(typeArray);
    while (!closes(c, u'}')) {
      VariableStore key;
      if (!key.readJsonValue(c) || key.type != typeString) return false;
      skipSpace(c);
      if (*c.position != u':') return false;
      ++c.position;
      skipSpace(c);
      VariableStore* element = getElementByKey(key, true);
      if (!element || !element->readJsonValue(c)) return false;
      Next next = afterMember(c, u'}');
      if (next != Next::another) return next == Next::closed;
    }
    return true;
  }

  if (ch == u't' || ch == u'f' || ch == u'n') {
    if (startsWith(c.position, u"true")) {
      type = typeInteger;
      intValue = 1;
      c.position += 4;
      return true;
    }
    if (startsWith(c.position, u"false")) {
      type = typeInteger;
      intValue = 0;
      c.position += 5;
      return true;
    }
    if (startsWith(c.position, u"null")) {
      c.position += 4;
      return true;
    }
  }
  return false;
}
