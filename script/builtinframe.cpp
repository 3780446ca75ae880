#include "script/builtinframe.h"

#include <array>

#include "script/keywords.h"

namespace {

// Name, missing-token text and exception tag of every built-in handler, by keyword code.
struct Row {
  int32_t code;
  const char16_t* name;
  const char16_t* forText;
  const char16_t* tag;
};

constexpr Row kRows[] = {
    {53, u"ShellExecute", u" for ShellExecute()", u"2012062001: "},
    {59, u"beginsWith", u" for beginsWith()", u"2011041222: "},
    {60, u"beginsWith", u" for beginsWith()", u"2011041222: "},
    {61, u"checkArray", u" for checkArray()", u"2013070501: "},
    {62, u"checkArrayKeys", u" for checkArrayKeys()", u"2016091208: "},
    {63, u"checkString", u" for checkString()", u"2011041224: "},
    {64, u"checkStringEx", u" for checkStringEx()", u"2011041225: "},
    {65, u"checkVersion", u" for checkVersion()", u"2011041306: "},
    {66, u"clearCookies", u" for clearCookies()", u"2011041291: "},
    {67, u"convertString", u" for process_convertString()", u"2011041233: "},
    {68, u"convertStringEx", u" for process_convertStringEx()", u"2011041234: "},
    {70, u"date", u" for date()", u"2012052300: "},
    {71, u"decodeUrl", u" for decodeUrl()", u"2012053103: "},
    {72, u"deleteFile", u" for deleteFile()", u"2013030400: "},
    {73, u"dissect", u" for dissect()", u"2013020100: "},
    {74, u"do", u"", u"2011041235: "},
    {77, u"encodeUrl", u" for encodeUrl()", u"2012053102: "},
    {78, u"endsWith", u" for endsWith()", u"2012030602: "},
    {79, u"endsWith", u" for endsWith()", u"2012030602: "},
    {80, u"eval", u" for eval()", u"2014052100: "},
    {81, u"existsFile", u" for existsFile()", u"2012101600: "},
    {82, u"existsFolder", u" for existsFolder()", u"2014043000: "},
    {83, u"for", u" for for loop", u"2011041237: "},
    {84, u"function", u" for function()", u"2014052800: "},
    {86, u"getFileInfo", u" for getFileInfo()", u"2014040801: "},
    {88, u"getMidString", u" for getMidString()", u"2011041254: "},
    {89, u"getSourceLine", u" for getSourceLine()", u"2012101500: "},
    {90, u"getValueFloat", u" for getValueFloat()", u"2011041245: "},
    {91, u"getValueInt", u" for getValueInt()", u"2011041246: "},
    {92, u"getValueString", u" for getValueString()", u"2011041247: "},
    {93, u"hasValue", u" for hasValue()", u"2013042100: "},
    {94, u"hasValueNoCase", u" for hasValueNoCase()", u"2013070901: "},
    {95, u"if", u"", u"2011041248: "},
    {96, u"insert", u" for insert()", u"2013041900: "},
    {99, u"isDefined", u" for isDefined()", u"2011041261: "},
    {106, u"isSet", u" for isSet()", u"2012053001: "},
    {107, u"isSetAny", u" for isSetAny()", u"2016090905: "},
    {111, u"json_decode", u" for json_decode()", u"2014040403: "},
    {112, u"json_encode", u" for json_encode()", u"2014040401: "},
    {114, u"ltrim", u" for ltrim()", u"2012122701: "},
    {115, u"matchCase", u" for matchCase()", u"2011041251: "},
    {116, u"matchNoCase", u" for matchNoCase()", u"2011052300: "},
    {117, u"matchNumber", u" for matchNumber()", u"2011041252: "},
    {118, u"matchRegEx", u" for matchRegEx()", u"2011071700: "},
    {119, u"playSound", u" for playSound()", u"2011041265: "},
    {120, u"pluralize", u" for pluralize()", u"2011041266: "},
    {121, u"random", u" for random()", u"2011041267: "},
    {122, u"readFile", u" for readFile()", u"2014040800: "},
    {123, u"replaceRegEx", u" for replaceRegEx()", u"2011071700: "},
    {124, u"replaceString", u" for replaceString[No]Case()", u"2011071803: "},
    {125, u"replaceString", u" for replaceString[No]Case()", u"2011071803: "},
    {133, u"rtrim", u" for rtrim()", u"2012122702: "},
    {135, u"setInt", u" for setInt()", u"2011041290: "},
    {136, u"setPriority", u" for setPriority()", u"2011041289: "},
    {137, u"setToVar", u" for setToVar()", u"2013012802: "},
    {138, u"sleep", u" for sleep()", u"2015060500: "},
    {139, u"strcmp", u" for str[ni]cmp()", u"2011041285: "},
    {140, u"strcmp", u" for str[ni]cmp()", u"2011041285: "},
    {142, u"stripos", u" for stripos()", u"2011041255: "},
    {143, u"strlen", u" for strlen()", u"2011041284: "},
    {144, u"strcmp", u" for str[ni]cmp()", u"2011041285: "},
    {145, u"strcmp", u" for str[ni]cmp()", u"2011041285: "},
    {146, u"strpos", u" for strpos()", u"2013090300: "},
    {147, u"time", u" for time()", u"2012052303: "},
    {149, u"toInt", u" for toInt()", u"2012052301: "},
    {150, u"toLower", u" for toLower()", u"2011041276: "},
    {151, u"toString", u" for toString()", u"2011041275: "},
    {152, u"toStringF", u" for toStringF()", u"2011041274: "},
    {153, u"toUpper", u" for toUpper()", u"2011041273: "},
    {154, u"trim", u" for trim()", u"2012122700: "},
    {155, u"unDefine", u" for unDefine()", u"2011041270: "},
    {156, u"unset", u" for unset()", u"2012053003: "},
    {157, u"while", u"", u"2011041271: "},
    {158, u"writeFile", u" for writeFile()", u"2011041272: "},
};

constexpr int32_t kFirst = 53, kLast = 158;

std::array<BuiltinInfo, kLast - kFirst + 1> buildInfos() {
  std::array<BuiltinInfo, kLast - kFirst + 1> t{};
  for (BuiltinInfo& b : t) b = {0, u"", true, u"", u""};
  for (const Row& r : kRows)
    // Built-ins written in call form lose their "(" in the tokenizer.
    t[r.code - kFirst] = {r.code, r.name, !qzcode::isCallFormBuiltin(r.code), r.forText, r.tag};
  return t;
}

// Made when the library loads, so that the statements that look their row up on every pass do
// not ask whether it is made yet.
const auto infos = buildInfos();

}  // namespace

const BuiltinInfo* builtinInfo(int32_t code) {
  if (code < kFirst || code > kLast || infos[code - kFirst].code == 0) return nullptr;
  return &infos[code - kFirst];
}

void BuiltinFrame::throwOutOfMemory(const BuiltinInfo& info) {
  throw EOutOfMemoryError(std::u16string(info.name) + u"(): out of memory");
}

bool BuiltinFrame::enter() {
  // A handler whose "(" the tokenizer removed starts with its first argument.
  if (!info_.takesParen) return true;
  return !failed() && open();
}

bool BuiltinFrame::comma() {
  return it_.requireToken(p_, qzcode::comma, 98081402, info_.forText, u"comma");
}

bool BuiltinFrame::optionalComma() {
  const QZScriptToken* t = p_.tokenAt(p_.cursor);
  if (!t || t->code != qzcode::comma) return false;
  ++p_.cursor;
  return true;
}
