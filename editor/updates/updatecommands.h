// The update check and the quick update of the program's data.
#pragma once

#include "editor/windowframe.h"

class UpdateCommands : public CommandFamily {
 public:
  explicit UpdateCommands(WindowFrame& frame);
};
