// InterpreterW: lifecycle, scratch pools, argument readers and the nesting and abort limits.
#include "script/interpreter.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <ctime>
#include <string>

#include "script/keywords.h"
#include "script/scriptcode.h"

// ---- Refused allocations ----

void InterpreterW::reportMemoryFailure(ErrorStoreW& errors, QZProgramStore* program, std::u16string_view cause) {
  static constexpr std::u16string_view kArrayLimit = u"array too large";
  const bool arrayLimit = cause.substr(0, kArrayLimit.size()) == kArrayLimit;
  std::u16string text;
  try {
    if (arrayLimit) {
      text = cause;
    } else {
      text = u"out of memory: ";
      text += cause;
    }
  } catch (...) {
    text.clear();
  }
  const int32_t code = arrayLimit ? errArrayTooLarge : errOutOfMemory;
  // Recording takes memory too; when even that is refused, the record is set with a shorter
  // message or none, so that the script stops all the same.
  try {
    if (program && program->errors == &errors) {
      program->setError(&errors, code, text.c_str());
    } else {
      errors.setError(code, text);
    }
  } catch (...) {
    try {
      errors.setError(code, u"out of memory");
    } catch (...) {
      errors.code = code;
      errors.isSet = true;
    }
  }
}

std::u16string InterpreterW::arrayIndexTooLargeText(int64_t index) {
  const std::string digits = std::to_string(index);
  std::u16string text = u"array too large: index ";
  text.append(digits.begin(), digits.end());
  text += u" is beyond the last an array holds (16777215)";
  return text;
}

// ---- Host defaults ----

ScriptEngine& ScriptEngine::none() {
  static ScriptEngine engine;
  return engine;
}

ScriptLocalTime ScriptClock::localTime() const {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  ScriptLocalTime r;
  r.year = tm.tm_year + 1900;
  r.month = tm.tm_mon + 1;
  r.day = tm.tm_mday;
  r.hour = tm.tm_hour;
  r.minute = tm.tm_min;
  r.second = tm.tm_sec;
  r.millisecond = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  r.weekday = tm.tm_wday;
  return r;
}

int64_t ScriptClock::secondsSince1970() const {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

bool ScriptClock::sleepFor(int32_t milliseconds, const ScriptJob* job) const {
  using namespace std::chrono;
  if (milliseconds <= 0) {
    std::this_thread::yield();
    return !(job && job->abortRequested());
  }
  // In slices, so that an abort of the job ends a long wait soon.
  constexpr int32_t kSliceMs = 50;
  const auto end = steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (auto now = steady_clock::now(); now < end; now = steady_clock::now()) {
    if (job && job->abortRequested()) return false;
    std::this_thread::sleep_for(std::min<steady_clock::duration>(end - now, std::chrono::milliseconds(kSliceMs)));
  }
  return !(job && job->abortRequested());
}

ScriptClock& ScriptClock::system() {
  static ScriptClock clock;
  return clock;
}

// ---- Lifecycle and pools ----

InterpreterW::~InterpreterW() {
  if (program) program->clear(0);
}

InterpreterW::PoolCounts InterpreterW::poolCounts() const {
  return {texts_.inUse, static_cast<uint32_t>(texts_.objects.size()), values_.inUse,
          static_cast<uint32_t>(values_.objects.size())};
}

// ---- Limits ----

namespace {

// The lowest usable address of the calling thread's stack (0 when it cannot be told).
uintptr_t stackLowEnd() {
  thread_local uintptr_t low = [] {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return uintptr_t(0);
    void* addr = nullptr;
    size_t size = 0;
    uintptr_t r = 0;
    if (pthread_attr_getstack(&attr, &addr, &size) == 0) r = reinterpret_cast<uintptr_t>(addr);
    pthread_attr_destroy(&attr);
    return r;
  }();
  return low;
}

}  // namespace

bool InterpreterW::NestingGuard::stackNearlyFull() { return !stackHasRoom(0); }

bool InterpreterW::NestingGuard::stackHasRoom(size_t extraBytes) {
  uintptr_t low = stackLowEnd();
  if (low == 0) return true;
  auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  return here >= low && here - low >= InterpreterW::kMinStackLeft + extraBytes;
}

void InterpreterW::NestingGuard::refuse(QZProgramStore& program) {
  if (!(program.errors && program.errors->isSet))
    program.setError(program.errors, errNestingTooDeep, u"script nesting too deep");
}

bool InterpreterW::reportAborted(QZProgramStore& program) {
  if (!(program.errors && program.errors->isSet))
    program.setError(program.errors, errAborted, u"script stopped: the batch job was aborted");
  return true;
}

// ---- Globals by name token ----

uint64_t InterpreterW::firstGeneration() {
  // Each interpreter counts its removals from a base of its own, 2^32 apart.
  static std::atomic<uint64_t> next{0};
  return (++next) << 32;
}

void InterpreterW::compileProgram(QZProgramStore& program) { program.compiled = ScriptCode::compile(program); }

std::shared_ptr<QZProgramStore> InterpreterW::evalProgram(const StrStoreW& text) {
  if (text.length > kMaxEvalTextChars) return nullptr;
  std::u16string key(text.view());
  auto it = evalPrograms_.find(key);
  if (it != evalPrograms_.end()) return it->second;
  auto store = std::make_shared<QZProgramStore>();
  store->tokenize(text, 0);
  if (store->errors && store->errors->isSet) return nullptr;
  codeFor(*store);
  // A bounded cache: emptied when it would grow past its size.
  if (evalProgramChars_ + key.size() > kMaxEvalCacheChars) {
    evalPrograms_.clear();
    evalProgramChars_ = 0;
  }
  evalProgramChars_ += key.size();
  evalPrograms_.emplace(std::move(key), store);
  return store;
}

SymbolEntry* InterpreterW::lookUpGlobal(QZProgramStore& program, uint32_t tokenIndex, bool create, GlobalSlot* slot) {
  const QZScriptToken* name = program.tokenAt(tokenIndex);
  SymbolEntry* entry = create ? globals.getOrAddValueText(name->text().view()) : globals.findValueText(name->text().view());
  if (slot && entry) *slot = {entry, removals_};
  return entry;
}

// ---- Argument reading ----

bool InterpreterW::nextTokenIsVariable(QZProgramStore& program) {
  return guardedCall(u"2011052301: ", [&] {
    QZScriptToken* t = program.nextToken();
    if (!t) return false;
    if (t->code == qzcode::sigil || t->code == qzcode::sigilRead) return true;
    program.putBack();
    return false;
  });
}

bool InterpreterW::requireToken(QZProgramStore& program, int32_t code, int32_t errorCode, const char16_t* forText,
                                const char16_t* what) {
  if (scriptErrorPending(program)) return false;
  QZScriptToken* t = program.nextToken();
  if (t && t->code == code) return true;
  if (t) program.putBack();
  return program.reportMissingToken(errorCode, forText, what, 1);
}

void InterpreterW::evaluateArgument(VariableStore& result, QZProgramStore& program, bool valueWanted) {
  if (program.returned) return;
  if (const CodeNode* node = argumentNode(program)) {
    runNode(*node, result, program, valueWanted);
  } else {
    evaluateExpression(result, program, valueWanted);
  }
}

void InterpreterW::getStringArgument(StrStoreW& out, QZProgramStore& program) {
  VariableStore temp;
  evaluateArgument(temp, program, true);
  textOfArgument(out, temp);
}

bool InterpreterW::laterArgumentsOnlyRead(QZProgramStore& program) {
  const ArgumentList* list = callArguments_.list;
  if (!list || callArguments_.code != program.compiled.get() || program.returned) return false;
  const auto& items = list->items;
  const auto it = std::lower_bound(items.begin(), items.end(), program.cursor,
                                   [](const ArgumentList::Argument& a, uint32_t at) { return a.start < at; });
  if (it == items.end() || it->start != program.cursor) return false;
  if (list->quietFrom == ArgumentList::kUnknown) {
    const uint32_t n = static_cast<uint32_t>(items.size());
    const CodeNode* last = items.back().node;
    const QZScriptToken* after = last && last->end != CodeNode::kDynamic ? program.tokenAt(last->end) : nullptr;
    uint32_t from = n + 1;
    if (after && after->code == qzcode::closeParen) {
      from = n;
      while (from > 0 && readsWithoutChanges(items[from - 1].node)) --from;
    }
    list->quietFrom = from;
  }
  return static_cast<uint32_t>(it - items.begin()) + 1 >= list->quietFrom;
}

const VariableStore& InterpreterW::readArgument(VariableStore& scratch, QZProgramStore& program,
                                                const VariableStore* result) {
  if (laterArgumentsOnlyRead(program)) {
    const CodeNode* node = argumentNode(program);
    const uint32_t at = program.cursor;
    if (const VariableStore* in = readInPlace(node, program)) {
      if (in != result) return *in;
      program.cursor = at;
    }
  }
  scratch.setUndefined();
  evaluateArgument(scratch, program, true);
  return scratch;
}

std::u16string_view InterpreterW::textArgument(StrStoreW& scratch, QZProgramStore& program,
                                               const StrStoreW* result) {
  if (laterArgumentsOnlyRead(program)) {
    const CodeNode* node = argumentNode(program);
    const uint32_t at = program.cursor;
    if (const VariableStore* in = readInPlace(node, program)) {
      if (in->type == VariableStore::typeString && in->text && in->text != result) return in->stringView();
      if (in->type != VariableStore::typeString) {
        // A number's text is short; any other value gives the empty text.
        VariableStore copy;
        if (in->type == VariableStore::typeInteger || in->type == VariableStore::typeFloat) copy = *in;
        textOfArgument(scratch, copy);
        return scratch.view();
      }
      program.cursor = at;
    }
  }
  getStringArgument(scratch, program);
  return scratch.view();
}

const StrStoreW& InterpreterW::textStoreArgument(StrStoreW& scratch, QZProgramStore& program) {
  if (laterArgumentsOnlyRead(program)) {
    const uint32_t at = program.cursor;
    if (const VariableStore* in = readInPlace(argumentNode(program), program)) {
      if (in->type == VariableStore::typeString && in->text) return *in->text;
      program.cursor = at;
    }
  }
  getStringArgument(scratch, program);
  return scratch;
}

bool InterpreterW::readsWithoutChanges(const CodeNode* node, uint32_t limit) {
  return readsWithin(node, limit);
}

bool InterpreterW::readsWithin(const CodeNode* node, uint32_t& budget) {
  for (; node; node = node->right()) {
    if (!node->pure || budget == 0) return false;
    --budget;
    switch (node->kind) {
      case CodeNode::intLiteral:
      case CodeNode::floatLiteral:
      case CodeNode::stringLiteral:
      case CodeNode::read: break;
      case CodeNode::variable:
        if (node->variableOp() != CodeNode::opOperand) return false;
        break;
      case CodeNode::paren:
        if (!readsWithin(node->child(), budget)) return false;
        break;
      default: return false;
    }
    if (!node->hasOp()) return true;
    // A string operand the tokenizer attached to the operator is a literal.
    if (!node->right()) return node->opChained();
  }
  return false;
}

void InterpreterW::textOfArgument(StrStoreW& out, VariableStore& temp) {
  StrStoreW* text = temp.type == VariableStore::typeString ? temp.ownText()
                                                            : temp.makeText(out.length < 2048 ? out.length : 0);
  if (text) {
    out.takeFieldsFrom(*text);
  } else {
    out.setStringAndStringLength(u"", 0);
  }
}

int32_t InterpreterW::getIntArgument(QZProgramStore& program) {
  if (program.returned) return 0;
  return intAt(argumentNode(program), program);
}
