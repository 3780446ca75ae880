// Fuzz target for the engine's cookie store: a sequence of Set-Cookie values received from addresses,
// Cookie header requests and clearings. Nothing crashes, the limits hold after every step, and every
// header is a list of name=value pairs without CR, LF or NUL.
//
// The first byte moves the clock (years from 2023 on). Each following line (0x0A ends one) is one step:
// its first byte chooses the kind by its value modulo 4 ('s' set, 'a' address, 'h' header, 'r' clear),
// its second byte one of eight addresses (modulo 8; '0' is the address of the last 'a' step), and the
// rest, as UTF-16 units, is the Set-Cookie value of a set or the address of an 'a' step.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cookies.h"
#include "enginefuzz.h"
#include "fuzzinput.h"

namespace {

// Every pair has a name before its "=", and nothing in the header ends a header line.
void checkHeader(const std::u16string& header) {
  using enginefuzz::check;
  for (char16_t c : header) check(c != u'\r' && c != u'\n' && c != u'\0');
  if (header.empty()) return;
  size_t start = 0;
  while (true) {
    const size_t end = header.find(u';', start);
    std::u16string_view pair = std::u16string_view(header).substr(start, end - start);
    if (start > 0) {
      check(!pair.empty() && pair.front() == u' ');
      pair.remove_prefix(1);
    }
    const size_t equals = pair.find(u'=');
    check(equals != std::u16string_view::npos && equals > 0);
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qelengine;
  using enginefuzz::check;
  if (size == 0) return 0;
  const int64_t now = 1672531200 + int64_t(data[0]) * 31556952;
  const std::vector<std::u16string> steps = fuzzinput::lines(data + 1, size - 1);

  std::u16string addresses[8] = {u"http://example.com/",
                                 u"https://example.com/docs/page",
                                 u"http://www.example.com/",
                                 u"https://sub.www.example.com/a/b/c",
                                 u"http://example.co.uk/",
                                 u"http://127.0.0.1:8080/x",
                                 u"https://b\u00fccher.example/",
                                 u"ftp://example.com/"};
  CookieStore store;
  for (const std::u16string& step : steps) {
    if (step.size() < 2) continue;
    const std::u16string& address = addresses[step[1] % 8];
    const std::u16string_view rest = std::u16string_view(step).substr(2);
    switch (step[0] % 4) {
      case 's' % 4: {
        const int32_t answer = store.set(rest, address, now);
        check(answer == 0 || answer == -1);
        break;
      }
      case 'a' % 4: addresses[0] = rest; break;
      case 'h' % 4: checkHeader(store.header(address, now)); break;
      case 'r' % 4: store.clear(); break;
    }
    check(store.size() <= kCookiesInAll && store.largestSite() <= kCookiesPerSite);
  }
  for (const std::u16string& address : addresses) checkHeader(store.header(address, now));
  return 0;
}
