// Conversion and wording built-ins: toInt, toString, toStringF and pluralize; the text
// conversions convertString, convertStringEx, decodeUrl, encodeUrl, date and dissect.
//
// toStringF never hands the script's format to printf as it stands: a format is literal text,
// "%%" and exactly one floating-point conversion ("%" flags from "-+ #0", a width and a
// precision of at most 64, an optional "l", and one of f F e E g G a A), written with "."
// whatever the locale.
// Any other format records errBadFloatFormat.
#include <clocale>
#include <cstdio>
#include <locale.h>
#include <string>

#include "core/datetimetext.h"
#include "script/builtinframe.h"
#include "script/variablearraystore.h"
#include "script/keywords.h"
#include "script/textconversions.h"

namespace {

constexpr int32_t kToInt = 149, kToString = 151, kToStringF = 152, kPluralize = 120, kConvertString = 67,
                  kConvertStringEx = 68, kDecodeUrl = 71, kDissect = 73, kEncodeUrl = 77;
constexpr int32_t errBadFloatFormat = 2026121304;

// A decimal integer at the start of text as toInt reads it: white space, a sign, digits; no
// digits or a number beyond the signed 32-bit range give 0.
int32_t toIntOfText(std::u16string_view t) {
  size_t i = 0;
  while (i < t.size() && (t[i] == u' ' || (t[i] >= u'\t' && t[i] <= u'\r'))) ++i;
  bool negative = false;
  if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) negative = t[i++] == u'-';
  int64_t v = 0;
  bool digits = false;
  for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i) {
    digits = true;
    v = v * 10 + (t[i] - u'0');
    if (v > int64_t(2147483648)) return 0;
  }
  if (!digits) return 0;
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return 0;
  return static_cast<int32_t>(v);
}

// Formats value by a checked format; false when the format is not one the rule above allows.
bool formatFloat(std::u16string_view format, double value, std::u16string& out) {
  std::u16string before, after;
  std::string conversion;
  bool seen = false;
  for (size_t i = 0; i < format.size(); ++i) {
    std::u16string& text = seen ? after : before;
    if (format[i] != u'%') {
      text.push_back(format[i]);
      continue;
    }
    if (++i >= format.size()) return false;  // a lone "%"
    if (format[i] == u'%') {
      text.push_back(u'%');
      continue;
    }
    if (seen) return false;  // a second conversion
    conversion = "%";
    while (i < format.size() && (format[i] == u'-' || format[i] == u'+' || format[i] == u' ' || format[i] == u'#' ||
                                 format[i] == u'0'))
      conversion.push_back(static_cast<char>(format[i++]));
    auto number = [&](int& n) {
      n = 0;
      size_t start = i;
      while (i < format.size() && format[i] >= u'0' && format[i] <= u'9' && i - start < 3)
        n = n * 10 + (format[i++] - u'0');
      if (i < format.size() && format[i] >= u'0' && format[i] <= u'9') n = 1000;  // too many digits
      conversion += std::to_string(n);
      return i > start;
    };
    int width = 0, precision = 0;
    if (i < format.size() && format[i] >= u'1' && format[i] <= u'9') {
      number(width);
      if (width > 64) return false;
    }
    if (i < format.size() && format[i] == u'.') {
      conversion.push_back('.');
      ++i;
      number(precision);
      if (precision > 64) return false;
    }
    if (i < format.size() && format[i] == u'l') ++i;  // "%lf" means the same double
    if (i >= format.size()) return false;
    const char16_t c = format[i];
    if (c != u'f' && c != u'F' && c != u'e' && c != u'E' && c != u'g' && c != u'G' && c != u'a' && c != u'A')
      return false;
    conversion.push_back(static_cast<char>(c));
    seen = true;
  }
  if (!seen) return false;
  char text[256];
  locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  locale_t previous = c ? uselocale(c) : static_cast<locale_t>(0);
  const int n = std::snprintf(text, sizeof text, conversion.c_str(), value);
  if (c) {
    uselocale(previous);
    freelocale(c);
  }
  if (n < 0 || n >= static_cast<int>(sizeof text)) return false;
  out = before;
  for (int k = 0; k < n; ++k) out.push_back(static_cast<unsigned char>(text[k]));
  out += after;
  return true;
}

}  // namespace

void InterpreterW::process_toInt(VariableStore& result, QZProgramStore& p) {
  BuiltinFrame::run(*this, p, kToInt, [&](BuiltinFrame& frame) {
    if (const VariableStore* in = argumentInPlace(p)) {
      // Read where it lies: an array or a long text is not copied to give one number.
      result.setInteger(in->type == VariableStore::typeString ? toIntOfText(in->stringView()) : in->integerForm());
      frame.close();
      return;
    }
    evaluateArgument(result, p, true);
    if (scriptErrorPending(p)) return;
    if (result.type == VariableStore::typeString) {
      result.setInteger(toIntOfText(result.stringView()));
    } else {
      result.convertToInt();
    }
    frame.close();
  });
}

void InterpreterW::process_toString(VariableStore& result, QZProgramStore& p) {
  BuiltinFrame::run(*this, p, kToString, [&](BuiltinFrame& frame) {
    evaluateArgument(result, p, true);
    if (scriptErrorPending(p)) return;
    if (result.type != VariableStore::typeString) result.makeText();
    frame.close();
  });
}

void InterpreterW::process_toStringF(VariableStore& result, QZProgramStore& p) {
  BuiltinFrame::run(*this, p, kToStringF, [&](BuiltinFrame& frame) {
    // Only the number is read of the value, where it lies.
    const double value = readArgument(frame.value(), p).doubleForm();
    if (scriptErrorPending(p)) return;
    StrStoreW& format = frame.text();
    format.setString(u"%.2f");
    if (frame.optionalComma()) {
      getStringArgument(format, p);
      if (scriptErrorPending(p)) return;
    }
    // The number passes through single precision first.
    const float single = static_cast<float>(value);
    std::u16string text;
    if (!formatFloat(format.view(), static_cast<double>(single), text)) {
      result.setUndefined();
      std::u16string message = u"bad format for toStringF(): " + format.toU16String();
      p.setError(p.errors, errBadFloatFormat, message.c_str());
      return;
    }
    result.setEmptyString()->setStringAndStringLength(text.c_str(), static_cast<int>(text.size()));
    frame.close();
  });
}

void InterpreterW::process_pluralize(StrStoreW& out, QZProgramStore& p) {
  BuiltinFrame::run(*this, p, kPluralize, [&](BuiltinFrame& frame) {
    if (!frame.enter()) return;
    getStringArgument(out, p);
    if (scriptErrorPending(p) || !frame.comma()) return;
    const int32_t count = getIntArgument(p);
    if (scriptErrorPending(p)) return;
    int32_t mode = 0;
    if (frame.optionalComma()) {
      mode = getIntArgument(p);
      if (scriptErrorPending(p)) return;
    }
    if (!frame.close()) return;
    if (mode == 0) {
      if (count != 1) out.append(out.length && out.buffer[out.length - 1] == u's' ? u"es" : u"s");
    } else if (mode == 1) {
      out.append(count == 1 ? u"y" : u"ies");
    }
  });
}

void InterpreterW::convertBuiltin(StrStoreW& out, QZProgramStore& p, bool ex) {
  BuiltinFrame::run(*this, p, ex ? kConvertStringEx : kConvertString, [&](BuiltinFrame& frame) {
    if (!frame.enter()) return;
    const int32_t how = getIntArgument(p);
    if (scriptErrorPending(p) || !frame.comma()) return;
    StrStoreW& text = frame.text();
    getStringArgument(text, p);
    if (scriptErrorPending(p)) return;
    frame.close();  // the conversion is made all the same
    if (ex) {
      convertStringExRP(out, how, text, 0);
    } else {
      convertStringRP(out, static_cast<uint32_t>(how), text);
    }
  });
}

void InterpreterW::urlBuiltin(StrStoreW& out, QZProgramStore& p, bool decode) {
  BuiltinFrame::run(*this, p, decode ? kDecodeUrl : kEncodeUrl, [&](BuiltinFrame& frame) {
    if (!frame.enter()) return;
    getStringArgument(out, p);
    if (scriptErrorPending(p) || !frame.close()) return;
    if (decode) {
      decodeUrlText(out);
    } else {
      const StrStoreW text(out);
      out.urlEncodeUtf8(text.c_str(), 0);
    }
  });
}

void InterpreterW::clockPictureBuiltin(VariableStore& result, QZProgramStore& p, int32_t code, bool timeOfDay) {
  BuiltinFrame::run(*this, p, code, [&](BuiltinFrame& frame) {
    VariableStore& picture = frame.value();
    if (!frame.enter()) return;
    const QZScriptToken* t = p.tokenAt(p.cursor);
    if (t && t->code == qzcode::closeParen) {
      ++p.cursor;
      picture.setEmptyString()->setString(timeOfDay ? u"hh':'mm':'ss tt" : u"ddd',' MMM dd yyyy");
    } else {
      picture.setUndefined();
      evaluateArgument(picture, p, true);
      if (scriptErrorPending(p)) return;
      frame.close();  // a missing ")" is recorded; the text is still made
    }
    std::u16string format;
    if (picture.type == VariableStore::typeString) {
      format = std::u16string(picture.stringView());
    } else if (picture.type == VariableStore::typeInteger || picture.type == VariableStore::typeFloat) {
      format = picture.toText()->toU16String();
    }
    const ScriptLocalTime now = clockOrSystem().localTime();
    SYSTEMTIME time;
    time.wYear = static_cast<uint16_t>(now.year);
    time.wMonth = static_cast<uint16_t>(now.month);
    time.wDayOfWeek = static_cast<uint16_t>(now.weekday);
    time.wDay = static_cast<uint16_t>(now.day);
    time.wHour = static_cast<uint16_t>(now.hour);
    time.wMinute = static_cast<uint16_t>(now.minute);
    time.wSecond = static_cast<uint16_t>(now.second);
    time.wMilliseconds = static_cast<uint16_t>(now.millisecond);
    StrStoreW* text = result.type == VariableStore::typeString && result.text ? result.ownText() : result.setEmptyString();
    if (timeOfDay) {
      formatTime(*text, format.c_str(), &time);
    } else {
      formatDate(*text, format.c_str(), &time);
    }
  });
}

// The built-ins that make arrays (dissect here, json_decode, the array members) and "$a[n]" share
// one element cap.
static_assert(InterpreterW::kMaxArrayIndex == VariableArrayStore::kMaxIndex);
static_assert(kMaxDissectPieces == uint64_t(InterpreterW::kMaxArrayIndex) + 1);

void InterpreterW::process_dissect(VariableStore& result, QZProgramStore& p) {
  BuiltinFrame::run(*this, p, kDissect, [&](BuiltinFrame& frame) {
    result.setUndefined();
    if (!frame.enter()) return;
    const int32_t kind = getIntArgument(p);
    if (scriptErrorPending(p)) return;
    result.setType(VariableStore::typeArray);
    if (!frame.comma()) return;
    StrStoreW& text = frame.text();
    // A variable holding a text is split where it is held, without a copy of a text that may be
    // megabytes long; it is copied after all when more arguments follow, as they may change it.
    const StrStoreW* source = &text;
    const CodeNode* node = argumentNode(p);
    const VariableStore* held = heldOperand(node, p, true);
    if (held && held != &result && held->type == VariableStore::typeString && held->text) {
      NestingGuard guard(*this, p);  // the argument's own level, as evaluating it counts one
      if (!guard.ok()) return;
      p.cursor = node->end;
      source = held->text;
    } else {
      getStringArgument(text, p);
    }
    if (scriptErrorPending(p)) return;
    auto ownCopy = [&] {
      if (source != &text) text.setStringAndStringLength(source->c_str(), static_cast<int>(source->length));
      source = &text;
    };
    char16_t separator = 0;
    if (kind == 7 && frame.optionalComma()) {
      ownCopy();
      VariableStore value;
      evaluateArgument(value, p, true);
      if (scriptErrorPending(p)) return;
      if (value.type == VariableStore::typeString && !value.stringView().empty()) separator = value.stringView()[0];
    }
    if (frame.optionalComma()) {
      ownCopy();
      getIntArgument(p);  // read, and without effect
      if (scriptErrorPending(p)) return;
    }
    frame.close();  // the text is split all the same
    if (!dissectRP(result, kind, separator, *source, nullptr, 0) && !scriptErrorPending(p))
      p.setError(p.errors, errArrayTooLarge,
                 u"array too large: dissect makes at most 16777216 elements, and the text has more pieces");
  });
}
