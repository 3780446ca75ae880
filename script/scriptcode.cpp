#include "script/scriptcode.h"

#include <algorithm>
#include <atomic>

#include "script/interpreter.h"
#include "script/keywords.h"
#include "script/loopcode.h"
#include "script/programstore.h"

namespace {

std::atomic<uint64_t> lastCodeId{0};

constexpr uint32_t kDynamic = CodeNode::kDynamic;

// The longest chain of integer operators (parentheses counted) evaluated without nodes: enough for
// the common conditions and sums, and a bound on the recursion it costs.
constexpr uint8_t kMaxIntDepth = 16;

// The tokens a variable's name follows.
bool isSigil(int32_t code) { return code == qzcode::sigil || code == qzcode::sigilRead || code == qzcode::sigilAssign; }

// Binary operators whose integer form is plain arithmetic, raising and recording nothing.
bool isIntOperator(int32_t code) {
  switch (code) {
    case qzcode::plus: case qzcode::minus: case qzcode::mul: case qzcode::less: case qzcode::lessEqual:
    case qzcode::greater: case qzcode::greaterEqual: case qzcode::equal: case qzcode::notEqual:
    case qzcode::bitAnd: case qzcode::bitOr: case qzcode::bitXor: case qzcode::shl: case qzcode::shr:
    case qzcode::logicalAnd: case qzcode::logicalOr:
      return true;
    default:
      return false;
  }
}

// Whether a token of this code begins an expression form of its own before its handler or call
// form is asked: the codes compileAt lists in its switch (a code added there is added here too, or
// its tokens would be taken for bad ones and get no node when compiled).
bool hasPrimaryForm(int32_t code) {
  switch (code) {
    case qzcode::intLiteral: case qzcode::floatLiteral: case qzcode::stringLiteral: case qzcode::openParen:
    case qzcode::logicalNot: case qzcode::minus: case qzcode::openBrace: case qzcode::kwReturn:
    case qzcode::sigilRead: case qzcode::sigilAssign: case qzcode::sigil: case qzcode::closeBracket:
    case qzcode::closeBrace: case qzcode::semicolon: case 20001: case 20002: case 20003: case 20004: case 20005:
    case 100:
      return true;
    default:
      return false;
  }
}

// Whether the token can begin no expression: compileAt would make it a badToken node.
bool isBadToken(const QZScriptToken& t) {
  return !hasPrimaryForm(t.code) && !builtinEntry(t.code).hasHandler() && !t.isCallForm;
}

// Whether compileAt would make the token a call node: a user function's name before its "(".
bool isCallName(const QZScriptToken& t) {
  return !hasPrimaryForm(t.code) && !builtinEntry(t.code).hasHandler() && t.isCallForm;
}

}  // namespace

// The operators' codes fit CodeNode's six bits (the tokenizer marks only them as operators).
static_assert(qzcode::sigilAssign < 64);

void CodeNode::setOp(const QZScriptToken* op) {
  op_ &= kStaticTail;
  if (op) op_ |= static_cast<uint8_t>(op->code | ((op->attributes & QZScriptToken::chainedOperand) ? kChained : 0));
}

void CodeNode::setVarOp(const QZScriptToken* op) {
  if (!op) {
    variableOp_ = opNone;
    varOp_ = 0;
    return;
  }
  const int32_t code = op->code;
  varOp_ = varOpIndex(code);
  if (code == qzcode::increment || code == qzcode::decrement)
    variableOp_ = opStep;
  else if (code < qzcode::assign || code > qzcode::addAssign)
    variableOp_ = opOperand;
  else
    variableOp_ = code == qzcode::assign ? opAssign : opCompound;
}

ScriptCode::ScriptCode() = default;
ScriptCode::~ScriptCode() = default;

const LoopCode* ScriptCode::keepLoopCode(std::unique_ptr<LoopCode> code) {
  loopCodes_.push_back(std::move(code));
  return loopCodes_.back().get();
}

std::shared_ptr<ScriptCode> ScriptCode::compile(const QZProgramStore& program) {
  auto code = std::make_shared<ScriptCode>();
  code->id_ = ++lastCodeId;
  const uint32_t n = program.tokens ? program.tokenCount : 0;
  code->program_ = &program;
  // Every token but the bad ones gets its node, in token order; the places are known before any
  // node is compiled, so that a node may point to any other.
  code->nodeIndex_.resize(n);
  uint32_t nodeCount = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const QZScriptToken* t = program.tokenAt(i);
    code->nodeIndex_[i] = !t || isLazy(program, i) ? kLazy : nodeCount++;
  }
  code->nodes_.resize(nodeCount);
  // A slot for each name that follows a "$", kept by the node of the "$" (see slotAt).
  size_t names = 0;
  for (uint32_t i = 0; i + 1 < n; ++i)
    if (const QZScriptToken* t = program.tokenAt(i); t && isSigil(t->code)) ++names;
  code->slots_.resize(names);
  if (program.functions) {
    // Sorted by name, and by index within a name (a stable sort of the table's order).
    std::vector<std::pair<std::u16string_view, int32_t>> named;
    named.reserve(program.functions->inarray);
    for (uint32_t i = 0; i < program.functions->inarray; ++i)
      if (const FunctionEntry* e = program.functions->items[i]) named.emplace_back(e->name.view(), static_cast<int32_t>(i));
    std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    code->functionIndexes_.reserve(named.size());
    for (const auto& [name, index] : named) code->functionIndexes_.push_back(index);
    for (size_t i = 0; i < named.size(); ++i) {
      if (i > 0 && named[i].first == named[i - 1].first) {
        ++code->functions_.back().list.count;
      } else {
        code->functions_.push_back({named[i].first, {code->functionIndexes_.data() + i, 1}});
      }
    }
    code->functions_.shrink_to_fit();
  }
  // Where passing over a parenthesised rest that begins at each index ends: after the ")" that
  // closes it, passing over nested stretches as QZProgramStore::skipBlock does, or kDynamic when
  // the tokens run out first.
  std::vector<uint32_t> closeAfter(n + 1, kDynamic);
  for (uint32_t i = n; i-- > 0;) {
    const QZScriptToken* t = program.tokenAt(i);
    const int32_t c = t ? t->code : 0;
    if (c == qzcode::closeParen) {
      closeAfter[i] = i + 1;
    } else if (const uint32_t after = program.afterParenthesised(i)) {
      closeAfter[i] = closeAfter[after];
    } else if (c == qzcode::openParen || (t && t->isCallForm && qzcode::isCallFormBuiltin(c))) {
      const uint32_t inner = closeAfter[i + 1];
      closeAfter[i] = inner == kDynamic ? kDynamic : closeAfter[inner];
    } else {
      closeAfter[i] = closeAfter[i + 1];
    }
  }
  // Backwards, so that every operand (which begins after its expression) is compiled first and
  // a long chain of operators costs no deep recursion.
  std::vector<PendingLink> pending;
  for (uint32_t i = n; i-- > 0;) code->compileAt(program, i, closeAfter, pending);
  code->placeLinkedNodes(pending);
  return code;
}

bool ScriptCode::isLazy(const QZProgramStore& p, uint32_t index) {
  const QZScriptToken* t = p.tokenAt(index);
  if (!t) return false;
  if (isBadToken(*t)) return true;
  // A node made on first use links to no other (CodeNode::child and right lie in nodes_): one
  // with an operator after its primary, which has a right operand, is compiled.
  const auto operatorAt = [&](uint32_t i) {
    const QZScriptToken* a = p.tokenAt(i);
    return a && (a->attributes & QZScriptToken::isOperator);
  };
  if (isCallName(*t)) {
    // The name after "function": the definition's header is read from its tokens.
    const QZScriptToken* before = index > 0 ? p.tokenAt(index - 1) : nullptr;
    if (!before || before->code != qzcode::kwFunction) return false;
    const QZScriptToken* open = p.tokenAt(index + 1);
    const QZScriptToken* close = p.tokenAt(index + 2);
    const bool emptyParens = open && open->code == qzcode::openParen && close && close->code == qzcode::closeParen;
    return !(emptyParens && operatorAt(index + 3));
  }
  if (t->code == qzcode::openParen) {
    // The "()" after a function's name, defined or called: the call's node ends after the ")".
    const QZScriptToken* before = index > 0 ? p.tokenAt(index - 1) : nullptr;
    const QZScriptToken* after = p.tokenAt(index + 1);
    if (!before || !isCallName(*before) || !after || after->code != qzcode::closeParen) return false;
    return !((t->attributes & QZScriptToken::linked) && operatorAt(static_cast<uint32_t>(t->value) + 1));
  }
  if (t->code == qzcode::kwFunction) {
    // "function" before a name: a definition, whose body is run from the function table. Its node
    // has no arguments (they begin only at a "(" straight after it) and no tail.
    const QZScriptToken* after = p.tokenAt(index + 1);
    return !after || after->code != qzcode::openParen;
  }
  if (t->code != qzcode::closeBrace && t->code != qzcode::semicolon) return false;
  // Followed by an operator, a member call or a "(", its node has a tail compileAt works out.
  const QZScriptToken* after = p.tokenAt(index + 1);
  return !after || (after->code != qzcode::memberPoint && after->code != qzcode::openParen &&
                    !(after->attributes & QZScriptToken::isOperator));
}

const CodeNode* ScriptCode::lazyNode(uint32_t index) const {
  const QZScriptToken* t = program_ ? program_->tokenAt(index) : nullptr;
  if (!t) return nullptr;
  auto [it, made] = lazyNodes_.try_emplace(index);
  if (made) {
    // As compileAt makes them: a bad token's node has no tail; a ";" or "}" ends after itself
    // and takes a ";" after it as a statement does.
    CodeNode& node = it->second;
    node.start = index;
    node.token = t;
    if (isBadToken(*t)) {
      node.kind = CodeNode::badToken;
    } else if (t->code == qzcode::openParen || isCallName(*t)) {
      // "()" after a name, or a function's name after "function": the primary as compileAt reads
      // it (the ")" has no node of its own), then its tail.
      if (t->code == qzcode::openParen) {
        node.kind = CodeNode::paren;
        if (t->attributes & QZScriptToken::linked) node.afterPrimary = static_cast<uint32_t>(t->value) + 1;
      } else {
        primaryOfCall(*program_, index, node);
      }
      // No operator follows (isLazy), so there is no right operand to link.
      const CodeNode* right = nullptr;
      finishNode(*program_, node, nullptr, right);
    } else if (t->code == qzcode::kwFunction) {
      // A definition's "function": a built-in node without arguments.
      node.kind = CodeNode::builtin;
      node.loopCode = nullptr;
      const CodeNode* right = nullptr;
      finishNode(*program_, node, nullptr, right);
    } else {
      node.kind = CodeNode::empty;
      node.afterPrimary = index + 1;
      node.setStaticTail();
      node.end = index + 1;
      const QZScriptToken* after = program_->tokenAt(index + 1);
      node.setSemicolonAfter(after && after->code == qzcode::semicolon);
    }
  }
  return &it->second;
}

const FunctionList* ScriptCode::functionsNamed(std::u16string_view name) const {
  auto it = std::lower_bound(functions_.begin(), functions_.end(), name,
                             [](const NamedFunctions& f, std::u16string_view n) { return f.name < n; });
  return it == functions_.end() || it->name != name ? nullptr : &it->list;
}

const LoopParts* ScriptCode::loopAt(const QZProgramStore& p, uint32_t s, const std::vector<uint32_t>& closeAfter) {
  const auto tokenCode = [&](uint32_t i) {
    const QZScriptToken* t = i == kDynamic ? nullptr : p.tokenAt(i);
    return t ? t->code : 0;
  };
  const auto nodeOrNull = [&](uint32_t i) { return i == kDynamic ? nullptr : nodeAt(i); };
  // Where the statement of a node stands after it has run and taken its ";".
  const auto afterStatementOf = [](const CodeNode* n) { return n ? n->afterStatement() : kDynamic; };
  // Past a braced body: after its "}" (the end of the program at most).
  const auto afterBraces = [&](uint32_t i) {
    const QZScriptToken* t = i == kDynamic ? nullptr : p.tokenAt(i);
    if (!t || t->firstChar() != u'{' || !(t->attributes & QZScriptToken::linked)) return kDynamic;
    const auto after = static_cast<uint32_t>(t->value) + 1;
    return after <= p.tokenCount ? after : p.tokenCount;
  };
  LoopParts parts;
  switch (tokenCode(s)) {
    case qzcode::kwFor: {
      // "for" "(" init ";" condition ";" step ")" body
      if (tokenCode(s + 1) != qzcode::openParen) return nullptr;
      if (tokenCode(s + 2) == qzcode::semicolon) {
        parts.testStart = s + 3;
      } else {
        parts.init = nodeAt(s + 2);
        parts.testStart = afterStatementOf(parts.init);
      }
      parts.test = nodeOrNull(parts.testStart);
      const uint32_t testEnd = parts.test ? parts.test->end : kDynamic;
      if (testEnd != kDynamic && tokenCode(testEnd) == qzcode::semicolon) {
        parts.stepStart = testEnd + 1;
        if (tokenCode(parts.stepStart) == qzcode::closeParen) {
          parts.bodyStart = parts.stepStart + 1;
        } else {
          parts.step = nodeAt(parts.stepStart);
          parts.bodyStart = closeAfter[std::min(parts.stepStart, static_cast<uint32_t>(closeAfter.size() - 1))];
        }
      }
      parts.body = nodeOrNull(parts.bodyStart);
      parts.afterBody = afterBraces(parts.bodyStart);
      break;
    }
    case qzcode::kwWhile:
      // "while" condition body
      parts.testStart = s + 1;
      parts.test = nodeAt(s + 1);
      parts.bodyStart = parts.test ? parts.test->end : kDynamic;
      parts.body = nodeOrNull(parts.bodyStart);
      parts.afterBody = afterBraces(parts.bodyStart);
      break;
    case qzcode::kwDo: {
      // "do" body "while" condition
      parts.bodyStart = s + 1;
      parts.body = nodeAt(s + 1);
      const uint32_t after = afterStatementOf(parts.body);
      if (after != kDynamic && tokenCode(after) == qzcode::kwWhile) {
        parts.testStart = after + 1;
        parts.test = nodeOrNull(parts.testStart);
      }
      break;
    }
    default:
      return nullptr;
  }
  loops_.push_back(parts);
  return &loops_.back();
}

const ArgumentList* ScriptCode::argumentsAt(const QZProgramStore& p, uint32_t s) {
  const auto tokenCode = [&](uint32_t i) {
    const QZScriptToken* t = p.tokenAt(i);
    return t ? t->code : 0;
  };
  // Built-ins written in call form lost their "(" in the tokenizer; the others take their own.
  uint32_t at = s + 1;
  if (!qzcode::isCallFormBuiltin(tokenCode(s))) {
    if (tokenCode(at) != qzcode::openParen) return nullptr;
    ++at;
  }
  ArgumentList list;
  for (;;) {
    const int32_t c = tokenCode(at);
    if (c == 0 || c == qzcode::closeParen) break;
    const CodeNode* node = nodeAt(at);
    list.items.push_back({at, node});
    const uint32_t end = node->end;
    if (end == kDynamic || tokenCode(end) != qzcode::comma) break;
    at = end + 1;
  }
  if (list.items.empty()) return nullptr;
  argumentLists_.push_back(std::move(list));
  return &argumentLists_.back();
}

const IndexSteps* ScriptCode::indexStepsAt(const QZProgramStore& p, uint32_t s, uint32_t* after) {
  const auto tokenCode = [&](uint32_t i) {
    const QZScriptToken* t = p.tokenAt(i);
    return t ? t->code : 0;
  };
  IndexSteps steps;
  uint32_t i = s + 2;  // after the name
  for (;;) {
    const int32_t c = tokenCode(i);
    IndexStep step;
    if (c == qzcode::point) {
      const QZScriptToken* name = p.tokenAt(i + 1);
      if (!name) return nullptr;
      step.kind = IndexStep::key;
      step.close = i + 1;
      step.text = name;
      step.direct = true;
      i += 2;
    } else if (c == qzcode::openBracket) {
      if (tokenCode(i + 1) == qzcode::closeBracket) {
        step.kind = IndexStep::append;
        step.close = i + 1;
        i += 2;
      } else {
        const CodeNode* n = nodeAt(i + 1);
        if (!n || !n->pure || n->end == kDynamic || tokenCode(n->end) != qzcode::closeBracket) return nullptr;
        step.start = i + 1;
        step.close = n->end;
        step.node = n;
        if (n->kind == CodeNode::stringLiteral && !n->hasOp()) {
          step.text = n->token;
          step.direct = true;
        } else {
          step.direct = n->intDepth != 0;
        }
        i = n->end + 1;
      }
    } else {
      break;
    }
    steps.direct = steps.direct && step.direct;
    steps.steps.push_back(step);
  }
  *after = i;
  indexSteps_.push_back(std::move(steps));
  return &indexSteps_.back();
}

void ScriptCode::compileAt(const QZProgramStore& p, uint32_t s, const std::vector<uint32_t>& closeAfter,
                           std::vector<PendingLink>& pending) {
  const QZScriptToken* t = p.tokenAt(s);
  if (!t || nodeIndex_[s] == kLazy) return;
  CodeNode node;
  node.start = s;
  node.token = t;
  const CodeNode* child = nullptr;
  const CodeNode* right = nullptr;
  const auto next = [&](uint32_t i) { return p.tokenAt(i); };
  // The primary, as the evaluator reads it.
  switch (t->code) {
    case qzcode::intLiteral: node.kind = CodeNode::intLiteral; node.afterPrimary = s + 1; break;
    case qzcode::floatLiteral: node.kind = CodeNode::floatLiteral; node.afterPrimary = s + 1; break;
    case qzcode::stringLiteral: node.kind = CodeNode::stringLiteral; node.afterPrimary = s + 1; break;
    case qzcode::openParen:
      node.kind = CodeNode::paren;
      // "()" (the parentheses after a function's name, or after a call's name as the tokens are
      // passed over): the ")" is left without a node of its own until it is read as an
      // expression, where the evaluator then asks for it.
      if (s + 1 >= nodeIndex_.size() || nodeIndex_[s + 1] != kLazy) child = nodeAt(s + 1);
      if (t->attributes & QZScriptToken::linked) node.afterPrimary = static_cast<uint32_t>(t->value) + 1;
      break;
    case qzcode::logicalNot:
      node.kind = CodeNode::logicalNot;
      child = nodeAt(s + 1);
      node.afterPrimary = endAt(s + 1);
      break;
    case qzcode::minus:
      node.kind = CodeNode::negate;
      child = nodeAt(s + 1);
      node.afterPrimary = endAt(s + 1);
      break;
    case qzcode::openBrace:
      node.kind = CodeNode::block;
      // A "{" without its "}" runs nothing and ends after itself.
      node.afterPrimary = (t->attributes & QZScriptToken::linked) ? static_cast<uint32_t>(t->value) + 1 : s + 1;
      break;
    case qzcode::kwReturn:
      node.kind = CodeNode::returnValue;
      child = nodeAt(s + 1);
      node.afterPrimary = endAt(s + 1);
      break;
    case qzcode::sigilRead:
      if (!next(s + 1)) {
        node.kind = CodeNode::reference;  // a program cut short after the "$"
        break;
      }
      node.kind = CodeNode::read;
      node.afterPrimary = s + 2;
      break;
    case qzcode::sigilAssign:
      if (!next(s + 1) || !next(s + 2)) {
        node.kind = CodeNode::reference;
        break;
      }
      node.kind = CodeNode::assign;
      child = nodeAt(s + 3);
      node.afterPrimary = endAt(s + 3);
      break;
    case qzcode::sigil: {
      // "$name" straight before its operator is a variable node; names computed at run time,
      // index steps and member calls make a reference, whose steps are read one by one.
      const QZScriptToken* name = next(s + 1);
      const QZScriptToken* op = next(s + 2);
      const int32_t c = op ? op->code : 0;
      if (!name || name->code == qzcode::openParen || c == qzcode::memberPoint || c == qzcode::openParen) {
        node.kind = CodeNode::reference;
        break;
      }
      // The operator after the name, or after the index steps of an indexed variable.
      uint32_t at = s + 2;
      if (c == qzcode::openBracket || c == qzcode::point) {
        const IndexSteps* steps = indexStepsAt(p, s, &at);
        const QZScriptToken* after = next(at);
        // A member call on an element, or a reference cut short, is read from the tokens.
        if (!steps || !after || after->code == qzcode::memberPoint || after->code == qzcode::openParen) {
          node.kind = CodeNode::reference;
          break;
        }
        node.kind = CodeNode::indexed;
        node.setSteps(steps);
        op = after;
      } else {
        node.kind = CodeNode::variable;
      }
      // The token's code tells what follows the name (variableOp).
      node.setVarOp(op);
      switch (node.variableOp()) {
        case CodeNode::opNone: break;
        case CodeNode::opStep: node.afterPrimary = at + 1; break;
        case CodeNode::opOperand: node.afterPrimary = at; break;
        case CodeNode::opAssign:
        case CodeNode::opCompound:
          child = nodeAt(at + 1);
          node.afterPrimary = endAt(at + 1);
          break;
      }
      break;
    }
    case qzcode::closeBracket: node.kind = CodeNode::closer; break;
    case qzcode::closeBrace:
    case qzcode::semicolon:
      node.kind = CodeNode::empty;
      node.afterPrimary = s + 1;
      break;
    case 20001: case 20002: node.kind = CodeNode::targetText; node.afterPrimary = s + 1; break;
    case 20003: case 20004: case 20005: node.kind = CodeNode::jobCall; break;
    case 100: node.kind = CodeNode::optionsBit; node.afterPrimary = s + 1; break;
    // The codes above are those hasPrimaryForm lists.
    default: {
      if (builtinEntry(t->code).hasHandler()) {
        node.kind = CodeNode::builtin;
        if (t->code == qzcode::kwIf) {
          // "if" with its condition, and its body where the condition's end is known here.
          const CodeNode* test = nodeAt(s + 1);
          if (test) {
            child = test;
            if (test->end != kDynamic) right = nodeAt(test->end);
          }
        } else if (t->code == qzcode::kwFor || t->code == qzcode::kwWhile || t->code == qzcode::kwDo) {
          node.setLoop(loopAt(p, s, closeAfter));
        } else {
          const ArgumentList* args = argumentsAt(p, s);
          node.setArgs(args);
          node.afterPrimary = closedCallEnd(p, t->code, args);
        }
        break;
      }
      if (!t->isCallForm) {
        node.kind = CodeNode::badToken;
        break;
      }
      primaryOfCall(p, s, node);
      break;
    }
  }
  if (node.kind == CodeNode::builtin || node.kind == CodeNode::block) node.loopCode = nullptr;
  if (isSigil(t->code) && p.tokenAt(s + 1) && slotsGiven_ < slots_.size()) node.slot = &slots_[slotsGiven_++];
  finishNode(p, node, child, right);
  nodes_[nodeIndex_[s]] = node;
  link(s, child, right, pending);
}

uint32_t ScriptCode::closedCallEnd(const QZProgramStore& p, int32_t code, const ArgumentList* args) {
  // Built-ins whose handler takes exactly its arguments and the ")" after them when none of them
  // fails (and a failed one stops the script): strlen and getMidString.
  size_t arity = 0;
  if (code == qzcode::kwStrlen) arity = 1;
  if (code == qzcode::kwGetMidString) arity = 3;
  if (!arity || !args || args->items.size() != arity) return kDynamic;
  const CodeNode* last = args->items.back().node;
  if (!last || last->end == kDynamic) return kDynamic;
  const QZScriptToken* close = p.tokenAt(last->end);
  return close && close->code == qzcode::closeParen ? last->end + 1 : kDynamic;
}

void ScriptCode::primaryOfCall(const QZProgramStore& p, uint32_t s, CodeNode& node) {
  node.kind = CodeNode::call;
  node.boundCode = 0;
  const QZScriptToken* open = p.tokenAt(s + 1);
  const QZScriptToken* close = p.tokenAt(s + 2);
  if (open && open->code == qzcode::openParen && close && close->code == qzcode::closeParen)
    node.afterPrimary = s + 3;
}

int32_t ScriptCode::linkOffset(uint32_t from, uint32_t to) {
  // A link too far for 32 bits (in a program of tens of millions of nodes) is left out: the node
  // then reads that operand from its tokens, as where none is compiled (see unlinked).
  const int64_t bytes = (static_cast<int64_t>(to) - static_cast<int64_t>(from)) * static_cast<int64_t>(sizeof(CodeNode));
  return bytes >= INT32_MIN && bytes <= INT32_MAX ? static_cast<int32_t>(bytes) : 0;
}

void ScriptCode::unlinked(CodeNode& node) {
  // Both hold only where every operand they are made of is linked (and a node that is made on
  // first use is neither).
  node.pure = false;
  node.intDepth = 0;
}

void ScriptCode::link(uint32_t s, const CodeNode* child, const CodeNode* right, std::vector<PendingLink>& pending) {
  const uint32_t from = nodeIndex_[s];
  for (const bool isRight : {false, true}) {
    const CodeNode* to = isRight ? right : child;
    if (!to) continue;
    const uint32_t at = nodeIndex_[to->start];
    if (at == kLazy) {
      pending.push_back({s, isRight, to->start});
      continue;
    }
    int32_t& offset = isRight ? nodes_[from].right_ : nodes_[from].child_;
    offset = linkOffset(from, at);
    if (!offset) unlinked(nodes_[from]);
  }
}

void ScriptCode::placeLinkedNodes(const std::vector<PendingLink>& pending) {
  if (pending.empty()) return;
  const auto oldBase = reinterpret_cast<uintptr_t>(nodes_.data());
  const uintptr_t oldBytes = nodes_.size() * sizeof(CodeNode);
  // Every node linked to was made by nodeAt while compiling, so lazyNodes_ holds it.
  std::vector<uint32_t> moved;
  for (const PendingLink& l : pending)
    if (nodeIndex_[l.to] == kLazy) {
      nodeIndex_[l.to] = static_cast<uint32_t>(nodes_.size() + moved.size());
      moved.push_back(l.to);
    }
  nodes_.resize(nodes_.size() + moved.size());
  for (const uint32_t t : moved) nodes_[nodeIndex_[t]] = lazyNodes_.at(t);
  for (const PendingLink& l : pending) {
    const uint32_t from = nodeIndex_[l.from];
    int32_t& offset = l.right ? nodes_[from].right_ : nodes_[from].child_;
    offset = linkOffset(from, nodeIndex_[l.to]);
    if (!offset) unlinked(nodes_[from]);
  }
  // The structures made while compiling point to nodes: to nodes_'s elements before it grew (found
  // by address alone, as that storage is gone), or to nodes made on first use, of which those
  // moved now lie in nodes_.
  const auto place = [&](const CodeNode*& n) {
    if (!n) return;
    const uintptr_t offset = reinterpret_cast<uintptr_t>(n) - oldBase;
    if (offset < oldBytes) {
      n = nodes_.data() + offset / sizeof(CodeNode);
    } else if (nodeIndex_[n->start] != kLazy) {
      n = nodes_.data() + nodeIndex_[n->start];
    }
  };
  for (LoopParts& l : loops_) {
    place(l.init);
    place(l.test);
    place(l.step);
    place(l.body);
  }
  for (ArgumentList& a : argumentLists_)
    for (ArgumentList::Argument& item : a.items) place(item.node);
  for (IndexSteps& steps : indexSteps_)
    for (IndexStep& step : steps.steps) place(step.node);
  for (const uint32_t t : moved) lazyNodes_.erase(t);
}

void ScriptCode::finishNode(const QZProgramStore& p, CodeNode& node, const CodeNode* child,
                            const CodeNode*& right) const {
  const auto next = [&](uint32_t i) { return p.tokenAt(i); };
  // What follows the primary: a member call (read from the tokens), an operator, or nothing.
  if (node.afterPrimary != CodeNode::kDynamic) {
    const uint32_t a = node.afterPrimary;
    const QZScriptToken* after = next(a);
    bool member = false;
    if (after && after->code == qzcode::memberPoint) {
      const QZScriptToken* name = next(a + 1);
      member = name && name->isCallForm;
    } else if (after && after->code == qzcode::openParen) {
      member = true;
    }
    if (!member) {
      node.setStaticTail();
      if (after && (after->attributes & QZScriptToken::isOperator)) {
        node.setOp(after);
        if (after->attributes & QZScriptToken::chainedOperand) {
          node.end = a + 1;
        } else {
          right = nodeAt(a + 1);
          node.end = endAt(a + 1);
        }
      } else {
        node.end = a;
      }
    }
  }
  if (node.staticTail()) {
    // Expressions that run no script: literals, reads and operands, and what is made of them.
    bool pure = false;
    switch (node.kind) {
      case CodeNode::intLiteral:
      case CodeNode::floatLiteral:
      case CodeNode::stringLiteral:
      case CodeNode::read: pure = true; break;
      case CodeNode::variable:
      case CodeNode::indexed: pure = node.variableOp() == CodeNode::opOperand; break;
      case CodeNode::paren:
      case CodeNode::logicalNot:
      case CodeNode::negate:
        pure = child && child->pure && child->end != kDynamic &&
               child->end + (node.kind == CodeNode::paren ? 1u : 0u) == node.afterPrimary;
        break;
      default: break;
    }
    if (pure && node.hasOp() && !node.opChained())
      pure = right && right->pure;
    node.pure = pure;
    // Integer arithmetic on literals, reads and parentheses around them.
    unsigned own = 0;
    if (node.kind == CodeNode::intLiteral || node.kind == CodeNode::read ||
        (node.kind == CodeNode::variable && node.variableOp() == CodeNode::opOperand)) {
      own = 1;
    } else if (node.kind == CodeNode::indexed && node.variableOp() == CodeNode::opOperand && node.steps()->direct) {
      // Its integer indexes are evaluated within it: they count towards the depth.
      own = 1;
      for (const IndexStep& step : node.steps()->steps)
        if (step.node && step.node->intDepth) own = std::max(own, step.node->intDepth + 1u);
    } else if (node.kind == CodeNode::paren && child && child->intDepth && child->end + 1 == node.afterPrimary) {
      own = child->intDepth + 1u;
    }
    if (own && node.hasOp()) {
      own = !node.opChained() && isIntOperator(node.opCode()) && right && right->intDepth
                ? own + right->intDepth
                : 0;
    }
    if (own <= kMaxIntDepth) node.intDepth = static_cast<uint8_t>(own);
  }
  if (node.end != CodeNode::kDynamic) {
    const QZScriptToken* after = next(node.end);
    node.setSemicolonAfter(after && after->code == qzcode::semicolon);
  }
}
