// The document tabs: stepping between them, moving and closing them, and their menus.
#pragma once

#include "editor/windowframe.h"

class TabCommands : public CommandFamily {
 public:
  explicit TabCommands(WindowFrame& frame);
};
