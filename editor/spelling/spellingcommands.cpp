// Spell checking: the check, live spelling marks and the spelling menus.
#include "editor/spelling/spellingcommands.h"

SpellingCommands::SpellingCommands(WindowFrame& frame) : CommandFamily(frame, "SpellingCommands") {}
