// The two file-browser panes: a folder tree over a file list with its filters, and opening what is chosen.
#include "editor/filebrowser/filebrowsercommands.h"

FileBrowserCommands::FileBrowserCommands(WindowFrame& frame) : CommandFamily(frame, "FileBrowserCommands") {}
