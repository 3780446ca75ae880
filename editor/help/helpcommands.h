// The Help menu, the troubleshooting report and dynamic help.
#pragma once

#include "editor/windowframe.h"

class HelpCommands : public CommandFamily {
 public:
  explicit HelpCommands(WindowFrame& frame);
};
