// A recording fake of the validator engine: installed into the program's entry-point table, it
// records every call with its arguments as a line such as "QELSetStringW(3, 7091, \"QELEditor\")"
// (owners and callbacks as 0 or "ptr", texts quoted or null, out-arguments "&"), and answers per
// entry point and selecting argument (the key, kind, mode, operation or job) from a script, else
// with the contract's failure values (-1, null). Texts it returns stay valid until it is destroyed.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace orvane::test {

class FakeEngine {
 public:
  static constexpr int64_t kAny = INT64_MIN;

  FakeEngine();   // fills the program's table with the fake's entry points
  ~FakeEngine();  // empties the table
  FakeEngine(const FakeEngine&) = delete;
  FakeEngine& operator=(const FakeEngine&) = delete;

  // Answers of name for selector (kAny: any selector without its own answer). Several answers are
  // given in turn; the last one stays.
  void answer(const std::string& name, int64_t selector, int32_t value);
  void answerText(const std::string& name, int64_t selector, const std::u16string& text);
  void answerNullText(const std::string& name, int64_t selector);
  // Forgets the answers of name for selector (the contract's failure value answers again).
  void forgetAnswers(const std::string& name, int64_t selector);
  // Replaces the answers of name for selector with value.
  void answerOnly(const std::string& name, int64_t selector, int32_t value) {
    forgetAnswers(name, selector);
    answer(name, selector, value);
  }

  std::vector<std::string> calls() const;
  // The calls whose line starts with prefix.
  std::vector<std::string> callsOf(const std::string& prefix) const;
  void clearCalls();

  // Used by the fake entry points.
  int32_t intAnswer(const std::string& name, int64_t selector);
  const char16_t* textAnswer(const std::string& name, int64_t selector);
  void add(const std::string& line);

 private:
  struct Answer {
    std::deque<int32_t> ints;
    std::deque<const char16_t*> texts;
  };
  Answer* find(const std::string& name, int64_t selector);

  mutable std::mutex lock_;
  std::vector<std::string> calls_;
  std::map<std::pair<std::string, int64_t>, Answer> answers_;
  std::deque<std::u16string> arena_;
};

}  // namespace orvane::test
