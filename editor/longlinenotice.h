// LongLineNotice: the notice above the text that the document in front has lines longer than the
// editor parses (its bar is the window's LongLineNoticeBar). It never takes the keyboard focus. It
// speaks of one document and hides when another document comes in front; "Do not show this again"
// clears the tip's bit in the settings.
#pragma once

#include <cstdint>

class Document;
class NoticeBar;

class LongLineNotice {
 public:
  // The bit of the settings' TipFlags that offers the notice.
  static constexpr uint32_t kTipBit = 0x400000;

  // The notice shows in bar (null: it never shows).
  explicit LongLineNotice(NoticeBar* bar);

  // Shows the notice for the document (the idle pass calls it once the document's long lines are
  // known) while the tip's bit is set in the settings.
  void show(Document* document, unsigned longest, int longestLine);
  // Hides the notice unless it speaks of the document.
  void hideUnlessFor(const Document* document);

 private:
  NoticeBar* bar_;
  const Document* document_ = nullptr;
};
