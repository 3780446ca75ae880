// Pretty Print/Fix: tidying the document in front and its options.
#pragma once

#include "editor/windowframe.h"

class TidyCommands : public CommandFamily {
 public:
  explicit TidyCommands(WindowFrame& frame);
};
