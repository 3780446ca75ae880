// Text conversions the batch job's tests share: the job keeps its text as UTF-16, the tests compare
// and build it as UTF-8.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace orvane::test {

inline std::string narrow(std::u16string_view text) {
  return QString::fromStdU16String(std::u16string(text)).toStdString();
}

inline std::u16string wide(const std::string& text) { return QString::fromStdString(text).toStdU16String(); }

}  // namespace orvane::test
