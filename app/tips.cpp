#include "app/tips.h"

bool showDidYouKnowTip(QWidget*, const char16_t*, uint32_t*, uint32_t, int) { return false; }

bool showStartupTip(int) { return false; }
