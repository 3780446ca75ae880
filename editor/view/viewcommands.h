// The View menu: the display toggles, word wrap, the gutter, folding, the toolbars' look and the status bar's fields.
#pragma once

#include "editor/windowframe.h"

class ViewCommands : public CommandFamily {
 public:
  explicit ViewCommands(WindowFrame& frame);
};
