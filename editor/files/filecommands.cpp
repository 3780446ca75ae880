// Documents into tabs: New and the templates, Open, Open From Web, the recent lists, and reloading after changes on disk.
#include "editor/files/filecommands.h"

FileCommands::FileCommands(WindowFrame& frame) : CommandFamily(frame, "FileCommands") {}
