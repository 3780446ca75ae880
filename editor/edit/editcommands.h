// Undo and Redo, Cut, Copy and Paste, the bookmarks and the editor's own help.
#pragma once

#include "editor/windowframe.h"

class EditCommands : public CommandFamily {
 public:
  explicit EditCommands(WindowFrame& frame);
};
