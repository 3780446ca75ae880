// Text inserters and insertion: the inserter toolbars, Repeat Last, the Tags menu, the line commands, Find Matching Tag, end tags and date and time stamps.
#include "editor/inserters/insertercommands.h"

InserterCommands::InserterCommands(WindowFrame& frame) : CommandFamily(frame, "InserterCommands") {}
