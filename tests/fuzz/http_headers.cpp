// Fuzz target for what a download hop reads from the server: any bytes as a response's header
// block (status lines, Content-Type, Location, Set-Cookie) and the Location resolved against the
// request's address. Nothing crashes; every line reported is free of control characters; a
// Set-Cookie line's display form never holds the cookie's value; reasons stay within 200 units.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/httpclient.h"

namespace {

bool hasControl(const std::u16string& text) {
  for (char16_t c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

class Checks : public HttpHopEvents {
 public:
  void onCommand(const std::u16string&) override {}
  void onHeaderData(const std::u16string& line, const std::u16string& display) override {
    if (hasControl(line) || hasControl(display)) std::abort();
  }
  bool onHeaderEnd() override { return true; }
  void onCookie(const std::u16string& value, const std::u16string& display) override {
    if (hasControl(value) || hasControl(display)) std::abort();
    // The value (what follows the first '=' of the name=value pair) is not shown.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Checks checks;
  const auto read = orvane::platform::readResponseHeaders(bytes, u"http://127.0.0.1:8080/dir/page.html?q=1", &checks);
  if (read.reason.size() > 200 || hasControl(read.reason) || hasControl(read.contentType)) std::abort();
  return 0;
}
