// A text as one word of a shell command line, for the tests that run orvane-batch through the shell.
#pragma once

#include <string>

namespace orvane::test {

// The text in single quotes, each quote inside it written as '\''.
inline std::string quoted(const std::string& text) {
  std::string q = "'";
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace orvane::test
