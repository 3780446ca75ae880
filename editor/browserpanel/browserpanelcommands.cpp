// The browser panel: showing the document in the integrated browser, its docking and its options.
#include "editor/browserpanel/browserpanelcommands.h"

BrowserPanelCommands::BrowserPanelCommands(WindowFrame& frame) : CommandFamily(frame, "BrowserPanelCommands") {}
