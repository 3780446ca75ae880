// The tips of the program: a "Did you know" tip shown once until its bit is cleared, and the tip of
// the day at start-up. Declared here for their callers; the tip windows come with the start-up
// screens, and until then no tip is shown.
#pragma once

#include <cstdint>

class QWidget;

// Shows text in the tip window when flags bit 1 forces it, or when the tip bit is still set in
// *tipFlags (or no word is given) and start-up has finished. True when a tip was shown.
bool showDidYouKnowTip(QWidget* owner, const char16_t* text, uint32_t* tipFlags, uint32_t tipBit, int flags);
// Shows the tip of the day unless tips at start-up are off or the run is quiet (unless forced).
bool showStartupTip(int flags);
