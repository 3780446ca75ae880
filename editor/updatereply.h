// The quick update check's reply as the update server writes it: a head, the separator "::" (its
// first occurrence) and a message; the head's tokens are exact, case-sensitive substrings, and
// neighbouring tokens may share a colon.
#pragma once

#include <string>
#include <string_view>

struct UpdateReply {
  bool hasSeparator = false;
  std::u16string head, message;
  bool beep = false;        // ":BEEP:"
  bool messageBox = false;  // ":MSGBOX:"
  bool freeUpdate = false;  // ":FREEUPDATEAVAIL:"
  bool outOfDate = false;   // ":OUTOFDATE:"
  bool upToDate = false;    // ":UPTODATE:"
};

// Splits the reply and finds the head's tokens; without a separator nothing else is read.
UpdateReply readUpdateReply(std::u16string_view text);
