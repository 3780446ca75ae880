#include "core/errorstorew.h"

#include <string>

namespace {
void appendDecimal(std::u16string& out, long long v) {
  std::string d = std::to_string(v);
  out.append(d.begin(), d.end());
}
void appendDecimal(StrStoreW& out, int32_t v) {
  std::string d = std::to_string(v);
  std::u16string w(d.begin(), d.end());
  out.append(w.c_str());
}
}  // namespace

ErrorStoreW::~ErrorStoreW() {
  delete message;
  delete text;
}

ErrorStoreW& ErrorStoreW::operator=(const ErrorStoreW& other) {
  if (&other == this) return *this;
  StrStoreW* newMessage = other.message ? new StrStoreW(other.message->c_str()) : nullptr;
  StrStoreW* newText = nullptr;
  try {
    if (other.text) newText = new StrStoreW(other.text->c_str());
  } catch (...) {
    delete newMessage;
    throw;
  }
  delete message;
  delete text;
  message = newMessage;
  text = newText;
  code = other.code;
  mode = other.mode;
  isSet = other.isSet;
  leftOut = other.leftOut;
  return *this;
}

void ErrorStoreW::format(const ErrorStoreW& record, StrStoreW& out) {
  if (record.message) {
    if (record.code != 0) {
      appendDecimal(out, record.code);
      out.append(u": ");
    }
    if (record.message->length) out += *record.message;
  } else if (record.code != 0) {
    appendDecimal(out, record.code);
    out.append(u": (no error text)");
  } else {
    out.append(u"(no error text)");
  }
}

StrStoreW& ErrorStoreW::formatTo(StrStoreW& out, const ErrorStoreW& record) {
  format(record, out);
  return out;
}

StrStoreW& ErrorStoreW::getFormatted(const ErrorStoreW& record, StrStoreW& out) {
  StrStoreW fresh;
  format(record, fresh);
  if (fresh.view() != out.view()) out = fresh;
  return out;
}

StrStoreW* ErrorStoreW::getMessage() {
  if (!text) text = new StrStoreW();
  getFormatted(*this, *text);
  return text;
}

std::u16string ErrorStoreW::formatted() const {
  StrStoreW out;
  format(*this, out);
  return out.toU16String();
}

void ErrorStoreW::setErrorEx(int32_t newCode, const char16_t* fmt, const char16_t* text1, const char16_t* text2,
                             int32_t number1, int32_t number2) {
  if (mode == 1 && code != 0) return;
  if (!message) message = new StrStoreW();
  code = newCode;
  isSet = newCode != 0;
  leftOut = 0;
  if (!fmt) fmt = u"";
  if (!text1 && !text2 && number1 == 0 && number2 == 0) {
    message->setString(fmt);
  } else {
    std::u16string expanded = qzFormatErrorText(fmt, text1, number1, text2, number2);
    message->setStringAndStringLength(expanded.c_str(), static_cast<int>(expanded.size()));
  }
  if (message->length) isSet = true;
}

namespace {

// The line that ends a text from which messages were left out: "; (N more message(s) left out)".
// Built without allocating: it is rewritten for every message once the text is full.
constexpr std::u16string_view kLeftOutStart = u"; (";
constexpr std::u16string_view kLeftOutEnd = u" more message(s) left out)";

void appendLeftOutLine(StrStoreW& out, uint32_t count) {
  char16_t line[64];
  size_t n = 0;
  for (char16_t c : kLeftOutStart) line[n++] = c;
  char16_t digits[10];
  int d = 0;
  do {
    digits[d++] = static_cast<char16_t>(u'0' + count % 10);
    count /= 10;
  } while (count);
  while (d) line[n++] = digits[--d];
  for (char16_t c : kLeftOutEnd) line[n++] = c;
  out.append(line, static_cast<int>(n));
}

size_t leftOutLineLength(uint32_t count) {
  size_t digits = 1;
  while (count >= 10) {
    count /= 10;
    ++digits;
  }
  return kLeftOutStart.size() + digits + kLeftOutEnd.size();
}

// At most max units of text, not ending between the two halves of a surrogate pair.
std::u16string_view cutAt(std::u16string_view text, size_t max) {
  if (text.size() <= max) return text;
  size_t n = max;
  if (n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  return text.substr(0, n);
}

}  // namespace

// The message without the line about left-out messages.
std::u16string_view ErrorStoreW::shownMessage() const {
  if (!message) return {};
  std::u16string_view all = message->view();
  if (leftOut == 0) return all;
  const size_t tail = leftOutLineLength(leftOut);
  return all.size() >= tail ? all.substr(0, all.size() - tail) : all;
}

void ErrorStoreW::chain(int32_t newCode, std::u16string_view newText, uint32_t alsoLeftOut) {
  if (mode == 1 && code != 0) return;
  if (newText.empty()) newText = u"(no error text)";
  if (isSet && message && leftOut > 0) {
    // The text is full: only the count changes.
    const uint32_t shownLength = static_cast<uint32_t>(shownMessage().size());
    message->buffer[shownLength] = 0;
    message->length = shownLength;
    leftOut += 1 + alsoLeftOut;
    appendLeftOutLine(*message, leftOut);
    code = newCode;
    return;
  }
  if (!isSet) {
    // A fresh start (a record that is not set holds no text).
    if (!message) message = new StrStoreW();
    const std::u16string_view kept = cutAt(newText, kMaxChainedUnits);
    message->setStringAndStringLength(kept.data(), static_cast<int>(kept.size()));
    leftOut = alsoLeftOut + (kept.size() < newText.size() ? 1 : 0);
  } else {
    if (!message) {
      // A record set without a message: its text form becomes the message.
      StrStoreW start;
      format(*this, start);
      message = new StrStoreW();
      message->takeFieldsFrom(start);
      code = 0;
    }
    const std::u16string_view shown = shownMessage();
    const uint32_t shownLength = static_cast<uint32_t>(shown.size());
    std::u16string prefix;
    if (code != 0) {
      appendDecimal(prefix, code);
      prefix += u": ";
    }
    // (leftOut is 0 here: a full text was dealt with above.)
    const bool fits = prefix.size() + shownLength + 2 + newText.size() <= kMaxChainedUnits;
    StrStoreW rebuilt;
    if (!prefix.empty()) {
      // The earlier code goes in front of the text. Once messages are being left out, their codes
      // are not written.
      rebuilt.setStringAndStringLength(prefix.c_str(), static_cast<int>(prefix.size()));
      rebuilt.append(shown.data(), static_cast<int>(shownLength));
    } else {
      rebuilt.takeFieldsFrom(*message);
    }
    if (fits) {
      if (rebuilt.length) rebuilt.append(u"; ", 2);
      rebuilt.append(newText.data(), static_cast<int>(newText.size()));
      leftOut = alsoLeftOut;
    } else {
      leftOut = 1 + alsoLeftOut;
    }
    if (leftOut > 0) appendLeftOutLine(rebuilt, leftOut);
    message->takeFieldsFrom(rebuilt);
  }
  if (leftOut > 0 && !isSet) appendLeftOutLine(*message, leftOut);
  code = newCode;
  isSet = true;
}

void ErrorStoreW::setError(int32_t newCode, const char16_t* newText) {
  chain(newCode, newText ? std::u16string_view(newText, qzStrLen(newText)) : std::u16string_view(), 0);
}

void ErrorStoreW::setError(int32_t newCode, std::u16string_view newText) { chain(newCode, newText, 0); }

void ErrorStoreW::setErrors(const std::vector<std::pair<int32_t, std::u16string>>& errors) {
  size_t i = 0;
  // A record that keeps its first coded error, one not set yet and one set without a message are
  // not the case below: their first errors go one by one.
  if (mode == 1) {
    for (const auto& [c, t] : errors) setError(c, std::u16string_view(t));
    return;
  }
  for (; i < errors.size() && (!isSet || !message); ++i)
    setError(errors[i].first, std::u16string_view(errors[i].second));
  if (i == errors.size()) return;
  if (leftOut > 0) {
    // The text is full: only the count changes.
    const uint32_t shownLength = static_cast<uint32_t>(shownMessage().size());
    message->buffer[shownLength] = 0;
    message->length = shownLength;
    leftOut += static_cast<uint32_t>(errors.size() - i);
    appendLeftOutLine(*message, leftOut);
    code = errors.back().first;
    return;
  }
  // What setError would do, with the codes that go in front gathered, and the text built once.
  std::vector<int32_t> inFront;  // in the order they are put in front
  std::u16string behind;         // what follows the present text
  size_t length = message->length;
  int32_t current = code;
  uint32_t left = 0;
  for (; i < errors.size(); ++i) {
    const int32_t next = errors[i].first;
    if (left > 0) {
      ++left;
      current = next;
      continue;
    }
    std::u16string_view t = errors[i].second;
    if (t.empty()) t = u"(no error text)";
    const size_t prefixLength = current != 0 ? std::to_string(current).size() + 2 : 0;
    const bool fits = prefixLength + length + 2 + t.size() <= kMaxChainedUnits;
    if (current != 0) {
      inFront.push_back(current);
      length += prefixLength;
    }
    if (fits) {
      if (length) {
        behind += u"; ";
        length += 2;
      }
      behind += t;
      length += t.size();
    } else {
      left = 1;
    }
    current = next;
  }
  std::u16string all;
  all.reserve(length);
  for (auto it = inFront.rbegin(); it != inFront.rend(); ++it) {
    appendDecimal(all, *it);
    all += u": ";
  }
  all += message->view();
  all += behind;
  message->setStringAndStringLength(all.data(), static_cast<int>(all.size()));
  leftOut = left;
  if (leftOut > 0) appendLeftOutLine(*message, leftOut);
  code = current;
}

ErrorStoreW& ErrorStoreW::copyErrorFrom(const ErrorStoreW& other) {
  if (!other.isSet) return *this;
  // Take a copy first: other may be this very record. Messages the other left out still count.
  std::u16string otherText =
      other.message ? std::u16string(other.shownMessage()) : std::u16string(u"(no error text)");
  chain(other.code, otherText, other.message ? other.leftOut : 0);
  return *this;
}

std::u16string qzFormatErrorText(const char16_t* format, const char16_t* text1, int32_t number1,
                                 const char16_t* text2, int32_t number2) {
  struct Arg {
    const char16_t* text;
    int32_t number;
    bool isText;
  };
  const Arg args[4] = {{text1 ? text1 : u"", 0, true},
                       {nullptr, number1, false},
                       {text2 ? text2 : u"", 0, true},
                       {nullptr, number2, false}};
  int next = 0;
  std::u16string out;
  const char16_t* p = format ? format : u"";
  while (*p) {
    if (*p != u'%') {
      out.push_back(*p++);
      continue;
    }
    const char16_t* specStart = p++;
    if (*p == u'%') {
      out.push_back(u'%');
      ++p;
      continue;
    }
    bool leftAlign = false, zeroPad = false;
    while (*p == u'-' || *p == u'0' || *p == u'+' || *p == u' ' || *p == u'#') {
      if (*p == u'-') leftAlign = true;
      if (*p == u'0') zeroPad = true;
      ++p;
    }
    size_t width = 0;
    while (*p >= u'0' && *p <= u'9' && width < 10000) width = width * 10 + size_t(*p++ - u'0');
    long precision = -1;
    if (*p == u'.') {
      ++p;
      precision = 0;
      while (*p >= u'0' && *p <= u'9' && precision < 10000) precision = precision * 10 + (*p++ - u'0');
    }
    while (*p == u'l' || *p == u'h') ++p;
    char16_t conv = *p;
    bool known = conv == u's' || conv == u'd' || conv == u'i' || conv == u'u' || conv == u'x' || conv == u'X' ||
                 conv == u'c';
    if (!known || next >= 4) {
      // Copy the unusable specification as written.
      if (conv) ++p;
      out.append(specStart, p);
      continue;
    }
    ++p;
    const Arg& a = args[next++];
    std::u16string piece;
    if (conv == u's') {
      piece = a.isText ? std::u16string(a.text) : std::u16string();
      if (!a.isText) {
        std::string d = std::to_string(a.number);
        piece.assign(d.begin(), d.end());
      }
      if (precision >= 0 && piece.size() > size_t(precision)) piece.resize(size_t(precision));
    } else if (conv == u'c') {
      piece.push_back(a.isText ? (a.text[0] ? a.text[0] : u' ') : static_cast<char16_t>(a.number));
    } else {
      int32_t v = a.isText ? 0 : a.number;
      std::string d;
      if (conv == u'u') {
        d = std::to_string(static_cast<uint32_t>(v));
      } else if (conv == u'x' || conv == u'X') {
        static const char* lo = "0123456789abcdef";
        static const char* up = "0123456789ABCDEF";
        uint32_t u = static_cast<uint32_t>(v);
        do {
          d.insert(d.begin(), (conv == u'x' ? lo : up)[u & 15]);
          u >>= 4;
        } while (u);
      } else {
        appendDecimal(piece, v);
      }
      if (!d.empty()) piece.assign(d.begin(), d.end());
    }
    if (piece.size() < width) {
      size_t pad = width - piece.size();
      if (leftAlign)
        piece.append(pad, u' ');
      else if (zeroPad && conv != u's' && conv != u'c') {
        size_t at = (!piece.empty() && piece[0] == u'-') ? 1 : 0;
        piece.insert(at, pad, u'0');
      } else
        piece.insert(0, pad, u' ');
    }
    out += piece;
  }
  return out;
}
