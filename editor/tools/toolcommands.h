// The Tools menu and small single commands: the outside editor, printing, the engine's text tools, Insert Color and Close Complete.
#pragma once

#include "editor/windowframe.h"

class ToolCommands : public CommandFamily {
 public:
  explicit ToolCommands(WindowFrame& frame);
};
