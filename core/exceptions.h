// The exception classes of the program's own code: `Exception` (the general error with a class
// name and a message, as shown in guard texts and logs) and `EOutOfMemoryError` (a container
// could not get memory). Also `guardedCall`, which re-raises anything caught under a guard code.
#pragma once

#include <exception>
#include <string>
#include <string_view>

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

 private:
  std::u16string message_;
  std::string utf8_;
};

// Raised by the containers when the heap refuses memory.
class EOutOfMemoryError : public Exception {
 public:
  using Exception::Exception;
  const char16_t* className() const override { return u"EOutOfMemoryError"; }
};

// Runs body(); an Exception raised inside is replaced by a plain Exception whose message is the
// guard text (code, ": "), the caught class name, ": " and the caught message. Guards nest.
template <class F>
decltype(auto) guardedCall(const char16_t* guardText, F&& body) {
  try {
    return body();
  } catch (const Exception& e) {
    std::u16string m(guardText);
    m += e.className();
    m += u": ";
    m += e.message();
    throw Exception(std::move(m));
  }
}
