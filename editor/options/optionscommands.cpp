// The Options menu: the engine's log, its configuration editor, options window and switches, its configuration files, and the outside programs.
#include "editor/options/optionscommands.h"

OptionsCommands::OptionsCommands(WindowFrame& frame) : CommandFamily(frame, "OptionsCommands") {}
