// The document tabs: stepping between them, moving and closing them, and their menus.
#include "editor/tabs/tabcommands.h"

TabCommands::TabCommands(WindowFrame& frame) : CommandFamily(frame, "TabCommands") {}
