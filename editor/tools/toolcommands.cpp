// The Tools menu and small single commands: the outside editor, printing, the engine's text tools, Insert Color and Close Complete.
#include "editor/tools/toolcommands.h"

ToolCommands::ToolCommands(WindowFrame& frame) : CommandFamily(frame, "ToolCommands") {}
