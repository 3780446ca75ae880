// Spell checking: the check, live spelling marks and the spelling menus.
#pragma once

#include "editor/windowframe.h"

class SpellingCommands : public CommandFamily {
 public:
  explicit SpellingCommands(WindowFrame& frame);
};
