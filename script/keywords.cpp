#include "script/keywords.h"

#include <string>
#include <unordered_map>

namespace qzcode {

namespace {

struct Entry {
  const char16_t* text;
  int32_t value;
};

// Keywords and built-in names with their codes. "getStringStartIndex" and "stripos" share 142.
constexpr Entry kKeywords[] = {
      {u"ShellExecute", 53},
      {u"addLink", 54},
      {u"array", 56},
      {u"array_search", 57},
      {u"arrayLength", 58},
      {u"beginsWithCase", 59},
      {u"beginsWithNoCase", 60},
      {u"checkArray", 61},
      {u"checkArrayKeys", 62},
      {u"checkString", 63},
      {u"checkStringEx", 64},
      {u"checkVersion", 65},
      {u"clearCookies", 66},
      {u"convertString", 67},
      {u"convertStringEx", 68},
      {u"date", 70},
      {u"decodeUrl", 71},
      {u"deleteFile", 72},
      {u"dissect", 73},
      {u"do", 74},
      {u"else", 75},
      {u"elseif", 76},
      {u"encodeUrl", 77},
      {u"endsWithCase", 78},
      {u"endsWithNoCase", 79},
      {u"eval", 80},
      {u"existsFile", 81},
      {u"existsFolder", 82},
      {u"for", 83},
      {u"function", 84},
      {u"getFileInfo", 86},
      {u"getHashString", 87},
      {u"getMidString", 88},
      {u"getSourceLine", 89},
      {u"getValueFloat", 90},
      {u"getValueInt", 91},
      {u"getValueString", 92},
      {u"hasValue", 93},
      {u"hasValueNoCase", 94},
      {u"if", 95},
      {u"insert", 96},
      {u"isArray", 97},
      {u"isDefined", 99},
      {u"isDestructiveFunctionsEnabled", 100},
      {u"isEmpty", 101},
      {u"isEmpty2", 102},
      {u"isInt", 103},
      {u"isNotEmpty", 104},
      {u"isNotSet", 105},
      {u"isSet", 106},
      {u"isSetAny", 107},
      {u"isString", 108},
      {u"isZero", 110},
      {u"json_decode", 111},
      {u"json_encode", 112},
      {u"lastIndex", 113},
      {u"ltrim", 114},
      {u"matchCase", 115},
      {u"matchNoCase", 116},
      {u"matchNumber", 117},
      {u"matchRegEx", 118},
      {u"playSound", 119},
      {u"pluralize", 120},
      {u"random", 121},
      {u"readFile", 122},
      {u"replaceRegEx", 123},
      {u"replaceStringCase", 124},
      {u"replaceStringNoCase", 125},
      {u"reset", 126},
      {u"resetArray", 127},
      {u"resetInt", 128},
      {u"resetStringSetCase", 129},
      {u"resetStringSetNoCase", 130},
      {u"resetString", 131},
      {u"return", 132},
      {u"rtrim", 133},
      {u"setInt", 135},
      {u"setPriority", 136},
      {u"setToVar", 137},
      {u"sleep", 138},
      {u"strcmp", 139},
      {u"stricmp", 140},
      {u"stringLength", 141},
      {u"getStringStartIndex", 142},
      {u"stripos", 142},
      {u"strlen", 143},
      {u"strncmp", 144},
      {u"strnicmp", 145},
      {u"strpos", 146},
      {u"time", 147},
      {u"toFloat", 148},
      {u"toInt", 149},
      {u"toLower", 150},
      {u"toString", 151},
      {u"toStringF", 152},
      {u"toUpper", 153},
      {u"trim", 154},
      {u"unDefine", 155},
      {u"unset", 156},
      {u"while", 157},
      {u"writeFile", 158},
      {u"CurrentTarget", 20001},
      {u"CurrentTargetWithRedirect", 20002},
      {u"ProgressMessage", 20003},
      {u"addTarget", 20004},
      {u"addTarget_ASync", 20005},
};

// Named constants: integer literals written as words.
constexpr Entry kConstants[] = {
    {u"TRUE", 1},
    {u"true", 1},
    {u"t", 1},
    {u"FALSE", 0},
    {u"false", 0},
    {u"f", 0},
    {u"MSG_WARNING", 8},
    {u"MSG_ERROR", 16},
    {u"MSG_COMMENT", 32},
    {u"MSG_MESSAGE", 64},
    {u"MSGBOX_INFORMATION", 1},
    {u"MSGBOX_ERROR", 2},
    {u"MSGBOX_WARNING", 4},
    {u"MSGBOX_YESNOQUESTION", 128},
    {u"SET_ATTRIBUTE", 1},
    {u"SET_ATTVALUE", 2},
    {u"SET_ATTANDATTVALUE", 3},
    {u"SET_NOCASECHECK", 4},
    {u"SET_NOVALUEREQUIRED", 8},
};

using WordMap = std::unordered_map<std::u16string_view, WordInfo>;

const WordMap& wordMap() {
  static const WordMap map = [] {
    WordMap m;
    for (const Entry& e : kKeywords) m.emplace(e.text, WordInfo{WordInfo::keyword, e.value});
    for (const Entry& e : kConstants) m.emplace(e.text, WordInfo{WordInfo::constant, e.value});
    return m;
  }();
  return map;
}

constexpr Entry kOperators[] = {
    {u"=", assign},        {u"&=", andAssign},     {u"<<=", shlAssign},   {u"|=", orAssign},
    {u">>=", shrAssign},   {u"^=", xorAssign},     {u"/=", divAssign},    {u"-=", subAssign},
    {u"%=", modAssign},    {u"*=", mulAssign},     {u"+=", addAssign},    {u"*", mul},
    {u"&", bitAnd},        {u"<<", shl},           {u"|", bitOr},         {u">>", shr},
    {u"^", bitXor},        {u",", comma},          {u"--", decrement},    {u"==", equal},
    {u"=>", arrow},        {u"!", logicalNot},     {u"/", divide},        {u">", greater},
    {u">=", greaterEqual}, {u"===", identical},    {u"!==", notIdentical}, {u"++", increment},
    {u"!=", notEqual},     {u"<>", notEqual},      {u"{", openBrace},     {u"(", openParen},
    {u"[", openBracket},   {u"<", less},           {u"<=", lessEqual},    {u"&&", logicalAnd},
    {u"||", logicalOr},    {u"-", minus},          {u"%", modulo},        {u".", point},
    {u"+", plus},          {u"}", closeBrace},     {u")", closeParen},    {u"]", closeBracket},
    {u";", semicolon},     {u"$", sigil},          {u"#", sigil},
};

}  // namespace

WordInfo lookupWord(std::u16string_view text) {
  const WordMap& m = wordMap();
  auto it = m.find(text);
  return it == m.end() ? WordInfo{} : it->second;
}

int32_t operatorCode(std::u16string_view text) {
  for (const Entry& e : kOperators)
    if (text == e.text) return e.value;
  return 0;
}

bool isCallFormBuiltin(int32_t code) {
  switch (code) {
    case kwBeginsWithCase: case kwBeginsWithNoCase: case kwCheckString: case kwCheckStringEx:
    case kwEndsWithCase: case kwEndsWithNoCase: case kwGetHashString: case kwGetMidString:
    case kwIsSet: case kwIsSetAny: case kwMatchNoCase: case kwMatchNumber: case kwStrcmp:
    case kwStricmp: case kwStripos: case kwStrncmp: case kwStrnicmp: case kwToInt:
    case kwToLower: case kwToString: case kwToStringF: case kwToUpper:
      return true;
    default:
      return false;
  }
}

bool isMarkedOperator(int32_t code) {
  switch (code) {
    case mul: case bitAnd: case shl: case bitOr: case shr: case bitXor: case equal: case divide:
    case greater: case greaterEqual: case identical: case notEqual: case less: case lessEqual:
    case logicalAnd: case logicalOr: case minus: case modulo:
      return true;
    default:
      return false;
  }
}

}  // namespace qzcode
