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
#include "tests/fuzz/hopchecks.h"

using fuzzchecks::hasControl;
using Checks = fuzzchecks::HopChecks;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Checks checks;
  const auto read = orvane::platform::readResponseHeaders(bytes, u"http://127.0.0.1:8080/dir/page.html?q=1", &checks);
  if (read.reason.size() > 200 || hasControl(read.reason) || hasControl(read.contentType)) std::abort();
  return 0;
}
