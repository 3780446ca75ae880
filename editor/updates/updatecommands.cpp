// The update check and the quick update of the program's data.
#include "editor/updates/updatecommands.h"

UpdateCommands::UpdateCommands(WindowFrame& frame) : CommandFamily(frame, "UpdateCommands") {}
