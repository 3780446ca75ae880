// Fuzz target for the redirect hops of the batch client: the input is a chain of response header
// blocks (separated by a zero byte), each read exactly as a hop reads its response, its Location
// resolved against the address of the hop before, which the next hop then requests. Nothing
// crashes; every header line and its display form are free of control characters; a Set-Cookie
// line's display form holds no cookie value; each resolved address is what resolveLocation gives,
// holds no blank or control character, and is empty exactly when the hop's Location does not
// parse; the chain's addresses stay within a small multiple of the input. The chain ends where the
// batch client gives up: after its most redirects, the next answer is the last it reads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "batch/batchdownloads.h"
#include "platform/httpclient.h"
#include "tests/fuzz/hopchecks.h"

using fuzzchecks::hasControl;
using Checks = fuzzchecks::HopChecks;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  Checks checks;
  std::u16string address = u"https://start.example/dir/page.html?q=1";
  size_t start = 0;
  int redirects = 0;
  while (start <= all.size() && redirects <= BatchDownloads::kMaxRedirects) {
    size_t end = all.find('\0', start);
    if (end == std::string_view::npos) end = all.size();
    const auto hop = orvane::platform::readResponseHeaders(all.substr(start, end - start), address, &checks);
    start = end + 1;
    if (hop.reason.size() > 200 || hasControl(hop.reason) || hasControl(hop.contentType)) std::abort();
    if (hop.location.empty()) continue;
    if (hop.resolvedLocation != HttpClient::resolveLocation(address, hop.location)) std::abort();
    for (char16_t c : hop.resolvedLocation)
      if (c <= 0x20 || c == 0x7F) std::abort();
    // A unit outside ASCII (a byte that is no UTF-8 reads as U+FFFD) is sent as its three UTF-8
    // bytes, each percent-encoded: nine characters.
    if (hop.resolvedLocation.size() > 9 * (address.size() + hop.location.size()) + 64) std::abort();
    if (!hop.resolvedLocation.empty()) {
      address = hop.resolvedLocation;
      ++redirects;
    }
  }
  return 0;
}
