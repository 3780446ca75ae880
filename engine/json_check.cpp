// The JSON checker: a strict RFC 8259 parser of our own (the program's JSON reader is lenient on purpose,
// and the engine links none of the program's libraries). It walks the text once with its open arrays and
// objects on a stack, stops at the first error, and refuses nesting deeper than 512 levels.
#include "syntax_checks.h"

namespace qelengine {

namespace {

bool isJsonSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isHexDigit(char16_t c) { return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

class JsonParser {
 public:
  explicit JsonParser(const std::u16string& t) : t_(t) {}

  // True when the text is one JSON value; otherwise `error` and `at` say the first fault.
  bool parse() {
    enum class Frame { Array, Object };
    std::vector<Frame> open;
    skipSpace();
    for (;;) {
      // A value is expected here.
      if (p_ >= t_.size()) return fail(open.empty() ? "The text holds no JSON value." : "The text ends where a value was expected.");
      const char16_t c = t_[p_];
      bool closed = false;  // the value just read may be followed by "," or a closing bracket
      if (c == u'[' || c == u'{') {
        if (open.size() >= static_cast<size_t>(kMaxJsonDepth)) {
          tooDeep_ = true;
          return fail("Arrays and objects are nested more than 512 levels deep.");
        }
        open.push_back(c == u'[' ? Frame::Array : Frame::Object);
        ++p_;
        skipSpace();
        if (p_ < t_.size() && t_[p_] == (c == u'[' ? u']' : u'}')) {
          open.pop_back();
          ++p_;
          closed = true;
        } else if (c == u'{') {
          if (!member()) return false;
          continue;
        } else {
          continue;
        }
      } else if (c == u'"') {
        if (!string()) return false;
        closed = true;
      } else if (c == u'-' || isDigit(c)) {
        if (!number()) return false;
        closed = true;
      } else if (!literal(u"true") && !literal(u"false") && !literal(u"null")) {
        return fail("A value (object, array, string, number, true, false or null) was expected.");
      } else {
        closed = true;
      }
      // After a value: "," continues the innermost array or object, a bracket closes it.
      while (closed) {
        skipSpace();
        if (open.empty()) {
          if (p_ < t_.size()) return fail("Only white space may follow the JSON value.");
          return true;
        }
        if (p_ >= t_.size()) return fail(open.back() == Frame::Array ? "The array is not closed with \"]\"." : "The object is not closed with \"}\".");
        const char16_t d = t_[p_];
        if (d == u',') {
          ++p_;
          skipSpace();
          if (open.back() == Frame::Object && !member()) return false;
          closed = false;
        } else if (d == (open.back() == Frame::Array ? u']' : u'}')) {
          open.pop_back();
          ++p_;
        } else {
          return fail(open.back() == Frame::Array ? "\",\" or \"]\" was expected." : "\",\" or \"}\" was expected.");
        }
      }
    }
  }

  const char* error() const { return error_; }
  size_t at() const { return p_; }
  bool tooDeep() const { return tooDeep_; }

 private:
  // An object member's name and ":"; the value follows.
  bool member() {
    if (p_ >= t_.size() || t_[p_] != u'"') return fail("A member name in double quotes was expected.");
    if (!string()) return false;
    skipSpace();
    if (p_ >= t_.size() || t_[p_] != u':') return fail("\":\" was expected after the member name.");
    ++p_;
    skipSpace();
    return true;
  }

  bool string() {
    ++p_;
    while (p_ < t_.size()) {
      const char16_t c = t_[p_];
      if (c == u'"') {
        ++p_;
        return true;
      }
      if (c < 0x20) return fail("A control character must be escaped inside a string.");
      if (c == u'\\') {
        ++p_;
        if (p_ >= t_.size()) break;
        const char16_t e = t_[p_];
        if (e == u'u') {
          for (int k = 1; k <= 4; ++k)
            if (p_ + k >= t_.size() || !isHexDigit(t_[p_ + k])) return fail("\"\\u\" must be followed by four hexadecimal digits.");
          p_ += 5;
          continue;
        }
        if (e != u'"' && e != u'\\' && e != u'/' && e != u'b' && e != u'f' && e != u'n' && e != u'r' && e != u't')
          return fail("The escape sequence is not one JSON knows.");
      }
      ++p_;
    }
    return fail("The string is not closed with a double quote.");
  }

  bool number() {
    if (t_[p_] == u'-') ++p_;
    if (p_ >= t_.size() || !isDigit(t_[p_])) return fail("A digit was expected in the number.");
    if (t_[p_] == u'0') {
      ++p_;
      if (p_ < t_.size() && isDigit(t_[p_])) return fail("A number must not begin with a leading zero.");
    } else {
      while (p_ < t_.size() && isDigit(t_[p_])) ++p_;
    }
    if (p_ < t_.size() && t_[p_] == u'.') {
      ++p_;
      if (p_ >= t_.size() || !isDigit(t_[p_])) return fail("A digit was expected after the decimal point.");
      while (p_ < t_.size() && isDigit(t_[p_])) ++p_;
    }
    if (p_ < t_.size() && (t_[p_] == u'e' || t_[p_] == u'E')) {
      ++p_;
      if (p_ < t_.size() && (t_[p_] == u'+' || t_[p_] == u'-')) ++p_;
      if (p_ >= t_.size() || !isDigit(t_[p_])) return fail("A digit was expected in the exponent.");
      while (p_ < t_.size() && isDigit(t_[p_])) ++p_;
    }
    return true;
  }

  bool literal(std::u16string_view word) {
    if (std::u16string_view(t_).substr(p_, word.size()) != word) return false;
    p_ += word.size();
    return true;
  }

  void skipSpace() {
    while (p_ < t_.size() && isJsonSpace(t_[p_])) ++p_;
  }

  bool fail(const char* error) {
    error_ = error;
    return false;
  }

  const std::u16string& t_;
  size_t p_ = 0;
  const char* error_ = nullptr;
  bool tooDeep_ = false;
};

}  // namespace

void checkJsonText(const std::u16string& raw, const SourceText& source, std::vector<Message>& out) {
  JsonParser parser(raw);
  if (parser.parse()) return;
  MessageSink sink(source, out);
  const QString text = QString::fromLatin1(parser.error());
  sink.add(1, parser.tooDeep() ? kIdJsonTooDeep : kIdJsonSyntax, parser.at(), parser.at() < raw.size() ? 1 : 0, text, {});
}

}  // namespace qelengine
