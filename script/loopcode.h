// LoopCode: a flat integer form of a loop or an if statement (with the loops, ifs and simple
// statements inside it), compiled from the program's nodes the first time the statement runs, so
// that integer loops (counters, array elements read and written by integer indexes, keyed fields
// of records) run as a sequence of small steps over a stack of integers and element pointers
// rather than as a walk over the nodes with its calls and nesting levels for every operand.
//
// Every step checks what the general way would find first (the variable remembered and holding an
// integer, the array and the element present, no division by zero) and changes nothing before
// its statement is known to run to the end. Where a check fails, that one statement or condition
// runs the general way, from its own node, at the nesting level and inside the exception tags it
// would have on the general way; the integer form then goes on with the next step. A statement
// of a form the integer steps do not cover (a text assigned, other than a piece of a text put into
// a text variable) always runs the general way. A
// statement that calls a user function runs the function's body from its own integer form when
// the body has one, with the levels, abort question and cursor of the general call around it. Errors, returns and aborted jobs stop the integer form where the general way
// would stop.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "script/variablearraystore.h"

class QZProgramStore;
class QZScriptToken;
struct CodeNode;
struct GlobalSlot;

struct alignas(8) LoopCode {
  enum Op : uint8_t {
    // Expressions, over a stack of cells (an integer or an element pointer).
    lit,        // push a
    var,        // push the integer in slot p1
    ref,        // push the variable of slot p1
    index,      // pop index and array variable; push the element
    key,        // pop array variable; push the element under the key token p1 (prepared: p2)
    load,       // pop a variable; push its integer
    indexLoad,  // index, then load
    elemVar,    // push the element of the array in slot p1 at the index in slot p2
    loadElemVar,  // elemVar, then load
    binary,     // pop b and a; push a (operator sub) b
    binaryLit,  // the top cell (operator sub) a
    binaryVar,  // the top cell (operator sub) the integer in slot p1
    // Statements.
    setVar,     // pop a value into slot p1
    stepVar,    // add sub (1 or -1 as int8) to slot p1
    addVar,     // pop a value; add it to slot p1 (sub 1) or take it from it (sub 0)
    addVarVar,  // add the integer in slot p2 to slot p1 (sub 1) or take it from it (sub 0)
    setIndex,   // pop value, index and array variable; store the value in the element (made if new)
    setElemVarVar,  // store the integer in the slot of the var step after it (its p1) in the array in
                    // slot p1 at the index in slot p2; that var step is passed over
    setElemVarLit,  // store the literal c in the array in slot p1 at the index in slot p2
    setKey,     // pop value and array variable; store the value under the key token p1 (made if new)
    stepElem,   // pop an element; add sub (as int8) to it
    addElem,    // pop value and element; add (sub 1) or take away (sub 0)
    general,    // run the statement's fallback the general way
    call,       // call the user function of the fallback's call statement (its body's integer form
                // where it has one, otherwise the general way)
    // Conditions: each jumps to a when its value, as a truth, is b (1 or 0).
    jumpIf,       // pop the value
    compareVarLit,  // the integer in slot p1 (operator sub) literal c
    compareVarVar,  // the integer in slot p1 (operator sub) the integer in slot p2
    // A loop's step "$i++" or "$i--" (delta, slot p1) and the compareVarLit or compareVarVar of $i
    // after it (the other operand in p2 or c) in one: where a check fails nothing is done and the
    // step runs its fallback; otherwise the compare step that follows (kept for the fallback to
    // resume at, and for its slot of $i, its p1) is passed over.
    stepCompareVarLit,
    stepCompareVarVar,
    jump,         // go to a
    abortCheck,   // ask the job whether it was aborted; the cursor for the error is a
    done,
    // Steps that each run a short sequence of the steps above as one (joined after the code is
    // compiled; the steps they stand for stay in place right after them, for their operands and
    // for the fallback to resume after):
    keyLoadElemVar,  // elemVar, key, load
    jumpIfBinary,    // binaryVar or binaryLit (as sub), then jumpIf
    indexLoadComputed,  // ref, var, binaryVar or binaryLit, indexLoad: an element at a computed index
    setVarLit,       // (compiled as one step, not joined) store the literal a in slot p1
    elemVarVar,      // elemVar, var, index: an element of an array held in an array, by two variables
    loadElemVarVar,  // elemVar, var, indexLoad
    varBinary,       // var, binaryVar or binaryLit (not before a jumpIf): an operation on a variable
    // Texts (strlen, getMidString, a comparison with a string literal), added after the steps
    // above so that their numbers stay:
    textLength,      // pop a variable holding a string; push its length (strlen)
    setVarMid,       // pop count, start and a variable holding a string; its piece (getMidString) into
                     // slot p1, which holds a string with room for it
    compareVarText,  // the value in slot p1 (operator sub: == or !=) the string literal chained to the
                     // operator token p2; jumps as compareVarLit
    addVarLit        // add the literal a to slot p1 (sub 1) or take it from it (sub 0)
  };
  // A step: 32 bytes. Fields no step uses together are not given room of their own: a fused step
  // reads the slot of the comparison it stands before from that step (s[1].p1), and setElemVarVar
  // the slot of its value from the var step it keeps after it.
  struct Step {
    Op op;
    uint8_t sub = 0;
    int8_t delta = 0;
    // A fused step, or a comparison, whose jump goes back to its loop's abortCheck: it asks the
    // job itself and goes on after that step, one dispatch less on every pass.
    bool loopBack = false;
    uint8_t b = 0;
    uint16_t fallback = 0;  // the statement or condition the step belongs to
    int32_t a = 0;
    int32_t c = 0;
    const void* p1 = nullptr;  // a slot (GlobalSlot) or a key token (QZScriptToken)
    const void* p2 = nullptr;
  };
  // One level of exception tags around a statement on the general way, outermost first.
  struct Level {
    enum Kind : uint8_t { tagged, frame };
    Kind kind;
    int32_t code;          // frame: the keyword whose built-in frame it is
    const char16_t* tag;   // tagged
  };
  // The levels of one or more fallbacks side by side: count levels from first (in Parts, an index in
  // levels; in a code, a place in its block, in bytes from the code's start).
  struct Chain {
    uint32_t first;
    uint32_t count;
  };
  struct Fallback {
    const CodeNode* node;
    uint16_t resume;       // the step after it
    uint16_t target;       // a condition: where its jump goes
    uint16_t chain;        // the levels the general way has open around it (chains)
    uint8_t depth;         // nesting levels the general way has open around it, past the statement's own
    bool condition : 1;    // a condition: its jump is taken as its value says
    bool when : 1;         // a condition: the truth on which it jumps
  };

  // What the compiler builds, in lists that grow; a code is made from it in one block (make). A
  // key step holds the index of its prepared key in probes (c) until the code is made.
  struct Parts {
    std::vector<Step> steps;
    std::vector<Fallback> fallbacks;
    std::vector<Level> levels;
    std::vector<Chain> chains;
    std::vector<ArrayKeyProbe> probes;
    uint32_t maxDepth = 0;
    uint32_t stackCells = 0;
    uint32_t after = 0;
  };

  // The code's lists lie in its block after it, in this order: fallbacks, chains (the last first,
  // so that chain i lies i + 1 places before the steps), steps, the prepared keys of the key steps
  // (their p2) and levels. A function body's code whose levels are those every such body has keeps
  // neither chains nor levels (bodyLevels).
  const Fallback* fallbacks() const { return reinterpret_cast<const Fallback*>(this + 1); }
  const Step* steps() const {
    return reinterpret_cast<const Step*>(reinterpret_cast<const char*>(this) + stepsAt);
  }
  // The levels around fallback f, outermost first; count: how many.
  const Level* levelsOf(const Fallback& f, uint32_t& count) const;

  // Where the cursor stands after the statement.
  uint32_t after = 0;
  // The steps' place in the block, in bytes from the code's start: the steps are found with one
  // addition when the code starts to run (every call of a function body).
  uint16_t stepsAt = 0;
  // The deepest nesting the general way reaches inside the statement, past its own level.
  uint8_t maxDepth = 0;
  bool bodyLevels = false;

  LoopCode(const LoopCode&) = delete;
  LoopCode& operator=(const LoopCode&) = delete;
  ~LoopCode() = default;
  // A code and its lists in one allocation: a program of many small functions keeps one code for
  // each body it ran, and each allocation of its own costs its header and rounding.
  static std::unique_ptr<LoopCode> make(Parts&& parts);
  // The steps compiled into parts joined and ended, the cursor's place after them set, made one code.
  static std::unique_ptr<LoopCode> finish(Parts&& parts, uint32_t after);
  // The block was taken whole (make), so it is given back whole.
  static void operator delete(void* block) { ::operator delete(block); }

  // The code of an if, while or for node, or null where the statement (or anything in it) has a
  // shape the integer steps do not cover.
  static std::unique_ptr<LoopCode> compile(const QZProgramStore& program, const CodeNode& node);
  // The code of a user function's body block, run where the general way runs the body's
  // statements (inside the nesting levels of the call, the function and the block), or null.
  static std::unique_ptr<LoopCode> compileBody(const QZProgramStore& program, const CodeNode& block);

 private:
  LoopCode() = default;
};
