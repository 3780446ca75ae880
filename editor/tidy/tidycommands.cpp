// Pretty Print/Fix: tidying the document in front and its options.
#include "editor/tidy/tidycommands.h"

TidyCommands::TidyCommands(WindowFrame& frame) : CommandFamily(frame, "TidyCommands") {}
