// The Options menu: the engine's log, its configuration editor, options window and switches, its configuration files, and the outside programs.
#pragma once

#include "editor/windowframe.h"

class OptionsCommands : public CommandFamily {
 public:
  explicit OptionsCommands(WindowFrame& frame);
};
