// Text inserters and insertion: the inserter toolbars, Repeat Last, the Tags menu, the line commands, Find Matching Tag, end tags and date and time stamps.
#pragma once

#include "editor/windowframe.h"

class InserterCommands : public CommandFamily {
 public:
  explicit InserterCommands(WindowFrame& frame);
};
