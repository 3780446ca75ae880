// The routing of the document views' indent commands (see indentcommands.h).
#include "editor/indentcommands.h"

IndentAction routeIndentCommand(IndentCommand command, bool selection, bool useTab, bool smart, bool shift) {
  if (!selection) return IndentAction::ViewOwn;
  IndentAction action = IndentAction::ViewOwn;
  switch (command) {
    case IndentCommand::Tab:
    case IndentCommand::Indent:
    case IndentCommand::IndentToPrevious:
    case IndentCommand::TabOrIndent:
      // A tab before every line: this path has no unindent, Shift or not.
      if (useTab) return IndentAction::TabEachLine;
      action = smart ? IndentAction::IndentToPrevious : IndentAction::Indent;
      break;
    case IndentCommand::Unindent:
    case IndentCommand::UnindentToPrevious:
      action = smart ? IndentAction::UnindentToPrevious : IndentAction::Unindent;
      break;
    case IndentCommand::Other:
      return IndentAction::ViewOwn;
  }
  if (shift && action == IndentAction::Indent) return IndentAction::Unindent;
  if (shift && action == IndentAction::IndentToPrevious) return IndentAction::UnindentToPrevious;
  return action;
}
