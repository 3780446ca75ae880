// The Help menu, the troubleshooting report and dynamic help.
#include "editor/help/helpcommands.h"

HelpCommands::HelpCommands(WindowFrame& frame) : CommandFamily(frame, "HelpCommands") {}
