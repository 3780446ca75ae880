// Fuzz target for Open From the Web's request events over a chain of redirect hops: the input is
// response header blocks (separated by a zero byte), each read as a hop reads its response; its
// lines, cookies and Location go to the request's event handlers as the client reports them, and
// the last hop's headers end with the batch download's media-type check. Nothing crashes; after a
// redirect the request holds the address the client resolved, and its header lines are those of
// the hops since; the charset taken is free of blanks, quotes, ";" and control characters; a
// target refused for its media type is counted and released once. As the editor's download does,
// the chain follows at most its most redirects; the answer after the last is the final one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "document/webrequest.h"
#include "platform/httpclient.h"
#include "web/requestevents.h"
#include "web/webdownload.h"

namespace {

class Target : public BatchHeaderTarget {
 public:
  uint32_t words[2] = {0, 0x40};
  int counted = 0, released = 0;
  uint32_t& flags() override { return words[0]; }
  uint32_t& flags2() override { return words[1]; }
  std::u16string address() const override { return u"https://start.example/"; }
  std::u16string followedMediaTypes() const override { return u"text/html, application/xhtml+xml"; }
  bool jobShowsLevel(int) const override { return true; }
  void addJobMessage(int, std::u16string_view) override {}
  void countAbortedTarget() override { ++counted; }
  void releaseWorkData() override { ++released; }
};

// The client as the events see it, fed by the hop reader.
class Client : public HttpEventSource, public HttpHopEvents {
 public:
  explicit Client(RequestEvents& events) : events_(events) {}
  std::u16string line, display, address, next, type, cookie;
  Target target;
  int aborted = 0;
  size_t linesSinceRedirect = 0;
  std::u16string lastResponse() const override { return line; }
  std::u16string lastResponseDisplay() const override { return display; }
  std::u16string url() const override { return address; }
  std::u16string location() const override { return next; }
  std::u16string contentType() const override { return type; }
  void setCookie(std::u16string_view text) override { cookie = std::u16string(text); }
  void emptyReceivedBody() override {}
  BatchHeaderTarget* batchRecord() override { return &target; }
  void abort() override { ++aborted; }

  void onCommand(const std::u16string& text) override { events_.onCommand(this, text); }
  void onHeaderData(const std::u16string& l, const std::u16string& d) override {
    line = l;
    display = d;
    events_.onHeaderData(this);
    ++linesSinceRedirect;
  }
  bool onHeaderEnd() override { return true; }
  void onCookie(const std::u16string& value, const std::u16string& d) override { events_.onCookie(this, value, d); }
  void onSslHandshakeDone(int code, const std::u16string& message) override {
    events_.onSslHandshakeDone(this, code, message);
  }

 private:
  RequestEvents& events_;
};

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  WebRequest request;
  // The first byte chooses whether cookies are off for the request.
  if (size > 0 && (data[0] & 1)) request.flags |= WebRequest::kNoCookies;
  RequestEvents events(&request);
  Client client(events);
  client.address = u"https://start.example/dir/page.html?q=1";
  size_t start = 0;
  int changes = 0;
  while (start <= all.size()) {
    size_t end = all.find('\0', start);
    if (end == std::string_view::npos) end = all.size();
    const bool last = end == all.size() || changes == kWebDownloadMaxLocationChanges;
    const auto hop = orvane::platform::readResponseHeaders(all.substr(start, end - start), client.address, &client);
    start = end + 1;
    client.type = hop.contentType;
    if (!last && !hop.resolvedLocation.empty()) {
      client.next = hop.resolvedLocation;
      events.onLocationChange(&client);
      check((request.flags & WebRequest::kRedirected) && request.location.view() == client.next);
      check(request.responseHeaders.getLineCount() == 0);
      if (request.flags & WebRequest::kNoCookies) check(client.cookie.empty());
      client.address = client.next;
      client.linesSinceRedirect = 0;
      ++changes;
      continue;
    }
    if (last) {
      check(request.responseHeaders.getLineCount() == client.linesSinceRedirect);
      events.onBatchHeaderEnd(&client);
      for (char16_t c : request.responseCharset.view())
        check(!(c < 0x20 || c == 0x7F || c == u' ' || c == u'"' || c == u'\'' || c == u';'));
      check(client.target.counted == client.target.released && client.target.counted <= 1);
      check(client.aborted == client.target.counted);
      break;
    }
  }
  return 0;
}
