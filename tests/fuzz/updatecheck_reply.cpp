// Fuzz target for the full update check's reply (UpdateCheckState::processReply): the input is the
// service's body, its first byte choosing the check's flags (background, update data). Nothing
// crashes; every box is one of the update check's four, at most one a line, and a reply never
// takes away the box's OK button nor gives it the program's own button sets; an update's address
// is kept only when it is an https address.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/messagebox.h"
#include "app/updatestate.h"
#include "core/filestorew.h"
#include "core/strstorew.h"
#include "platform/utf8text.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// Answers every box at once, Yes and No by turns, and checks it.
class Boxes : public MessageBoxPresenter {
 public:
  int present(QWidget*, const char16_t*, const char16_t* caption, unsigned, const char16_t*,
              MessageBoxRequest* request) override {
    ++count;
    const std::u16string c(caption ? caption : u"");
    check(c == u"Orvane: Information (Update Check)" || c == u"Orvane: Error (Update Check)" ||
          c == u"Orvane: Question (Update Check)");
    if (request)
      check((request->flags & (MessageBoxRequest::kRemoveOk | MessageBoxRequest::kSaveSet |
                               MessageBoxRequest::kNoSetCancel | MessageBoxRequest::kReloadSet |
                               MessageBoxRequest::kReloadAll)) == 0);
    return (count & 1) ? mb::kIdYes : mb::kIdNo;
  }
  unsigned count = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Boxes boxes;
  setMessageBoxPresenter(&boxes);
  boxes.count = 0;
  UpdateCheckState state;
  state.savedAtExit = true;  // nothing of the run is written to the settings
  if (size > 0) {
    if (data[0] & 1) state.flags |= UpdateCheckState::kBackgroundCheck;
    if (data[0] & 2) state.flags |= UpdateCheckState::kAutoUpdateData;
    ++data;
    --size;
  }
  FileStoreW lines;
  auto* text = new StrStoreW(orvane::platform::utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size)));
  lines.addText(&text, 0);
  const unsigned count = lines.getLineCount();
  state.processReply(nullptr, nullptr, lines);
  check(boxes.count <= count);
  if (state.autoUpdate) {
    const std::u16string url(state.autoUpdate->url.view());
    check(url.empty() || url.rfind(u"https://", 0) == 0);
  }
  return 0;
}
