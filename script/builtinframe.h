// The call frame every built-in handler shares: its row of texts (name, whether it takes its own
// "(", the text that names it in missing-token messages, the tag of its exceptions), taking "(",
// "," and ")" with the missing-token reports, pooled scratch texts and values given back when the
// handler ends, and the wrapping of exceptions in the handler's tag.
#pragma once

#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "script/interpreter.h"

// One built-in's texts.
struct BuiltinInfo {
  int32_t code;
  const char16_t* name;     // the handler's built-in name
  bool takesParen;          // false: the tokenizer removed the "(" after the keyword
  const char16_t* forText;  // appended to its missing-token messages
  const char16_t* tag;      // begins the message of an exception leaving the handler
};

// The row of a keyword code, or null.
const BuiltinInfo* builtinInfo(int32_t code);

class BuiltinFrame {
 public:
  BuiltinFrame(InterpreterW& it, QZProgramStore& program, const BuiltinInfo& info)
      : it_(it), p_(program), info_(info), mark_(it.poolMark()) {}
  BuiltinFrame(const BuiltinFrame&) = delete;
  BuiltinFrame& operator=(const BuiltinFrame&) = delete;
  ~BuiltinFrame() { it_.releaseTo(mark_); }

  // Entry: false when an error is pending; a handler that takes its "(" takes it here.
  bool enter();
  bool open() { return it_.requireOpenParen(p_, info_.forText); }
  bool comma();          // a required "," between two arguments
  bool optionalComma();  // takes a "," when one is next
  bool close() { return it_.requireCloseParen(p_, info_.forText); }
  bool failed() const { return scriptErrorPending(p_); }

  StrStoreW& text() { return it_.takeText(); }
  VariableStore& value() { return it_.takeValue(); }

  // Runs body inside a frame for the built-in of code; an Exception leaving it is re-raised
  // under the built-in's tag after the pooled objects are back. A refused allocation (an
  // exception that began as one, or std::bad_alloc) is recorded as the script's error at the
  // built-in instead (InterpreterW::reportMemoryFailure), and the built-in gives the empty value of
  // its kind: the script stops there like at any other error, and the interpreter raises nothing.
  template <class F>
  static auto run(InterpreterW& it, QZProgramStore& program, int32_t code, F&& body)
      -> decltype(body(std::declval<BuiltinFrame&>())) {
    using Result = decltype(body(std::declval<BuiltinFrame&>()));
    const BuiltinInfo& info = *builtinInfo(code);
    try {
      try {
        BuiltinFrame frame(it, program, info);
        return body(frame);
      } catch (const std::bad_alloc&) {
        throwOutOfMemory(info);
      }
    } catch (const Exception& e) {
      if (!e.memoryFailure() || !program.errors) rethrowTagged(info.tag, e);
      InterpreterW::reportMemoryFailure(*program.errors, &program, *e.memoryFailure());
    }
    if constexpr (!std::is_void_v<Result>) return Result{};
  }


 private:
  [[noreturn]] static void throwOutOfMemory(const BuiltinInfo& info);

  InterpreterW& it_;
  QZProgramStore& p_;
  const BuiltinInfo& info_;
  InterpreterW::PoolMark mark_;
};
