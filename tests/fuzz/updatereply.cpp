// Fuzz target for the reading of the quick update check's reply (the bytes as the service sends
// them, decoded in the ANSI code page). The head and message must rebuild the text around the
// first "::", the head must hold no "::", and every token found must stand in the head.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/ansicodepage.h"
#include "editor/updatereply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string text = ansiToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  const UpdateReply reply = readUpdateReply(text);
  if (!reply.hasSeparator) {
    if (text.find(u"::") != std::u16string::npos) abort();
    if (!reply.head.empty() || !reply.message.empty() || reply.beep || reply.messageBox || reply.freeUpdate ||
        reply.outOfDate || reply.upToDate)
      abort();
    return 0;
  }
  if (reply.head + u"::" + reply.message != text) abort();
  if (reply.head.find(u"::") != std::u16string::npos) abort();
  auto holds = [&](std::u16string_view token) { return reply.head.find(token) != std::u16string::npos; };
  if (reply.beep != holds(u":BEEP:") || reply.messageBox != holds(u":MSGBOX:") ||
      reply.freeUpdate != holds(u":FREEUPDATEAVAIL:") || reply.outOfDate != holds(u":OUTOFDATE:") ||
      reply.upToDate != holds(u":UPTODATE:"))
    abort();
  return 0;
}
