// How the document views' indent commands are carried out while text is selected: the editor's
// Tab and indent commands, read with the Use Tab Character and Smart Indent/Unindent options and
// the Shift key, become the window's tab-per-line rewrite or an indent or unindent of the
// selected lines; without a selection every command is the view's own.
#pragma once

#include <cstdint>

enum class IndentCommand : uint8_t {
  Tab,
  Indent,
  IndentToPrevious,  // indent to the indentation of the nearest line above
  TabOrIndent,
  Unindent,
  UnindentToPrevious,
  Other,
};

enum class IndentAction : uint8_t {
  ViewOwn,      // the view runs its own command
  TabEachLine,  // one tab character in front of each selected line, no command of the view
  Indent,
  IndentToPrevious,
  Unindent,
  UnindentToPrevious,
};

// useTab: Use Tab Character (Flags40 0x20000000); smart: Smart Indent/Unindent (Flags4 0x4000000);
// shift: the Shift key is down, which turns an indent into an unindent.
IndentAction routeIndentCommand(IndentCommand command, bool selection, bool useTab, bool smart, bool shift);
