// Validation of the document in front and its menus and options.
#include "editor/validation/validationcommands.h"

ValidationCommands::ValidationCommands(WindowFrame& frame) : CommandFamily(frame, "ValidationCommands") {}
