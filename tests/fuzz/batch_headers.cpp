// Fuzz target for what a batch download reads from a server through its request events: any
// bytes as a response's header block (status lines, Content-Type, Location, Set-Cookie) go through
// the batch client's handlers bound to a target's request options, with and without the
// media-type check. Nothing crashes; the stored header lines stay within the header block's size;
// a check that gave the target up leaves no request options behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "batch/batchdownloads.h"
#include "batch/batchjob.h"
#include "document/webrequest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static BatchJob* job = new BatchJob(nullptr);
  const bool checkMediaType = data[0] & 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  BatchTarget target(job);
  target.text.setString(u"http://127.0.0.1:8080/dir/page.html");
  target.flags = BatchTarget::kUrl | BatchTarget::kProcess;
  if (checkMediaType) target.flags2 |= BatchTarget::kCheckMediaType;
  target.requestOptions = std::make_unique<WebRequest>();
  target.requestOptions->setUrl(target.text.view());
  BatchHttpClient client(*job, target);
  client.http.URL = u"http://127.0.0.1:8080/dir/page.html";
  int record = 0;
  client.downloadRecord = &record;
  const auto read = orvane::platform::readResponseHeaders(bytes, client.http.URL, &client);
  if (client.released()) {
    if (target.requestOptions) std::abort();
    return 0;
  }
  if (!target.requestOptions) std::abort();
  WebRequest& request = *target.requestOptions;
  size_t stored = 0;
  for (uint32_t i = 0; i < request.responseHeaders.lines.inarray; ++i)
    if (const StrStoreW* line = request.responseHeaders.lines.items[i]) stored += line->length;
  if (stored > bytes.size()) std::abort();
  request.setContentType(read.contentType);
  (void)mediaTypeInList(request.mediaTypeText(), client.view().followedMediaTypes());
  return 0;
}
