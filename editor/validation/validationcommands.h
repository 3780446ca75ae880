// Validation of the document in front and its menus and options.
#pragma once

#include "editor/windowframe.h"

class ValidationCommands : public CommandFamily {
 public:
  explicit ValidationCommands(WindowFrame& frame);
};
