// Saving and closing documents, with the save question, and the exports of the results window's messages and links.
#pragma once

#include "editor/windowframe.h"

class SaveCommands : public CommandFamily {
 public:
  explicit SaveCommands(WindowFrame& frame);
};
