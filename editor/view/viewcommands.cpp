// The View menu: the display toggles, word wrap, the gutter, folding, the toolbars' look and the status bar's fields.
#include "editor/view/viewcommands.h"

ViewCommands::ViewCommands(WindowFrame& frame) : CommandFamily(frame, "ViewCommands") {}
