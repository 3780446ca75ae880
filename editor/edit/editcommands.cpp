// Undo and Redo, Cut, Copy and Paste, the bookmarks and the editor's own help.
#include "editor/edit/editcommands.h"

EditCommands::EditCommands(WindowFrame& frame) : CommandFamily(frame, "EditCommands") {}
