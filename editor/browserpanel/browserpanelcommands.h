// The browser panel: showing the document in the integrated browser, its docking and its options.
#pragma once

#include "editor/windowframe.h"

class BrowserPanelCommands : public CommandFamily {
 public:
  explicit BrowserPanelCommands(WindowFrame& frame);
};
