// The links of the document: following, checking and listing them.
#pragma once

#include "editor/windowframe.h"

class LinkCommands : public CommandFamily {
 public:
  explicit LinkCommands(WindowFrame& frame);
};
