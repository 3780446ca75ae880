// The links of the document: following, checking and listing them.
#include "editor/links/linkcommands.h"

LinkCommands::LinkCommands(WindowFrame& frame) : CommandFamily(frame, "LinkCommands") {}
