// Checks shared by the fuzz targets that feed the HTTP client's hop events: no control character
// reaches a header line, a cookie or their shown forms, and a cookie's value is never shown.
#pragma once

#include <cstdlib>
#include <string>

#include "platform/httpclient.h"

namespace fuzzchecks {

inline bool hasControl(const std::u16string& text) {
  for (char16_t c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

class HopChecks : public HttpHopEvents {
 public:
  void onCommand(const std::u16string&) override {}
  void onHeaderData(const std::u16string& line, const std::u16string& display) override {
    if (hasControl(line) || hasControl(display)) std::abort();
  }
  bool onHeaderEnd() override { return true; }
  void onCookie(const std::u16string& value, const std::u16string& display) override {
    if (hasControl(value) || hasControl(display)) std::abort();
    // The value (what follows the first '=' of the name=value pair) is not shown; an attribute
    // after it may carry the same text, while the value itself shows as "=[hidden]".
    const size_t eq = value.find(u'=');
    const size_t end = value.find(u';');
    if (eq != std::u16string::npos && (end == std::u16string::npos || eq < end)) {
      std::u16string secret = value.substr(eq + 1, end == std::u16string::npos ? std::u16string::npos : end - eq - 1);
      while (!secret.empty() && (secret.back() == u' ' || secret.back() == u'\t')) secret.pop_back();
      if (secret.size() >= 4 && display.find(secret) != std::u16string::npos &&
          display.find(u"=[hidden]") == std::u16string::npos)
        std::abort();
    }
  }
  void onSslHandshakeDone(int, const std::u16string&) override {}
};

}  // namespace fuzzchecks
