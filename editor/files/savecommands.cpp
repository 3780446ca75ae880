// Saving and closing documents, with the save question, and the exports of the results window's messages and links.
#include "editor/files/savecommands.h"

SaveCommands::SaveCommands(WindowFrame& frame) : CommandFamily(frame, "SaveCommands") {}
