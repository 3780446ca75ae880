// InterpreterW: the interpreter of the user-function language, one per batch job. It holds the
// loaded token program, the global variables, the options word and two pools of scratch texts and
// values that built-ins borrow; it evaluates every expression from the program's compiled code
// (scriptcode.h, made once per token program: a node for each token that begins an expression,
// the arguments of each built-in call and the parts of each loop), while built-ins and statements
// take their parentheses, commas and the steps of references from the tokens as they go, as the
// cursor is the token an error marks; it runs user functions by name and reaches the job, the
// engine and the clock only through the interfaces of scripthost.h.
//
// The interpreter has no lock: every entry from outside (events, loading, options) must hold the
// owning job's script lock. Script errors are recorded in the program's error record, never
// thrown; exceptions of class Exception are re-raised at each level with that level's tag.
//
// Bounds the language itself leaves open: evaluations, user-function calls and eval count against
// one nesting limit (kMaxNesting levels, or less than kMinStackLeft bytes of the thread's stack
// left), past which errNestingTooDeep is recorded and the evaluation unwinds; every while pass and
// every user-function call asks the job whether it was aborted (errAborted).
#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/exceptions.h"
#include "core/strstorew.h"
#include "script/keywords.h"
#include "script/loopcode.h"
#include "script/programstore.h"
#include "script/scriptcode.h"
#include "script/scripthost.h"
#include "script/symboltable.h"
#include "script/variablestore.h"

class InterpreterW;
class PatternChecker;

// Whether the program holds an error: every step of the interpreter stops at it.
inline bool scriptErrorPending(const QZProgramStore& p) { return p.errors && p.errors->isSet; }

// Empties an error record, whatever its mode.
inline void clearErrorRecord(ErrorStoreW& e) {
  e.code = 0;
  e.isSet = false;
  if (e.message) e.message->setStringAndStringLength(u"", 0);
}

// How the evaluator calls a built-in's handler and forms the expression's value from it.
enum class BuiltinShape : uint8_t { none, value, text, integer, truth, floating, statement };

// One row of the built-in table. `extra` is the mode a shared handler is given; the keyword
// token itself is passed to every handler that wants it. A row without a handler takes the
// evaluator's default path (a user-function call, or the bad-token error).
struct BuiltinEntry {
  BuiltinShape shape = BuiltinShape::none;
  int32_t extra = 0;
  void (*value)(InterpreterW&, VariableStore& result, QZProgramStore&, const QZScriptToken& keyword, int32_t extra) = nullptr;
  void (*text)(InterpreterW&, StrStoreW& out, QZProgramStore&, const QZScriptToken& keyword, int32_t extra) = nullptr;
  int32_t (*integer)(InterpreterW&, QZProgramStore&, const QZScriptToken& keyword, int32_t extra) = nullptr;
  bool (*truth)(InterpreterW&, QZProgramStore&, const QZScriptToken& keyword, int32_t extra) = nullptr;
  double (*floating)(InterpreterW&, QZProgramStore&, const QZScriptToken& keyword, int32_t extra) = nullptr;
  void (*statement)(InterpreterW&, QZProgramStore&, const QZScriptToken& keyword, int32_t extra) = nullptr;

  bool hasHandler() const { return value || text || integer || truth || floating || statement; }
};

// A program that lives for one call (eval's text, a function value's block) and records its
// errors in a record it does not own; what it owns is released with it.
struct TemporaryProgram {
  QZProgramStore store;
  explicit TemporaryProgram(ErrorStoreW* errors) { store.errors = errors; }
  TemporaryProgram(const TemporaryProgram&) = delete;
  TemporaryProgram& operator=(const TemporaryProgram&) = delete;
  ~TemporaryProgram() {
    store.errors = nullptr;
    store.clear(0);
  }
};

// Re-raises an exception under a level's tag, as guardedCall does; out of line, so that the
// evaluator's recursive steps keep small stack frames.
[[noreturn, gnu::noinline]] void rethrowTagged(const char16_t* tag, const Exception& e);

// Puts a string value's text into a set value (types 102 and 103) unless an equal text is there;
// the value then loses its text and becomes undefined. Any other pair changes nothing.
void insertRP(VariableStore& set, VariableStore& value);

// The table from token codes (53 to 158) to built-ins; codes outside give an empty row.
const BuiltinEntry& builtinEntry(int32_t code);

class InterpreterW {
 public:
  // Error codes of the interpreter.
  enum : int32_t {
    errMissingLeftParen = 98012902,
    errMissingRightParen = 98012903,
    errBadToken = 2012051801,
    errUndefinedRead = 2013101801,
    errUndefinedOperand = 2012051705,
    errUndefinedCompound = 2012070400,
    errUndefinedFunction = 99121301,
    errNotAFunction = 2014052801,
    errEmptyVariableName = 2012051702,
    errBadIndexType = 2012052800,
    errBadIndex = 2012052900,
    errBadMember = 2012053000,
    errMissingBracket = 99072001,
    errAddTargetNoVariable = 2012053100,
    errAddTargetNotArray = 2012053101,
    errNestingTooDeep = 2026121301,
    errAborted = 2026121302,
    errReferenceLost = 2026121303,
    errOutOfMemory = 2026121305,
    errArrayTooLarge = 2026121306
  };
  // Flags of executeFunction.
  enum : uint32_t { fnMissingIsNoError = 0x1, fnKeepErrors = 0x2, fnLogCall = 0x10 };
  // Flags of runStatements.
  enum : uint32_t { runOnce = 0x1, runWantValues = 0x2 };

  static constexpr uint32_t kMaxNesting = 4096;
  static constexpr size_t kMinStackLeft = 256 * 1024;
  // The highest array position a script may create; beyond it the request is refused as the
  // containers refuse a block they cannot get.
  static constexpr uint32_t kMaxArrayIndex = 16777215;

  ScriptJob* owner = nullptr;      // not owned
  ScriptEngine* engine = nullptr;  // not owned; null: the engine's failure values
  ScriptClock* clock = nullptr;    // not owned; null: the system clock
  ScriptLauncher* launcher = nullptr;  // not owned; null: the system's
  ScriptPriority* priority = nullptr;  // not owned; null: the system's
  ScriptSound* sound = nullptr;        // not owned; null: the system's
  std::unique_ptr<QZProgramStore> program;
  uint32_t options = 0;  // bit 0: destructive built-ins enabled
  SymbolValueStoreW globals;
  // Whether if, while and for statements run from their integer forms where they have them; a test
  // clears it to compare with the general way.
  bool loopCodeEnabled = true;
  // The checker of checkStringEx kind 74, compiled on first use and kept.
  std::shared_ptr<PatternChecker> patternChecker;

  InterpreterW() = default;
  InterpreterW(const InterpreterW&) = delete;
  InterpreterW& operator=(const InterpreterW&) = delete;
  ~InterpreterW();

  ScriptEngine& engineOrNone() { return engine ? *engine : ScriptEngine::none(); }
  ScriptClock& clockOrSystem() { return clock ? *clock : ScriptClock::system(); }
  ScriptLauncher& launcherOrSystem() { return launcher ? *launcher : ScriptLauncher::system(); }
  ScriptPriority& priorityOrSystem() { return priority ? *priority : ScriptPriority::system(); }
  ScriptSound& soundOrSystem() { return sound ? *sound : ScriptSound::system(); }

  // ---- Scratch pools ----
  template <class T>
  struct Pool {
    std::vector<std::unique_ptr<T>> objects;
    uint32_t inUse = 0;
  };
  // A borrowed pool object, given back when the borrow ends (in stack order).
  template <class T>
  class Borrow {
   public:
    explicit Borrow(Pool<T>& pool);
    Borrow(const Borrow&) = delete;
    Borrow& operator=(const Borrow&) = delete;
    ~Borrow() { --pool_.inUse; }
    T& operator*() const { return *object_; }
    T* operator->() const { return object_; }

   private:
    Pool<T>& pool_;
    T* object_;
  };
  Borrow<StrStoreW> borrowText() { return Borrow<StrStoreW>(texts_); }
  Borrow<VariableStore> borrowValue() { return Borrow<VariableStore>(values_); }
  // Unscoped borrowing for the built-in call frame, which gives back everything taken since its
  // mark when it ends.
  struct PoolMark {
    uint32_t texts, values;
  };
  PoolMark poolMark() const { return {texts_.inUse, values_.inUse}; }
  void releaseTo(PoolMark mark) {
    texts_.inUse = mark.texts;
    values_.inUse = mark.values;
  }
  StrStoreW& takeText() { return take(texts_); }
  VariableStore& takeValue() { return take(values_); }
  // Test hook: in-use and made counts of the two pools.
  struct PoolCounts {
    uint32_t textsInUse, textsMade, valuesInUse, valuesMade;
  };
  PoolCounts poolCounts() const;

  // ---- Argument reading ----
  static bool nextTokenIsVariable(QZProgramStore& program);
  VariableStore* getVariableReference(StrStoreW& name, QZProgramStore& program, bool create);
  void getStringArgument(StrStoreW& out, QZProgramStore& program);
  int32_t getIntArgument(QZProgramStore& program);
  // Evaluates the built-in argument at the cursor from the node the call holds for it (the node
  // at the cursor where the call holds none there).
  void evaluateArgument(VariableStore& result, QZProgramStore& program, bool valueWanted);
  // The variable's own value when the expression of node is a plain read ("$name" with nothing
  // after it) of a variable that holds a value, so that an operation that only looks at it does
  // not copy it; the cursor then stands after the read. An element read with nothing after it
  // (heldElement) and either read in parentheses are read in place too. Null, with nothing done,
  // otherwise: the caller evaluates the expression, which records any error. The value is read
  // before any further script runs.
  const VariableStore* readInPlace(const CodeNode* node, QZProgramStore& program) {
    if (!node || node->hasOp() || program.returned) return nullptr;
    if (node->kind != CodeNode::read) {
      const bool mayHold = node->kind == CodeNode::indexed || node->kind == CodeNode::variable ||
                           node->kind == CodeNode::paren;
      return mayHold && node->staticTail() ? heldPrimary(*node, program) : nullptr;
    }
    SymbolEntry* entry = globalOf(*node, program, false);
    if (!entry || entry->value.type == VariableStore::typeUndefined) return nullptr;
    program.cursor = node->start + 2;
    return &entry->value;
  }
  // readInPlace for the primary of node, whatever operator follows it (the cursor then stands on
  // the operator): a variable or element operand, or parentheses around what readInPlace reads.
  const VariableStore* heldPrimary(const CodeNode& node, QZProgramStore& program);
  // The element an indexed operand names where it lies, when its variable and every element on the
  // way are there already, each step is a key, a text or integer variable or integer arithmetic,
  // and the element holds a value: the cursor then stands after the reference. Null, with nothing
  // done, otherwise: the general way makes a missing element and records the errors, and reads a
  // piece of a split text (which has no element of its own).
  const VariableStore* heldElement(const CodeNode& node, QZProgramStore& program);
  // readInPlace for the built-in argument at the cursor.
  const VariableStore* argumentInPlace(QZProgramStore& program) {
    return program.returned ? nullptr : readInPlace(argumentNode(program), program);
  }
  // Whether every argument of the running built-in call after the one at the cursor only reads
  // (readsWithoutChanges) and the call's arguments are known to its ")": a value read in place
  // for the argument at the cursor then stands unchanged until the handler has read them all.
  bool laterArgumentsOnlyRead(QZProgramStore& program);
  // A built-in argument the handler only reads: the variable's own value where the argument is a
  // plain read of a variable (readInPlace), the later arguments only read and the value is not
  // the handler's result; otherwise the argument evaluated into scratch. Read it before the
  // handler writes its result or runs script.
  const VariableStore& readArgument(VariableStore& scratch, QZProgramStore& program,
                                    const VariableStore* result = nullptr);
  // The text of a built-in argument the handler only reads, as getStringArgument gives it: a
  // string variable's own text where readArgument would read it in place (and its text is not
  // result), otherwise the text made in scratch.
  std::u16string_view textArgument(StrStoreW& scratch, QZProgramStore& program, const StrStoreW* result = nullptr);
  // textArgument for a handler that reads the text as a store: the string variable's own text, or
  // scratch holding the text made.
  const StrStoreW& textStoreArgument(StrStoreW& scratch, QZProgramStore& program);
  // Whether the expression of node only reads: literals, plain variable reads and operands,
  // parentheses and operators over them. Such an argument changes no variable.
  // With a limit, an expression of more nodes than limit is taken to change something.
  static bool readsWithoutChanges(const CodeNode* node, uint32_t limit = UINT32_MAX);
  // readsWithoutChanges, each node looked at taken from budget.
  static bool readsWithin(const CodeNode* node, uint32_t& budget);
  // The text getStringArgument gives for a value; value may be changed.
  static void textOfArgument(StrStoreW& out, VariableStore& value);
  // The node of the built-in argument at the cursor: the running call's own where it holds one
  // beginning there, otherwise the program's node at the cursor (null past the last token). The
  // list is in token order and searched by halves: a call may have any number of arguments.
  const CodeNode* argumentNode(QZProgramStore& program) {
    if (callArguments_.list && callArguments_.code == program.compiled.get()) {
      const auto& items = callArguments_.list->items;
      const auto it = std::lower_bound(items.begin(), items.end(), program.cursor,
                                       [](const ArgumentList::Argument& a, uint32_t at) { return a.start < at; });
      if (it != items.end() && it->start == program.cursor) return it->node;
    }
    return nodeAtCursor(program);
  }
  // Takes the "(" or ")" of an argument list, a call or a header; when an error is pending or the
  // token is another one (which stays unread), false, with the missing token recorded.
  bool requireOpenParen(QZProgramStore& program, const char16_t* forText) {
    return requireToken(program, 34, errMissingLeftParen, forText, u"left parenthesis");
  }
  bool requireCloseParen(QZProgramStore& program, const char16_t* forText) {
    return requireToken(program, 47, errMissingRightParen, forText, u"right parenthesis");
  }
  bool requireToken(QZProgramStore& program, int32_t code, int32_t errorCode, const char16_t* forText,
                    const char16_t* what);

  // ---- Evaluation ----
  void evaluateExpression(VariableStore& result, QZProgramStore& program, bool valueWanted);
  void processVariable(VariableStore& result, QZProgramStore& program, bool valueWanted);
  VariableStore* processVariable_ProcessName(StrStoreW& name, QZProgramStore& program, bool create);
  VariableStore* processVariable_ProcessIndex(VariableStore* current, int32_t stepCode, QZProgramStore& program,
                                              bool create);
  // A member call on target: "(" calls a function value; member names are looked up in the
  // member table. True when the call has put its value into result.
  bool callVariableMethod(VariableStore& result, QZProgramStore& program, VariableStore& target,
                          const QZScriptToken& method);
  void callFunctionValue(VariableStore& result, QZProgramStore& program, VariableStore& value);

  // ---- User functions and statements ----
  int executeFunction(VariableStore& result, ErrorStoreW& errors, std::u16string_view name, int32_t functionIndex,
                      uint32_t flags);
  void executeBlock(VariableStore& result, QZProgramStore& program, bool valueWanted) {
    try {
      statementStep(result, program, valueWanted);
    } catch (const Exception& e) {
      rethrowTagged(u"2012051810: ", e);
    }
  }
  void runStatement(QZProgramStore& program);
  void runStatements(VariableStore& result, QZProgramStore& program, uint32_t flags);
  void process_while(QZProgramStore& program);
  void reportUndefinedVariable(QZProgramStore& program);
  // The program's compiled code, made on first use.
  ScriptCode& codeFor(QZProgramStore& program) {
    if (!program.compiled) compileProgram(program);
    return *program.compiled;
  }
  void compileProgram(QZProgramStore& program);
  // The compiled program of an eval text, kept for the next eval of the same text; null when the
  // text does not tokenize cleanly or is too long to keep.
  std::shared_ptr<QZProgramStore> evalProgram(const StrStoreW& text);

  // ---- Job built-ins ----
  void addTarget(QZProgramStore& program);
  void progressMessage(QZProgramStore& program);

  // ---- Statements, eval ----
  // Runs an if, while or for statement from its integer form (loopcode.h), made on its first run,
  // when it has one and the general way could not reach the nesting limit inside it; the cursor
  // stands after the keyword. False, with nothing done, where the general way must run it.
  bool runLoopCode(const CodeNode& node, QZProgramStore& program);
  void process_if(QZProgramStore& program);
  // process_if with the "if" keyword's compiled node (null: none), whose condition and body it
  // runs without looking them up.
  void ifStatement(QZProgramStore& program, const CodeNode* node);
  void process_do(QZProgramStore& program);
  void process_for(QZProgramStore& program);
  // process_while, process_do and process_for with the keyword's compiled node (null: none),
  // whose loop parts they run without looking them up.
  void whileStatement(QZProgramStore& program, const CodeNode* node);
  void doStatement(QZProgramStore& program, const CodeNode* node);
  void forStatement(QZProgramStore& program, const CodeNode* node);
  void process_function(VariableStore& result, QZProgramStore& program);
  void process_eval(VariableStore& result, QZProgramStore& program);
  void process_getSourceLine(VariableStore& result, QZProgramStore& program);
  // Passes over a statement body without running it: a braced block or one statement.
  static void skipBody(QZProgramStore& program);

  // ---- Members of values ----
  int32_t process_hasValue(VariableStore& target, QZProgramStore& program) { return hasValue(target, program, false); }
  int32_t process_hasValueNoCase(VariableStore& target, QZProgramStore& program) {
    return hasValue(target, program, true);
  }
  void process_insert(VariableStore& target, QZProgramStore& program);
  void process_setToVar(VariableStore& target, QZProgramStore& program);

  // ---- Variable built-ins ----
  bool process_isDefined(QZProgramStore& program);
  bool process_isSet(QZProgramStore& program) { return isSetList(program, false); }
  bool process_isSetAny(QZProgramStore& program) { return isSetList(program, true); }
  int32_t process_setInt(QZProgramStore& program);
  void process_unDefine(QZProgramStore& program);
  void process_unset(QZProgramStore& program);

  // ---- Checking built-ins ----
  int32_t process_checkArray(QZProgramStore& program);
  int32_t process_checkArrayKeys(QZProgramStore& program);
  int32_t process_checkString(QZProgramStore& program);
  int32_t process_checkStringEx(QZProgramStore& program);
  bool process_checkVersion(QZProgramStore& program);

  // ---- Text built-ins ----
  void process_ltrim(VariableStore& result, QZProgramStore& program) { trimBuiltin(result, program, 114); }
  void process_rtrim(VariableStore& result, QZProgramStore& program) { trimBuiltin(result, program, 133); }
  void process_trim(VariableStore& result, QZProgramStore& program) { trimBuiltin(result, program, 154); }
  void process_toLower(VariableStore& result, QZProgramStore& program) { caseBuiltin(result, program, 150); }
  void process_toUpper(VariableStore& result, QZProgramStore& program) { caseBuiltin(result, program, 153); }
  int32_t process_strlen(QZProgramStore& program);
  int32_t process_strpos(QZProgramStore& program);
  int32_t process_stripos(QZProgramStore& program);
  int32_t process_strcmp(QZProgramStore& program, int32_t mode);
  int32_t process_beginsWith(QZProgramStore& program, int32_t mode) { return affixBuiltin(program, mode, true); }
  int32_t process_endsWith(QZProgramStore& program, int32_t mode) { return affixBuiltin(program, mode, false); }
  void process_getMidString(StrStoreW& out, QZProgramStore& program);
  void process_toInt(VariableStore& result, QZProgramStore& program);
  void process_toString(VariableStore& result, QZProgramStore& program);
  void process_toStringF(VariableStore& result, QZProgramStore& program);
  void process_pluralize(StrStoreW& out, QZProgramStore& program);
  void process_convertString(StrStoreW& out, QZProgramStore& program) { convertBuiltin(out, program, false); }
  void process_convertStringEx(StrStoreW& out, QZProgramStore& program) { convertBuiltin(out, program, true); }
  void process_decodeUrl(StrStoreW& out, QZProgramStore& program) { urlBuiltin(out, program, true); }
  void process_encodeUrl(StrStoreW& out, QZProgramStore& program) { urlBuiltin(out, program, false); }
  void process_date(VariableStore& result, QZProgramStore& program) { clockPictureBuiltin(result, program, 70, false); }
  void process_time(VariableStore& result, QZProgramStore& program) { clockPictureBuiltin(result, program, 147, true); }
  void process_dissect(VariableStore& result, QZProgramStore& program);

  // ---- Pattern, replacement and JSON built-ins ----
  int32_t process_matchCase(QZProgramStore& program) { return matchTextBuiltin(program, false); }
  int32_t process_matchNoCase(QZProgramStore& program) { return matchTextBuiltin(program, true); }
  int32_t process_matchNumber(QZProgramStore& program);
  int32_t process_matchRegEx(QZProgramStore& program);
  // caseSensitive 1: replaceStringCase, 0: replaceStringNoCase; text receives the result.
  void process_replaceString(StrStoreW& text, QZProgramStore& program, int32_t caseSensitive);
  void process_replaceRegEx(VariableStore& result, QZProgramStore& program);
  void process_json_decode(VariableStore& result, QZProgramStore& program);
  void process_json_encode(VariableStore& result, QZProgramStore& program);

  // ---- Values of the current target ----
  // keyword: the call's keyword token, which holds the code when the tokenizer folded it.
  int32_t process_getValueInt(QZProgramStore& program, const QZScriptToken& keyword);
  void process_getValueString(StrStoreW& text, QZProgramStore& program, const QZScriptToken& keyword);
  double process_getValueFloat(QZProgramStore& program);  // always -1.0

  // ---- File and folder built-ins ----
  void process_existsFile(VariableStore& result, QZProgramStore& program) { existsBuiltin(result, program, false); }
  void process_existsFolder(VariableStore& result, QZProgramStore& program) { existsBuiltin(result, program, true); }
  void process_getFileInfo(VariableStore& result, QZProgramStore& program);
  void process_deleteFile(VariableStore& result, QZProgramStore& program);  // only with options bit 0
  void process_clearCookies(QZProgramStore& program);
  int32_t process_ShellExecute(QZProgramStore& program);  // only with options bit 0
  int32_t process_playSound(QZProgramStore& program);
  // Plays one sound file through the script sound: 1 played or started, 0 not.
  int32_t playSoundFile(const StrStoreW& file, int32_t flags);
  void process_readFile(VariableStore& result, QZProgramStore& program);  // only with options bit 0
  int32_t process_writeFile(QZProgramStore& program);                     // only with options bit 0
  // Writes value (each element of an array as one piece) as UTF-8: 0 written, -1 not written, 3
  // destructive built-ins disabled. Flags: 1 append, 2 no LF after each piece, 4 byte-order mark.
  int32_t writeValueToFile(const StrStoreW& path, const VariableStore& value, int32_t flags);
  int32_t process_random(QZProgramStore& program);
  void process_sleep(QZProgramStore& program);
  void process_setPriority(QZProgramStore& program);

  // ---- User-function files and options ----
  // Loads the user-function file, or with flags bit 0 the ";"-separated files, as the program;
  // the outcome is told by errors alone (set: failure).
  void loadUserFunctions(ErrorStoreW& errors, const StrStoreW& path, uint32_t flags);
  void setOptionsFromEngine(int32_t engineHandle);

  // ---- Limits ----
  // Records a refused allocation as the script's error, so that it stops the script as the other
  // limits do instead of leaving the interpreter as an exception: errArrayTooLarge for a cause
  // that names an array limit, errOutOfMemory with the cause otherwise. With a program, the
  // record's excerpt marks where the program stood.
  static void reportMemoryFailure(ErrorStoreW& errors, QZProgramStore* program, std::u16string_view cause);
  // The message of errArrayTooLarge for an index beyond kMaxArrayIndex.
  static std::u16string arrayIndexTooLargeText(int64_t index);
  // Records errAborted and answers true when the owning job was asked to stop.
  bool stopIfAborted(QZProgramStore& program) { return owner && owner->abortRequested() && reportAborted(program); }
  // Counts one level of nesting for its lifetime; ok() is false (with errNestingTooDeep recorded)
  // past the limit.
  class NestingGuard {
   public:
    NestingGuard(InterpreterW& it, QZProgramStore& program) : it_(it) {
      ++it_.nesting_;
      // The stack is measured every few levels: fewer levels than that cannot use up the margin.
      ok_ = it_.nesting_ <= kMaxNesting && ((it_.nesting_ & 7) != 0 || !stackNearlyFull());
      if (!ok_) refuse(program);
    }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
    ~NestingGuard() { --it_.nesting_; }
    bool ok() const { return ok_; }
    // Whether the stack has the margin the guard asks for and extraBytes more.
    static bool stackHasRoom(size_t extraBytes);

   private:
    static bool stackNearlyFull();
    static void refuse(QZProgramStore& program);
    InterpreterW& it_;
    bool ok_;
  };
  uint32_t nestingDepth() const { return nesting_; }
  // Bumped whenever a global variable is removed, so that a held reference can tell. Each
  // interpreter counts in a range of its own, so that a remembered global is never taken for
  // another interpreter's.
  uint64_t removals() const { return removals_; }
  void noteRemoval() { ++removals_; }

 private:
  void memberStep(VariableStore& result, QZProgramStore& program);
  // memberStep and operatorStep, called only when the token at the cursor can begin either.
  [[gnu::always_inline]] void tailSteps(VariableStore& result, QZProgramStore& program, bool valueWanted) {
    const QZScriptToken* t = program.tokenAt(program.cursor);
    if (!t || (t->code != qzcode::memberPoint && t->code != qzcode::openParen &&
               !(t->attributes & QZScriptToken::isOperator)))
      return;
    memberStep(result, program);
    operatorStep(result, program, valueWanted);
  }
  void operatorStep(VariableStore& result, QZProgramStore& program, bool valueWanted);
  // The statements of a block, the cursor after its "{"; inlined where it is called, so that a
  // block costs its statements no stack frame of its own.
  // With direct, an "if" or a user function call in the block runs without statementAt's frame
  // (directStatement): for the blocks of functions and ifs, which nest on every level of a
  // recursive script.
  template <bool direct = false>
  [[gnu::always_inline]] void evaluateBlock(VariableStore& result, QZProgramStore& program, const QZScriptToken& brace,
                                            bool valueWanted) {
    if (!(brace.attributes & QZScriptToken::linked)) return;
    const auto close = static_cast<uint32_t>(brace.value);
    while (program.cursor < close && !scriptErrorPending(program) && !program.returned) {
      // executeBlock, without its call.
      try {
        const CodeNode* node = nodeAtCursor(program);
        if (!node || !(quickStatement(*node, result, program) || (direct && directStatement(*node, result, program))))
          statementAt(node, result, program, false);
      } catch (const Exception& e) {
        rethrowTagged(u"2012051810: ", e);
      }
    }
    if (valueWanted) result.setUndefined();
    if (close + 1 <= program.tokenCount) program.cursor = close + 1;
  }
  // A built-in call from its node: the handler reads its arguments from the node's argument list.
  [[gnu::noinline]] bool runBuiltinCall(const CodeNode& node, VariableStore& result, QZProgramStore& program);
  // The arguments of the built-in call running now, and the compiled code they belong to.
  struct CallArguments {
    const ArgumentList* list = nullptr;
    const ScriptCode* code = nullptr;
  };
  CallArguments callArguments_;
  void readVariable(VariableStore& result, QZProgramStore& program);
  void assignVariable(VariableStore& result, QZProgramStore& program);
  // Whether a plain assignment just run as a statement may move its value into the variable
  // rather than copy it: the statement after it assigns a literal, which replaces the result
  // before anything can read it.
  bool resultReplacedNext(const CodeNode& node, const QZProgramStore& program) const;
  // Whether value is a statement's value that no one reads after the statement, so that an
  // assignment there may move its value: the discarded result of the outer run, or the scratch
  // value of a statement run in a loop (the pool's last value given out) unless it is the value of
  // the user function being called.
  bool isStatementScratch(const VariableStore& value) const {
    return &value == discardedResult_ ||
           (&value != functionResult_ && values_.inUse > 0 && values_.objects[values_.inUse - 1].get() == &value);
  }
  // The result of the run that came from outside (an event's functions, statements run without
  // their values), which no one reads; and the result of the user function being called, which its
  // caller reads.
  const VariableStore* discardedResult_ = nullptr;
  const VariableStore* functionResult_ = nullptr;
  struct ResultRoles {
    InterpreterW& it;
    const VariableStore* discarded;
    const VariableStore* function;
    ResultRoles(InterpreterW& interpreter, const VariableStore* discardedResult, const VariableStore* functionResult)
        : it(interpreter), discarded(interpreter.discardedResult_), function(interpreter.functionResult_) {
      it.discardedResult_ = discardedResult;
      it.functionResult_ = functionResult;
    }
    ~ResultRoles() {
      it.discardedResult_ = discarded;
      it.functionResult_ = function;
    }
  };
  void currentTargetText(VariableStore& result, bool withRedirect);
  bool callBuiltin(const BuiltinEntry& entry, VariableStore& result, QZProgramStore& program,
                   const QZScriptToken& keyword);
  VariableStore* resolveReference(StrStoreW& name, QZProgramStore& program, bool create, const void** container);
  // The commonest statements where a block or a loop meets them: "$x++", "$x--" and an integer
  // expression added to or taken from a variable, when the variable and every operand hold
  // integers. Such a statement raises nothing and gives its value to no one; the cursor ends where
  // statementAt leaves it. False, with nothing done, for every other statement (statementAt then
  // runs it). No error is pending and the program has not returned. A call of its own, small and
  // without a frame for the callers' locals, so that blocks inlined into the recursive statement
  // runners keep their frames small.
  // An indexed variable stepped or assigned to runs its compiled steps without the general
  // statement and expression calls around them (indexedStatement).
  bool quickStatement(const CodeNode& node, VariableStore& result, QZProgramStore& p) {
    if (node.kind == CodeNode::variable) return quickVariableStatement(node, p);
    return node.kind == CodeNode::indexed && node.staticTailWithoutOp() &&
           (node.variableOp() == CodeNode::opAssign || node.variableOp() == CodeNode::opCompound ||
            node.variableOp() == CodeNode::opStep) &&
           indexedStatement(node, result, p);
  }
  // statementAt for such an indexed node: what runNode does for it, with the same guard and the
  // same exception tag. Always true.
  [[gnu::noinline]] bool indexedStatement(const CodeNode& node, VariableStore& result, QZProgramStore& p);
  [[gnu::noinline]] bool quickVariableStatement(const CodeNode& node, QZProgramStore& p);
  // quickVariableStatement for a variable not remembered yet or an operand that needs evaluating.
  [[gnu::noinline]] bool quickCompound(const CodeNode& node, QZProgramStore& p);
  // Where statementAt leaves the cursor after a statement that ended at after, raising nothing.
  void quickStatementEnd(const CodeNode& node, QZProgramStore& p, uint32_t after) {
    if (after == node.end && after != p.cursor) {
      p.cursor = node.afterStatement();
    } else {
      const uint32_t start = p.cursor;
      p.cursor = after;
      statementTail(start, p);
    }
  }
  // statementAt for an "if" or a user function call with nothing after it, without statementAt's
  // frame. False, with nothing done, for every other statement.
  [[gnu::always_inline]] bool directStatement(const CodeNode& node, VariableStore& result, QZProgramStore& p) {
    const bool call = node.kind == CodeNode::call && node.staticTailWithoutOp();
    if (!call && !(node.kind == CodeNode::builtin && node.token->code == qzcode::kwIf)) return false;
    const uint32_t start = p.cursor;
    {
      NestingGuard guard(*this, p);
      if (guard.ok()) {
        try {
          p.cursor = node.start + 1;
          if (call) {
            runCall(node, result, p);
            if (p.cursor != node.afterPrimary) tailSteps(result, p, false);
          } else {
            ifStatement(p, &node);
            tailSteps(result, p, false);
          }
        } catch (const Exception& e) {
          rethrowTagged(u"2012051807: ", e);
        }
      }
    }
    directStatementEnd(node, p, start);
    return true;
  }
  // Where a statement run directly from start leaves the cursor: past its ";" when it ended where
  // it was compiled to end (and raised no script error), else after the general statement tail.
  void directStatementEnd(const CodeNode& node, QZProgramStore& p, uint32_t start) {
    if (p.cursor == node.end && p.cursor != start) {
      if (!scriptErrorPending(p)) p.cursor = node.afterStatement();
    } else {
      statementTail(start, p);
    }
  }
  // One statement and the ";" after it, without an exception tag of its own.
  void statementStep(VariableStore& result, QZProgramStore& program, bool valueWanted) {
    if (scriptErrorPending(program)) return;
    statementAt(program.returned ? nullptr : nodeAtCursor(program), result, program, valueWanted);
  }
  void trimBuiltin(VariableStore& result, QZProgramStore& program, int32_t code);
  void caseBuiltin(VariableStore& result, QZProgramStore& program, int32_t code);
  int32_t affixBuiltin(QZProgramStore& program, int32_t mode, bool prefix);
  int32_t searchBuiltin(QZProgramStore& program, bool noCase);
  void convertBuiltin(StrStoreW& out, QZProgramStore& program, bool ex);
  // date and time: the clock's local time in a picture (the built-in's default without argument).
  void clockPictureBuiltin(VariableStore& result, QZProgramStore& program, int32_t code, bool timeOfDay);
  void urlBuiltin(StrStoreW& out, QZProgramStore& program, bool decode);
  int32_t matchTextBuiltin(QZProgramStore& program, bool noCase);
  void existsBuiltin(VariableStore& result, QZProgramStore& program, bool folder);
  int32_t hasValue(VariableStore& target, QZProgramStore& program, bool noCase);
  bool isSetList(QZProgramStore& program, bool any);
  bool applyMember(VariableStore& result, QZProgramStore& program, VariableStore& target, const QZScriptToken& name,
                   bool& done);
  // The variable a member is called on, while the member's arguments run: they may remove it.
  struct MemberTarget {
    const ArrayDeathWatch* watch;  // the array holding it, or null for a global
    uint64_t removals;
    const StrStoreW* name;
    const VariableStore* value;
  };
  // Records errReferenceLost and answers true when the member's target is gone.
  bool memberTargetLost(QZProgramStore& program);
  MemberTarget* memberTarget_ = nullptr;
  // Set by the members that empty their target on purpose (reset, unset).
  bool memberEmptiedTarget_ = false;
  VariableStore* processIndexStep(VariableStore* current, int32_t stepCode, QZProgramStore& program, bool create,
                                  const StrStoreW* rootName, const void** container);

  template <class T>
  static T& take(Pool<T>& pool) {
    if (pool.inUse == pool.objects.size()) pool.objects.push_back(std::make_unique<T>());
    return *pool.objects[pool.inUse++];
  }

  // The global a name token names, remembered in the compiled code's slot of that token.
  SymbolEntry* globalAt(QZProgramStore& program, uint32_t tokenIndex, bool create) {
    GlobalSlot* slot = program.compiled ? program.compiled->slotAt(tokenIndex) : nullptr;
    if (slot && slot->generation == removals_ && slot->entry) return slot->entry;
    return lookUpGlobal(program, tokenIndex, create, slot);
  }
  SymbolEntry* lookUpGlobal(QZProgramStore& program, uint32_t tokenIndex, bool create, GlobalSlot* slot);
  // globalAt for the name token of a read, assign or variable node, through the node's slot.
  [[gnu::always_inline]] SymbolEntry* globalOf(const CodeNode& node, QZProgramStore& program, bool create) {
    GlobalSlot* slot = node.slot;
    if (slot->generation == removals_ && slot->entry) return slot->entry;
    return lookUpGlobal(program, node.start + 1, create, slot);
  }
  // The node of the expression at the cursor; null past the last token.
  const CodeNode* nodeAtCursor(QZProgramStore& program) {
    if (!program.compiled) codeFor(program);
    return program.compiled->nodeAt(program.cursor);
  }
  // A copy of a variable's value into a result.
  static void copyValue(VariableStore& to, const VariableStore& from) {
    if (from.type == VariableStore::typeInteger) {
      to.setInteger(from.intValue);
    } else {
      to = from;
    }
  }
  // copyValue for the left operand of the operator whose code is opCode (0: none). Every operator
  // but "+" reads an array operand by its type and integer form alone (0, whatever it holds), so an
  // empty array stands in for it there: the operator costs the same whatever the array's size.
  static void copyLeftOperand(VariableStore& to, const VariableStore& from, int32_t opCode) {
    if (from.type == VariableStore::typeArray && opCode && opCode != qzcode::plus)
      to.setType(VariableStore::typeArray);
    else
      copyValue(to, from);
  }
  // A loop's or an if's condition (or an integer argument) that is one variable or element read
  // in place (readInPlace), alone or in parentheses: value is its integer form, found without
  // copying the value, and the cursor ends after the condition. False, with nothing done, for
  // every other condition.
  bool heldCondition(const CodeNode* node, QZProgramStore& program, int32_t& value);

  // ---- Compiled code ----
  // Evaluates an expression from its node; the cursor stands on the node's first token and the
  // program has not returned.
  void runNode(const CodeNode& node, VariableStore& result, QZProgramStore& program, bool valueWanted);
  bool runPrimary(const CodeNode& node, VariableStore& result, QZProgramStore& program, bool valueWanted);
  void runOperator(const CodeNode& node, VariableStore& result, QZProgramStore& program, bool valueWanted);
  // runPrimary and runOperator (the caller's runNode then has nothing left to do) for a variable or
  // element operand, or a read in parentheses (node.op set, its value wanted), that holds a text
  // or an array, read where it lies: an array, and a text for the operators that read it by its
  // integer form alone, stand in by what the operator reads of them; a compared text is read in
  // place when the right operand only reads. False, with nothing done, where the general way must
  // copy the operand ("+", "/", a right operand that may change the text).
  [[gnu::noinline]] bool heldLeftOperand(const CodeNode& node, VariableStore& result,
                                         QZProgramStore& program);
  // Whether heldLeftOperand may read a variable node's primary: an operand that holds a text
  // (looked at here, so that a number costs no call; an array variable already stands in by its
  // type, see copyLeftOperand).
  [[gnu::always_inline]] bool leftMayBeHeld(const CodeNode& node, QZProgramStore& program) {
    if (node.variableOp() != CodeNode::opOperand) return false;
    const SymbolEntry* entry = globalOf(node, program, false);
    return entry && entry->value.type == VariableStore::typeString;
  }
  // The variable a right operand's node reads, when it is a plain read of a defined global with
  // nothing after it: the operator reads it where it is held rather than from a copy. Null for
  // every other operand.
  const VariableStore* heldOperand(const CodeNode* node, QZProgramStore& program, bool valueWanted);
  // A literal or a plain read with nothing after it, evaluated without a node call; false when the
  // node is of another form.
  bool runLeaf(const CodeNode& node, VariableStore& result, QZProgramStore& program);
  // runVariable and runIndexed answer false where heldLeftOperand ran the operator after the operand
  // too (runPrimary's false: nothing is left to do).
  bool runVariable(const CodeNode& node, VariableStore& result, QZProgramStore& program, bool valueWanted);
  // processVariable for an indexed node (its steps compiled), with the element found or made from
  // the steps; the reference is read from its tokens where the node does not cover the case.
  bool runIndexed(const CodeNode& node, VariableStore& result, QZProgramStore& program, bool valueWanted);
  // The element an indexed node names, made where missing; null with an error recorded, or with
  // general set where the reference must be read from its tokens.
  VariableStore* indexedElement(const CodeNode& node, QZProgramStore& program, bool& general);
  // The integer an indexed operand holds when its variable and every element on the way are there
  // already; false, with nothing done, otherwise.
  bool indexedInt(const CodeNode& node, int32_t& out, QZProgramStore& program);
  // An indexed operand that names a piece of an array holding the pieces of a split text, its
  // variable and every element on the way there already: the piece's text into result (as
  // copying its element would give), the cursor after the reference, and true. False, with
  // nothing done, otherwise: the general way reads it (and makes the array's elements).
  bool pieceOperand(const CodeNode& node, VariableStore& result, QZProgramStore& program);
  bool intIndex(const CodeNode& index, int32_t& out, QZProgramStore& program);
  void runCall(const CodeNode& node, VariableStore& result, QZProgramStore& program);
  // The value "++" or "--" gives a variable.
  static int32_t steppedValue(const VariableStore& var, int32_t code);
  // Applies a compound assignment operator other than "=".
  static void applyCompound(int32_t code, VariableStore& var, const VariableStore& right, ErrorStoreW* errors);
  // Evaluates an expression whose node has intDepth set, when every variable it reads holds an
  // integer; false, with nothing done, otherwise. The cursor is left to the caller.
  // With valueWanted clear (a statement whose value is discarded) a variable operand gives no
  // value, as on the general way, so a chain holding one is not evaluated here.
  bool tryInt(const CodeNode& node, int32_t& out, QZProgramStore& program, bool valueWanted = true);
  bool intOperand(const CodeNode& node, int32_t& out, QZProgramStore& program, bool valueWanted = true);
  // runNode for the most common statements (a block, "$x++", "$x--", an integer added to or taken
  // from an integer variable) without its general steps; false, with nothing done, for others.
  bool runSimpleNode(const CodeNode& node, VariableStore& result, QZProgramStore& program, bool valueWanted);
  // The passes of a for loop whose first condition was condition, with the compiled nodes (null: none)
  // of its body, step (when hasStep) and condition at the three places the loop returns to.
  struct ForParts {
    const CodeNode *body, *step, *test;
    uint32_t bodyStart, stepStart, conditionStart;
    bool hasStep;
  };
  // False when the loop ended early (an error, or the job aborted).
  bool runForPasses(const ForParts& parts, int32_t condition, QZProgramStore& program);
  // stopIfAborted once the job answered that it was aborted: records the error; true.
  bool reportAborted(QZProgramStore& program);
  // The value of an integer expression (node with intDepth) from the nodes, the cursor after it;
  // false, with nothing done, where the general steps must evaluate it. Past the nesting limit
  // true, with 0 and the error recorded.
  bool intFast(const CodeNode* node, QZProgramStore& program, int32_t& value);
  // intFast for a loop's condition, without calls where the condition is one operator between
  // two operands; false where intAt must evaluate it.
  bool quickCondition(const CodeNode* node, QZProgramStore& program, int32_t& value);
  int pairInt(const CodeNode& node, QZProgramStore& program, int32_t& value);
  // getIntArgument for the expression at the cursor, whose node (null: none) is given.
  int32_t intAt(const CodeNode* node, QZProgramStore& program);
  // statementStep and runStatement for the statement at the cursor, whose node (null: none) is
  // given: what a loop runs on every pass without looking its parts up again.
  void statementAt(const CodeNode* node, VariableStore& result, QZProgramStore& program, bool valueWanted);
  // What statementAt does after a statement whose end was not known: a "]" it could not read is
  // an error, a ";" after it is taken.
  void statementTail(uint32_t start, QZProgramStore& program);
  // Whether statementAt runs node as a block of statements (a block with nothing after it).
  static bool isPlainBlock(const CodeNode* node) {
    return node && node->kind == CodeNode::block && node->staticTailWithoutOp();
  }
  // statementAt for a plain block at the cursor, when no error is pending and the program has not
  // returned: without a stack frame of its own for the block.
  template <bool direct = false>
  [[gnu::always_inline]] void blockStatement(const CodeNode& block, VariableStore& result, QZProgramStore& p,
                                             bool valueWanted) {
    const uint32_t start = p.cursor;
    {
      NestingGuard guard(*this, p);
      if (guard.ok()) {
        try {
          p.cursor = block.start + 1;
          evaluateBlock<direct>(result, p, *block.token, valueWanted);
        } catch (const Exception& e) {
          rethrowTagged(u"2012051807: ", e);
        }
      }
    }
    if (p.cursor == block.end && p.cursor != start) {
      if (!scriptErrorPending(p)) p.cursor = block.afterStatement();
      return;
    }
    statementTail(start, p);
  }
  // executeBlock for the statement at the cursor, whose node (null: none) is given.
  [[gnu::always_inline]] void executeBlockAt(const CodeNode* node, VariableStore& result, QZProgramStore& p) {
    try {
      if (scriptErrorPending(p)) return;
      if (!p.returned && isPlainBlock(node)) {
        blockStatement<true>(*node, result, p, false);
      } else {
        statementAt(p.returned ? nullptr : node, result, p, false);
      }
    } catch (const Exception& e) {
      rethrowTagged(u"2012051810: ", e);
    }
  }
  void runStatementAt(const CodeNode* node, QZProgramStore& program);
  // Runs a statement or condition of a loop's integer form the general way; false when the
  // program then holds an error or has returned.
  // The steps of an integer form, from its first, with scratch as the value of the statements it
  // runs the general way; the cursor stands where the code says once it ends.
  void runLoopSteps(const LoopCode& code, QZProgramStore& program, VariableStore& scratch);
  // The call step of an integer form: the call statement of fallback f run with its function's body
  // from the body's integer form, the function's value in result. 0: nothing done, the general way
  // must run the statement; 1: done; 2: done, and the script stops (an error, an abort).
  int callFromLoopCode(const LoopCode& code, const LoopCode::Fallback& f, VariableStore& result,
                       QZProgramStore& program);
  const LoopCode* calledBodyCode(const CodeNode& node, QZProgramStore& program, const FunctionEntry*& entry);
  bool runLoopFallback(const LoopCode& code, const LoopCode::Fallback& f, VariableStore& scratch,
                       QZProgramStore& program, int32_t& value);
  // Raises error through the exception tags of count general levels (outermost first), as they
  // would have raised it; returns where a built-in's frame among them records a refused
  // allocation as the script's error instead, as that frame does on the general way.
  void raiseThroughLevels(const LoopCode::Level* levels, uint32_t count, QZProgramStore& program,
                          const std::exception_ptr& error);
  // The undefined-operand error: the reference as written, up to the cursor.
  static void reportUndefinedOperand(QZProgramStore& program);
  // Evaluates the expression at index from its node (null past the last token).
  void runChild(const CodeNode* node, uint32_t index, VariableStore& result, QZProgramStore& program,
                bool valueWanted) {
    program.cursor = index;
    if (program.returned) return;
    if (node) {
      if (!runLeaf(*node, result, program)) runNode(*node, result, program, valueWanted);
    } else {
      evaluateExpression(result, program, valueWanted);
    }
  }
  // The job message of a logged call, and the error of a call that found no function.
  void logCall(std::u16string_view name);
  static void reportUndefinedFunction(QZProgramStore& p, std::u16string_view name);
  // The function to run after index (-1: the first) among those named name, or -1.
  int32_t nextFunctionNamed(QZProgramStore& program, std::u16string_view name, int32_t index,
                            const FunctionList* bound);
  int runFunctions(VariableStore& result, ErrorStoreW& errors, std::u16string_view name, int32_t functionIndex,
                   uint32_t flags, const FunctionList* bound);

  // The value of the last return statement, for the call or eval it ends: a return inside an if,
  // a loop or another statement runner evaluates into that runner's scratch value.
  void noteReturn(const VariableStore& value) {
    returnValue_ = value;
    returnValueSet_ = true;
  }
  // Gives result the value of the return that ended program since the mark was cleared.
  void takeReturnValue(VariableStore& result, const QZProgramStore& program) {
    if (program.returned && returnValueSet_) result.move(returnValue_);
    returnValue_.setUndefined();
    returnValueSet_ = false;
  }
  VariableStore returnValue_;
  bool returnValueSet_ = false;

  // Compiled eval texts by text, with the number of characters they hold.
  std::unordered_map<std::u16string, std::shared_ptr<QZProgramStore>> evalPrograms_;
  size_t evalProgramChars_ = 0;
  static constexpr size_t kMaxEvalTextChars = 64 * 1024;
  static constexpr size_t kMaxEvalCacheChars = 1024 * 1024;

  Pool<StrStoreW> texts_;
  Pool<VariableStore> values_;
  // The text of a piece being read (pieceOperand), kept for its room.
  std::u16string pieceText_;
  uint32_t nesting_ = 0;
  uint64_t removals_ = firstGeneration();
  static uint64_t firstGeneration();
};

template <class T>
InterpreterW::Borrow<T>::Borrow(Pool<T>& pool) : pool_(pool) {
  if (pool.inUse == pool.objects.size()) pool.objects.push_back(std::make_unique<T>());
  object_ = pool.objects[pool.inUse].get();
  ++pool.inUse;
}
