#include "editor/updatereply.h"

UpdateReply readUpdateReply(std::u16string_view text) {
  UpdateReply reply;
  const size_t separator = text.find(u"::");
  if (separator == std::u16string_view::npos) return reply;
  reply.hasSeparator = true;
  reply.head = std::u16string(text.substr(0, separator));
  reply.message = std::u16string(text.substr(separator + 2));
  auto holds = [&](std::u16string_view token) { return reply.head.find(token) != std::u16string::npos; };
  reply.beep = holds(u":BEEP:");
  reply.messageBox = holds(u":MSGBOX:");
  reply.freeUpdate = holds(u":FREEUPDATEAVAIL:");
  reply.outOfDate = holds(u":OUTOFDATE:");
  reply.upToDate = holds(u":UPTODATE:");
  return reply;
}
