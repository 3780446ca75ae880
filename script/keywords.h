// Token codes of the user-function language and the fixed words behind them: keywords, built-in
// names and named constants, plus the operator and punctuation texts.
#pragma once

#include <cstdint>
#include <string_view>

namespace qzcode {

// Operators, punctuation and literals.
enum : int32_t {
  word = 1,  // any other word, and ":"
  assign = 2, andAssign = 3, shlAssign = 4, orAssign = 5, shrAssign = 6, xorAssign = 7,
  divAssign = 8, subAssign = 9, modAssign = 10, mulAssign = 11, addAssign = 12,
  mul = 13, bitAnd = 14, shl = 15, bitOr = 16, shr = 17, bitXor = 18,
  comma = 19, decrement = 20, equal = 21, arrow = 22, logicalNot = 23, floatLiteral = 24,
  divide = 25, greater = 26, greaterEqual = 27, identical = 28, notIdentical = 29,
  increment = 30, notEqual = 31, intLiteral = 32, openBrace = 33, openParen = 34,
  openBracket = 35, less = 36, lessEqual = 37, logicalAnd = 38, logicalOr = 39,
  minus = 40, modulo = 41, point = 42, memberPoint = 43, plus = 44, stringLiteral = 45,
  closeBrace = 46, closeParen = 47, closeBracket = 48, semicolon = 49,
  sigil = 50, sigilRead = 51, sigilAssign = 52
};

// Keywords and built-ins that the tokenizer's passes treat specially.
enum : int32_t {
  kwBeginsWithCase = 59, kwBeginsWithNoCase = 60, kwCheckString = 63, kwCheckStringEx = 64, kwDo = 74,
  kwElse = 75, kwElseIf = 76, kwEndsWithCase = 78, kwEndsWithNoCase = 79, kwFor = 83, kwFunction = 84,
  kwGetHashString = 87, kwGetMidString = 88, kwGetValueInt = 91, kwGetValueString = 92, kwIf = 95,
  kwIsSet = 106, kwIsSetAny = 107, kwMatchNoCase = 116, kwMatchNumber = 117, kwReturn = 132, kwSetToVar = 137,
  kwStrcmp = 139, kwStricmp = 140, kwStripos = 142, kwStrlen = 143, kwStrncmp = 144, kwStrnicmp = 145,
  kwToInt = 149, kwToLower = 150, kwToString = 151, kwToStringF = 152, kwToUpper = 153, kwWhile = 157
};

// What a word means to the classifier.
struct WordInfo {
  enum Kind { none, keyword, constant } kind = none;
  int32_t value = 0;  // the code of a keyword or built-in; the value of a named constant
};

// Looks up a word among the keywords, built-in names and named constants (exact, case-sensitive).
WordInfo lookupWord(std::u16string_view text);

// The code of an operator or punctuation text; 0 when the text is none of them.
int32_t operatorCode(std::u16string_view text);

// Whether a built-in loses its "(" when written in call form.
bool isCallFormBuiltin(int32_t code);

// Whether an operator code receives the isOperator mark in the marking pass (plus "+" when it
// is not joined away).
bool isMarkedOperator(int32_t code);

}  // namespace qzcode
