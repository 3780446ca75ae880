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
// which running a program reads from their tokens, where no operator follows them. A compiled node
// that links to such a token as its operand gets that token's node compiled with the others. For each token that names a global
// variable a slot remembering that variable; for each built-in call its argument nodes and for
// each loop its parts; and the user functions by name.
//
// A node keeps the token index of every step, so that the interpreter leaves its cursor exactly
// where reading the tokens would and errors mark the same token. Where a step's end cannot be
// known beforehand (an operand that is a built-in call), the node records so and the interpreter
// continues from the tokens there.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "script/keywords.h"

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
    reference, // "$" with index steps, a member call or a computed name, read step by step
    call,      // a user function called by name
    builtin,   // a built-in or statement keyword, which reads its own tokens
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
  // The code varOpCode gives for a token after a variable's name that no reader tells apart (no
  // token has it).
  static constexpr int32_t kOtherCode = -1;

  // A program holds a node for most of its tokens, so the fields are packed (56 bytes a node); the
  // flags the interpreter reads on every run of a node keep a byte each, which reads cheapest.
  const QZScriptToken* token = nullptr;  // the primary's first token
  uint32_t start = 0;
  // Where the cursor stands after the primary when it ends normally, and after the whole
  // expression; kDynamic where that depends on tokens read at run time.
  uint32_t afterPrimary = kDynamic;
  uint32_t end = kDynamic;

 private:
  uint32_t afterStatement_ = kDynamic;  // see afterStatement

 public:

 private:
  // Where the nodes child() and right() lie, in bytes from this one (they lie in the same array:
  // see ScriptCode::compile); 0 for none.
  int32_t child_ = 0;
  int32_t right_ = 0;
  const CodeNode* at(int32_t offset) const {
    return offset ? reinterpret_cast<const CodeNode*>(reinterpret_cast<const char*>(this) + offset) : nullptr;
  }

 public:
  Kind kind = intLiteral;

 private:
  // The code of the operator token at afterPrimary (staticTail only), 0 for none (operators' codes
  // are all below 64: kOpCode), with kChained where that operator compares with a string literal
  // the tokenizer attached to it (QZScriptToken::chainedOperand), and kStaticTail: read together,
  // as most readers ask whether the tail is known and holds no operator.
  static constexpr uint8_t kOpCode = 0x3f, kStaticTail = 0x40, kChained = 0x80;
  uint8_t op_ = 0;
  // A variable or indexed node: what follows the variable's name (or its index steps), and that
  // token as far as readers tell it apart (see kVarOpCodes).
  VariableOp variableOp_ = opNone;
  uint8_t varOp_ = 0;

 public:
  // Whether evaluating the expression runs no script that could remove a variable or destroy an
  // array: literals, reads and operands of variables (indexed ones included, with such indexes),
  // parentheses, unary and binary operators over them. Such an expression may still record an
  // error or create the variables and elements it reads.
  bool pure = false;

 private:
  bool loopDetail_ = false;  // the detail holds a loop's parts

 public:
  // An if, while or for, or a function's body block: set once its integer form (loopCode) was
  // tried, whether or not it has one.
  mutable bool loopCodeTried = false;
  // Non-zero when the expression is integer arithmetic on literals and plain variable reads
  // (operators whose integer forms raise nothing): the length of its operator chain (at most 16),
  // which the interpreter may evaluate without values or nodes of its own when every variable
  // holds an integer. Reads change nothing, so a variable of another type simply takes the
  // node's way.
  uint8_t intDepth = 0;

  // One of these, by kind.
  union {
    // A "$" (read, assign, variable and indexed nodes, references): the slot of the name token
    // after it (null where the program ends after the "$").
    GlobalSlot* slot = nullptr;
    // A call node: the compiled code its functions were bound to (boundFunctions), 0 before.
    mutable uint64_t boundCode;
    // An if, while or for node or a function's body block: its integer form (owned by the
    // compiled code), made on its first run (see loopCodeTried).
    mutable const LoopCode* loopCode;
  };
  // One of these, by kind: the one structure a node of its kind has (told apart by kind and
  // loopDetail_), read through the accessors below.
  union {
    // A call node's functions, bound on first use to the program that defines them.
    mutable const FunctionList* boundFunctions = nullptr;
    const IndexSteps* steps_;  // indexed: the steps after the name
    const LoopParts* loop_;    // for, while, do
    const ArgumentList* args_; // another built-in
  };

  // Operand, inner expression or right-hand side, if compiled; an "if": its condition.
  const CodeNode* child() const { return at(child_); }
  // Right operand of the operator after the primary, if compiled; an "if" whose condition ends
  // where it is known: its body.
  const CodeNode* right() const { return at(right_); }

  // Whether the tokens after the primary are known: no member call follows it.
  bool staticTail() const { return (op_ & kStaticTail) != 0; }
  void setStaticTail() { op_ |= kStaticTail; }
  // Whether the tail is known and no operator follows the primary: the expression ends there.
  bool staticTailWithoutOp() const { return (op_ & (kStaticTail | kOpCode)) == kStaticTail; }
  // Whether an operator follows the primary (staticTail only); its code, and whether it compares
  // with an attached string literal. The token itself lies at afterPrimary.
  bool hasOp() const { return (op_ & kOpCode) != 0; }
  int32_t opCode() const { return op_ & kOpCode; }
  bool opChained() const { return (op_ & kChained) != 0; }
  // A variable or indexed node: the code of the token after the name or index steps where it is an
  // assignment operator, "++", "--" or "+"; 0 where the program ends there, kOtherCode for any
  // other token. varOpIs(code) asks the same of a constant code at the cost of one comparison.
  int32_t varOpCode() const { return kVarOpCodes[varOp_]; }
  bool varOpIs(int32_t code) const { return varOp_ == varOpIndex(code); }
  // A variable or indexed node: what follows its name, which that token's code tells (opNone for a
  // node of any other kind).
  VariableOp variableOp() const { return variableOp_; }
  // As a statement: where the cursor stands after the ";" that follows end (end when none does).
  uint32_t afterStatement() const { return afterStatement_; }
  // The slot a "$" node keeps (see slot), null for a node of any other kind.
  GlobalSlot* slotOfSigil() const {
    // The nodes of a "$" are those of the kinds from read to reference.
    return static_cast<uint8_t>(kind - read) <= reference - read ? slot : nullptr;
  }

  // indexed: the steps after the name.
  const IndexSteps* steps() const { return kind == indexed ? steps_ : nullptr; }
  // for, while, do: the loop's parts.
  const LoopParts* loop() const { return kind == builtin && loopDetail_ ? loop_ : nullptr; }
  // another built-in: its arguments (null: none known).
  const ArgumentList* args() const { return kind == builtin && !loopDetail_ ? args_ : nullptr; }
  void setSteps(const IndexSteps* s) { steps_ = s; }
  void setLoop(const LoopParts* l) {
    loop_ = l;
    loopDetail_ = true;
  }
  void setArgs(const ArgumentList* a) { args_ = a; }
  // Records the operator token after the primary (null: none).
  void setOp(const QZScriptToken* op);
  // Records the token after a variable's name or index steps (null: none), and so variableOp.
  void setVarOp(const QZScriptToken* op);
  // Records where the statement ends from end and whether a ";" follows it.
  void setSemicolonAfter(bool semicolon) { afterStatement_ = end == kDynamic ? kDynamic : end + (semicolon ? 1 : 0); }

 private:
  friend class ScriptCode;
  // The codes varOp_ stands for, by its value.
  static constexpr int32_t kVarOpCodes[16] = {
      0, qzcode::assign, qzcode::andAssign, qzcode::shlAssign, qzcode::orAssign, qzcode::shrAssign,
      qzcode::xorAssign, qzcode::divAssign, qzcode::subAssign, qzcode::modAssign, qzcode::mulAssign,
      qzcode::addAssign, qzcode::increment, qzcode::decrement, qzcode::plus, kOtherCode};
  static constexpr uint8_t varOpIndex(int32_t code) {
    for (uint8_t i = 1; i < 15; ++i)
      if (kVarOpCodes[i] == code) return i;
    return 15;
  }
};
static_assert(sizeof(CodeNode) <= 56, "a compiled node takes 56 bytes");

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
    return nodes_.data()[at].slotOfSigil();
  }
  // The indices in the function table of the functions named name, in order, or null.
  const FunctionList* functionsNamed(std::u16string_view name) const;

 private:
  // While compiling: a link to a node made on first use (the linking token, whether it is the right
  // operand, the token linked to).
  struct PendingLink {
    uint32_t from;
    bool right;
    uint32_t to;
  };
  void compileAt(const QZProgramStore& program, uint32_t index, const std::vector<uint32_t>& closeAfter,
                 std::vector<PendingLink>& pending);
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
  // child is the node's operand (see CodeNode::child); right is set to the right operand's node.
  void finishNode(const QZProgramStore& program, CodeNode& node, const CodeNode* child, const CodeNode*& right) const;
  // Stores in the node of the token at index where its child and right nodes lie; a node that is
  // made on first use is noted in pending, and placed by placeLinkedNodes.
  void link(uint32_t index, const CodeNode* child, const CodeNode* right, std::vector<PendingLink>& pending);
  // The offset CodeNode keeps for a link from nodes_[from] to nodes_[to] (0: none).
  static int32_t linkOffset(uint32_t from, uint32_t to);
  // Makes a node whose link was left out take the general ways: not pure, no integer depth.
  static void unlinked(CodeNode& node);
  // Moves the nodes made on first use while compiling that compiled nodes link to into nodes_ (after
  // the others), so that every link is an offset within nodes_, and points the structures that
  // held them or nodes_'s elements to their new places.
  void placeLinkedNodes(const std::vector<PendingLink>& pending);

  uint64_t id_ = 0;
  // For each token, the index of its node in nodes_, or kLazy.
  static constexpr uint32_t kLazy = UINT32_MAX;
  std::vector<uint32_t> nodeIndex_;
  // The nodes of the other tokens, in token order, then those of tokens otherwise made on first
  // use that another node links to as its child or right operand.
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
