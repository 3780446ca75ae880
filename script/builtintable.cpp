// The evaluator's table of built-ins: for each keyword code, the shape in which its handler is
// called and the mode a shared handler is given. Rows whose handler is not filled in take the
// evaluator's default path, as the codes without a row do.
#include <array>

#include "script/interpreter.h"

namespace {

using S = BuiltinShape;

struct Row {
  int32_t code;
  BuiltinShape shape;
  int32_t extra;
};

// Every built-in the evaluator dispatches to, with its shape and mode.
constexpr Row kRows[] = {
    // value shape
    {70, S::value, 0},    // date
    {72, S::value, 0},    // deleteFile
    {73, S::value, 0},    // dissect
    {80, S::value, 0},    // eval
    {81, S::value, 0},    // existsFile
    {82, S::value, 0},    // existsFolder
    {84, S::value, 0},    // function
    {86, S::value, 0},    // getFileInfo
    {89, S::value, 0},    // getSourceLine
    {111, S::value, 0},   // json_decode
    {112, S::value, 0},   // json_encode
    {114, S::value, 0},   // ltrim
    {122, S::value, 0},   // readFile
    {123, S::value, 0},   // replaceRegEx
    {133, S::value, 0},   // rtrim
    {147, S::value, 0},   // time
    {149, S::value, 0},   // toInt
    {150, S::value, 0},   // toLower
    {151, S::value, 0},   // toString
    {152, S::value, 0},   // toStringF
    {153, S::value, 0},   // toUpper
    {154, S::value, 0},   // trim
    // text shape
    {67, S::text, 0},     // convertString
    {68, S::text, 0},     // convertStringEx
    {71, S::text, 0},     // decodeUrl
    {77, S::text, 0},     // encodeUrl
    {88, S::text, 0},     // getMidString
    {92, S::text, 0},     // getValueString (given its keyword token)
    {120, S::text, 0},    // pluralize
    {124, S::text, 1},    // replaceStringCase
    {125, S::text, 0},    // replaceStringNoCase
    // integer shape
    {53, S::integer, 0},   // ShellExecute
    {59, S::integer, 0},   // beginsWithCase
    {60, S::integer, 1},   // beginsWithNoCase
    {61, S::integer, 0},   // checkArray
    {62, S::integer, 0},   // checkArrayKeys
    {63, S::integer, 0},   // checkString
    {64, S::integer, 0},   // checkStringEx
    {78, S::integer, 0},   // endsWithCase
    {79, S::integer, 1},   // endsWithNoCase
    {91, S::integer, 0},   // getValueInt (given its keyword token)
    {115, S::integer, 0},  // matchCase
    {116, S::integer, 0},  // matchNoCase
    {117, S::integer, 0},  // matchNumber
    {118, S::integer, 0},  // matchRegEx
    {119, S::integer, 0},  // playSound
    {121, S::integer, 0},  // random
    {135, S::integer, 0},  // setInt
    {139, S::integer, 0},  // strcmp
    {140, S::integer, 1},  // stricmp
    {142, S::integer, 0},  // stripos, getStringStartIndex
    {143, S::integer, 0},  // strlen
    {144, S::integer, 2},  // strncmp
    {145, S::integer, 3},  // strnicmp
    {146, S::integer, 0},  // strpos
    {158, S::integer, 0},  // writeFile
    // truth shape
    {65, S::truth, 0},   // checkVersion
    {99, S::truth, 0},   // isDefined
    {106, S::truth, 0},  // isSet
    {107, S::truth, 0},  // isSetAny
    // float shape
    {90, S::floating, 0},  // getValueFloat
    // statement shape
    {66, S::statement, 0},   // clearCookies
    {74, S::statement, 0},   // do
    {83, S::statement, 0},   // for
    {95, S::statement, 0},   // if
    {136, S::statement, 0},  // setPriority
    {138, S::statement, 0},  // sleep
    {155, S::statement, 0},  // unDefine
    {156, S::statement, 0},  // unset
    {157, S::statement, 0},  // while
};

constexpr int32_t kFirstCode = 53;
constexpr int32_t kLastCode = 158;

using Table = std::array<BuiltinEntry, kLastCode - kFirstCode + 1>;

Table buildTable() {
  Table t{};
  for (const Row& r : kRows) {
    BuiltinEntry& e = t[r.code - kFirstCode];
    e.shape = r.shape;
    e.extra = r.extra;
  }
  // The handlers built so far.
  auto statement = [&](int32_t code, void (*h)(InterpreterW&, QZProgramStore&, const QZScriptToken&, int32_t)) {
    t[code - kFirstCode].statement = h;
  };
  auto value = [&](int32_t code,
                   void (*h)(InterpreterW&, VariableStore&, QZProgramStore&, const QZScriptToken&, int32_t)) {
    t[code - kFirstCode].value = h;
  };
  auto truth = [&](int32_t code, bool (*h)(InterpreterW&, QZProgramStore&, const QZScriptToken&, int32_t)) {
    t[code - kFirstCode].truth = h;
  };
  auto integer = [&](int32_t code, int32_t (*h)(InterpreterW&, QZProgramStore&, const QZScriptToken&, int32_t)) {
    t[code - kFirstCode].integer = h;
  };
  statement(74, [](InterpreterW& it, QZProgramStore& p, const QZScriptToken&, int32_t) { it.process_do(p); });
  statement(83, [](InterpreterW& it, QZProgramStore& p, const QZScriptToken&, int32_t) { it.process_for(p); });
  statement(95, [](InterpreterW& it, QZProgramStore& p, const QZScriptToken&, int32_t) { it.process_if(p); });
  statement(155, [](InterpreterW& it, QZProgramStore& p, const QZScriptToken&, int32_t) { it.process_unDefine(p); });
  statement(156, [](InterpreterW& it, QZProgramStore& p, const QZScriptToken&, int32_t) { it.process_unset(p); });
  statement(157, [](InterpreterW& it, QZProgramStore& p, const QZScriptToken&, int32_t) { it.process_while(p); });
  value(80, [](InterpreterW& it, VariableStore& r, QZProgramStore& p, const QZScriptToken&, int32_t) {
    it.process_eval(r, p);
  });
  value(84, [](InterpreterW& it, VariableStore& r, QZProgramStore& p, const QZScriptToken&, int32_t) {
    it.process_function(r, p);
  });
  value(89, [](InterpreterW& it, VariableStore& r, QZProgramStore& p, const QZScriptToken&, int32_t) {
    it.process_getSourceLine(r, p);
  });
  truth(99, [](InterpreterW& it, QZProgramStore& p, const QZScriptToken&, int32_t) { return it.process_isDefined(p); });
  truth(106, [](InterpreterW& it, QZProgramStore& p, const QZScriptToken&, int32_t) { return it.process_isSet(p); });
  truth(107, [](InterpreterW& it, QZProgramStore& p, const QZScriptToken&, int32_t) { return it.process_isSetAny(p); });
  integer(135, [](InterpreterW& it, QZProgramStore& p, const QZScriptToken&, int32_t) { return it.process_setInt(p); });
  // Checking built-ins.
  integer(61, [](InterpreterW& it, QZProgramStore& p, const QZScriptToken&, int32_t) { return it.process_checkArray(p); });
  integer(62, [](InterpreterW& it, QZProgramStore& p, const QZScriptToken&, int32_t) {
    return it.process_checkArrayKeys(p);
  });
  integer(63, [](InterpreterW& it, QZProgramStore& p, const QZScriptToken&, int32_t) { return it.process_checkString(p); });
  integer(64, [](InterpreterW& it, QZProgramStore& p, const QZScriptToken&, int32_t) {
    return it.process_checkStringEx(p);
  });
  truth(65, [](InterpreterW& it, QZProgramStore& p, const QZScriptToken&, int32_t) { return it.process_checkVersion(p); });
  // Text built-ins.
  value(114, [](InterpreterW& it, VariableStore& r, QZProgramStore& p, const QZScriptToken&, int32_t) {
    it.process_ltrim(r, p);
  });
  value(133, [](InterpreterW& it, VariableStore& r, QZProgramStore& p, const QZScriptToken&, int32_t) {
    it.process_rtrim(r, p);
  });
  value(154, [](InterpreterW& it, VariableStore& r, QZProgramStore& p, const QZScriptToken&, int32_t) {
    it.process_trim(r, p);
  });
  value(150, [](InterpreterW& it, VariableStore& r, QZProgramStore& p, const QZScriptToken&, int32_t) {
    it.process_toLower(r, p);
  });
  value(153, [](InterpreterW& it, VariableStore& r, QZProgramStore& p, const QZScriptToken&, int32_t) {
    it.process_toUpper(r, p);
  });
  integer(143, [](InterpreterW& it, QZProgramStore& p, const QZScriptToken&, int32_t) { return it.process_strlen(p); });
  integer(146, [](InterpreterW& it, QZProgramStore& p, const QZScriptToken&, int32_t) { return it.process_strpos(p); });
  integer(142, [](InterpreterW& it, QZProgramStore& p, const QZScriptToken&, int32_t) { return it.process_stripos(p); });
  for (int32_t code : {139, 140, 144, 145})
    integer(code, [](InterpreterW& it, QZProgramStore& p, const QZScriptToken&, int32_t mode) {
      return it.process_strcmp(p, mode);
    });
  for (int32_t code : {59, 60})
    integer(code, [](InterpreterW& it, QZProgramStore& p, const QZScriptToken&, int32_t mode) {
      return it.process_beginsWith(p, mode);
    });
  for (int32_t code : {78, 79})
    integer(code, [](InterpreterW& it, QZProgramStore& p, const QZScriptToken&, int32_t mode) {
      return it.process_endsWith(p, mode);
    });
  auto text = [&](int32_t code, void (*h)(InterpreterW&, StrStoreW&, QZProgramStore&, const QZScriptToken&, int32_t)) {
    t[code - kFirstCode].text = h;
  };
  text(88, [](InterpreterW& it, StrStoreW& out, QZProgramStore& p, const QZScriptToken&, int32_t) {
    it.process_getMidString(out, p);
  });
  text(120, [](InterpreterW& it, StrStoreW& out, QZProgramStore& p, const QZScriptToken&, int32_t) {
    it.process_pluralize(out, p);
  });
  text(67, [](InterpreterW& it, StrStoreW& out, QZProgramStore& p, const QZScriptToken&, int32_t) {
    it.process_convertString(out, p);
  });
  text(68, [](InterpreterW& it, StrStoreW& out, QZProgramStore& p, const QZScriptToken&, int32_t) {
    it.process_convertStringEx(out, p);
  });
  text(71, [](InterpreterW& it, StrStoreW& out, QZProgramStore& p, const QZScriptToken&, int32_t) {
    it.process_decodeUrl(out, p);
  });
  text(77, [](InterpreterW& it, StrStoreW& out, QZProgramStore& p, const QZScriptToken&, int32_t) {
    it.process_encodeUrl(out, p);
  });
  value(70, [](InterpreterW& it, VariableStore& r, QZProgramStore& p, const QZScriptToken&, int32_t) {
    it.process_date(r, p);
  });
  value(73, [](InterpreterW& it, VariableStore& r, QZProgramStore& p, const QZScriptToken&, int32_t) {
    it.process_dissect(r, p);
  });
  value(149, [](InterpreterW& it, VariableStore& r, QZProgramStore& p, const QZScriptToken&, int32_t) {
    it.process_toInt(r, p);
  });
  value(151, [](InterpreterW& it, VariableStore& r, QZProgramStore& p, const QZScriptToken&, int32_t) {
    it.process_toString(r, p);
  });
  value(152, [](InterpreterW& it, VariableStore& r, QZProgramStore& p, const QZScriptToken&, int32_t) {
    it.process_toStringF(r, p);
  });
  // Pattern, replacement and JSON built-ins.
  integer(115, [](InterpreterW& it, QZProgramStore& p, const QZScriptToken&, int32_t) {
    return it.process_matchCase(p);
  });
  integer(116, [](InterpreterW& it, QZProgramStore& p, const QZScriptToken&, int32_t) {
    return it.process_matchNoCase(p);
  });
  integer(117, [](InterpreterW& it, QZProgramStore& p, const QZScriptToken&, int32_t) {
    return it.process_matchNumber(p);
  });
  integer(118, [](InterpreterW& it, QZProgramStore& p, const QZScriptToken&, int32_t) {
    return it.process_matchRegEx(p);
  });
  for (int32_t code : {124, 125})
    text(code, [](InterpreterW& it, StrStoreW& out, QZProgramStore& p, const QZScriptToken&, int32_t mode) {
      it.process_replaceString(out, p, mode);
    });
  value(123, [](InterpreterW& it, VariableStore& r, QZProgramStore& p, const QZScriptToken&, int32_t) {
    it.process_replaceRegEx(r, p);
  });
  value(111, [](InterpreterW& it, VariableStore& r, QZProgramStore& p, const QZScriptToken&, int32_t) {
    it.process_json_decode(r, p);
  });
  value(112, [](InterpreterW& it, VariableStore& r, QZProgramStore& p, const QZScriptToken&, int32_t) {
    it.process_json_encode(r, p);
  });
  // Values of the current target.
  auto floating = [&](int32_t code, double (*h)(InterpreterW&, QZProgramStore&, const QZScriptToken&, int32_t)) {
    t[code - kFirstCode].floating = h;
  };
  integer(91, [](InterpreterW& it, QZProgramStore& p, const QZScriptToken& k, int32_t) {
    return it.process_getValueInt(p, k);
  });
  text(92, [](InterpreterW& it, StrStoreW& out, QZProgramStore& p, const QZScriptToken& k, int32_t) {
    it.process_getValueString(out, p, k);
  });
  floating(90, [](InterpreterW& it, QZProgramStore& p, const QZScriptToken&, int32_t) {
    it.process_getValueFloat(p);
    return -1.0;
  });
  // File and folder built-ins.
  value(81, [](InterpreterW& it, VariableStore& r, QZProgramStore& p, const QZScriptToken&, int32_t) {
    it.process_existsFile(r, p);
  });
  value(82, [](InterpreterW& it, VariableStore& r, QZProgramStore& p, const QZScriptToken&, int32_t) {
    it.process_existsFolder(r, p);
  });
  value(86, [](InterpreterW& it, VariableStore& r, QZProgramStore& p, const QZScriptToken&, int32_t) {
    it.process_getFileInfo(r, p);
  });
  value(72, [](InterpreterW& it, VariableStore& r, QZProgramStore& p, const QZScriptToken&, int32_t) {
    it.process_deleteFile(r, p);
  });
  statement(66, [](InterpreterW& it, QZProgramStore& p, const QZScriptToken&, int32_t) { it.process_clearCookies(p); });
  integer(121, [](InterpreterW& it, QZProgramStore& p, const QZScriptToken&, int32_t) { return it.process_random(p); });
  integer(53, [](InterpreterW& it, QZProgramStore& p, const QZScriptToken&, int32_t) {
    return it.process_ShellExecute(p);
  });
  integer(119, [](InterpreterW& it, QZProgramStore& p, const QZScriptToken&, int32_t) {
    return it.process_playSound(p);
  });
  statement(136, [](InterpreterW& it, QZProgramStore& p, const QZScriptToken&, int32_t) { it.process_setPriority(p); });
  statement(138, [](InterpreterW& it, QZProgramStore& p, const QZScriptToken&, int32_t) { it.process_sleep(p); });
  value(147, [](InterpreterW& it, VariableStore& r, QZProgramStore& p, const QZScriptToken&, int32_t) {
    it.process_time(r, p);
  });
  value(122, [](InterpreterW& it, VariableStore& r, QZProgramStore& p, const QZScriptToken&, int32_t) {
    it.process_readFile(r, p);
  });
  integer(158, [](InterpreterW& it, QZProgramStore& p, const QZScriptToken&, int32_t) {
    return it.process_writeFile(p);
  });
  return t;
}

const Table& table() {
  static const Table t = buildTable();
  return t;
}

}  // namespace

const BuiltinEntry& builtinEntry(int32_t code) {
  static const BuiltinEntry empty{};
  if (code < kFirstCode || code > kLastCode) return empty;
  return table()[code - kFirstCode];
}
