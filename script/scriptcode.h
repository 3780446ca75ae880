// ScriptCode: what the interpreter compiles once from a token program, so that running it does
// not read the tokens again: for each token that begins an expression of the common forms
// (literals, parentheses, unary operators, blocks, return, variables, indexed ones included, and
// their assignments, user function calls, and the operator chains after them) a node, and for every other token a node of
// the form it begins (a reference with steps, a job word, a stray closing token, a bad token), so
// that no expression is dispatched from its token at run time. A token that can begin no
// expression (a bad token: a ")", a name after "$", an operator...) is only ever read as one in a
// faulty program, and a ";" or "}" that no operator or call follows is read as one only where it
// stands alone; the node of such a token, which its tokens alone tell, is made when it is first
// asked for. So is the node of the "()" after a function's name and of the name after "function",
// which running a program reads from their tokens. For each token that names a global
// variable a slot remembering that variable; for each built-in call its argument nodes and for
// each loop its parts; and the user functions by name.
//
// A node keeps the token index of every step, so that the interpreter leaves its cursor exactly
// where reading the tokens would and errors mark the same token. Where a step's end cannot be
// known beforehand (an operand that is a built-in call), the node records so and the interpreter
// continues from the tokens there.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QZProgramStore;
class QZScriptToken;
struct SymbolEntry;

// A remembered global: valid while the interpreter's generation is the one recorded.
struct GlobalSlot {
  SymbolEntry* entry = nullptr;
  uint64_t generation = 0;
};

struct CodeNode;
struct LoopCode;

// The user functions of one name: their indices in the function table, in order.
struct FunctionList {
  const int32_t* items = nullptr;
  uint32_t count = 0;
  size_t size() const { return count; }
  int32_t front() const { return items[0]; }
  const int32_t* begin() const { return items; }
  const int32_t* end() const { return items + count; }
};

// The parts of a loop statement (for, while, do ... while) found when the program is compiled:
// the node of each part and the token where it begins, so that every pass runs them without
// looking them up. A part whose place depends on tokens read at run time (a statement ending in a
// member call) is kDynamic; the loop then finds it from the tokens as it runs.
struct LoopParts {
  const CodeNode* init = nullptr;  // for: the first statement (null: none)
  const CodeNode* test = nullptr;
  const CodeNode* step = nullptr;  // for: the step (null: none)
  const CodeNode* body = nullptr;
  uint32_t testStart = UINT32_MAX;  // for, do: where the condition begins when the part before ends normally
  uint32_t stepStart = UINT32_MAX;  // for: where the step begins (after the condition's ";")
  uint32_t bodyStart = UINT32_MAX;  // where the body begins (for: after the step's ")")
  uint32_t afterBody = UINT32_MAX;  // for, while: after a braced body, where passing over it ends
};

// The arguments of a built-in call found when the program is compiled: each one's node and the
// token it begins at, in order, as far as the end of each is known there (an argument that is
// itself a built-in call ends where only running it tells; the handler reads on from the tokens).
struct ArgumentList {
  struct Argument {
    uint32_t start;
    const CodeNode* node;
  };
  std::vector<Argument> items;
  // The first argument from which every argument to the ")" changes no variable, found on first
  // use (kUnknown before; items.size() + 1 when the list does not reach its ")").
  static constexpr uint32_t kUnknown = UINT32_MAX;
  mutable uint32_t quietFrom = kUnknown;
};

// The steps of an indexed variable ("$name" then "[" index "]", "[]" and "." key steps) found when
// the program is compiled, where every index is an expression that runs no script of its own
// (literals, variable reads and the operators between them, see CodeNode::pure) and ends at its
// "]". A reference of any other shape is read from its tokens step by step.
struct IndexStep {
  enum Kind : uint8_t {
    index,   // "[" expression "]"
    append,  // "[]": the next element
    key      // "." name
  };
  Kind kind = index;
  // An index step whose index is integer arithmetic (the node has intDepth) or a string literal can
  // be looked up without being evaluated into a value.
  bool direct = false;
  uint32_t start = 0;  // index: where its expression begins
  uint32_t close = 0;  // index, append: the "]"; key: the name token
  const CodeNode* node = nullptr;       // index: the expression
  const QZScriptToken* text = nullptr;  // index of a string literal: the literal; key: the name
};
struct IndexSteps {
  std::vector<IndexStep> steps;
  // Whether every step can be looked up without evaluating a value (see IndexStep::direct).
  bool direct = true;
};

struct CodeNode {
  enum Kind : uint8_t {
    intLiteral, floatLiteral, stringLiteral, paren, logicalNot, negate, block, returnValue,
    read,      // "$name" before "," "{" ")" or ";"
    assign,    // "$name = ..."
    variable,  // "$name" with "++", "--", an assignment operator or as an operand
    indexed,   // "$name" with index steps (IndexSteps), then as variable
    call,      // a user function called by name
    builtin,   // a built-in or statement keyword, which reads its own tokens
    reference, // "$" with index steps, a member call or a computed name, read step by step
    targetText,  // the current target's name (the token's code says which form)
    jobCall,     // progressMessage or addTarget, which read their own arguments
    optionsBit,  // whether destructive built-ins are enabled
    empty,       // "}" or ";" where an expression begins: nothing
    closer,      // "]" where an expression begins: left unread, the expression ends
    badToken     // a token that cannot begin an expression: the error
  };
  // What follows a variable node's name.
  enum VariableOp : uint8_t { opNone, opStep, opOperand, opAssign, opCompound };
  static constexpr uint32_t kDynamic = UINT32_MAX;

  Kind kind = intLiteral;
  VariableOp variableOp = opNone;
  // Whether the tokens after the primary are known: no member call follows it.
  bool staticTail = false;
  // Whether evaluating the expression runs no script that could remove a variable or destroy an
  // array: literals, reads and operands of variables (indexed ones included, with such indexes),
  // parentheses, unary and binary operators over them. Such an expression may still record an
  // error or create the variables and elements it reads.
  bool pure = false;
  // Non-zero when the expression is integer arithmetic on literals and plain variable reads
  // (operators whose integer forms raise nothing): the length of its operator chain, which the
  // interpreter may evaluate without values or nodes of its own when every variable holds an
  // integer. Reads change nothing, so a variable of another type simply takes the node's way.
  uint8_t intDepth = 0;
  // An if, while or for, or a function's body block: set once its integer form (loopCode) was
  // tried, whether or not it has one.
  mutable bool loopCodeTried = false;

 private:
  bool loopDetail_ = false;  // detail_ holds a loop's parts

 public:
  uint32_t start = 0;
  // Where the cursor stands after the primary when it ends normally, and after the whole
  // expression; kDynamic where that depends on tokens read at run time.
  uint32_t afterPrimary = kDynamic;
  uint32_t end = kDynamic;
  // As a statement: where the cursor stands after the ";" that follows end (end when none does).
  uint32_t afterStatement = kDynamic;
  const QZScriptToken* token = nullptr;   // the primary's first token
  const QZScriptToken* op = nullptr;      // the operator after the primary (staticTail only)
  // Operand, inner expression or right-hand side, if compiled; an "if": its condition.
  const CodeNode* child = nullptr;
  // Right operand of op, if compiled; an "if" whose condition ends where it is known: its body.
  const CodeNode* right = nullptr;
  union {
    // A "$" (read, assign, variable and indexed nodes, references): the slot of the name token
    // after it.
    GlobalSlot* slot = nullptr;
    // A call node: the compiled code its functions were bound to (boundFunctions), 0 before.
    mutable uint64_t boundCode;
  };
  // Only one of these is ever set, as each belongs to nodes of other kinds.
  union {
    // A call node's functions, bound on first use to the program that defines them.
    mutable const FunctionList* boundFunctions = nullptr;
    // An if, while or for node or a function's body block: its integer form (owned by the
    // compiled code), made on its first run (see loopCodeTried).
    mutable const LoopCode* loopCode;
    // A variable or indexed node: the operator after the variable's name (or its index steps).
    const QZScriptToken* varOp;
  };

  // indexed: the steps after the name.
  const IndexSteps* steps() const { return kind == indexed ? detail_.steps : nullptr; }
  // for, while, do: the loop's parts.
  const LoopParts* loop() const { return kind == builtin && loopDetail_ ? detail_.loop : nullptr; }
  // another built-in: its arguments (null: none known).
  const ArgumentList* args() const { return kind == builtin && !loopDetail_ ? detail_.args : nullptr; }
  void setSteps(const IndexSteps* s) { detail_.steps = s; }
  void setLoop(const LoopParts* l) {
    detail_.loop = l;
    loopDetail_ = true;
  }
  void setArgs(const ArgumentList* a) { detail_.args = a; }

 private:
  // The one structure a node of its kind has: the steps of an indexed variable, a loop's parts or
  // a built-in's arguments (told apart by kind and loopDetail_).
  union {
    const IndexSteps* steps = nullptr;
    const LoopParts* loop;
    const ArgumentList* args;
  } detail_;
};

class ScriptCode {
 public:
  ScriptCode();
  ScriptCode(const ScriptCode&) = delete;
  ScriptCode& operator=(const ScriptCode&) = delete;
  ~ScriptCode();

  // Compiles the program's tokens and function table; never fails.
  static std::shared_ptr<ScriptCode> compile(const QZProgramStore& program);
  // Keeps the integer form of a statement of this code for the code's life.
  const LoopCode* keepLoopCode(std::unique_ptr<LoopCode> code);

  // A number no other compiled program has had.
  uint64_t id() const { return id_; }
  const CodeNode* nodeAt(uint32_t index) const {
    if (index >= nodeIndex_.size()) return nullptr;
    // Any index but kLazy lies in nodes_ (compile gives them so): compared with the constant, the
    // look-up costs no division by the node's size.
    const uint32_t at = nodeIndex_[index];
    return at != kLazy ? nodes_.data() + at : lazyNode(index);
  }
  // The slot of the name token at index: kept by the node of the "$" before it (null for a token
  // no "$" comes before, whose global is then looked up by name each time).
  GlobalSlot* slotAt(uint32_t index) {
    if (index == 0 || index >= nodeIndex_.size()) return nullptr;
    const uint32_t at = nodeIndex_[index - 1];
    if (at == kLazy) return nullptr;
    const CodeNode& before = nodes_.data()[at];
    return before.kind == CodeNode::call ? nullptr : before.slot;
  }
  // The indices in the function table of the functions named name, in order, or null.
  const FunctionList* functionsNamed(std::u16string_view name) const;

 private:
  void compileAt(const QZProgramStore& program, uint32_t index, const std::vector<uint32_t>& closeAfter);
  // The parts of the loop whose keyword is at index, or null when its shape is not known here.
  const LoopParts* loopAt(const QZProgramStore& program, uint32_t index, const std::vector<uint32_t>& closeAfter);
  // The arguments of the built-in call whose keyword is at index, or null when none is known.
  const ArgumentList* argumentsAt(const QZProgramStore& program, uint32_t index);
  // The index steps of the variable whose "$" is at index and where they end, or null when they are
  // not all of the compiled shape.
  const IndexSteps* indexStepsAt(const QZProgramStore& program, uint32_t index, uint32_t* after);
  uint32_t endAt(uint32_t index) const {
    const CodeNode* n = nodeAt(index);
    return n ? n->end : CodeNode::kDynamic;
  }

  // Whether the node of the token at index is made only when asked for (see the top of this file).
  static bool isLazy(const QZProgramStore& program, uint32_t index);
  // The node of the token at index, which isLazy, made on first use.
  const CodeNode* lazyNode(uint32_t index) const;
  // Where the cursor stands after a built-in call whose arguments (args) end at its ")" and whose
  // handler reads no further, or kDynamic.
  static uint32_t closedCallEnd(const QZProgramStore& program, int32_t code, const ArgumentList* args);
  // A call node's primary: the function's name, then "()" where it follows.
  static void primaryOfCall(const QZProgramStore& program, uint32_t index, CodeNode& node);
  // Fills in what follows node's primary (its operator and right operand, where it ends as an
  // expression and as a statement, whether it is pure and its integer depth), from the tokens and
  // the nodes after it.
  void finishNode(const QZProgramStore& program, CodeNode& node) const;

  uint64_t id_ = 0;
  // For each token, the index of its node in nodes_, or kLazy.
  static constexpr uint32_t kLazy = UINT32_MAX;
  std::vector<uint32_t> nodeIndex_;
  // The nodes of the other tokens, in token order.
  std::vector<CodeNode> nodes_;
  // The nodes made on first use so far, by token index.
  mutable std::unordered_map<uint32_t, CodeNode> lazyNodes_;
  // The program's tokens, which the nodes made on first use point to (the code lives no longer
  // than its program's tokens, as every node points to its token).
  const QZProgramStore* program_ = nullptr;
  std::vector<GlobalSlot> slots_;
  size_t slotsGiven_ = 0;
  std::deque<LoopParts> loops_;
  std::deque<ArgumentList> argumentLists_;
  std::deque<IndexSteps> indexSteps_;
  std::vector<std::unique_ptr<LoopCode>> loopCodes_;
  // The function table's names, sorted, each with its functions; the lists lie in
  // functionIndexes_ and the names in the table's entries (which live as long as the tokens).
  struct NamedFunctions {
    std::u16string_view name;
    FunctionList list;
  };
  std::vector<NamedFunctions> functions_;
  std::vector<int32_t> functionIndexes_;
};
