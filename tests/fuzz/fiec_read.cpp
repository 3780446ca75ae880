// Fuzz target for the request options inside a hostile target list: the input's lines read as a
// "<FIEC>" block, and its NUL-separated pieces as the attributes of a "fiec" node. Nothing may
// crash, and whatever was read writes a block that reads back as one record with the same request
// side and no line break inside a value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/exceptions.h"
#include "core/qznodeclassw.h"
#include "document/webrequest.h"

namespace {

std::u16string widen(const uint8_t* data, size_t size) {
  std::u16string out;
  out.reserve(size);
  for (size_t i = 0; i < size; ++i) out += char16_t(data[i]);
  return out;
}

void checkRoundTrip(const WebRequest& record) {
  FileStoreW store;
  writeFIECBlock(&record, store);
  unsigned next = 0;
  std::unique_ptr<WebRequest> back = readFIECBlock(store, 1, &next);
  if (!back || next != store.getLineCount()) std::abort();
  if (back->flags != record.flags || back->userName().view() != record.userName().view()) std::abort();
  if (back->url.view().find_first_of(u"\r\n") != std::u16string_view::npos) std::abort();
  if ((back->sendStream != nullptr) != (record.sendStream != nullptr && record.sendStream->view() != u"(none)"))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string text = widen(data, size);
  // The block: one line per LF.
  FileStoreW lines;
  lines.addText(u"<FIEC>", FileStoreW::kAddStartNewLine);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    lines.addText(text.substr(start, end - start).c_str(), FileStoreW::kAddStartNewLine);
    start = end + 1;
  }
  try {
    if (std::unique_ptr<WebRequest> record = readFIECBlock(lines, 1, nullptr)) checkRoundTrip(*record);
  } catch (const Exception&) {
  }
  // The node: seven attribute values separated by NUL, in the stored order.
  static const char16_t* const kNames[] = {u"flags", u"agent", u"acceptlanguage", u"password",
                                           u"sendstream", u"url", u"username"};
  QZNodeClassW root;
  QZNodeClassW* node = root.addChildElement(u"fiec", 0);
  size_t from = 0;
  for (const char16_t* name : kNames) {
    if (from > text.size()) break;
    size_t end = text.find(u'\0', from);
    if (end == std::u16string::npos) end = text.size();
    node->setAttributeValue(name, text.substr(from, end - from).c_str(), 1);
    from = end + 1;
  }
  try {
    if (std::unique_ptr<WebRequest> record = WebRequest::LoadFromNode(node)) checkRoundTrip(*record);
  } catch (const Exception&) {
  }
  return 0;
}
