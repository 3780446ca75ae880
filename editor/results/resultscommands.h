// The results pane: its pages, its pop-up menu and stepping through its messages.
#pragma once

#include "editor/windowframe.h"

class ResultsCommands : public CommandFamily {
 public:
  explicit ResultsCommands(WindowFrame& frame);
};
