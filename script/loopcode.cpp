#include "script/loopcode.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <iterator>
#include <new>
#include <type_traits>
#include <unordered_map>

#include "script/builtinframe.h"
#include "script/interpreter.h"
#include "script/keywords.h"
#include "script/programstore.h"
#include "script/scriptcode.h"
#include "script/valuehelpers.h"
#include "script/variablearraystore.h"

namespace {

constexpr uint32_t kDynamic = CodeNode::kDynamic;
// A statement holds at most this many steps in its integer form, and an expression nests at most
// this deep: a bound on the work of compiling (a statement nested in many loops is tried with
// each of them) and on the stack.
constexpr size_t kMaxSteps = 2048;
constexpr uint32_t kMaxExpressionDepth = 24;
constexpr uint32_t kMaxCells = 16;
constexpr uint32_t kMaxConstructDepth = 64;
// Step and fallback indexes, and the nesting depths past a statement's own, are held in 16 and 8
// bits (a step and a fallback: see LoopCode::Step and Fallback).
static_assert(kMaxSteps + 1 <= UINT16_MAX && kMaxConstructDepth + 8 <= UINT8_MAX);
// A statement's fallbacks, and its chains, are no more than its steps (each fallback has one at
// least, and a chain one fallback): the steps' place after them, in bytes, is held in 16 bits
// (LoopCode::stepsAt).
static_assert(sizeof(LoopCode) + (kMaxSteps + 1) * (sizeof(LoopCode::Fallback) + sizeof(LoopCode::Chain)) <=
              UINT16_MAX);

// The exception tags of the general way (see the statement runners).
constexpr char16_t kWhileTag[] = u"2011041271: ";
constexpr char16_t kPartTag[] = u"2011041180: ";
constexpr char16_t kNodeTag[] = u"2012051807: ";
constexpr char16_t kBlockTag[] = u"2012051810: ";
// The levels the general way opens around the statements of a function's body (executeBlockAt,
// the block statement and the block's own loop). Only read once made.
const LoopCode::Level kBodyLevels[] = {{LoopCode::Level::tagged, 0, kBlockTag},
                                       {LoopCode::Level::tagged, 0, kNodeTag},
                                       {LoopCode::Level::tagged, 0, kBlockTag}};
const LoopCode::Chain kBodyChain = {0, static_cast<uint32_t>(std::size(kBodyLevels))};

bool isIntegerOperator(int32_t code) {
  switch (code) {
    case qzcode::plus: case qzcode::minus: case qzcode::mul: case qzcode::less: case qzcode::lessEqual:
    case qzcode::greater: case qzcode::greaterEqual: case qzcode::equal: case qzcode::notEqual:
    case qzcode::bitAnd: case qzcode::bitOr: case qzcode::bitXor: case qzcode::shl: case qzcode::shr:
    case qzcode::logicalAnd: case qzcode::logicalOr: case qzcode::divide: case qzcode::modulo:
      return true;
    default:
      return false;
  }
}

class Compiler {
 public:
  using Level = LoopCode::Level;
  using Step = LoopCode::Step;

  // A chain of levels as the compiler passes it down: the last of its links (links_), 0 for none.
  // A level added is one link, so that no nesting level copies the levels around it; a fallback's
  // chain is written out whole once the statement has compiled (levelsOut).
  using Chain = uint32_t;

  Compiler(const QZProgramStore& p, LoopCode::Parts& code) : p_(p), nodes_(*p.compiled), code_(code) {}

  // An if, while or for statement at depth (nesting levels past the top statement's own) inside
  // chain; after: where the cursor stands once it has run.
  bool construct(const CodeNode& node, uint32_t depth, Chain chain, uint32_t& after) {
    if (++constructs_ > kMaxConstructDepth * 4 || depth > kMaxConstructDepth) return false;
    note(depth + 2);
    switch (node.token->code) {
      case qzcode::kwWhile: return whileLoop(node, depth, chain, after);
      case qzcode::kwFor: return forLoop(node, depth, chain, after);
      case qzcode::kwIf: return ifStatement(node, depth, chain, after);
      default: return false;
    }
  }

  // A user function's body: its statements run where the body's block runs them (see compileBody).
  bool functionBody(const CodeNode& block, uint32_t& after) {
    if (!plainBlock(&block)) return false;
    // executeBlockAt, the block statement and the block's own loop.
    Chain chain = 0;
    for (const Level& l : kBodyLevels) chain = with(chain, {l});
    if (!blockStatements(block, 0, chain)) return false;
    after = block.afterPrimary;
    return true;
  }

  // Writes the levels of every chain the fallbacks name into the code, outermost first, each
  // chain's levels side by side.
  void levelsOut() {
    std::vector<Level> one;
    for (size_t i = 0; i < code_.chains.size(); ++i) {
      one.clear();
      for (Chain c = chainLinks_[i]; c != 0; c = links_[c - 1].parent) one.push_back(links_[c - 1].level);
      code_.chains[i].first = static_cast<uint32_t>(code_.levels.size());
      code_.levels.insert(code_.levels.end(), one.rbegin(), one.rend());
    }
  }

 private:
  int32_t code(uint32_t i) const {
    const QZScriptToken* t = i == kDynamic ? nullptr : p_.tokenAt(i);
    return t ? t->code : 0;
  }
  const CodeNode* nodeAt(uint32_t i) const { return i == kDynamic ? nullptr : nodes_.nodeAt(i); }
  void note(uint32_t depth) {
    if (depth > code_.maxDepth) code_.maxDepth = depth;
  }
  uint32_t here() const { return static_cast<uint32_t>(code_.steps.size()); }
  Step* last() { return code_.steps.empty() ? nullptr : &code_.steps.back(); }
  bool emit(LoopCode::Op op, int32_t a = 0, const void* p1 = nullptr, uint8_t sub = 0) {
    if (code_.steps.size() >= kMaxSteps) return false;
    Step s;
    s.op = op;
    s.sub = sub;
    s.a = a;
    s.p1 = p1;
    s.fallback = static_cast<uint16_t>(current_);
    code_.steps.push_back(s);
    return true;
  }
  void push(int n = 1) {
    cells_ += n;
    if (cells_ > code_.stackCells) code_.stackCells = cells_;
  }
  void pop(int n = 1) { cells_ -= n; }
  // A fallback for node at depth inside chain, which the steps emitted from now on belong to; its
  // resume step (and a condition's jump) is set by the caller.
  int32_t fallback(const CodeNode& node, bool condition, uint32_t depth, Chain chain) {
    LoopCode::Fallback f{};
    f.node = &node;
    f.condition = condition;
    f.depth = static_cast<uint8_t>(depth);
    // Statements side by side have the same chain (a loop body of many calls): it is kept once.
    // The last chain is the one of the fallback before.
    if (code_.chains.empty() || !sameChain(chainLinks_.back(), chain)) {
      code_.chains.push_back({0, chain == 0 ? 0 : links_[chain - 1].size});
      chainLinks_.push_back(chain);
    }
    f.chain = static_cast<uint16_t>(code_.chains.size() - 1);
    code_.fallbacks.push_back(f);
    current_ = static_cast<int32_t>(code_.fallbacks.size() - 1);
    return current_;
  }
  // chain with more levels after its own.
  Chain with(Chain chain, std::initializer_list<Level> more) {
    for (const Level& l : more) {
      links_.push_back({chain, chain == 0 ? 1 : links_[chain - 1].size + 1, l});
      chain = static_cast<Chain>(links_.size());
    }
    return chain;
  }
  // Whether two chains hold the same levels.
  bool sameChain(Chain a, Chain b) const {
    const auto sizeOf = [&](Chain c) { return c == 0 ? 0u : links_[c - 1].size; };
    if (sizeOf(a) != sizeOf(b)) return false;
    for (; a != b; a = links_[a - 1].parent, b = links_[b - 1].parent) {
      const Level& x = links_[a - 1].level;
      const Level& y = links_[b - 1].level;
      if (x.kind != y.kind || x.code != y.code || x.tag != y.tag) return false;
    }
    return true;
  }
  static Level tagged(const char16_t* tag) { return {Level::tagged, 0, tag}; }
  static Level frame(int32_t keyword) { return {Level::frame, keyword, nullptr}; }

  // A block "{ ... }" with nothing after it, whose "}" is known.
  bool plainBlock(const CodeNode* n) const {
    return n && n->kind == CodeNode::block && n->staticTail() && !n->hasOp() &&
           (n->token->attributes & QZScriptToken::linked) && n->afterPrimary != kDynamic;
  }

  // The value of an expression node, pushed as one cell.
  bool expression(const CodeNode& n, uint32_t level = 0) {
    if (level > kMaxExpressionDepth || !n.staticTail() || n.end == kDynamic || n.afterPrimary == kDynamic)
      return false;
    switch (n.kind) {
      case CodeNode::intLiteral:
        if (!emit(LoopCode::lit, n.token->value)) return false;
        push();
        break;
      case CodeNode::read:
        if (!emit(LoopCode::var, 0, n.slot)) return false;
        named(n);
        push();
        break;
      case CodeNode::variable:
        if (n.variableOp() != CodeNode::opOperand || !emit(LoopCode::var, 0, n.slot)) return false;
        named(n);
        push();
        break;
      case CodeNode::indexed:
        if (n.variableOp() != CodeNode::opOperand || !reference(n, n.steps()->steps.size(), level) || !load())
          return false;
        break;
      case CodeNode::paren:
        if (!n.child() || n.child()->end == kDynamic || n.child()->end + 1 != n.afterPrimary ||
            !expression(*n.child(), level + 1))
          return false;
        break;
      case CodeNode::builtin: {
        // strlen of a variable or an element: its length where it holds a string.
        const ArgumentList* args = n.args();
        if (n.token->code != qzcode::kwStrlen || !args || args->items.size() != 1 ||
            !textSource(args->items[0].node, level) || !emit(LoopCode::textLength))
          return false;
        break;
      }
      default: return false;
    }
    if (!n.hasOp()) return n.end == n.afterPrimary;
    if (n.opChained() || !isIntegerOperator(n.opCode()) || !n.right() ||
        n.right()->end != n.end)
      return false;
    const size_t rightStart = code_.steps.size();
    if (!expression(*n.right(), level + 1)) return false;
    const auto op = static_cast<uint8_t>(n.opCode());
    pop();
    if (code_.steps.size() == rightStart + 1 && code_.steps.back().op == LoopCode::lit) {
      // An operator with a literal or a variable on its right takes it in place.
      Step& s = code_.steps.back();
      s.op = LoopCode::binaryLit;
      s.sub = op;
      return true;
    }
    if (code_.steps.size() == rightStart + 1 && code_.steps.back().op == LoopCode::var) {
      Step& s = code_.steps.back();
      s.op = LoopCode::binaryVar;
      s.sub = op;
      return true;
    }
    return emit(LoopCode::binary, 0, nullptr, op);
  }

  // load, or the step before it with its load.
  bool load() {
    Step* s = last();
    if (s && s->op == LoopCode::index) {
      s->op = LoopCode::indexLoad;
      return true;
    }
    if (s && s->op == LoopCode::elemVar) {
      s->op = LoopCode::loadElemVar;
      return true;
    }
    return emit(LoopCode::load);
  }

  // A built-in's argument that is a variable or an element and nothing more, pushed as one cell.
  bool textSource(const CodeNode* a, uint32_t level) {
    if (!a || a->hasOp() || !a->staticTail() || a->end == kDynamic || a->end != a->afterPrimary) return false;
    if (a->kind == CodeNode::read) {
      if (!emit(LoopCode::ref, 0, a->slot)) return false;
      push();
      return true;
    }
    return a->kind == CodeNode::indexed && a->variableOp() == CodeNode::opOperand &&
           reference(*a, a->steps()->steps.size(), level);
  }

  // "$name = getMidString(text, start, count)": the piece put into the variable of slot.
  bool pieceAssignment(const CodeNode& call, const void* slot) {
    const ArgumentList* args = call.args();
    if (call.token->code != qzcode::kwGetMidString || call.hasOp() || call.end != call.afterPrimary || !args ||
        args->items.size() != 3 || !textSource(args->items[0].node, 0) || !args->items[1].node ||
        !expression(*args->items[1].node) || !args->items[2].node || !expression(*args->items[2].node))
      return false;
    pop(3);
    return emit(LoopCode::setVarMid, 0, slot);
  }

  // The variable of an indexed node and its first count steps, pushed as one cell.
  bool reference(const CodeNode& n, size_t count, uint32_t level) {
    if (!emit(LoopCode::ref, 0, n.slot)) return false;
    push();
    for (size_t i = 0; i < count; ++i) {
      const IndexStep& step = n.steps()->steps[i];
      if (step.text) {
        if (!emit(LoopCode::key, 0, step.text)) return false;
        code_.steps.back().c = static_cast<int32_t>(code_.probes.size());
        code_.probes.emplace_back(step.text->text().view());
      } else if (step.kind == IndexStep::index && step.node) {
        const size_t indexStart = code_.steps.size();
        if (!expression(*step.node, level + 1)) return false;
        pop();
        if (i == 0 && code_.steps.size() == indexStart + 1 && code_.steps.back().op == LoopCode::var) {
          // "$a[$i]": the array and its index variable in one step.
          const void* indexSlot = code_.steps.back().p1;
          code_.steps.pop_back();
          Step& s = code_.steps.back();
          s.op = LoopCode::elemVar;
          s.p2 = indexSlot;
        } else if (!emit(LoopCode::index)) {
          return false;
        }
      } else {
        return false;
      }
    }
    return true;
  }

  // A statement the general way runs as a whole: its steps, or a general step, with its fallback.
  bool leaf(const CodeNode& n, uint32_t depth, Chain chain) {
    if (!n.staticTail() || n.hasOp() || n.end == kDynamic || n.afterStatement() == kDynamic) return false;
    if (n.kind == CodeNode::call) {
      // A user function called as a statement: its value goes to the statement's scratch value,
      // which nothing reads.
      if (n.afterPrimary != n.end) return false;
      note(depth + 4);
      const int32_t f = fallback(n, false, depth, chain);
      if (!emit(LoopCode::call)) return false;
      code_.fallbacks[f].resume = static_cast<uint16_t>(here());
      return true;
    }
    if (n.kind != CodeNode::assign && n.kind != CodeNode::variable && n.kind != CodeNode::indexed) return false;
    note(depth + 4);
    const int32_t f = fallback(n, false, depth, chain);
    const size_t mark = code_.steps.size(), probesMark = code_.probes.size();
    const uint32_t cellsBefore = cells_;
    if (!integerLeaf(n)) {
      // Not of an integer form: always the general way.
      code_.steps.resize(mark);
      code_.probes.erase(code_.probes.begin() + static_cast<std::ptrdiff_t>(probesMark), code_.probes.end());
      cells_ = cellsBefore;
      if (!emit(LoopCode::general)) return false;
    }
    code_.fallbacks[f].resume = static_cast<uint16_t>(here());
    return true;
  }

  // "$name = value" (n's child) into the variable of n's slot; a literal assigned is one step.
  bool assignment(const CodeNode& n) {
    const size_t valueStart = code_.steps.size();
    if (!expression(*n.child())) return false;
    pop();
    if (code_.steps.size() == valueStart + 1 && code_.steps.back().op == LoopCode::lit) {
      Step& s = code_.steps.back();
      s.op = LoopCode::setVarLit;
      s.p1 = n.slot;
      return true;
    }
    return emit(LoopCode::setVar, 0, n.slot);
  }

  bool integerLeaf(const CodeNode& n) {
    const bool variable = n.kind == CodeNode::variable || n.kind == CodeNode::indexed;
    const int32_t opCode = variable ? n.varOpCode() : 0;
    switch (n.kind) {
      case CodeNode::assign:
        if (!n.child() || n.child()->end != n.end) return false;
        if (n.child()->kind == CodeNode::builtin) return pieceAssignment(*n.child(), n.slot);
        return assignment(n);
      case CodeNode::variable:
        switch (n.variableOp()) {
          case CodeNode::opStep:
            named(n);
            return emit(LoopCode::stepVar, 0, n.slot, opCode == qzcode::increment ? 1 : 0xff);
          case CodeNode::opAssign:
          case CodeNode::opCompound: {
            if (n.variableOp() == CodeNode::opCompound && opCode != qzcode::addAssign && opCode != qzcode::subAssign)
              return false;
            const size_t valueStart = code_.steps.size();
            if (n.variableOp() == CodeNode::opAssign && n.child() && n.child()->end == n.end &&
                n.child()->kind == CodeNode::builtin) {
              named(n);
              return pieceAssignment(*n.child(), n.slot);
            }
            if (!n.child() || n.child()->end != n.end) return false;
            if (n.variableOp() == CodeNode::opAssign) return assignment(n);
            if (!expression(*n.child())) return false;
            pop();
            const uint8_t add = opCode == qzcode::addAssign ? 1 : 0;
            if (code_.steps.size() == valueStart + 1 && code_.steps.back().op == LoopCode::var) {
              Step& s = code_.steps.back();
              s.op = LoopCode::addVarVar;
              s.p2 = s.p1;
              s.p1 = n.slot;
              s.sub = add;
              return true;
            }
            if (code_.steps.size() == valueStart + 1 && code_.steps.back().op == LoopCode::lit) {
              // "$n += 5": the literal taken in place.
              Step& s = code_.steps.back();
              s.op = LoopCode::addVarLit;
              s.p1 = n.slot;
              s.sub = add;
              return true;
            }
            return emit(LoopCode::addVar, 0, n.slot, add);
          }
          default: return false;
        }
      case CodeNode::indexed: {
        const auto& steps = n.steps()->steps;
        if (steps.empty()) return false;
        switch (n.variableOp()) {
          case CodeNode::opAssign: {
            if (!n.child() || n.child()->end != n.end) return false;
            const IndexStep& last = steps.back();
            const size_t start = code_.steps.size();
            if (!reference(n, steps.size() - 1, 0)) return false;
            if (last.text) {
              if (!expression(*n.child())) return false;
              pop(2);
              return emit(LoopCode::setKey, 0, last.text);
            }
            if (last.kind != IndexStep::index || !last.node || !expression(*last.node) || !expression(*n.child()))
              return false;
            pop(3);
            if (code_.steps.size() == start + 3 && code_.steps[start].op == LoopCode::ref &&
                code_.steps[start + 1].op == LoopCode::var &&
                (code_.steps[start + 2].op == LoopCode::var || code_.steps[start + 2].op == LoopCode::lit)) {
              // "$a[$i] = $v" and "$a[$i] = 0": one step (the first keeps the var step of $v after
              // it). (Not "$a[$k][$i] = $v", whose first step is already the element of $a at $k.)
              const Step value = code_.steps[start + 2];
              Step& s = code_.steps[start];
              s.p2 = code_.steps[start + 1].p1;
              if (value.op == LoopCode::var) {
                s.op = LoopCode::setElemVarVar;
                code_.steps[start + 1] = value;
                code_.steps.resize(start + 2);
              } else {
                s.op = LoopCode::setElemVarLit;
                s.c = value.a;
                code_.steps.resize(start + 1);
              }
              return true;
            }
            return emit(LoopCode::setIndex);
          }
          case CodeNode::opStep:
            if (!reference(n, steps.size(), 0)) return false;
            pop();
            return emit(LoopCode::stepElem, 0, nullptr, opCode == qzcode::increment ? 1 : 0xff);
          case CodeNode::opCompound:
            if ((opCode != qzcode::addAssign && opCode != qzcode::subAssign) || !n.child() || n.child()->end != n.end)
              return false;
            if (!reference(n, steps.size(), 0) || !expression(*n.child())) return false;
            pop(2);
            return emit(LoopCode::addElem, 0, nullptr, opCode == qzcode::addAssign ? 1 : 0);
          default: return false;
        }
      }
      default: return false;
    }
  }

  // A condition at depth inside chain, then a jump where its truth is when; the jump's target is
  // set through the fallback returned (resolve). A condition of another form than integer
  // arithmetic is always evaluated the general way.
  bool condition(const CodeNode& test, uint32_t depth, Chain chain, bool when, int32_t& f) {
    if (!test.staticTail() || test.end == kDynamic) return false;
    note(depth + 3);
    f = fallback(test, true, depth, chain);
    code_.fallbacks[f].when = when;
    const size_t mark = code_.steps.size(), probesMark = code_.probes.size();
    if (textComparison(test)) {
      // compareVarText, emitted whole.
    } else if (expression(test)) {
      pop();
      const size_t n = code_.steps.size() - mark;
      Step* s = &code_.steps[mark];
      if (n == 1 && s->op == LoopCode::var) {
        // A variable alone: its truth.
        s->op = LoopCode::compareVarLit;
        s->sub = qzcode::notEqual;
        s->c = 0;
      } else if (n == 2 && s[0].op == LoopCode::var && s[1].op == LoopCode::binaryLit) {
        s[0].op = LoopCode::compareVarLit;
        s[0].sub = s[1].sub;
        s[0].c = s[1].a;
        code_.steps.pop_back();
      } else if (n == 2 && s[0].op == LoopCode::var && s[1].op == LoopCode::binaryVar) {
        s[0].op = LoopCode::compareVarVar;
        s[0].sub = s[1].sub;
        s[0].p2 = s[1].p1;
        code_.steps.pop_back();
      } else if (!emit(LoopCode::jumpIf)) {
        return false;
      }
    } else {
      code_.steps.resize(mark);
      code_.probes.erase(code_.probes.begin() + static_cast<std::ptrdiff_t>(probesMark), code_.probes.end());
      cells_ = 0;
      if (!emit(LoopCode::general)) return false;
    }
    code_.steps.back().b = when ? 1 : 0;
    code_.fallbacks[f].resume = static_cast<uint16_t>(here());
    return true;
  }
  // A variable compared with a string literal ("$c == \"e\"", "$c != \"e\""), in parentheses or not.
  bool textComparison(const CodeNode& test) {
    const CodeNode* c = &test;
    while (c->kind == CodeNode::paren && !c->hasOp() && c->end == c->afterPrimary && c->child() &&
           c->child()->end != kDynamic && c->child()->end + 1 == c->afterPrimary)
      c = c->child();
    if (!c->staticTail() || !c->hasOp() || !c->opChained() ||
        (c->opCode() != qzcode::equal && c->opCode() != qzcode::notEqual) || c->afterPrimary == kDynamic ||
        c->end != c->afterPrimary + 1)
      return false;
    if (c->kind != CodeNode::read && !(c->kind == CodeNode::variable && c->variableOp() == CodeNode::opOperand))
      return false;
    if (!emit(LoopCode::compareVarText, 0, c->slot, static_cast<uint8_t>(c->opCode()))) return false;
    code_.steps.back().p2 = p_.tokenAt(c->afterPrimary);
    return true;
  }

  // Sets where the jump of the condition with fallback f goes.
  void resolve(int32_t f, uint32_t target) {
    code_.fallbacks[f].target = static_cast<uint16_t>(target);
    const uint32_t jumpStep = code_.fallbacks[f].resume - 1;
    if (code_.steps[jumpStep].op != LoopCode::general) code_.steps[jumpStep].a = static_cast<int32_t>(target);
  }

  // A loop's step of its variable, and its comparison after it, as one step (the comparison stays
  // for the step's fallback to resume at).
  void fuseStep(Step& step, const Step& test) const {
    if (step.op != LoopCode::stepVar || !sameName(step.p1, test.p1)) return;
    if (test.op != LoopCode::compareVarLit && test.op != LoopCode::compareVarVar) return;
    switch (test.sub) {
      case qzcode::less: case qzcode::lessEqual: case qzcode::greater: case qzcode::greaterEqual:
      case qzcode::equal: case qzcode::notEqual: break;
      default: return;
    }
    const int8_t delta = static_cast<int8_t>(step.sub);
    const uint16_t fallback = step.fallback;
    const void* stepped = step.p1;
    step = test;
    step.op = test.op == LoopCode::compareVarLit ? LoopCode::stepCompareVarLit : LoopCode::stepCompareVarVar;
    step.delta = delta;
    step.fallback = fallback;
    // The step's and the comparison's name tokens have slots of their own: the step runs only
    // where both remember the same variable (the comparison's slot read from the step after).
    step.p1 = stepped;
  }

  // The statements of a plain block, whose statements run at depth inside chain.
  bool blockStatements(const CodeNode& block, uint32_t depth, Chain chain) {
    const auto close = static_cast<uint32_t>(block.token->value);
    uint32_t at = block.start + 1;
    while (at < close) {
      const CodeNode* n = nodeAt(at);
      if (!n) return false;
      if (n->kind == CodeNode::builtin) {
        // A statement keyword inside: run where the block runs it, one level deeper, under the
        // statement's own tag.
        uint32_t after;
        if (!construct(*n, depth + 1, with(chain, {tagged(kNodeTag)}), after)) return false;
        // What follows must end the statement as the general way would find it ended.
        const QZScriptToken* t = p_.tokenAt(after);
        if (t && (t->code == qzcode::memberPoint || t->code == qzcode::openParen ||
                  (t->attributes & QZScriptToken::isOperator)))
          return false;
        at = t && t->code == qzcode::semicolon ? after + 1 : after;
      } else {
        if (!leaf(*n, depth, chain)) return false;
        at = n->afterStatement();
      }
    }
    return at == close;
  }

  // A braced body run by the general way through the runner tags before, one level deeper.
  bool body(const CodeNode& block, uint32_t depth, Chain chain) {
    return blockStatements(block, depth + 1, with(chain, {tagged(kNodeTag), tagged(kBlockTag)}));
  }

  // The passes of a loop: the condition, then while it holds the abort question, the body, the
  // step and the condition again (compiled a second time, jumping back when it holds).
  bool passes(const CodeNode& test, const CodeNode& block, const CodeNode* step, uint32_t bodyStart,
              uint32_t depth, Chain chain, Chain partChain) {
    int32_t first, again;
    if (!condition(test, depth, chain, false, first)) return false;
    const uint32_t top = here();
    if (!emit(LoopCode::abortCheck, static_cast<int32_t>(bodyStart))) return false;
    if (!body(block, depth, partChain)) return false;
    const uint32_t stepAt = here();
    if (step && !leaf(*step, depth, partChain)) return false;
    const uint32_t testAt = here();
    if (!condition(test, depth, chain, true, again)) return false;
    resolve(again, top);
    resolve(first, here());
    if (step && testAt == stepAt + 1 && here() == testAt + 1) {
      Step& fused = code_.steps[stepAt];
      fuseStep(fused, code_.steps[testAt]);
      fused.loopBack = (fused.op == LoopCode::stepCompareVarLit || fused.op == LoopCode::stepCompareVarVar) &&
                       fused.a == static_cast<int32_t>(top) && code_.steps[top].op == LoopCode::abortCheck;
    }
    return true;
  }

  bool whileLoop(const CodeNode& node, uint32_t depth, Chain outer, uint32_t& after) {
    const LoopParts* parts = node.loop();
    if (!parts || !parts->test || parts->testStart != node.start + 1 || parts->test->end != parts->bodyStart ||
        !plainBlock(parts->body) || parts->afterBody == kDynamic)
      return false;
    const Chain chain = with(outer, {tagged(kWhileTag)});
    if (!passes(*parts->test, *parts->body, nullptr, parts->bodyStart, depth, chain, with(chain, {tagged(kPartTag)})))
      return false;
    after = parts->afterBody;
    return true;
  }

  bool forLoop(const CodeNode& node, uint32_t depth, Chain outer, uint32_t& after) {
    const LoopParts* parts = node.loop();
    if (!parts || code(node.start + 1) != qzcode::openParen || !parts->test || parts->test->end == kDynamic ||
        code(parts->test->end) != qzcode::semicolon || parts->stepStart != parts->test->end + 1 ||
        parts->bodyStart == kDynamic || !plainBlock(parts->body) || parts->afterBody == kDynamic)
      return false;
    const Chain chain = with(outer, {frame(qzcode::kwFor)});
    const Chain partChain = with(chain, {tagged(kPartTag)});
    if (parts->init) {
      if (parts->init->afterStatement() != parts->testStart || !leaf(*parts->init, depth, partChain)) return false;
    } else if (code(node.start + 2) != qzcode::semicolon || parts->testStart != node.start + 3) {
      return false;
    }
    const CodeNode* step = nullptr;
    if (code(parts->stepStart) != qzcode::closeParen) {
      step = parts->step;
      // The step ends at the ")" before the body.
      if (!step || step->end == kDynamic || step->end + 1 != parts->bodyStart ||
          code(step->end) != qzcode::closeParen)
        return false;
    } else if (parts->bodyStart != parts->stepStart + 1) {
      return false;
    }
    if (!passes(*parts->test, *parts->body, step, parts->bodyStart, depth, chain, partChain)) return false;
    after = parts->afterBody;
    return true;
  }

  bool ifStatement(const CodeNode& node, uint32_t depth, Chain outer, uint32_t& after) {
    const CodeNode* test = node.child();
    const CodeNode* then = node.right();
    if (!test || test->start != node.start + 1 || !then || test->end != then->start || !plainBlock(then))
      return false;
    // A ";" straight after a body is taken on one branch and not on the other: left to the
    // general way.
    const uint32_t afterThen = then->afterPrimary;
    if (code(afterThen) == qzcode::semicolon || code(afterThen) == qzcode::kwElseIf) return false;
    const CodeNode* otherwise = nullptr;
    if (code(afterThen) == qzcode::kwElse) {
      otherwise = nodeAt(afterThen + 1);
      if (!plainBlock(otherwise) || code(otherwise->afterPrimary) == qzcode::semicolon) return false;
    }
    const Chain chain = with(outer, {frame(qzcode::kwIf)});
    int32_t test_f;
    if (!condition(*test, depth, chain, false, test_f)) return false;
    // The taken body runs through executeBlockAt, the other through executeBlock and the block
    // statement: the same tags either way.
    const Chain bodyChain = with(chain, {tagged(kBlockTag)});
    if (!body(*then, depth, bodyChain)) return false;
    if (otherwise) {
      const uint32_t endJump = here();
      if (!emit(LoopCode::jump)) return false;
      resolve(test_f, here());
      if (!body(*otherwise, depth, bodyChain)) return false;
      code_.steps[endJump].a = static_cast<int32_t>(here());
      after = otherwise->afterPrimary;
    } else {
      resolve(test_f, here());
      after = afterThen;
    }
    return true;
  }

  // Remembers the name token of a variable node's slot (the token after the "$").
  void named(const CodeNode& n) { names_[n.slot] = p_.tokenAt(n.start + 1); }
  // Whether two slots belong to tokens of the same variable name.
  bool sameName(const void* a, const void* b) const {
    const auto x = names_.find(a), y = names_.find(b);
    return x != names_.end() && y != names_.end() && x->second && y->second &&
           x->second->text().view() == y->second->text().view();
  }

  struct Link {
    Chain parent;
    uint32_t size;  // levels in the chain up to this one
    Level level;
  };

  const QZProgramStore& p_;
  const ScriptCode& nodes_;
  LoopCode::Parts& code_;
  std::vector<Link> links_;
  std::vector<Chain> chainLinks_;  // the last link of each chain in code_.chains
  std::unordered_map<const void*, const QZScriptToken*> names_;
  uint32_t cells_ = 0;
  uint32_t constructs_ = 0;
  int32_t current_ = 0;
};

}  // namespace

namespace {

// After compiling: the step sequences that read a record's field or an element of a nested array,
// an operation on a variable, and the operations that end a condition, run as one step each, and a
// comparison that jumps back to its loop's abort question asks it itself. Only sequences inside one statement or condition whose
// later steps no jump reaches are joined.
void joinSteps(LoopCode::Parts& code) {
  std::vector<LoopCode::Step>& steps = code.steps;
  std::vector<bool> reached(steps.size() + 1, false);
  const auto mark = [&](int64_t at) {
    if (at >= 0 && size_t(at) < reached.size()) reached[size_t(at)] = true;
  };
  for (const LoopCode::Step& st : steps)
    switch (st.op) {
      case LoopCode::jump: case LoopCode::jumpIf: case LoopCode::compareVarLit: case LoopCode::compareVarVar:
      case LoopCode::stepCompareVarLit: case LoopCode::stepCompareVarVar: case LoopCode::compareVarText:
        mark(st.a);
        break;
      default: break;
    }
  for (const LoopCode::Fallback& f : code.fallbacks) {
    mark(f.resume);
    if (f.condition) mark(f.target);
  }
  const auto joinable = [&](size_t at, size_t count) {
    if (at + count > steps.size()) return false;
    for (size_t k = 1; k < count; ++k)
      if (reached[at + k] || steps[at + k].fallback != steps[at].fallback) return false;
    return true;
  };
  // The steps a joined step stands for are passed over: each is joined into one step at most.
  const auto isBinary = [&](size_t at) {
    return steps[at].op == LoopCode::binaryVar || steps[at].op == LoopCode::binaryLit;
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    LoopCode::Step& st = steps[i];
    if (st.op == LoopCode::elemVar && joinable(i, 3) && steps[i + 1].op == LoopCode::key &&
        steps[i + 2].op == LoopCode::load) {
      st.op = LoopCode::keyLoadElemVar;
      i += 2;
    } else if (isBinary(i) && joinable(i, 2) && steps[i + 1].op == LoopCode::jumpIf) {
      // Which of the two operations it stands for, in delta.
      st.delta = st.op == LoopCode::binaryVar ? 1 : 0;
      st.op = LoopCode::jumpIfBinary;
      i += 1;
    } else if (st.op == LoopCode::ref && joinable(i, 4) && steps[i + 1].op == LoopCode::var && isBinary(i + 2) &&
               steps[i + 3].op == LoopCode::indexLoad) {
      st.delta = steps[i + 2].op == LoopCode::binaryVar ? 1 : 0;
      st.op = LoopCode::indexLoadComputed;
      i += 3;
    } else if (st.op == LoopCode::elemVar && joinable(i, 3) && steps[i + 1].op == LoopCode::var &&
               (steps[i + 2].op == LoopCode::index || steps[i + 2].op == LoopCode::indexLoad)) {
      st.op = steps[i + 2].op == LoopCode::index ? LoopCode::elemVarVar : LoopCode::loadElemVarVar;
      i += 2;
    } else if (st.op == LoopCode::var && joinable(i, 2) && isBinary(i + 1) &&
               !(joinable(i, 3) && steps[i + 2].op == LoopCode::jumpIf)) {
      // (A binary step before a jumpIf is joined with it instead.)
      st.delta = steps[i + 1].op == LoopCode::binaryVar ? 1 : 0;
      st.op = LoopCode::varBinary;
      i += 1;
    } else if ((st.op == LoopCode::compareVarLit || st.op == LoopCode::compareVarVar) && st.a >= 0 &&
               size_t(st.a) < steps.size() && steps[size_t(st.a)].op == LoopCode::abortCheck) {
      st.loopBack = true;
    }
  }
}

}  // namespace

std::unique_ptr<LoopCode> LoopCode::make(Parts&& parts) {
  static_assert(std::is_trivially_copyable_v<Step> && std::is_trivially_destructible_v<Step> &&
                std::is_trivially_copyable_v<Fallback> && std::is_trivially_destructible_v<Fallback> &&
                std::is_trivially_copyable_v<Level> && std::is_trivially_destructible_v<Level> &&
                std::is_trivially_copyable_v<ArrayKeyProbe> &&
                std::is_trivially_destructible_v<ArrayKeyProbe> &&
                std::is_trivially_destructible_v<LoopCode>);
  static_assert(sizeof(Step) == 32 && sizeof(Fallback) == 16 && sizeof(LoopCode) == 8);
  static_assert(sizeof(LoopCode) % alignof(Fallback) == 0 && sizeof(Fallback) % alignof(Chain) == 0 &&
                sizeof(Chain) % alignof(Step) == 0 && sizeof(Step) % alignof(ArrayKeyProbe) == 0 &&
                sizeof(ArrayKeyProbe) % alignof(Level) == 0 && alignof(LoopCode) >= alignof(Step) &&
                alignof(LoopCode) >= alignof(ArrayKeyProbe) && alignof(LoopCode) >= alignof(Level));
  // The levels every function body whose statements all stand in it directly has: kept once for
  // them all, as a program of many small functions keeps a code for each.
  const auto sameLevel = [](const Level& a, const Level& b) {
    return a.kind == b.kind && a.code == b.code && a.tag == b.tag;
  };
  const bool bodyLevels = parts.chains.size() == 1 && parts.chains[0].first == kBodyChain.first &&
                          parts.chains[0].count == kBodyChain.count &&
                          std::equal(parts.levels.begin(), parts.levels.end(), std::begin(kBodyLevels),
                                     std::end(kBodyLevels), sameLevel);
  if (bodyLevels) {
    parts.chains.clear();
    parts.levels.clear();
  }
  const size_t stepsAt = sizeof(LoopCode) + parts.fallbacks.size() * sizeof(Fallback) +
                         parts.chains.size() * sizeof(Chain);
  const size_t probesAt = stepsAt + parts.steps.size() * sizeof(Step);
  const size_t levelsAt = probesAt + parts.probes.size() * sizeof(ArrayKeyProbe);
  void* block = ::operator new(levelsAt + parts.levels.size() * sizeof(Level));
  std::unique_ptr<LoopCode> code(new (block) LoopCode());
  code->after = parts.after;
  code->stepsAt = static_cast<uint16_t>(stepsAt);
  code->maxDepth = static_cast<uint8_t>(parts.maxDepth);
  code->bodyLevels = bodyLevels;
  auto* const start = static_cast<unsigned char*>(block);
  const auto place = [](unsigned char* at, const auto& from) {
    using T = typename std::remove_reference_t<decltype(from)>::value_type;
    if (!from.empty()) std::memcpy(at, from.data(), from.size() * sizeof(T));
    return reinterpret_cast<T*>(at);
  };
  place(start + sizeof(LoopCode), parts.fallbacks);
  auto* chains = reinterpret_cast<Chain*>(start + stepsAt);
  for (size_t i = 0; i < parts.chains.size(); ++i) {
    const Chain& c = parts.chains[i];
    const Chain placed{static_cast<uint32_t>(levelsAt + c.first * sizeof(Level)), c.count};
    std::memcpy(chains - 1 - i, &placed, sizeof(Chain));
  }
  Step* steps = place(start + stepsAt, parts.steps);
  const ArrayKeyProbe* probes = place(start + probesAt, parts.probes);
  place(start + levelsAt, parts.levels);
  // The key steps' prepared keys, by their places in the block.
  for (Step* s = steps; s != steps + parts.steps.size(); ++s)
    if (s->op == key) s->p2 = probes + s->c;
  return code;
}

const LoopCode::Level* LoopCode::levelsOf(const Fallback& f, uint32_t& count) const {
  if (bodyLevels) {
    count = kBodyChain.count;
    return kBodyLevels;
  }
  const Chain& chain = reinterpret_cast<const Chain*>(steps())[-1 - static_cast<ptrdiff_t>(f.chain)];
  count = chain.count;
  return reinterpret_cast<const Level*>(reinterpret_cast<const char*>(this) + chain.first);
}

std::unique_ptr<LoopCode> LoopCode::finish(Parts&& parts, uint32_t after) {
  joinSteps(parts);
  Step end;
  end.op = done;
  parts.steps.push_back(end);
  parts.after = after;
  return make(std::move(parts));
}

std::unique_ptr<LoopCode> LoopCode::compileBody(const QZProgramStore& program, const CodeNode& block) {
  if (!program.compiled || block.kind != CodeNode::block) return nullptr;
  Parts code;
  Compiler compiler(program, code);
  uint32_t after = 0;
  if (!compiler.functionBody(block, after) || code.stackCells > kMaxCells || code.maxDepth > UINT8_MAX)
    return nullptr;
  compiler.levelsOut();
  return finish(std::move(code), after);
}
std::unique_ptr<LoopCode> LoopCode::compile(const QZProgramStore& program, const CodeNode& node) {
  if (!program.compiled || node.kind != CodeNode::builtin) return nullptr;
  Parts code;
  Compiler compiler(program, code);
  uint32_t after = 0;
  if (!compiler.construct(node, 0, 0, after) || code.stackCells > kMaxCells || code.maxDepth > UINT8_MAX)
    return nullptr;
  compiler.levelsOut();
  return finish(std::move(code), after);
}

// ---- Running ----

namespace {

int32_t wrap(uint32_t v) { return static_cast<int32_t>(v); }

// The operators of the integer form, as the general way computes them for two integers; false
// for a division or remainder by zero, which the general way reports.
inline bool integerOperation(int32_t code, int32_t a, int32_t b, int32_t& out) {
  switch (code) {
    case qzcode::plus: out = wrap(uint32_t(a) + uint32_t(b)); return true;
    case qzcode::minus: out = wrap(uint32_t(a) - uint32_t(b)); return true;
    case qzcode::mul: out = wrap(uint32_t(a) * uint32_t(b)); return true;
    case qzcode::less: out = a < b; return true;
    case qzcode::lessEqual: out = a <= b; return true;
    case qzcode::greater: out = a > b; return true;
    case qzcode::greaterEqual: out = a >= b; return true;
    case qzcode::equal: out = a == b; return true;
    case qzcode::notEqual: out = a != b; return true;
    case qzcode::bitAnd: out = a & b; return true;
    case qzcode::bitOr: out = a | b; return true;
    case qzcode::bitXor: out = a ^ b; return true;
    case qzcode::shl: out = wrap(uint32_t(a) << (uint32_t(b) & 31u)); return true;
    case qzcode::shr: out = a >> (uint32_t(b) & 31u); return true;
    case qzcode::logicalAnd: out = a != 0 && b != 0; return true;
    case qzcode::logicalOr: out = a != 0 || b != 0; return true;
    case qzcode::divide:
      if (b == 0) return false;
      // A truncating division; INT32_MIN / -1 gives INT32_MIN.
      out = b == -1 ? wrap(0u - uint32_t(a)) : a / b;
      return true;
    case qzcode::modulo:
      if (b == 0) return false;
      out = b == -1 ? 0 : a % b;
      return true;
    default: return false;
  }
}

union Cell {
  int32_t i;
  VariableStore* v;
};

// The margin of stack the integer form asks for beyond the nesting guard's, so that the general
// way, with its frames for every level the integer form does not open, would not have reached the
// guard's margin inside the statement either.
constexpr size_t kStackMargin = 256 * 1024;
constexpr uint32_t kNestingMargin = 8;
// The largest block (in units) of a text variable that takes a piece in place; a larger one, which
// its store would give back for a short text, takes it the general way.
constexpr uint32_t kInPlaceTextUnits = 256;

// setVarMid: the piece of source put into target in place; false where the general way must put
// it. Only a text variable whose block holds the piece takes it here: nothing is made, so nothing
// can fail (a variable of another kind takes its first piece the general way). Out of line, as are
// the other text steps' bodies, so that the integer steps' loop keeps its registers.
[[gnu::noinline]] bool putPiece(VariableStore& target, const VariableStore& source, int32_t start, int32_t count) {
  if (source.type != VariableStore::typeString || &source == &target) return false;
  const std::u16string_view piece = scriptvalue::midPiece(source.stringView(), start, count);
  // A shared text (which may be source's own) is not written in place.
  if (target.type != VariableStore::typeString || !target.text || target.textIsPooled() || target.textIsShared() ||
      piece.size() + 1 > target.text->capacity || target.text->capacity > kInPlaceTextUnits)
    return false;
  StrStoreW* text = target.ownText();
  text->setStringAndStringLength(piece.empty() ? u"" : piece.data(), static_cast<int>(piece.size()));
  return true;
}

// compareVarText: 1 or 0 as value compares with the step's literal, or -1 where the general way
// reads the value (an undefined variable is its error; arrays and the other kinds are read there).
[[gnu::noinline]] int comparedWithLiteral(const VariableStore& value, const LoopCode::Step& step) {
  if (value.type != VariableStore::typeString && value.type != VariableStore::typeInteger &&
      value.type != VariableStore::typeFloat)
    return -1;
  const QZScriptToken* op = static_cast<const QZScriptToken*>(step.p2);
  const std::u16string_view literal = op->chained() ? op->chained()->text().view() : std::u16string_view();
  return (step.sub == qzcode::equal ? value.isEqualToText(literal) : value.isNotEqualToText(literal)) ? 1 : 0;
}

}  // namespace

void InterpreterW::raiseThroughLevels(const LoopCode::Level* levels, uint32_t count, QZProgramStore& p,
                                      const std::exception_ptr& error) {
  if (count == 0) std::rethrow_exception(error);
  if (levels->kind == LoopCode::Level::frame) {
    BuiltinFrame::run(*this, p, levels->code, [&](BuiltinFrame&) { raiseThroughLevels(levels + 1, count - 1, p, error); });
  } else {
    try {
      raiseThroughLevels(levels + 1, count - 1, p, error);
    } catch (const Exception& e) {
      rethrowTagged(levels->tag, e);
    }
  }
  // Returning: a built-in's frame on the way recorded a refused allocation as the script's error,
  // as it does on the general way, and the statement ends there.
}

namespace {

// Raises the interpreter's nesting by the levels the general way would have open, for one scope.
struct NestingShift {
  uint32_t& nesting;
  uint32_t by;
  NestingShift(uint32_t& n, uint32_t b) : nesting(n), by(b) { nesting += by; }
  ~NestingShift() { nesting -= by; }
};

}  // namespace

bool InterpreterW::runLoopFallback(const LoopCode& code, const LoopCode::Fallback& f, VariableStore& scratch,
                                   QZProgramStore& p, int32_t& value) {
  p.cursor = f.node->start;
  // The levels the general way would have open around the statement.
  try {
    NestingShift shift(nesting_, f.depth);
    if (f.condition) {
      value = intAt(f.node, p);
    } else {
      statementAt(f.node, scratch, p, false);
    }
  } catch (...) {
    uint32_t count;
    const LoopCode::Level* levels = code.levelsOf(f, count);
    raiseThroughLevels(levels, count, p, std::current_exception());
  }
  return !scriptErrorPending(p) && !p.returned;
}

bool InterpreterW::runLoopCode(const CodeNode& node, QZProgramStore& p) {
  if (!node.loopCodeTried) {
    node.loopCodeTried = true;
    if (p.compiled)
      if (std::unique_ptr<LoopCode> made = LoopCode::compile(p, node))
        node.loopCode = p.compiled->keepLoopCode(std::move(made));
  }
  const LoopCode* code = node.loopCode;
  if (!code || !loopCodeEnabled || p.returned || scriptErrorPending(p) || p.cursor != node.start + 1 ||
      nesting_ + code->maxDepth + kNestingMargin > kMaxNesting || !NestingGuard::stackHasRoom(kStackMargin))
    return false;
  const std::shared_ptr<ScriptCode> keep = p.compiled;  // keeps the nodes while the statement runs
  auto scratch = borrowValue();
  runLoopSteps(*code, p, *scratch);
  return true;
}

// The user function a call statement names, with its body's integer form, when the call can run
// that form: the loaded program calls a function defined once, whose header is "()" and whose body
// is a plain block with an integer form. Null otherwise.
const LoopCode* InterpreterW::calledBodyCode(const CodeNode& node, QZProgramStore& p, const FunctionEntry*& entry) {
  if (&p != program.get() || !p.errors || !p.functions || !p.compiled) return nullptr;
  const ScriptCode& compiled = *p.compiled;
  if (node.boundCode != compiled.id()) {
    node.boundFunctions = compiled.functionsNamed(node.token->text().view());
    node.boundCode = compiled.id();
  }
  const FunctionList* bound = node.boundFunctions;
  if (!bound || bound->size() != 1) return nullptr;
  entry = p.functions->at(static_cast<uint32_t>(bound->front()));
  if (!entry || !entry->emptyHeader) return nullptr;
  const CodeNode* body = compiled.nodeAt(entry->bodyIndex + 2);
  if (!body || !isPlainBlock(body)) return nullptr;
  if (!body->loopCodeTried) {
    body->loopCodeTried = true;
    if (std::unique_ptr<LoopCode> made = LoopCode::compileBody(p, *body))
      body->loopCode = p.compiled->keepLoopCode(std::move(made));
  }
  return body->loopCode;
}

int InterpreterW::callFromLoopCode(const LoopCode& code, const LoopCode::Fallback& f, VariableStore& result,
                                   QZProgramStore& p) {
  const CodeNode& node = *f.node;
  const FunctionEntry* entry = nullptr;
  const LoopCode* body = calledBodyCode(node, p, entry);
  // The general way opens three levels before the body's statements: the statement's, the
  // function run's and the body block's.
  constexpr uint32_t kCallLevels = 3;
  if (!body || nesting_ + f.depth + kCallLevels + body->maxDepth + kNestingMargin > kMaxNesting ||
      !NestingGuard::stackHasRoom(kStackMargin))
    return 0;
  try {
    try {
      try {
        try {
          NestingShift shift(nesting_, f.depth + kCallLevels);
          // What the call and the function run do around the body (runCall, runFunctions).
          ResultRoles roles(*this, nullptr, &result);
          p.ownership &= ~uint32_t(QZProgramStore::ownsErrors);
          const CallCursorRestore restore{p, node.start + 1};
          p.cursor = entry->bodyIndex;
          if (stopIfAborted(p)) return 2;
          result.setUndefined();
          returnValueSet_ = false;
          p.cursor = entry->bodyIndex + 3;  // after the body's "{"
          runLoopSteps(*body, p, result);
          takeReturnValue(result, p);
        } catch (const Exception& e) {
          rethrowTagged(u"2011041240: ", e);
        }
      } catch (const Exception& e) {
        rethrowTagged(u"2011041239: ", e);
      }
    } catch (const Exception& e) {
      rethrowTagged(kNodeTag, e);
    }
  } catch (...) {
    uint32_t count;
    const LoopCode::Level* levels = code.levelsOf(f, count);
    raiseThroughLevels(levels, count, p, std::current_exception());
    return 2;
  }
  return scriptErrorPending(p) ? 2 : 1;
}

void InterpreterW::runLoopSteps(const LoopCode& loop, QZProgramStore& p, VariableStore& scratch) {
  const LoopCode* code = &loop;
  Cell stack[kMaxCells];
  uint32_t sp = 0;
  const LoopCode::Step* steps = code->steps();
  const LoopCode::Step* s = steps;
  // The variable a slot remembers, or null where it must be looked up (the general way does).
  const auto entryOf = [this](const void* slot) -> SymbolEntry* {
    const auto* g = static_cast<const GlobalSlot*>(slot);
    return g->generation == removals_ ? g->entry : nullptr;
  };
  const auto intOf = [&](const void* slot, int32_t& out) {
    const SymbolEntry* e = entryOf(slot);
    if (!e || e->value.type != VariableStore::typeInteger) return false;
    out = e->value.intValue;
    return true;
  };
  // Takes the jump of step at (a comparison's or a fused step's); for a jump back to its loop's
  // abortCheck, runs that check here. False when the job was aborted (reported).
  const auto jumpFrom = [&](const LoopCode::Step*& at) {
    const bool back = at->loopBack;
    at = steps + at->a;
    if (!back) return true;
    if (owner && owner->abortRequested()) {
      p.cursor = static_cast<uint32_t>(at->a);
      reportAborted(p);
      return false;
    }
    ++at;
    return true;
  };
  // Each step goes straight to the next step's handler (one indirect jump at the end of every
  // handler, which the processor predicts from the handler it leaves), in the order of LoopCode::Op.
  static const void* const handlers[] = {
      &&op_lit, &&op_var, &&op_ref, &&op_index, &&op_key, &&op_load, &&op_indexLoad, &&op_elemVar, &&op_loadElemVar,
      &&op_binary, &&op_binaryLit, &&op_binaryVar, &&op_setVar, &&op_stepVar, &&op_addVar, &&op_addVarVar,
      &&op_setIndex, &&op_setElemVarVar, &&op_setElemVarLit, &&op_setKey, &&op_stepElem, &&op_addElem, &&op_general,
      &&op_call, &&op_jumpIf, &&op_compareVarLit, &&op_compareVarVar, &&op_stepCompareVarLit, &&op_stepCompareVarVar,
      &&op_jump, &&op_abortCheck, &&op_done, &&op_keyLoadElemVar, &&op_jumpIfBinary, &&op_indexLoadComputed,
      &&op_setVarLit, &&op_elemVarVar, &&op_loadElemVarVar, &&op_varBinary, &&op_textLength, &&op_setVarMid,
      &&op_compareVarText, &&op_addVarLit
  };
  static_assert(sizeof handlers / sizeof handlers[0] == LoopCode::addVarLit + 1, "a handler for every step");
#define LOOP_NEXT goto* handlers[s->op]
  LOOP_NEXT;
  {
    op_lit: stack[sp++].i = s->a; ++s; LOOP_NEXT;
    op_var:
      if (!intOf(s->p1, stack[sp].i)) goto fallback;
      ++sp;
      ++s;
      LOOP_NEXT;
    op_ref: {
      SymbolEntry* e = entryOf(s->p1);
      if (!e) goto fallback;
      stack[sp++].v = &e->value;
      ++s;
      LOOP_NEXT;
    }
    op_index:
    op_indexLoad: {
      const VariableStore* a = stack[sp - 2].v;
      const int32_t i = stack[sp - 1].i;
      if (a->type != VariableStore::typeArray || i < 0) goto fallback;
      VariableStore* element = a->array->storedElementAt(uint32_t(i));
      if (!element) goto fallback;
      if (s->op == LoopCode::indexLoad) {
        if (element->type != VariableStore::typeInteger) goto fallback;
        stack[--sp - 1].i = element->intValue;
      } else {
        stack[--sp - 1].v = element;
      }
      ++s;
      LOOP_NEXT;
    }
    op_elemVar:
    op_loadElemVar: {
      const SymbolEntry* e = entryOf(s->p1);
      int32_t i;
      if (!e || e->value.type != VariableStore::typeArray || !intOf(s->p2, i) || i < 0) goto fallback;
      VariableStore* element = e->value.array->storedElementAt(uint32_t(i));
      if (!element) goto fallback;
      if (s->op == LoopCode::loadElemVar) {
        if (element->type != VariableStore::typeInteger) goto fallback;
        stack[sp++].i = element->intValue;
      } else {
        stack[sp++].v = element;
      }
      ++s;
      LOOP_NEXT;
    }
    op_keyLoadElemVar: {
      // elemVar, key and load in one: the integer field of a record held in an array.
      const SymbolEntry* e = entryOf(s->p1);
      int32_t i;
      if (!e || e->value.type != VariableStore::typeArray || !intOf(s->p2, i) || i < 0) goto fallback;
      const VariableStore* record = e->value.array->storedElementAt(uint32_t(i));
      if (!record || record->type != VariableStore::typeArray) goto fallback;
      const LoopCode::Step& k = s[1];
      const VariableStore* field = record->array->keyedElementOf(
          *static_cast<const ArrayKeyProbe*>(k.p2),
          [&k] { return static_cast<const QZScriptToken*>(k.p1)->text().view(); });
      if (!field || field->type != VariableStore::typeInteger) goto fallback;
      stack[sp++].i = field->intValue;
      s += 3;
      LOOP_NEXT;
    }
    op_indexLoadComputed: {
      // ref, var, binaryVar or binaryLit, indexLoad: the integer element of an array at an index
      // computed from a variable.
      const SymbolEntry* e = entryOf(s->p1);
      int32_t j, b, i;
      if (!e || !intOf(s[1].p1, j)) goto fallback;
      const LoopCode::Step& op = s[2];
      if (s->delta) {
        if (!intOf(op.p1, b)) goto fallback;
      } else {
        b = op.a;
      }
      if (!integerOperation(op.sub, j, b, i)) goto fallback;
      if (e->value.type != VariableStore::typeArray || i < 0) goto fallback;
      const VariableStore* element = e->value.array->storedElementAt(uint32_t(i));
      if (!element || element->type != VariableStore::typeInteger) goto fallback;
      stack[sp++].i = element->intValue;
      s += 4;
      LOOP_NEXT;
    }
    op_elemVarVar:
    op_loadElemVarVar: {
      // elemVar, var and index (or indexLoad) in one: "$m[$i][$j]", the element at the index in
      // the next step's slot of the array held in the array of slot p1 at the index in slot p2.
      const SymbolEntry* e = entryOf(s->p1);
      int32_t i, j;
      if (!e || e->value.type != VariableStore::typeArray || !intOf(s->p2, i) || i < 0 || !intOf(s[1].p1, j) ||
          j < 0)
        goto fallback;
      const VariableStore* inner = e->value.array->storedElementAt(uint32_t(i));
      if (!inner || inner->type != VariableStore::typeArray) goto fallback;
      VariableStore* element = inner->array->storedElementAt(uint32_t(j));
      if (!element) goto fallback;
      if (s->op == LoopCode::loadElemVarVar) {
        if (element->type != VariableStore::typeInteger) goto fallback;
        stack[sp++].i = element->intValue;
      } else {
        stack[sp++].v = element;
      }
      s += 3;
      LOOP_NEXT;
    }
    op_varBinary: {
      // var, then the binaryVar or binaryLit after it (delta says which).
      int32_t a, b;
      if (!intOf(s->p1, a)) goto fallback;
      const LoopCode::Step& op = s[1];
      if (s->delta) {
        if (!intOf(op.p1, b)) goto fallback;
      } else {
        b = op.a;
      }
      if (!integerOperation(op.sub, a, b, stack[sp].i)) goto fallback;
      ++sp;
      s += 2;
      LOOP_NEXT;
    }
    op_setVarLit: {
      // The literal a into slot p1.
      SymbolEntry* e = entryOf(s->p1);
      if (!e) goto fallback;
      VariableStore& v = e->value;
      if (v.type == VariableStore::typeInteger) {
        v.intValue = s->a;
      } else if (v.type == VariableStore::typeUndefined) {
        v.setInteger(s->a);
      } else {
        goto fallback;
      }
      ++s;
      LOOP_NEXT;
    }
    op_jumpIfBinary: {
      // binaryVar or binaryLit, then the jumpIf after it.
      int32_t b, r;
      if (s->delta) {
        if (!intOf(s->p1, b)) goto fallback;
      } else {
        b = s->a;
      }
      if (!integerOperation(s->sub, stack[sp - 1].i, b, r)) goto fallback;
      --sp;
      s = (r != 0) == (s[1].b != 0) ? steps + s[1].a : s + 2;
      LOOP_NEXT;
    }
    op_key: {
      const VariableStore* a = stack[sp - 1].v;
      if (a->type != VariableStore::typeArray) goto fallback;
      VariableStore* element = a->array->keyedElementOf(
          *static_cast<const ArrayKeyProbe*>(s->p2),
          [s] { return static_cast<const QZScriptToken*>(s->p1)->text().view(); });
      if (!element) goto fallback;
      stack[sp - 1].v = element;
      ++s;
      LOOP_NEXT;
    }
    op_load: {
      const VariableStore* v = stack[sp - 1].v;
      if (v->type != VariableStore::typeInteger) goto fallback;
      stack[sp - 1].i = v->intValue;
      ++s;
      LOOP_NEXT;
    }
    op_binary:
      if (!integerOperation(s->sub, stack[sp - 2].i, stack[sp - 1].i, stack[sp - 2].i)) goto fallback;
      --sp;
      ++s;
      LOOP_NEXT;
    op_binaryLit:
      if (!integerOperation(s->sub, stack[sp - 1].i, s->a, stack[sp - 1].i)) goto fallback;
      ++s;
      LOOP_NEXT;
    op_binaryVar: {
      int32_t b;
      if (!intOf(s->p1, b) || !integerOperation(s->sub, stack[sp - 1].i, b, stack[sp - 1].i)) goto fallback;
      ++s;
      LOOP_NEXT;
    }
    op_setVar: {
      SymbolEntry* e = entryOf(s->p1);
      if (!e) goto fallback;
      VariableStore& v = e->value;
      if (v.type == VariableStore::typeInteger) {
        v.intValue = stack[--sp].i;
      } else if (v.type == VariableStore::typeUndefined) {
        v.setInteger(stack[--sp].i);
      } else {
        goto fallback;
      }
      ++s;
      LOOP_NEXT;
    }
    op_stepVar: {
      SymbolEntry* e = entryOf(s->p1);
      if (!e || e->value.type != VariableStore::typeInteger) goto fallback;
      e->value.intValue = wrap(uint32_t(e->value.intValue) + uint32_t(int32_t(int8_t(s->sub))));
      ++s;
      LOOP_NEXT;
    }
    op_addVar:
    op_addVarVar: {
      SymbolEntry* e = entryOf(s->p1);
      if (!e || e->value.type != VariableStore::typeInteger) goto fallback;
      int32_t right;
      if (s->op == LoopCode::addVarVar) {
        if (!intOf(s->p2, right)) goto fallback;
      } else {
        right = stack[--sp].i;
      }
      const auto v = uint32_t(e->value.intValue);
      e->value.intValue = wrap(s->sub ? v + uint32_t(right) : v - uint32_t(right));
      ++s;
      LOOP_NEXT;
    }
    op_addVarLit: {
      SymbolEntry* e = entryOf(s->p1);
      if (!e || e->value.type != VariableStore::typeInteger) goto fallback;
      const auto v = uint32_t(e->value.intValue);
      e->value.intValue = wrap(s->sub ? v + uint32_t(s->a) : v - uint32_t(s->a));
      ++s;
      LOOP_NEXT;
    }
    op_setIndex:
    op_setElemVarVar:
    op_setElemVarLit: {
      VariableStore* a;
      int32_t i, value;
      if (s->op == LoopCode::setElemVarVar) {
        SymbolEntry* e = entryOf(s->p1);
        if (!e || !intOf(s->p2, i) || !intOf(s[1].p1, value)) goto fallback;
        a = &e->value;
        ++s;  // past the var step of the value, which belongs to the same fallback
      } else if (s->op == LoopCode::setElemVarLit) {
        SymbolEntry* e = entryOf(s->p1);
        if (!e || !intOf(s->p2, i)) goto fallback;
        a = &e->value;
        value = s->c;
      } else {
        a = stack[sp - 3].v;
        i = stack[sp - 2].i;
        value = stack[sp - 1].i;
      }
      if (a->type != VariableStore::typeArray || i < 0 || uint32_t(i) > kMaxArrayIndex) goto fallback;
      VariableStore* element = a->array->storedElementAt(uint32_t(i));
      if (!element) element = a->array->newElementInPlace(uint32_t(i));
      if (!element) {
        // A new element; where it cannot be made the general way says so.
        try {
          element = a->getElementAt(i);
        } catch (...) {
          element = nullptr;
        }
        if (!element) goto fallback;
      }
      element->setInteger(value);
      if (s->op == LoopCode::setIndex) sp -= 3;
      ++s;
      LOOP_NEXT;
    }
    op_setKey: {
      VariableStore* a = stack[sp - 2].v;
      if (a->type != VariableStore::typeArray) goto fallback;
      VariableStore* element = nullptr;
      try {
        element = a->array->elementAt(a->array->getOrAddKeyText(static_cast<const QZScriptToken*>(s->p1)->text().view()));
      } catch (...) {
        element = nullptr;
      }
      if (!element) goto fallback;
      element->setInteger(stack[sp - 1].i);
      sp -= 2;
      ++s;
      LOOP_NEXT;
    }
    op_stepElem: {
      VariableStore* v = stack[sp - 1].v;
      if (v->type != VariableStore::typeInteger) goto fallback;
      v->intValue = wrap(uint32_t(v->intValue) + uint32_t(int32_t(int8_t(s->sub))));
      --sp;
      ++s;
      LOOP_NEXT;
    }
    op_addElem: {
      VariableStore* v = stack[sp - 2].v;
      if (v->type != VariableStore::typeInteger) goto fallback;
      const uint32_t change = uint32_t(stack[sp - 1].i);
      v->intValue = wrap(s->sub ? uint32_t(v->intValue) + change : uint32_t(v->intValue) - change);
      sp -= 2;
      ++s;
      LOOP_NEXT;
    }
    op_general: goto fallback;
    op_call: {
      const int called = callFromLoopCode(*code, code->fallbacks()[s->fallback], scratch, p);
      if (called == 0) goto fallback;  // the general way
      if (called == 2) {
        p.cursor = code->after;
        return;
      }
      ++s;
      LOOP_NEXT;
    }
    op_jumpIf:
      s = (stack[--sp].i != 0) == (s->b != 0) ? steps + s->a : s + 1;
      LOOP_NEXT;
    op_compareVarLit:
    op_compareVarVar: {
      int32_t a, b, r;
      if (!intOf(s->p1, a)) goto fallback;
      if (s->op == LoopCode::compareVarVar) {
        if (!intOf(s->p2, b)) goto fallback;
      } else {
        b = s->c;
      }
      if (!integerOperation(s->sub, a, b, r)) goto fallback;
      if ((r != 0) != (s->b != 0)) {
        ++s;
        LOOP_NEXT;
      }
      if (!jumpFrom(s)) return;
      LOOP_NEXT;
    }
    op_stepCompareVarLit:
    op_stepCompareVarVar: {
      SymbolEntry* e = entryOf(s->p1);
      if (!e || e->value.type != VariableStore::typeInteger || entryOf(s[1].p1) != e) goto fallback;
      const SymbolEntry* other = nullptr;
      if (s->op == LoopCode::stepCompareVarVar) {
        other = entryOf(s->p2);
        if (!other || other->value.type != VariableStore::typeInteger) goto fallback;
      }
      const int32_t a = wrap(uint32_t(e->value.intValue) + uint32_t(int32_t(s->delta)));
      e->value.intValue = a;
      const int32_t b = other ? other->value.intValue : s->c;  // read after the step, as the comparison does
      // The commonest loop condition without the operator table.
      int32_t r = 0;
      if (s->sub == qzcode::less)
        r = a < b;
      else
        integerOperation(s->sub, a, b, r);
      if ((r != 0) != (s->b != 0)) {
        s += 2;
        LOOP_NEXT;
      }
      if (!jumpFrom(s)) return;
      LOOP_NEXT;
    }
    op_textLength: {
      const VariableStore* v = stack[sp - 1].v;
      if (v->type != VariableStore::typeString) goto fallback;  // a number's text: the general way
      stack[sp - 1].i = static_cast<int32_t>(v->text ? v->text->length : 0);
      ++s;
      LOOP_NEXT;
    }
    op_setVarMid: {
      SymbolEntry* e = entryOf(s->p1);
      if (!e || !putPiece(e->value, *stack[sp - 3].v, stack[sp - 2].i, stack[sp - 1].i)) goto fallback;
      sp -= 3;
      ++s;
      LOOP_NEXT;
    }
    op_compareVarText: {
      const SymbolEntry* e = entryOf(s->p1);
      const int r = e ? comparedWithLiteral(e->value, *s) : -1;
      if (r < 0) goto fallback;
      if ((r != 0) != (s->b != 0)) {
        ++s;
        LOOP_NEXT;
      }
      if (!jumpFrom(s)) return;
      LOOP_NEXT;
    }
    op_jump: s = steps + s->a; LOOP_NEXT;
    op_abortCheck:
      if (owner && owner->abortRequested()) {
        // Where the general way asks: before the body, the cursor at its beginning.
        p.cursor = static_cast<uint32_t>(s->a);
        reportAborted(p);
        return;
      }
      ++s;
      LOOP_NEXT;
    op_done: p.cursor = code->after; return;
  }
fallback:
  {
    // A check failed (or the statement has no integer form): the statement or condition runs the
    // general way from its beginning, nothing of it having been done.
    const LoopCode::Fallback& f = code->fallbacks()[s->fallback];
    int32_t value = 0;
    if (!runLoopFallback(*code, f, scratch, p, value)) {
      p.cursor = code->after;
      return;
    }
    sp = 0;
    s = steps + (f.condition && (value != 0) == f.when ? f.target : f.resume);
  }
  LOOP_NEXT;
#undef LOOP_NEXT
}
