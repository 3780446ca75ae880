// The two file-browser panes: a folder tree over a file list with its filters, and opening what is chosen.
#pragma once

#include "editor/windowframe.h"

class FileBrowserCommands : public CommandFamily {
 public:
  explicit FileBrowserCommands(WindowFrame& frame);
};
