// Documents into tabs: New and the templates, Open, Open From Web, the recent lists, and reloading after changes on disk.
#pragma once

#include "editor/windowframe.h"

class FileCommands : public CommandFamily {
 public:
  explicit FileCommands(WindowFrame& frame);
};
