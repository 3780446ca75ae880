// The exception classes of the program's own code: `Exception` (the general error with a class
// name and a message, as shown in guard texts and logs) and `EOutOfMemoryError` (a container
// could not get memory). Also `guardedCall`, which re-raises anything caught under a guard code.
// An exception that began as a refused allocation keeps the first message of that failure however
// many guard codes it gathers (memoryFailure()), so that a caller far out can still tell a lack of
// memory from any other failure.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

class Exception : public std::exception {
 public:
  explicit Exception(std::u16string message);
  explicit Exception(std::u16string_view message) : Exception(std::u16string(message)) {}
  explicit Exception(const char16_t* message) : Exception(std::u16string(message ? message : u"")) {}
  ~Exception() override = default;

  // The class name as the logs and guard texts show it ("Exception", "EOutOfMemoryError").
  virtual const char16_t* className() const { return u"Exception"; }
  const std::u16string& message() const { return message_; }
  // The text form of the exception object: its message.
  const std::u16string& toString() const { return message_; }
  // UTF-8 copy of the message for std::exception users.
  const char* what() const noexcept override { return utf8_.c_str(); }

  // The message of the refused allocation this exception began as (the innermost one, without
  // the guard codes gathered since), or null when it did not begin as one.
  const std::u16string* memoryFailure() const { return memoryFailure_.get(); }
  // The exception that replaces this one under a guard code: guardText, the class name, ": " and
  // the message, with the mark of a refused allocation carried over.
  Exception retagged(const char16_t* guardText) const;

 protected:
  void markMemoryFailure() { memoryFailure_ = std::make_shared<const std::u16string>(message_); }

 private:
  std::u16string message_;
  std::string utf8_;
  std::shared_ptr<const std::u16string> memoryFailure_;
};

// Raised by the containers when the heap refuses memory.
class EOutOfMemoryError : public Exception {
 public:
  explicit EOutOfMemoryError(std::u16string message) : Exception(std::move(message)) { markMemoryFailure(); }
  explicit EOutOfMemoryError(std::u16string_view message) : Exception(message) { markMemoryFailure(); }
  explicit EOutOfMemoryError(const char16_t* message) : Exception(message) { markMemoryFailure(); }
  const char16_t* className() const override { return u"EOutOfMemoryError"; }
};

// Runs body(); an Exception raised inside is replaced by a plain Exception whose message is the
// guard text (code, ": "), the caught class name, ": " and the caught message. Guards nest.
template <class F>
decltype(auto) guardedCall(const char16_t* guardText, F&& body) {
  try {
    return body();
  } catch (const Exception& e) {
    throw e.retagged(guardText);
  }
}
