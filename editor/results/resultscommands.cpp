// The results pane: its pages, its pop-up menu and stepping through its messages.
#include "editor/results/resultscommands.h"

ResultsCommands::ResultsCommands(WindowFrame& frame) : CommandFamily(frame, "ResultsCommands") {}
