// Fuzz target for the program's message channel and its command lines. Any bytes as what a peer
// sends: a frame is read whole, refused or left waiting, and a whole one gives the text it was made
// from. The text (the frame's, or the bytes as UTF-16 units when they are no frame) is a command
// line: its words are taken one at a time, each step taking something, a word given back quoted
// is taken back the same, and the relative names are made absolute without a crash. The lines of
// the input as program arguments join into a command line that is taken back into the same words.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/deferredcommands.h"
#include "app/entry.h"
#include "app/instancechannel.h"
#include "core/strcut.h"
#include "fuzzinput.h"
#include "platform/utf8text.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void commandLine(const std::u16string& text) {
  std::u16string_view rest(text);
  while (!rest.empty()) {
    const size_t before = rest.size();
    const std::u16string word = takeCommandWord(rest);
    check(rest.size() < before || (word.empty() && rest.empty()));
    if (rest.size() == before) break;
    std::u16string quoted = quoteCommandWord(word);
    std::u16string_view back(quoted);
    check(takeCommandWord(back) == word && back.empty());
  }
  const std::u16string z = text.substr(0, text.find(char16_t(0)));
  for (const char16_t* cursor = z.c_str();;) {
    const char16_t* start = cursor;
    const char16_t* last = nullptr;
    const char16_t* next = nullptr;
    const int kind = nextCommandToken(&start, &last, &next);
    if (kind < 0) break;
    check(kind <= 2 && next > cursor && next <= z.c_str() + z.size());
    cursor = next;
  }
  absoluteCommandLine(text, u"/home/user/docs");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::u16string text;
  size_t frameBytes = 0;
  switch (readChannelFrame(bytes, &text, &frameBytes)) {
    case ChannelFrame::whole:
      check(frameBytes <= size && channelFrameOf(text) == bytes.substr(0, frameBytes));
      break;
    case ChannelFrame::incomplete: check(size < 65536); [[fallthrough]];
    case ChannelFrame::refused: text = fuzzinput::units(data, size); break;
  }
  commandLine(text);

  // The lines as the program's arguments (bytes of a line up to a zero byte, as argv holds them).
  std::vector<std::string> args = {"orvane"};
  for (size_t i = 0, start = 0; i <= size; ++i) {
    if (i == size || data[i] == '\n') {
      std::string arg(bytes.substr(start, i - start));
      arg.resize(std::min(arg.size(), arg.find('\0')));
      args.push_back(arg);
      start = i + 1;
    }
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  const std::u16string joined = joinCommandLine(int(argv.size()), argv.data());
  std::u16string_view rest(joined);
  for (size_t i = 1; i < args.size(); ++i) check(takeCommandWord(rest) == orvane::platform::utf8ToUtf16(args[i]));
  return 0;
}
